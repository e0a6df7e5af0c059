// test helper: the recording twin of the OpenGL entry-point table, made from the driver's one name list
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_entry_table.h"

// One recorded call: the entry point's name and its arguments (integers and addresses as
// words, reals in real).
struct ogl_twin_arg_t {
    uint64_t word;
    double real;
};
struct ogl_twin_call_t {
    std::string name;
    std::vector<ogl_twin_arg_t> args;
};

// Every call of a twin function, in order.
extern std::vector<ogl_twin_call_t> ogl_twin_calls;

// The twin of an entry point: records its call and returns zero (or null). An override
// set for the name is returned in its place. Null for a name not in the list.
void* ogl_twin_symbol(const char* name);
// Makes lookups of the name return the function (null removes the override).
void ogl_twin_override(const char* name, void* function);
void ogl_twin_reset();
// Fills every field of the table with ogl_twin_symbol of its name.
void ogl_twin_fill(morva::ogl_entry_table_t& table);
// The calls of one entry point, in order.
std::vector<ogl_twin_call_t> ogl_twin_calls_of(const char* name);
