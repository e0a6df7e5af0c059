// OpenGL driver: the texture-combiner language (.fgl) parsed into one texture-environment record per stage
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

constexpr uint32_t FGL_STAGES_MAX = 8;

// One portion (colour or alpha) of a combiner stage: its arguments as {source, operand}
// pairs (those beyond the count are 0), the output route (0: the stage's result), the
// combine function and the scale.
struct fgl_portion_t {
    uint32_t count;
    uint32_t arg[4][2];
    uint32_t route;
    uint32_t function;
    int32_t scale;
};

// One texture stage: its environment mode, its constant colour when it declares one, and
// the two portions (used by the combiner modes only).
struct fgl_stage_t {
    uint32_t mode;
    uint32_t has_constant;
    float constant[4];
    fgl_portion_t color;
    fgl_portion_t alpha;
};

struct fgl_program_t {
    uint32_t count;
    fgl_stage_t stages[FGL_STAGES_MAX];
};

// Parses a program's text, named by name in messages. A syntax error, or a stage beyond
// the eighth, is reported with the line and the token and gives false.
bool fgl_parse(const char* name, const char* text, size_t length, fgl_program_t* program);

}  // namespace morva
