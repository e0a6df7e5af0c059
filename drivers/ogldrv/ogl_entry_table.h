// OpenGL driver: the table of entry points a device calls OpenGL and the window system through
#pragma once
#include <cstddef>

#include "drivers/ogldrv/ogl_entry_list.h"
#include "drivers/ogldrv/ogl_gl.h"
#include "platform/gl/gl_wgl.h"

namespace morva {

// One pointer per entry point, named after its function; null while not resolved.
struct ogl_entry_table_t {
#define OGL_GL_FIELD(name) decltype(&::name) name = nullptr;
#define OGL_WGL_FIELD(name) plat::name##_t name = nullptr;
    OGL_ENTRIES_ALL(OGL_GL_FIELD, OGL_WGL_FIELD)
#undef OGL_GL_FIELD
#undef OGL_WGL_FIELD
};

// One row of the name list: an entry point's name and where its field lies in the table.
struct ogl_entry_name_t {
    const char* name;
    size_t offset;
};

// Every entry point, in the list's order.
extern const ogl_entry_name_t ogl_entry_names[];
extern const size_t ogl_entry_count;
// The entry points the library resolves itself: the window-system functions, OpenGL 1.1,
// the vertex-array functions and texture compression, in this order.
extern const size_t ogl_entry_core_count;

// Looks every core entry point up with lookup and stores the result, null or not.
void ogl_entry_fill_core(ogl_entry_table_t& table, void* (*lookup)(void* context, const char* name), void* context);
// Stores an address into the field of the named entry point; false for an unknown name.
bool ogl_entry_set(ogl_entry_table_t& table, const char* name, void* address);
// The value of the named field (null for an unknown name).
void* ogl_entry_get(const ogl_entry_table_t& table, const char* name);

}  // namespace morva
