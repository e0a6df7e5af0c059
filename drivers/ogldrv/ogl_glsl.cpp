// OpenGL driver: high-level shaders (.glsl, .cg) and their linked programs: compiling, linking, making current, uniforms and freeing
#include <new>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// The shader or program object's info log, reported under the item's name, then verbatim.
void report_log(const ogl_entry_table_t& gl, GLhandleARB object, const char* name)
{
    GLint length = 0;
    gl.glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    error("[ogldrv] glsl error log -- %s", name);
    if (length <= 0)
        return;
    char* log = new (std::nothrow) char[size_t(length) + 1];
    if (!log)
        return;
    GLsizei written = 0;
    gl.glGetInfoLogARB(object, length, &written, log);
    log[written >= 0 && written <= length ? written : 0] = 0;
    error("%s", log);
    delete[] log;
}

bool is_shader(c_item_t* item)
{
    return item && (item->hw_kind == OGL_KIND_GLSL || item->hw_kind == OGL_KIND_CG);
}

// A shader object is the hardware name of its item without a hold on the guard process:
// the program linked from it holds one.
void set_shader_object(c_item_t* item, GLhandleARB object)
{
    if (ogldrv_resource_u* unit = ogl_resource_unit(item))
        unit->hw_name = object;
    item->flags |= CI_HW_VALID;
}

// Compiles the item's text (which need not end with a zero) as a shader of the type, each
// time into a new object. Compiled, the object replaces the item's old one, which is
// deleted (a linked program keeps what it needs of it); not compiled, the log is
// reported, the object deleted and the item keeps what it had.
void compile(const ogl_entry_table_t& gl, c_item_t* item, GLenum type)
{
    const GLcharARB* text = static_cast<const GLcharARB*>(item_use_data(item));
    if (!text)
        return;
    GLhandleARB object = gl.glCreateShaderObjectARB(type);
    GLint length = GLint(item->data_size);
    gl.glShaderSourceARB(object, 1, &text, &length);
    item_drop_data(item);
    gl.glCompileShaderARB(object);
    GLint compiled = 0;
    gl.glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled) {
        report_log(gl, object, item->get_name());
        gl.glDeleteObjectARB(object);
        return;
    }
    GLhandleARB old = is_shader(item) && item->has(CI_HW_VALID) ? ogl_hw_name(item) : 0;
    set_shader_object(item, object);
    if (old)
        gl.glDeleteObjectARB(old);
}

bool objects_available(const ogl_entry_table_t& gl)
{
    return gl.glCreateShaderObjectARB && gl.glShaderSourceARB && gl.glCompileShaderARB &&
           gl.glGetObjectParameterivARB && gl.glGetInfoLogARB && gl.glDeleteObjectARB &&
           gl.glCreateProgramObjectARB && gl.glAttachObjectARB && gl.glLinkProgramARB && gl.glUseProgramObjectARB;
}

// The shader object an item compiled into, or 0.
GLhandleARB shader_object(c_item_t* item)
{
    return is_shader(item) && item->has(CI_HW_VALID) ? ogl_hw_name(item) : 0;
}

// Making a linked program current; one that did not link cannot be.
bool use(ogldrv_context_t& context, c_item_t* item)
{
    if (!item->has(CI_HW_VALID) || !context.device()->gl.glUseProgramObjectARB) {
        error("[ogldrv] glsl: invalid program item (%s)", item->get_name());
        return false;
    }
    context.device()->gl.glUseProgramObjectARB(ogl_hw_name(item));
    return true;
}

int32_t uniform_address(ogldrv_context_t& context, c_item_t* item, const char* name)
{
    const ogl_entry_table_t& gl = context.device()->gl;
    if (!item->has(CI_HW_VALID) || !gl.glGetUniformLocationARB)
        return -1;
    GLint location = gl.glGetUniformLocationARB(ogl_hw_name(item), name);
    if (location < 0) {
        error("[ogldrv] glsl: uniform (%s) not found in (%s)", name, item->get_name());
        return -1;
    }
    return location;
}

