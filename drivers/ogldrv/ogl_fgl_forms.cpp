// OpenGL driver: combine expressions of the texture-combiner language turned into combine functions and argument lists
#include "drivers/ogldrv/ogl_fgl_forms.h"

#include <initializer_list>

#include "drivers/ogldrv/ogl_gl.h"

namespace morva {

namespace {

// Maps a combine form to a combine function and its ordered arguments, each a source and operand
// pair. One mapping picks a dedicated function with up to three arguments; the other rewrites the
// form as a sum of two products over four arguments. Both store their result through set, which
// zeroes the unused argument slots so that no old pair remains.
void set(fgl_portion_t* portion, uint32_t function, std::initializer_list<const uint32_t*> args)
{
    portion->function = function;
    portion->count = uint32_t(args.size());
    uint32_t i = 0;
    for (const uint32_t* pair : args) {
        portion->arg[i][0] = pair[0];
        portion->arg[i][1] = pair[1];
        ++i;
    }
    for (; i < 4; ++i)
        portion->arg[i][0] = portion->arg[i][1] = 0;
}

uint32_t inverted(uint32_t operand)
{
    switch (operand) {
    case GL_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GL_ONE_MINUS_SRC_COLOR: return GL_SRC_COLOR;
    case GL_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    // GL_ONE_MINUS_SRC_ALPHA lands here, as does any operand not listed above.
    default: return GL_SRC_ALPHA;
    }
}

}  // namespace

void fgl_default_portions(fgl_stage_t* stage)
{
    // Both portions pass the previous stage's result through unchanged.
    stage->color = {1, {{GL_PREVIOUS_ARB, GL_SRC_COLOR}}, 0, GL_REPLACE, 1};
    stage->alpha = {1, {{GL_PREVIOUS_ARB, GL_SRC_ALPHA}}, 0, GL_REPLACE, 1};
}

void fgl_form_combine(fgl_form_t form, const uint32_t (*a)[2], fgl_portion_t* p)
{
    switch (form) {
    case FGL_A: set(p, GL_REPLACE, {a[0]}); break;
    case FGL_AB: set(p, GL_MODULATE, {a[0], a[1]}); break;
    case FGL_APB: set(p, GL_ADD, {a[0], a[1]}); break;
    case FGL_APBF: set(p, GL_ADD_SIGNED_ARB, {a[0], a[1]}); break;
    case FGL_AMB: set(p, GL_SUBTRACT_ARB, {a[0], a[1]}); break;
    case FGL_DOT: set(p, GL_DOT3_RGB_EXT, {a[0], a[1]}); break;
    // The third argument is the weight: at 0.25 the result is a quarter of a[0] plus three
    // quarters of a[1].
    case FGL_LERP: set(p, GL_INTERPOLATE_ARB, {a[0], a[1], a[2]}); break;
    // The ATI functions compute Arg0 * Arg2 + Arg1, so the added term goes in the middle. With a =
    // 0.5, 0.5, 0.25 this gives 0.5 * 0.5 + 0.25 = 0.5.
    case FGL_ABPC: set(p, GL_MODULATE_ADD_ATI, {a[0], a[2], a[1]}); break;
    case FGL_APBC: set(p, GL_MODULATE_ADD_ATI, {a[1], a[0], a[2]}); break;
    case FGL_ABPCF: set(p, GL_MODULATE_SIGNED_ADD_ATI, {a[0], a[2], a[1]}); break;
    case FGL_APBCF: set(p, GL_MODULATE_SIGNED_ADD_ATI, {a[1], a[0], a[2]}); break;
    case FGL_ABMC: set(p, GL_MODULATE_SUBTRACT_ATI, {a[0], a[2], a[1]}); break;
    case FGL_ABPCD:
    case FGL_ABPCDF: break;  // the parser gives these to four-argument stages only
    }
}

void fgl_form_combine4(fgl_form_t form, const uint32_t (*a)[2], bool alpha, fgl_portion_t* p)
{
    // The source reads as 0, so the one-minus operand turns it into a constant 1, the neutral
    // factor for a product.
    const uint32_t one[2] = {GL_ZERO, alpha ? uint32_t(GL_ONE_MINUS_SRC_ALPHA) : uint32_t(GL_ONE_MINUS_SRC_COLOR)};
    const uint32_t zero[2] = {GL_ZERO, alpha ? uint32_t(GL_SRC_ALPHA) : uint32_t(GL_SRC_COLOR)};
    switch (form) {
    // With four arguments GL_ADD computes Arg0 * Arg1 + Arg2 * Arg3, so a lone A becomes A * 1 + 0
    // * 0.
    case FGL_A: set(p, GL_ADD, {a[0], one, zero, zero}); break;
    case FGL_AB: set(p, GL_ADD, {a[0], a[1], zero, zero}); break;
    case FGL_APB: set(p, GL_ADD, {a[0], one, a[1], one}); break;
    case FGL_APBF: set(p, GL_ADD_SIGNED_EXT, {a[0], one, a[1], one}); break;
    case FGL_LERP: {
        // The blend becomes a[0] * f + a[1] * (1 - f), which needs the weight a second time with
        // its operand inverted.
        const uint32_t f_inverted[2] = {a[2][0], inverted(a[2][1])};
        set(p, GL_ADD, {a[0], a[2], a[1], f_inverted});
        break;
    }
    case FGL_ABPC: set(p, GL_ADD, {a[0], a[1], a[2], one}); break;
    case FGL_APBC: set(p, GL_ADD, {a[0], one, a[1], a[2]}); break;
    // The signed form subtracts 0.5 from the sum: three inputs of 0.5 give 0.25 + 0.5 - 0.5 =
    // 0.25.
    case FGL_ABPCF: set(p, GL_ADD_SIGNED_EXT, {a[0], a[1], one, a[2]}); break;
    case FGL_APBCF: set(p, GL_ADD_SIGNED_EXT, {a[0], one, a[1], a[2]}); break;
    case FGL_ABPCD: set(p, GL_ADD, {a[0], a[1], a[2], a[3]}); break;
    case FGL_ABPCDF: set(p, GL_ADD_SIGNED_EXT, {a[0], a[1], a[2], a[3]}); break;
    // Nothing is set for these forms, so p keeps its earlier contents.
    case FGL_AMB:
    case FGL_DOT:
    case FGL_ABMC: break;  // the parser refuses these in four-argument stages
    }
}

}  // namespace morva
