// OpenGL driver: the scanner of the register-combiner language, with its initial, combiner and texture-shader modes
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/ogldrv/ogl_lang_scan.h"

namespace morva {

enum nvrc_token_kind_t : int32_t {
    NVRC_T_END = 0,
    NVRC_T_TS,  // "!!TS1.0" or "ts": the texture-shader section
    NVRC_T_RC,  // "!!RC1.0" or "rc": the combiner section
    NVRC_T_REG,  // value: a register operand (below)
    NVRC_T_DISCARD,
    NVRC_T_OUT_RGB,
    NVRC_T_OUT_A,
    NVRC_T_FINAL_PRODUCT,
    NVRC_T_COLOR_SUM,
    NVRC_T_EXPAND,
    NVRC_T_HALF_BIAS,
    NVRC_T_UNSIGNED,
    NVRC_T_UNSIGNED_INVERT,
    NVRC_T_RGB,
    NVRC_T_ALPHA,
    NVRC_T_MUX,
    NVRC_T_SUM,
    NVRC_T_LERP,
    NVRC_T_CLAMP,
    NVRC_T_SCALE_BIAS,  // value: index into nvrc_scale_bias
    NVRC_T_STAGE,       // texture-shader mode "tex0" ... "tex3"; value: the stage
    NVRC_T_GEQUAL,
    NVRC_T_LESS,
    NVRC_T_INSTRUCTION,  // value: index into nvrc_instructions
    NVRC_T_INTEGER,
    NVRC_T_REAL,
    NVRC_T_LBRACE,
    NVRC_T_RBRACE,
    NVRC_T_LPAREN,
    NVRC_T_RPAREN,
    NVRC_T_SEMI,
    NVRC_T_COMMA,
    NVRC_T_EQUAL,
    NVRC_T_STAR,
    NVRC_T_PLUS,
    NVRC_T_MINUS,
    NVRC_T_DOT,
    NVRC_T_QUESTION,
};

// A register operand: low 16 bits the GL register ("one" is 1, standing in for GL_ZERO
// with the inverted mapping); bits 16-17 the component (0 ".rgb", 1 ".a", 2 ".b", 3 none);
// bit 18 a read-only source; bit 19 "fog.a".
constexpr uint32_t NVRC_REG_ONE = 1;
constexpr uint32_t NVRC_COMPONENT_SHIFT = 16;
constexpr uint32_t NVRC_COMPONENT_NONE = 3;
constexpr uint32_t NVRC_READ_ONLY = 1u << 18;
constexpr uint32_t NVRC_FOG_ALPHA = 1u << 19;
inline uint32_t nvrc_reg_gl(uint32_t operand) { return operand & 0xFFFF; }
inline uint32_t nvrc_reg_component(uint32_t operand) { return (operand >> NVRC_COMPONENT_SHIFT) & 3; }

// Output scale and bias words, in the order of their index.
struct nvrc_scale_bias_t {
    const char* word;
    uint32_t scale, bias;
};
extern const nvrc_scale_bias_t nvrc_scale_bias[5];

// Argument forms of texture-shader instructions.
enum nvrc_ts_args_t {
    NVRC_TS_NONE,        // ()
    NVRC_TS_CULL,        // (four of gequal / less)
    NVRC_TS_OFFSET,      // (t, four numbers)
    NVRC_TS_OFFSET_SIX,  // (t, six numbers)
    NVRC_TS_DEPENDENT,   // (t)
    NVRC_TS_DOT,         // (m)
    NVRC_TS_DOT_EYE,     // (m, three numbers)
};
struct nvrc_instruction_t {
    const char* word;
    uint32_t operation;
    nvrc_ts_args_t args;
};
extern const nvrc_instruction_t nvrc_instructions[];
extern const size_t nvrc_instruction_count;

class nvrc_scanner_t {
public:
    nvrc_scanner_t(const char* text, size_t length) : m_cursor(text, length) {}
    ogl_lang_token_t next();

private:
    enum mode_t { INITIAL, COMBINER, TEXTURE_SHADER };
    // Each fills the token and moves past it when the text at the cursor is one of its kind.
    bool scan_word(ogl_lang_token_t& t, size_t length);
    bool scan_register(ogl_lang_token_t& t, size_t length);
    bool scan_number(ogl_lang_token_t& t);
    bool scan_punctuation(ogl_lang_token_t& t);
    // 3 when an index "[d]" stands at the offset from the cursor, else 0.
    size_t index_at(size_t offset) const;

    ogl_lang_cursor_t m_cursor;
    mode_t m_mode = INITIAL;
};

}  // namespace morva
