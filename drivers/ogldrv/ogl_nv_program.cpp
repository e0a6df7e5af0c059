// OpenGL driver: NV fragment programs (.nvfp): loading the program text, binding, unbinding and named parameters
#include <cstring>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

constexpr GLenum TARGET = GL_FRAGMENT_PROGRAM_NV;
constexpr int32_t KIND = OGL_KIND_NVFP;

bool has_entries(const ogl_entry_table_t& gl)
{
    return gl.glGenProgramsNV && gl.glLoadProgramNV && gl.glBindProgramNV && gl.glDeleteProgramsNV;
}

// Creates the program and loads the item's text into it; the binding of the target is
// not touched.
bool hw_load(ogldrv_context_t& context, c_item_t* item)
{
    const ogl_entry_table_t& gl = context.device()->gl;
    const void* text = has_entries(gl) ? item_use_data(item) : nullptr;
    if (!text) {
        error("[ogldrv] unable to hw_load (%s)", item->get_name());
        return false;
    }
    if (gl.glGetError() != GL_NO_ERROR)
        error("[ogldrv] .nvfp - error before program uploading");
    GLuint name = 0;
    gl.glGenProgramsNV(1, &name);
    gl.glLoadProgramNV(TARGET, name, GLsizei(item->data_size), static_cast<const GLubyte*>(text));
    item_drop_data(item);
    if (gl.glGetError() != GL_NO_ERROR) {
        GLint position = -1;
        gl.glGetIntegerv(GL_PROGRAM_ERROR_POSITION_NV, &position);
        error("[ogldrv] failed to hwload %s, failed at offset %d (%#x)", item->get_name(), position, unsigned(position));
        const GLubyte* reason = gl.glGetString(GL_PROGRAM_ERROR_STRING_NV);
        error("[ogldrv] - reason : %s", reason ? reinterpret_cast<const char*>(reason) : "");
        gl.glDeleteProgramsNV(1, &name);
        return false;
    }
    ogl_set_hardware(item, name);
    const GLubyte* remark = gl.glGetString(GL_PROGRAM_ERROR_STRING_NV);
    if (remark && *remark)
        warning("[ogldrv] [%s] %s", item->get_name(), reinterpret_cast<const char*>(remark));
    return true;
}

// Loads the item first when it has no hardware copy; false when that fails, and the
// current program then stays bound.
bool bind(ogldrv_context_t& context, c_item_t* item)
{
    if (!item->has(CI_HW_VALID) && !hw_load(context, item))
        return false;
    GLuint name = ogl_hw_name(item);
    if (!name)
        return false;
    context.device()->gl.glBindProgramNV(TARGET, name);
    context.shaders.current[KIND] = item;
    context.shaders.current_name[KIND] = name;
    return true;
}

void unbind(ogldrv_context_t& context)
{
    if (!context.shaders.current[KIND])
        return;
    context.device()->gl.glBindProgramNV(TARGET, 0);
    context.shaders.current[KIND] = nullptr;
    context.shaders.current_name[KIND] = 0;
}

// Only the freed item's own binding goes: another current program stays bound.
void hw_free(ogldrv_context_t& context, c_item_t* item)
{
    if (context.shaders.current[KIND] == item)
        unbind(context);
    GLuint name = ogl_hw_name(item);
    if (name && context.device()->gl.glDeleteProgramsNV)
        context.device()->gl.glDeleteProgramsNV(1, &name);
    ogl_clear_hardware(item);
}

// The row's first binding names the program parameter; row k of a matrix goes to the
// name whose last character is raised by k.
bool set_uniform(ogldrv_context_t& context, c_item_t* item, uint32_t type, int32_t row, const float* values)
{
    GLfloat rows[4][4];
    unsigned count = ogl_uniform_rows(type, values, rows, "[ogldrv:nvfp] unhandled uniform type");
    if (!count)
        return false;
    const r_param_entry_t* entry = ogl_program_row(item, row);
    const ogl_entry_table_t& gl = context.device()->gl;
    if (!entry || !gl.glProgramNamedParameter4fvNV || entry->bindings.is_empty())
        return true;
    const r_param_binding_t& binding = entry->bindings[0];
    GLubyte name[R_PARAM_BINDING_TEXT + 1] = {};
    size_t length = std::strlen(binding.text.c_str());
    if (length == 0 || length > R_PARAM_BINDING_TEXT)
        return true;
    std::memcpy(name, binding.text.c_str(), length);
    const GLubyte last = name[length - 1];
    for (unsigned r = 0; r < count; ++r) {
        name[length - 1] = GLubyte(last + r);
        gl.glProgramNamedParameter4fvNV(ogl_hw_name(item), GLsizei(length), name, rows[r]);
    }
    return true;
}

}  // namespace

extern const ogl_family_t ogl_nvfp_family;

const ogl_family_t ogl_nvfp_family = {
    ogl_family_t::FRAGMENT, {GL_FRAGMENT_PROGRAM_NV, 0}, hw_load, hw_free, bind, unbind, set_uniform, nullptr,
};

}  // namespace morva
