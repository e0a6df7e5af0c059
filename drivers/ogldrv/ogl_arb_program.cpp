// OpenGL driver: ARB vertex and fragment programs (.vp, .fp): upload of the program text, binding, unbinding and local parameters
#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

struct arb_kind_t {
    int32_t kind;
    GLenum target;
    const char* before_upload;
    const char* unhandled;
};

const arb_kind_t vp_kind{OGL_KIND_VP, GL_VERTEX_PROGRAM_ARB, "[ogldrv] .vp - error before program uploading",
                         "[ogldrv:vp] unhandled uniform type"};
const arb_kind_t fp_kind{OGL_KIND_FP, GL_FRAGMENT_PROGRAM_ARB, "[ogldrv] .fp - error before program uploading",
                         "[ogldrv:fp] unhandled uniform type"};

// Errors left by earlier calls are read away, but never endlessly.
constexpr int ERROR_DRAIN_LIMIT = 64;

// Binds the program the context has current for the kind again (0 when none).
void bind_current(ogldrv_context_t& context, const arb_kind_t& k)
{
    context.device()->gl.glBindProgramARB(k.target, context.shaders.current_name[k.kind]);
}

// Creates the program and hands OpenGL the item's text; the new program is left bound
// when it compiles. A failure is reported with the position and OpenGL's reason, and the
// kind's current program is bound again.
bool upload(ogldrv_context_t& context, c_item_t* item, const arb_kind_t& k)
{
    const ogl_entry_table_t& gl = context.device()->gl;
    if (!gl.glGenProgramsARB || !gl.glBindProgramARB || !gl.glProgramStringARB || !gl.glDeleteProgramsARB) {
        error("[ogldrv] unable to hw_load (%s), assembly programs are not available", item->get_name());
        return false;
    }
    const void* text = item_use_data(item);
    if (!text) {
        error("[ogldrv] unable to hw_load (%s), NULL shader data", item->get_name());
        return false;
    }
    if (gl.glGetError() != GL_NO_ERROR) {
        error("%s", k.before_upload);
        for (int i = 0; i < ERROR_DRAIN_LIMIT && gl.glGetError() != GL_NO_ERROR; ++i) {
        }
    }
    GLuint name = 0;
    gl.glGenProgramsARB(1, &name);
    gl.glBindProgramARB(k.target, name);
    gl.glProgramStringARB(k.target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(item->data_size), text);
    item_drop_data(item);
    if (gl.glGetError() != GL_NO_ERROR) {
        GLint position = -1;
        gl.glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        error("[ogldrv] failed to hwload %s, failed at offset %d (%#x)", item->get_name(), position, unsigned(position));
        const GLubyte* reason = gl.glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        error("[ogldrv] - reason : %s", reason ? reinterpret_cast<const char*>(reason) : "");
        bind_current(context, k);
        gl.glDeleteProgramsARB(1, &name);
        return false;
    }
    ogl_set_hardware(item, name);
    return true;
}

// The context's hardware load leaves the kind's current program bound.
bool hw_load(ogldrv_context_t& context, c_item_t* item, const arb_kind_t& k)
{
    if (!upload(context, item, k))
        return false;
    if (context.shaders.current[k.kind] != item)
        bind_current(context, k);
    return true;
}

// False when the item has no hardware copy and cannot be loaded; the kind's current
// program then stays bound.
bool bind(ogldrv_context_t& context, c_item_t* item, const arb_kind_t& k)
{
    if (item->has(CI_HW_VALID)) {
        if (!context.device()->gl.glBindProgramARB)
            return false;
        context.device()->gl.glBindProgramARB(k.target, ogl_hw_name(item));
    } else if (!upload(context, item, k)) {
        return false;
    }
    context.shaders.current[k.kind] = item;
    context.shaders.current_name[k.kind] = ogl_hw_name(item);
    return true;
}

void unbind(ogldrv_context_t& context, const arb_kind_t& k)
{
    if (!context.shaders.current[k.kind])
        return;
    context.shaders.current[k.kind] = nullptr;
    context.shaders.current_name[k.kind] = 0;
    bind_current(context, k);
}

void hw_free(ogldrv_context_t& context, c_item_t* item, const arb_kind_t& k)
{
    if (context.shaders.current[k.kind] == item)
        unbind(context, k);
    GLuint name = ogl_hw_name(item);
    if (name && context.device()->gl.glDeleteProgramsARB)
        context.device()->gl.glDeleteProgramsARB(1, &name);
    ogl_clear_hardware(item);
}

// Every register bound to the row receives the value, a matrix one row per register.
bool set_uniform(ogldrv_context_t& context, c_item_t* item, uint32_t type, int32_t row, const float* values,
                 const arb_kind_t& k)
{
    GLfloat rows[4][4];
    unsigned count = ogl_uniform_rows(type, values, rows, k.unhandled);
    if (!count)
        return false;
    const r_param_entry_t* entry = ogl_program_row(item, row);
    const ogl_entry_table_t& gl = context.device()->gl;
    if (!entry || !gl.glProgramLocalParameter4fvARB)
        return true;
    for (const r_param_binding_t& binding : entry->bindings) {
        if (binding.index < 0)
            continue;
        for (unsigned r = 0; r < count; ++r)
            gl.glProgramLocalParameter4fvARB(k.target, GLuint(binding.index) + r, rows[r]);
    }
    return true;
}

}  // namespace

extern const ogl_family_t ogl_vp_family;
extern const ogl_family_t ogl_fp_family;

const ogl_family_t ogl_vp_family = {
    ogl_family_t::VERTEX,
    {GL_VERTEX_PROGRAM_ARB, 0},
    [](ogldrv_context_t& c, c_item_t* item) { return hw_load(c, item, vp_kind); },
    [](ogldrv_context_t& c, c_item_t* item) { hw_free(c, item, vp_kind); },
    [](ogldrv_context_t& c, c_item_t* item) { return bind(c, item, vp_kind); },
    [](ogldrv_context_t& c) { unbind(c, vp_kind); },
    [](ogldrv_context_t& c, c_item_t* item, uint32_t type, int32_t row, const float* values) {
        return set_uniform(c, item, type, row, values, vp_kind);
    },
    nullptr,
};

const ogl_family_t ogl_fp_family = {
    ogl_family_t::FRAGMENT,
    {GL_FRAGMENT_PROGRAM_ARB, 0},
    [](ogldrv_context_t& c, c_item_t* item) { return hw_load(c, item, fp_kind); },
    [](ogldrv_context_t& c, c_item_t* item) { hw_free(c, item, fp_kind); },
    [](ogldrv_context_t& c, c_item_t* item) { return bind(c, item, fp_kind); },
    [](ogldrv_context_t& c) { unbind(c, fp_kind); },
    [](ogldrv_context_t& c, c_item_t* item, uint32_t type, int32_t row, const float* values) {
        return set_uniform(c, item, type, row, values, fp_kind);
    },
    nullptr,
};

}  // namespace morva
