// OpenGL driver: the register-combiner language's parser, shared by its section, general-combiner and texture-shader parts
#pragma once
#include <cstdint>

#include "drivers/ogldrv/ogl_nvrc_parse.h"
#include "drivers/ogldrv/ogl_nvrc_scan.h"

namespace morva {

// An input as written: the register operand (with its component) and the mapping it asks
// for. The register "one" is realised when the portion is known.
struct nvrc_operand_t {
    uint32_t reg;
    uint32_t mapping;
};

// A portion while it is parsed: inputs whose component is not yet resolved.
struct nvrc_parsed_portion_t {
    nvrc_operand_t in[4];
    uint32_t ab_out, cd_out, sum_out, scale, bias, ab_dot, cd_dot, mux_sum;
};

// Up to two constant declarations: which were given and their colours.
struct nvrc_constants_t {
    uint32_t mask;
    float value[2][4];
};

class nvrc_parser_t {
public:
    nvrc_parser_t(const char* name, const char* text, size_t length, nvrc_record_t* record);
    bool parse_file();

private:
    bool fail(const char* what = "syntax error");
    bool fail_at(const ogl_lang_token_t& token, const char* what = "syntax error");
    void take() { m_token = m_scanner.next(); }
    bool expect(int32_t kind);
    bool is(int32_t kind) const { return m_token.kind == kind; }
    bool is_number() const { return is(NVRC_T_INTEGER) || is(NVRC_T_REAL); }
    // "=" "{" 1 to 4 numbers "}" ";" after a constant's name; missing components are 0.
    bool parse_color(float* color);
    // A "const0" or "const1" without component: the constant's index; else -1.
    int32_t constant_index() const;
    // Zero, one or two constant declarations.
    bool parse_constants(nvrc_constants_t* constants);

    // texture-shader section (ogl_nvrc_shader.cpp)
    bool parse_shader_section();
    bool parse_instruction();
    bool parse_numbers(float* out, int count);

    // combiner section
    bool parse_combiner_section();
    bool parse_final();
    bool parse_final_color();
    bool parse_final_operand(nvrc_operand_t* operand);

    // general combiners (ogl_nvrc_general.cpp)
    // A general combiner after its "{" and its stage constants.
    bool parse_general(const nvrc_constants_t& constants);
    bool parse_portion(nvrc_parsed_portion_t* portion);
    bool parse_statement(nvrc_parsed_portion_t* portion, int* history, int* count);
    bool parse_operand(nvrc_operand_t* operand);
    bool parse_output(uint32_t* reg);

    const char* m_name;
    nvrc_scanner_t m_scanner;
    nvrc_record_t* m_record;
    ogl_lang_token_t m_token;
    uint32_t m_stages = 0;
    float m_pending_eye[3] = {0, 0, 0};
};

// The input an operand gives in a portion whose inputs default to the usage; "one" becomes
// GL_ZERO with the mapping that yields the operand's value.
nvrc_input_t nvrc_resolve(const nvrc_operand_t& operand, uint32_t default_usage);
// A constant zero input with GL_UNSIGNED_IDENTITY_NV and no component.
nvrc_operand_t nvrc_zero();
nvrc_operand_t nvrc_one();
// An absent portion: zero inputs of the usage, every output discarded, no scale or flag.
void nvrc_default_portion(nvrc_portion_t* portion, uint32_t usage);

}  // namespace morva
