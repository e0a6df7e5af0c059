// OpenGL driver: the text language of ATI fragment shaders (.atifs) parsed into constants and instructions
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

constexpr uint32_t ATIFS_CONSTANTS_MAX = 8;
constexpr uint32_t ATIFS_INSTRUCTIONS_MAX = 64;

// Instruction kinds (word 0).
enum : uint32_t { ATIFS_SAMPLE = 0, ATIFS_PASS = 1, ATIFS_ARITHMETIC = 2 };

// Word positions of an instruction. A routing instruction uses words 0 to 3 as kind,
// destination, source and swizzle; an arithmetic one all fifteen. Unused words are 0.
enum : uint32_t {
    ATIFS_W_KIND = 0,
    ATIFS_W_ROUTE_DEST = 1,
    ATIFS_W_ROUTE_SOURCE = 2,
    ATIFS_W_ROUTE_SWIZZLE = 3,
    ATIFS_W_OP = 1,
    ATIFS_W_DEST = 2,
    ATIFS_W_MASK = 3,  // bits 1 red, 2 green, 4 blue, 8 alpha; 0 for no mask
    ATIFS_W_DEST_MOD = 4,
    ATIFS_W_ARG_COUNT = 5,
    ATIFS_W_ARGS = 6,  // three words per argument: source, replicate, modifier bits
    ATIFS_WORDS = 15,
};

struct atifs_constant_t {
    uint32_t reg;  // GL_CON_0_ATI ... GL_CON_7_ATI
    float value[4];
};

struct atifs_instruction_t {
    uint32_t word[ATIFS_WORDS];
};

// A parsed program: its constants and instructions in file order, across both passes.
struct atifs_program_t {
    uint32_t constant_count;
    uint32_t instruction_count;
    atifs_constant_t constants[ATIFS_CONSTANTS_MAX];
    atifs_instruction_t instructions[ATIFS_INSTRUCTIONS_MAX];
};

// Parses a program's text, named by name in messages. A syntax error is reported with the
// line and the token and gives false. A constant beyond the eighth or an instruction beyond
// the 64th is reported and dropped; the rest is kept.
bool atifs_parse(const char* name, const char* text, size_t length, atifs_program_t* program);

}  // namespace morva
