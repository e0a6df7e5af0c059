// OpenGL driver: a parsed ATI fragment shader program replayed into a new fragment shader
#include "drivers/ogldrv/ogl_lang_replay.h"

namespace morva {

namespace {

// The colour and alpha operations of one instruction: the colour one when the mask is empty
// or names red, green or blue (with the mask's colour bits, 0 meaning all three), the alpha
// one when the mask is empty or names alpha.
void replay_arithmetic(const ogl_entry_table_t& gl, const uint32_t* w)
{
    uint32_t op = w[ATIFS_W_OP], dest = w[ATIFS_W_DEST], mask = w[ATIFS_W_MASK], mod = w[ATIFS_W_DEST_MOD];
    const uint32_t* a = &w[ATIFS_W_ARGS];
    if (mask == 0 || (mask & 7)) {
        switch (w[ATIFS_W_ARG_COUNT]) {
        case 1: gl.glColorFragmentOp1ATI(op, dest, mask & 7, mod, a[0], a[1], a[2]); break;
        case 2: gl.glColorFragmentOp2ATI(op, dest, mask & 7, mod, a[0], a[1], a[2], a[3], a[4], a[5]); break;
        default:
            gl.glColorFragmentOp3ATI(op, dest, mask & 7, mod, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
            break;
        }
    }
    if (mask == 0 || (mask & 8)) {
        switch (w[ATIFS_W_ARG_COUNT]) {
        case 1: gl.glAlphaFragmentOp1ATI(op, dest, mod, a[0], a[1], a[2]); break;
        case 2: gl.glAlphaFragmentOp2ATI(op, dest, mod, a[0], a[1], a[2], a[3], a[4], a[5]); break;
        default:
            gl.glAlphaFragmentOp3ATI(op, dest, mod, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
            break;
        }
    }
}

}  // namespace

GLuint atifs_replay(const ogl_entry_table_t& gl, const atifs_program_t& program)
{
    GLuint name = gl.glGenFragmentShadersATI(1);
    gl.glBindFragmentShaderATI(name);
    gl.glBeginFragmentShaderATI();
    for (uint32_t i = 0; i < program.constant_count; ++i)
        gl.glSetFragmentShaderConstantATI(program.constants[i].reg, program.constants[i].value);
    for (uint32_t i = 0; i < program.instruction_count; ++i) {
        const uint32_t* w = program.instructions[i].word;
        switch (w[ATIFS_W_KIND]) {
        case ATIFS_SAMPLE:
            gl.glSampleMapATI(w[ATIFS_W_ROUTE_DEST], w[ATIFS_W_ROUTE_SOURCE], w[ATIFS_W_ROUTE_SWIZZLE]);
            break;
        case ATIFS_PASS:
            gl.glPassTexCoordATI(w[ATIFS_W_ROUTE_DEST], w[ATIFS_W_ROUTE_SOURCE], w[ATIFS_W_ROUTE_SWIZZLE]);
            break;
        default: replay_arithmetic(gl, w); break;
        }
    }
    gl.glEndFragmentShaderATI();
    return name;
}

}  // namespace morva
