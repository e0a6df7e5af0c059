// OpenGL driver: a parsed texture-combiner program recorded as the texture-environment calls of a display list
#include "drivers/ogldrv/ogl_fgl_forms.h"
#include "drivers/ogldrv/ogl_lang_replay.h"

namespace morva {

namespace {

// Records a parsed program as a display list while also executing it. For each stage fgl_replay
// selects the texture unit, then sends the mode and any constant, and for the two combiner modes
// passes both portions to replay_portion. The unit must be selected first, because the glTexEnv
// calls act on the active one.
void replay_portion(const ogl_entry_table_t& gl, const fgl_portion_t& p, bool alpha, bool env_route)
{
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA_ARB : GL_COMBINE_RGB_ARB, GLint(p.function));
    // Source and operand names are numbered consecutively in GL, so adding k reaches the
    // argument's own name, up to the fourth one of combine4.
    for (uint32_t k = 0; k < p.count && k < 4; ++k) {
        gl.glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_SOURCE0_ALPHA_ARB : GL_SOURCE0_RGB_ARB) + k, GLint(p.arg[k][0]));
        gl.glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_OPERAND0_ALPHA_ARB : GL_OPERAND0_RGB_ARB) + k, GLint(p.arg[k][1]));
    }
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE_ARB, p.scale);
    if (env_route)
        gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? FGL_TEXTURE_OUTPUT_ALPHA_ATIX : FGL_TEXTURE_OUTPUT_RGB_ATIX,
                     GLint(p.route));
}

}  // namespace

GLuint fgl_replay(const ogl_entry_table_t& gl, const fgl_program_t& program, bool env_route)
{
    GLuint list = gl.glGenLists(1);
    gl.glNewList(list, GL_COMPILE_AND_EXECUTE);
    for (uint32_t i = 0; i < program.count && i < FGL_STAGES_MAX; ++i) {
        const fgl_stage_t& stage = program.stages[i];
        gl.glActiveTextureARB(GL_TEXTURE0_ARB + i);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(stage.mode));
        if (stage.has_constant)
            gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, stage.constant);
        if (stage.mode == GL_COMBINE_ARB || stage.mode == GL_COMBINE4_NV) {
            replay_portion(gl, stage.color, false, env_route);
            replay_portion(gl, stage.alpha, true, env_route);
        }
    }
    // Recorded before glEndList, so calling the list later also ends on unit 0.
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    gl.glEndList();
    return list;
}

}  // namespace morva
