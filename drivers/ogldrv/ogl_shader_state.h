// OpenGL driver: the render context's shader and program bindings, and the program families the context dispatches to by item kind
#pragma once
#include <cstdint>

#include "drivers/ogldrv/ogl_gl.h"
#include "drivers/ogldrv/ogl_units.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class ogldrv_context_t;
struct r_vertex_streams_t;
struct r_vertex_stream_t;

// What the context binds items of one kind with. Missing operations mean the kind does
// not offer them.
struct ogl_family_t {
    // Where the kind binds: a vertex stage (vertex_shader) or a fragment stage
    // (fragment_shader); programs made current by use_program are neither.
    enum stage_t : uint8_t { VERTEX, FRAGMENT, PROGRAM } stage;
    // The capabilities enabled while an item of the kind is bound (0: none).
    GLenum targets[2];
    // Makes the hardware copy (flag 0x100, guard held); false when it cannot.
    bool (*hw_load)(ogldrv_context_t& context, c_item_t* item);
    // Deletes the hardware copy, clears the flag and releases the guard.
    void (*hw_free)(ogldrv_context_t& context, c_item_t* item);
    // Binds the item for drawing, loading its hardware copy first when it has none.
    bool (*bind)(ogldrv_context_t& context, c_item_t* item);
    // Unbinds the kind's current item at the end of a scene.
    void (*unbind)(ogldrv_context_t& context);
    // Sets the parameter of a row; false (after the family's own message) for a type code
    // the family does not handle.
    bool (*set_uniform)(ogldrv_context_t& context, c_item_t* item, uint32_t type, int32_t row, const float* values);
    // The address of a named uniform for kinds that do not use the parameter rows; -1 when
    // there is none.
    int32_t (*uniform_address)(ogldrv_context_t& context, c_item_t* item, const char* name);
};

// The family of an item kind; null for kinds the driver binds no program of.
const ogl_family_t* ogl_family(int32_t kind);

// The context's bindings. The bound items are counted while bound; the current item of a
// kind is the one its family last bound to its target, remembered with its name so that a
// failed load can bind it back.
struct ogl_shader_state_t {
    c_item_ptr_t vertex;
    c_item_ptr_t fragment;
    c_item_ptr_t program;
    c_item_t* current[OGL_KINDS] = {};
    GLuint current_name[OGL_KINDS] = {};
};

// The assembly-program helpers the families share: the hardware name of an item of the
// driver, set with flag 0x100 and the guard held, or cleared with both released.
void ogl_set_hardware(c_item_t* item, uint32_t name);
void ogl_clear_hardware(c_item_t* item);
// Frees the display list of a kind-10, 14 or 15 item.
void ogl_free_display_list(ogldrv_context_t& context, c_item_t* item);
// The value of a uniform of type code 0 to 6 as rows of four components: a vector is one
// row padded with zeros, an n x n matrix (given row after row) n rows padded the same way.
// The number of rows, or 0 for any other type code, reported with the message unhandled.
unsigned ogl_uniform_rows(uint32_t type, const float* values, GLfloat rows[4][4], const char* unhandled);
// The unbind operations of the program kinds a scene's end unbinds: vertex programs,
// fragment programs, NV fragment programs and ATI fragment shaders.
void ogl_unbind_programs(ogldrv_context_t& context);
// The vertex inputs of the bound vertex shader; null when none with inputs is bound.
const r_param_info_t* ogl_vertex_inputs(ogldrv_context_t& context);
// Assigns each stream of a set by shader input to the attribute slots its usage index
// names in the inputs; false (reported) when an index names no vertex input.
bool ogl_feed_inputs(const r_param_info_t& inputs, const r_vertex_streams_t& set, const r_vertex_stream_t** fed);

}  // namespace morva
