// OpenGL driver: a register-combiner record recorded as the texture-shader and combiner calls of a display list
#include "drivers/ogldrv/ogl_lang_replay.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Records a parsed nvrc record as a display list of texture-shader and register-combiner calls.
// nvrc_replay opens the list, sends the texture stages through replay_stage when the record has
// them, then the constants, both portions of each general combiner through replay_portion, and the
// final combiner. The predicates sort a stage's operation by the extra parameters it needs; this
// one picks the group that takes a matrix, a bias and a scale. Values go to OpenGL as they stand,
// so the record must already hold GL enums.
bool is_offset(uint32_t op)
{
    switch (op) {
    case GL_OFFSET_TEXTURE_2D_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV:
    case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_HILO_TEXTURE_2D_NV:
    case GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV:
    case GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_TEXTURE_2D_SCALE_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV:
    case GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV:
    case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV: return true;
    default: return false;
    }
}

bool is_dependent(uint32_t op)
{
    switch (op) {
    case GL_DEPENDENT_AR_TEXTURE_2D_NV:
    case GL_DEPENDENT_GB_TEXTURE_2D_NV:
    case GL_DEPENDENT_RGB_TEXTURE_3D_NV:
    case GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV:
    case GL_DEPENDENT_HILO_TEXTURE_2D_NV: return true;
    default: return false;
    }
}

// These operations need both a dot-product mapping and a previous input, unlike the dependent
// group, which needs the input alone.
bool is_dot_product(uint32_t op)
{
    switch (op) {
    case GL_DOT_PRODUCT_NV:
    case GL_DOT_PRODUCT_PASS_THROUGH_NV:
    case GL_DOT_PRODUCT_TEXTURE_1D_NV:
    case GL_DOT_PRODUCT_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV:
    case GL_DOT_PRODUCT_DEPTH_REPLACE_NV:
    case GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV:
    case GL_DOT_PRODUCT_TEXTURE_3D_NV:
    case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV: return true;
    default: return false;
    }
}

// Operations that are complete once GL_SHADER_OPERATION_NV is set. They are listed so that
// replay_stage can tell them from an unknown value, which it reports.
bool sends_nothing_more(uint32_t op)
{
    switch (op) {
    case GL_NONE:
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE_NV:
    case GL_TEXTURE_3D:
    case GL_TEXTURE_CUBE_MAP_ARB:
    case GL_PASS_THROUGH_NV:
    case GL_CULL_FRAGMENT_NV: return true;
    default: return false;
    }
}

// glTexEnv acts on the active texture unit, so the caller must select the stage's unit first.
void replay_stage(const ogl_entry_table_t& gl, const nvrc_stage_t& s)
{
    gl.glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(s.operation));
    if (is_offset(s.operation)) {
        gl.glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, s.matrix);
        gl.glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, s.bias);
        gl.glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_SCALE_NV, s.scale);
    } else if (is_dependent(s.operation)) {
        gl.glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GLint(s.previous));
    } else if (is_dot_product(s.operation)) {
        // The eye vector is state of this one operation; earlier stages of the same reflection
        // carry GL_DOT_PRODUCT_NV and send none.
        if (s.operation == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV)
            gl.glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, s.eye);
        gl.glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GLint(s.mapping));
        gl.glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GLint(s.previous));
    } else if (!sends_nothing_more(s.operation)) {
        error("[ogldrv_nvrc] unknown texture shader instruction encountered 0x%x", s.operation);
    }
}

void replay_portion(const ogl_entry_table_t& gl, GLenum stage, GLenum portion, const nvrc_portion_t& p)
{
    // The variables A to D are consecutive enums in the order of p.in, so v = 2 sends input C.
    for (int v = 0; v < 4; ++v)
        gl.glCombinerInputNV(stage, portion, GL_VARIABLE_A_NV + v, p.in[v].reg, p.in[v].mapping, p.in[v].usage);
    gl.glCombinerOutputNV(stage, portion, p.ab_out, p.cd_out, p.sum_out, p.scale, p.bias, GLboolean(p.ab_dot),
                          GLboolean(p.cd_dot), GLboolean(p.mux_sum));
}

}  // namespace

// The list is compiled and executed at once, so the program is already in effect on return. The
// caller receives the list's name and has to keep it to call or delete the list.
GLuint nvrc_replay(const ogl_entry_table_t& gl, const nvrc_record_t& r, bool combiners2, const char* name)
{
    bool stage_constants = false;
    for (uint32_t i = 0; i < r.general_count && i < NVRC_GENERAL_MAX; ++i)
        stage_constants = stage_constants || r.general[i].constant_mask;
    // This is only a message: the list is still built, and the stage constants are left out below.
    if (stage_constants && !combiners2)
        error("[ogldrv:nvrc] program (%s) is using per stage constants", name);

    GLuint list = gl.glGenLists(1);
    gl.glNewList(list, GL_COMPILE_AND_EXECUTE);
    if (r.texture_shader) {
        // All four stages are sent, even those the program gave no instruction, so that no unit
        // keeps an operation from an earlier program.
        for (uint32_t i = 0; i < NVRC_STAGES_MAX; ++i) {
            gl.glActiveTextureARB(GL_TEXTURE0_ARB + i);
            replay_stage(gl, r.stages[i]);
        }
        // The loop ends on unit 3; later texture calls would land there without this.
        gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    // Only declared constants are sent: a mask of 2 sets constant 1 and leaves constant 0 as the
    // context has it.
    for (uint32_t k = 0; k < 2; ++k)
        if (r.constant_mask & (1u << k))
            gl.glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV + k, r.constant[k]);
    for (uint32_t i = 0; i < r.general_count && i < NVRC_GENERAL_MAX; ++i) {
        const nvrc_general_t& g = r.general[i];
        if (combiners2)
            for (uint32_t k = 0; k < 2; ++k)
                if (g.constant_mask & (1u << k))
                    gl.glCombinerStageParameterfvNV(GL_COMBINER0_NV + i, GL_CONSTANT_COLOR0_NV + k, g.constant[k]);
        replay_portion(gl, GL_COMBINER0_NV + i, GL_RGB, g.color);
        replay_portion(gl, GL_COMBINER0_NV + i, GL_ALPHA, g.alpha);
    }
    for (int v = 0; v < 7; ++v)
        gl.glFinalCombinerInputNV(GL_VARIABLE_A_NV + v, r.final.in[v].reg, r.final.in[v].mapping, r.final.in[v].usage);
    gl.glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GLint(r.final.clamp));
    // Combiners past this count keep old settings but do not run, so the loop above need not reset
    // them.
    gl.glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, GLint(r.general_count));
    // The switch is set both ways, since an earlier program may have left it on. Without
    // combiners2 it is not touched.
    if (combiners2) {
        if (stage_constants)
            gl.glEnable(GL_PER_STAGE_CONSTANTS_NV);
        else
            gl.glDisable(GL_PER_STAGE_CONSTANTS_NV);
    }
    gl.glEndList();
    return list;
}

}  // namespace morva
