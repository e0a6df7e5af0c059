// OpenGL driver: the register-combiner and texture-shader language (.nvrc) parsed into the fixed combiner record
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

constexpr uint32_t NVRC_GENERAL_MAX = 8;
constexpr uint32_t NVRC_STAGES_MAX = 4;

// One combiner input: the GL register, the input mapping and the component usage.
struct nvrc_input_t {
    uint32_t reg;
    uint32_t mapping;
    uint32_t usage;
};

// The colour or alpha portion of a general combiner.
struct nvrc_portion_t {
    nvrc_input_t in[4];  // A, B, C, D
    uint32_t ab_out, cd_out, sum_out;
    uint32_t scale, bias;  // GL_NONE when not given
    uint32_t ab_dot, cd_dot, mux_sum;
};

struct nvrc_general_t {
    uint32_t constant_mask;  // bit k: stage constant k declared
    float constant[2][4];
    nvrc_portion_t color, alpha;
};

struct nvrc_final_t {
    nvrc_input_t in[7];  // A ... G
    uint32_t clamp;
};

struct nvrc_stage_t {
    uint32_t operation;
    uint32_t mapping;   // dot-product mapping
    uint32_t previous;  // previous texture input
    float matrix[4];    // offset matrix, in the order a, c, b, d of [[a, b], [c, d]]
    float bias, scale;
    float eye[3];
};

struct nvrc_record_t {
    uint32_t general_count;  // 1 to 8
    nvrc_general_t general[NVRC_GENERAL_MAX];
    nvrc_final_t final;
    uint32_t constant_mask;  // bit k: global constant k declared
    float constant[2][4];
    uint32_t texture_shader;  // the file has texture-shader instructions
    nvrc_stage_t stages[NVRC_STAGES_MAX];
};

// Parses a program's text, named by name in messages, into the record. A syntax error, a
// ninth general combiner or a fifth texture-shader instruction is reported with the line and
// the token and gives false. Characters no token takes are reported and skipped.
bool nvrc_parse(const char* name, const char* text, size_t length, nvrc_record_t* record);

}  // namespace morva
