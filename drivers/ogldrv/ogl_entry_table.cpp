// OpenGL driver: the name list of the entry-point table and the functions that fill it by name
#include "drivers/ogldrv/ogl_entry_table.h"

#include <cstring>

namespace morva {

// Turns the entry list into rows that pair a function's name with the byte offset of its field, so
// the table can be filled and read by string. The core fill walks the leading rows by index, while
// set and get search the whole list by name.
#define OGL_ENTRY_ROW(name) {#name, offsetof(ogl_entry_table_t, name)},
const ogl_entry_name_t ogl_entry_names[] = {
    OGL_ENTRIES_ALL(OGL_ENTRY_ROW, OGL_ENTRY_ROW)
};
#undef OGL_ENTRY_ROW

const size_t ogl_entry_count = sizeof ogl_entry_names / sizeof ogl_entry_names[0];

#define OGL_ENTRY_ONE(name) +1
// Expands to 0 +1 +1 and so on. These four groups must stay first in OGL_ENTRIES_ALL, because the
// core fill takes rows from 0 up to this count.
const size_t ogl_entry_core_count = 0 OGL_ENTRIES_WGL(OGL_ENTRY_ONE) OGL_ENTRIES_GL11(OGL_ENTRY_ONE)
    OGL_ENTRIES_VERTEX_ARRAY(OGL_ENTRY_ONE) OGL_ENTRIES_COMPRESSION(OGL_ENTRY_ONE);
#undef OGL_ENTRY_ONE

static_assert(sizeof(void*) == sizeof(void (*)()), "entry points are stored as addresses");

namespace {

// The fields have different function types but are all pointers, so one untyped slot serves for
// any offset.
void** field(ogl_entry_table_t& table, size_t offset)
{
    return reinterpret_cast<void**>(reinterpret_cast<char*>(&table) + offset);
}

const ogl_entry_name_t* find(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < ogl_entry_count; ++i)
        if (std::strcmp(ogl_entry_names[i].name, name) == 0)
            return &ogl_entry_names[i];
    return nullptr;
}

}  // namespace

void ogl_entry_fill_core(ogl_entry_table_t& table, void* (*lookup)(void* context, const char* name), void* context)
{
    for (size_t i = 0; i < ogl_entry_core_count; ++i)
        *field(table, ogl_entry_names[i].offset) = lookup(context, ogl_entry_names[i].name);
}

bool ogl_entry_set(ogl_entry_table_t& table, const char* name, void* address)
{
    const ogl_entry_name_t* row = find(name);
    if (!row)
        return false;
    *field(table, row->offset) = address;
    return true;
}

void* ogl_entry_get(const ogl_entry_table_t& table, const char* name)
{
    const ogl_entry_name_t* row = find(name);
    // The const is cast away only to reuse field(); the slot is just read.
    return row ? *field(const_cast<ogl_entry_table_t&>(table), row->offset) : nullptr;
}

}  // namespace morva
