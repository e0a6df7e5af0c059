// OpenGL driver: the parsed text shader programs replayed into OpenGL: fragment shaders, texture-environment and combiner display lists
#pragma once
#include <cstdint>

#include "drivers/ogldrv/ogl_atifs_parse.h"
#include "drivers/ogldrv/ogl_entry_table.h"
#include "drivers/ogldrv/ogl_fgl_parse.h"
#include "drivers/ogldrv/ogl_nvrc_parse.h"

namespace morva {

// Creates a fragment shader from the program's constants and instructions; it is left
// bound. Returns its name.
GLuint atifs_replay(const ogl_entry_table_t& gl, const atifs_program_t& program);

// Compiles (and executes) a display list that sets the texture environment of each stage
// in turn and ends on texture unit 0. With env_route the output routes are sent too.
GLuint fgl_replay(const ogl_entry_table_t& gl, const fgl_program_t& program, bool env_route);

// Compiles (and executes) a display list that programs the texture shaders (when the record
// has them), the constants, the general and the final combiners. Without combiners2, stage
// constants are not sent and a program that declares them is reported under its name.
GLuint nvrc_replay(const ogl_entry_table_t& gl, const nvrc_record_t& record, bool combiners2, const char* name);

}  // namespace morva
