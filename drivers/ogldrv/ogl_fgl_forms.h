// OpenGL driver: the combine expressions of the texture-combiner language and the functions and arguments each gives
#pragma once
#include <cstdint>

#include "drivers/ogldrv/ogl_fgl_parse.h"

namespace morva {

// Values of the texture-environment route extension, which the GL headers lack.
constexpr uint32_t FGL_SECONDARY_COLOR_ATIX = 0x8747;
constexpr uint32_t FGL_TEXTURE_OUTPUT_RGB_ATIX = 0x8748;
constexpr uint32_t FGL_TEXTURE_OUTPUT_ALPHA_ATIX = 0x8749;

// The shapes of combine expressions; f is a number that is read and not used.
enum fgl_form_t {
    FGL_A,       // a
    FGL_AB,      // a * b
    FGL_APB,     // a + b
    FGL_APBF,    // a + b - f
    FGL_AMB,     // a - b
    FGL_DOT,     // dot(a, b)
    FGL_LERP,    // lerp(f, a, b), its arguments kept as a, b, f
    FGL_ABPC,    // a * b + c
    FGL_APBC,    // a + b * c
    FGL_ABPCF,   // a * b + c - f
    FGL_APBCF,   // a + b * c - f
    FGL_ABMC,    // a * b - c
    FGL_ABPCD,   // a * b + c * d (four-argument stages only)
    FGL_ABPCDF,  // a * b + c * d - f (four-argument stages only)
};

// Sets both portions of a stage to their defaults: the previous stage's colour and alpha
// passed on.
void fgl_default_portions(fgl_stage_t* stage);
// Fills a portion's function, count and arguments from an expression of a "combine" stage;
// args are {source, operand} pairs in written order. Route and scale are left as they are.
void fgl_form_combine(fgl_form_t form, const uint32_t (*args)[2], fgl_portion_t* portion);
// The same for a "combine4" stage, whose constant "one" and "zero" take the portion's
// channel (alpha or colour).
void fgl_form_combine4(fgl_form_t form, const uint32_t (*args)[2], bool alpha, fgl_portion_t* portion);

}  // namespace morva