// One element to the program in use, the row being the uniform location; matrices come
// row after row and are transposed on the way in.
bool set_uniform(ogldrv_context_t& context, c_item_t*, uint32_t type, int32_t location, const float* values)
{
    const ogl_entry_table_t& gl = context.device()->gl;
    if (type > 6) {
        error("[ogldrv:fp] unhandled uniform type");
        return false;
    }
    if (!values || !gl.glUniform4fvARB)
        return true;
    switch (type) {
    case 0: gl.glUniform1fvARB(location, 1, values); break;
    case 1: gl.glUniform2fvARB(location, 1, values); break;
    case 2: gl.glUniform3fvARB(location, 1, values); break;
    case 3: gl.glUniform4fvARB(location, 1, values); break;
    case 4: gl.glUniformMatrix2fvARB(location, 1, GL_TRUE, values); break;
    case 5: gl.glUniformMatrix3fvARB(location, 1, GL_TRUE, values); break;
    default: gl.glUniformMatrix4fvARB(location, 1, GL_TRUE, values); break;
    }
    return true;
}

// Shader items delete their object (".cg" ones too, so that no object is left behind).
void free_shader(ogldrv_context_t& context, c_item_t* item)
{
    GLhandleARB object = ogl_hw_name(item);
    if (object && context.device()->gl.glDeleteObjectARB)
        context.device()->gl.glDeleteObjectARB(object);
    if (ogldrv_resource_u* unit = ogl_resource_unit(item))
        unit->hw_name = 0;
    item->flags &= ~CI_HW_VALID;
}

// A program deletes its object and releases the guard its link took.
void free_program(ogldrv_context_t& context, c_item_t* item)
{
    GLhandleARB object = ogl_hw_name(item);
    if (object && context.device()->gl.glDeleteObjectARB)
        context.device()->gl.glDeleteObjectARB(object);
    ogl_clear_hardware(item);
}

}  // namespace

extern const ogl_family_t ogl_glsl_family;
extern const ogl_family_t ogl_glsl_program_family;

// Shader items are never bound on their own: only linked into programs.
const ogl_family_t ogl_glsl_family = {
    ogl_family_t::PROGRAM, {0, 0}, nullptr, free_shader, nullptr, nullptr, nullptr, nullptr,
};

const ogl_family_t ogl_glsl_program_family = {
    ogl_family_t::PROGRAM, {0, 0}, nullptr, free_program, use, nullptr, set_uniform, uniform_address,
};

c_item_t* ogldrv_context_t::link_program(c_item_t* vertex, c_item_t* fragment)
{
    // The fragment item counts only beside a high-level vertex item; it is compiled as a
    // fragment shader whatever its kind.
    if (!is_shader(vertex) || !objects_available(gl))
        return nullptr;
    c_item_t* objects[2] = {vertex, fragment};
    unsigned count = fragment ? 2 : 1;
    compile(gl, vertex, GL_VERTEX_SHADER_ARB);
    if (fragment)
        compile(gl, fragment, GL_FRAGMENT_SHADER_ARB);

    c_item_t* program = mm_obtain(MM_NEW_ANONYMOUS, string(""), &glsl_program_u::unit_descriptor, CI_IMM_DESTROY);
    if (!program || !program->add_ref())
        return nullptr;
    GLhandleARB object = gl.glCreateProgramObjectARB();
    // An item that never compiled has no shader object to attach; the hardware name of an
    // item of another kind (an assembly program) is no shader object either.
    for (unsigned i = 0; i < count; ++i)
        if (GLhandleARB shader = shader_object(objects[i]))
            gl.glAttachObjectARB(object, shader);
    gl.glLinkProgramARB(object);
    GLint linked = 0;
    gl.glGetObjectParameterivARB(object, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked) {
        ogl_set_hardware(program, object);
    } else {
        // Reported, so that a program that cannot be made current later has its reason in the log.
        report_log(gl, object, vertex->get_name());
        gl.glDeleteObjectARB(object);
    }
    return program;
}

}  // namespace morva
