// OpenGL driver: ATI fragment shader items (.atifs): the text parsed and replayed at hardware load, binding, unbinding and constants
#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_lang_replay.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Parses the item's text and replays it into a new fragment shader, which is left bound.
bool create(ogldrv_context_t& context, c_item_t* item)
{
    const ogl_entry_table_t& gl = context.device()->gl;
    if (!gl.glGenFragmentShadersATI || !gl.glBindFragmentShaderATI || !gl.glColorFragmentOp3ATI ||
        !gl.glAlphaFragmentOp3ATI || !gl.glSetFragmentShaderConstantATI) {
        error("[ogldrv] unable to hw_load (%s), ATI fragment shaders are not available", item->get_name());
        return false;
    }
    const char* text = static_cast<const char*>(item_use_data(item));
    if (!text) {
        error("[ogldrv] unable to hw_load (%s)", item->get_name());
        return false;
    }
    atifs_program_t program;
    bool parsed = atifs_parse(item->get_name(), text, item->data_size, &program);
    item_drop_data(item);
    if (!parsed)
        return false;
    ogl_set_hardware(item, atifs_replay(gl, program));
    return true;
}

void bind_current(ogldrv_context_t& context)
{
    if (context.device()->gl.glBindFragmentShaderATI)
        context.device()->gl.glBindFragmentShaderATI(context.shaders.current_name[OGL_KIND_ATIFS]);
}

// A load outside a bind leaves the context's bound shader bound.
bool hw_load(ogldrv_context_t& context, c_item_t* item)
{
    if (!create(context, item))
        return false;
    if (context.shaders.current[OGL_KIND_ATIFS] != item)
        bind_current(context);
    return true;
}

// The item becomes the bound shader even when its load fails; it is loaded again next time.
bool bind(ogldrv_context_t& context, c_item_t* item)
{
    if (item->has(CI_HW_VALID))
        context.device()->gl.glBindFragmentShaderATI(ogl_hw_name(item));
    else
        create(context, item);
    context.shaders.current[OGL_KIND_ATIFS] = item;
    context.shaders.current_name[OGL_KIND_ATIFS] = ogl_hw_name(item);
    return true;
}

void unbind(ogldrv_context_t& context)
{
    if (!context.shaders.current[OGL_KIND_ATIFS])
        return;
    context.shaders.current[OGL_KIND_ATIFS] = nullptr;
    context.shaders.current_name[OGL_KIND_ATIFS] = 0;
    bind_current(context);
}

void hw_free(ogldrv_context_t& context, c_item_t* item)
{
    if (context.shaders.current[OGL_KIND_ATIFS] == item)
        unbind(context);
    GLuint name = ogl_hw_name(item);
    if (name && context.device()->gl.glDeleteFragmentShaderATI)
        context.device()->gl.glDeleteFragmentShaderATI(name);
    ogl_clear_hardware(item);
}

// Register r of a binding is constant GL_CON_0_ATI + r; a matrix fills consecutive constants.
bool set_uniform(ogldrv_context_t& context, c_item_t* item, uint32_t type, int32_t row, const float* values)
{
    GLfloat rows[4][4];
    unsigned count = ogl_uniform_rows(type, values, rows, "[ogldrv:atifs] unhandled uniform type");
    if (!count)
        return false;
    const r_param_entry_t* entry = ogl_program_row(item, row);
    const ogl_entry_table_t& gl = context.device()->gl;
    if (!entry || !gl.glSetFragmentShaderConstantATI)
        return true;
    for (const r_param_binding_t& binding : entry->bindings) {
        if (binding.index < 0)
            continue;
        for (unsigned r = 0; r < count; ++r)
            gl.glSetFragmentShaderConstantATI(GL_CON_0_ATI + GLuint(binding.index) + r, rows[r]);
    }
    return true;
}

}  // namespace

extern const ogl_family_t ogl_atifs_family;
const ogl_family_t ogl_atifs_family = {
    ogl_family_t::FRAGMENT, {GL_FRAGMENT_SHADER_ATI, 0}, hw_load, hw_free, bind, unbind, set_uniform, nullptr,
};

}  // namespace morva
