// OpenGL driver tests: the scripted OpenGL library behind the recording twin
#include "tests/ogldrv/ogl_driver_fixture.h"

#include "drivers/ogldrv/ogl_probe.h"

using namespace morva;

// Holds the scripted OpenGL answers that the driver tests run on. SetUp restores the default
// script, resets the twin and host, and then installs the functions below as overrides, so a
// device that fills its table through ogl_twin_symbol ends up calling them. They read ogl_script
// at the time of each call, so a test can change an answer between two calls. TearDown resets the
// twin once more.
ogl_script_t ogl_script;

namespace {

// Only its address is used, as a context handle that is not null.
int context_token;

const GLubyte* GLAPIENTRY get_string(GLenum name)
{
    // A name outside these four gives null.
    const char* text = name == GL_VENDOR       ? ogl_script.vendor
                       : name == GL_RENDERER   ? ogl_script.renderer
                       : name == GL_VERSION    ? ogl_script.version
                       : name == GL_EXTENSIONS ? ogl_script.extensions
                                               : nullptr;
    return reinterpret_cast<const GLubyte*>(text);
}

void GLAPIENTRY get_integerv(GLenum name, GLint* value)
{
    // Other names leave the caller's value untouched, so it keeps whatever it held before the
    // call.
    if (name == GL_MAX_TEXTURE_SIZE)
        *value = ogl_script.max_texture_size;
    else if (name == GL_MAX_TEXTURE_UNITS_ARB)
        *value = ogl_script.texture_units;
    else if (name == GL_MAX_CUBE_MAP_TEXTURE_SIZE)
        *value = 512;
    else if (name == GL_PACK_ALIGNMENT)
        *value = 4;
}

void GLAPIENTRY get_floatv(GLenum name, GLfloat* value)
{
    if (name == GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)
        *value = ogl_script.max_anisotropy;
}

GLenum GLAPIENTRY get_error()
{
    if (ogl_script.errors.empty())
        return GL_NO_ERROR;
    // Each call removes one code, oldest first, and an empty queue gives GL_NO_ERROR. Tests can
    // therefore tell from the queue's size how far the driver read.
    GLenum code = ogl_script.errors.front();
    ogl_script.errors.pop_front();
    return code;
}

plat::wgl_proc_t get_proc_address(const char* name)
{
    // Uses the same lookup as system.symbol, so an entry point resolves to the same twin function
    // by either route.
    return reinterpret_cast<plat::wgl_proc_t>(ogl_twin_symbol(name));
}

const char* wgl_extensions(plat::gl_dc_t*)
{
    return ogl_script.wgl_extensions;
}

plat::wgl_context_t create_context(plat::gl_dc_t* dc)
{
    return dc ? &context_token : nullptr;
}

plat::wgl_bool_t make_current(plat::gl_dc_t*, plat::wgl_context_t)
{
    return 1;
}

template <typename F>
void override(const char* name, F function)
{
    // The cast drops the function's type, so nothing checks that a replacement matches the
    // signature and calling convention of the entry point it stands for.
    ogl_twin_override(name, reinterpret_cast<void*>(function));
}

}  // namespace

void ogl_driver_test_t::SetUp()
{
    ogl_script = ogl_script_t();
    ogl_twin_reset();
    ogl_host_reset();
    ogl_host_bind();
    override("glGetString", &get_string);
    override("glGetIntegerv", &get_integerv);
    override("glGetFloatv", &get_floatv);
    override("glGetError", &get_error);
    override("wglGetProcAddress", &get_proc_address);
    override("wglGetExtensionsStringARB", &wgl_extensions);
    override("wglCreateContext", &create_context);
    override("wglMakeCurrent", &make_current);
    system.symbol = &ogl_twin_symbol;
}

void ogl_driver_test_t::TearDown()
{
    ogl_twin_reset();
}

void ogl_driver_test_t::probe(ogldrv_device_base_t& device)
{
    // A failed assertion leaves only this helper, not the calling test, so the test goes on with a
    // device that was not probed.
    ASSERT_TRUE(ogldrv_read(&device, "opengl32.dll"));
    ogl_probe(device, nullptr);
}
