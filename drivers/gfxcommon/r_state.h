// render states: the fixed-function state of a drawing pass and the reader of its ".rs" text form
#pragma once
#include <cstdint>

namespace morva {

// Face codes of cull_face.
enum : uint32_t { R_FACE_FRONT = 0, R_FACE_BACK = 1 };

// What a render-state file sets. Comparison codes are those of depth_func and alpha_func,
// factor codes those of blend_func.
struct r_state_t {
    bool alpha_test;
    uint32_t alpha_func;
    float alpha_ref;
    bool blend;
    uint32_t src_factor;
    uint32_t dst_factor;
    bool color_write[4];  // red, green, blue, alpha
    bool cull;
    uint32_t cull_face;
    bool depth_test;
    bool depth_write;
    uint32_t depth_func;
    bool polygon_offset;
};

// The state a file starts from: every test off, colour writes on.
void r_state_reset(r_state_t* state);

// Reads the render-state text (length bytes, not necessarily terminated) into the state.
// Fields the text does not name keep their values. A block ("blend", "color", "alpha",
// "depth", "cull") sets its enable flag once it is read completely. A syntax error is
// reported with its line and token and gives false, keeping what was set before it; a
// character outside the language ends the text there, which succeeds when the text read
// so far is complete. A null text is false.
bool r_state_parse_data(r_state_t* state, const char* text, unsigned length);

}  // namespace morva
