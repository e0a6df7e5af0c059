// marked-up text: the renderer's entry points, laying zml strings out into the shared text buffer
#pragma once
#include <cstdint>

#include "mvshared/ui/ui_types.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {

class r_queue_t;

// Capacity of the shared text buffer.
constexpr int ZML_SHARED_BUFFER = 262144;
// Depth of the font, alignment and scissor stacks.
constexpr unsigned ZML_STACK_DEPTH = 16;
extern const char* const ZML_DEFAULT_FONT;
extern const char* const ZML_DEFAULT_MATERIAL;

// Creates the shared text buffer, reads the reference size, clears the scissor and image
// state and resets the renderer.
void zml_init();
// Releases the fonts kept for output and frees the shared text buffer.
void zml_shutdown();
// The renderer state back to its reset values: the pen at the bounds' top left corner,
// the default font, white, left and top aligned, wrapping on, empty stacks.
void zml_reset();
// Lays the text out and appends its items to the shared text buffer.
void zml_render(const char* text);
// Whether strings pass through the localisation hook before they are laid out.
void zml_localized(bool on);
bool zml_is_localized();
// Every item colour is combined with this one.
void zml_colormod(uint32_t colour);
// The screen size in pixels, the bounds in reference units and the pixel mode; resets
// the renderer.
void zml_set_bounds(int width, int height, const ui_rect_t& rect, bool p2p);
// The rectangle the text would cover; the shared buffer is left as it was.
void zml_get_bounds(const char* text, ui_rect_t* rect);

// The shared text buffer (null before zml_init).
zml_buffer_t* zml_shared_buffer();
// Appends (or copies) the shared buffer's items into buffer, then empties the shared one.
void zml_buffer_get(zml_buffer_t* buffer, bool append);

// Outputs a buffer moved by (dx, dy) into a render queue: glyphs through their fonts'
// batches, images as bitmaps, clipped by the current scissor.
void zml_flush_buff(zml_buffer_t* buffer, r_queue_t* queue, float dx, float dy);
// Outputs the shared buffer at (0, 0), empties it and resets the renderer.
void zml_flush(r_queue_t* queue);
// Outputs a buffer, then resets the renderer.
void zml_buffer_flush(zml_buffer_t* buffer, r_queue_t* queue, float dx, float dy);
// Pushes the scissor state (when the stack has room) and narrows the scissor to rect;
// force makes it active even when rect covers the whole reference screen.
void zml_scissor(const ui_rect_t& rect, bool force);
// Restores the last pushed scissor state; nothing with an empty stack.
void zml_scissor_pop();

// The current scissor: its rectangle and its active and not-empty flags.
struct zml_scissor_t {
    ui_rect_t rect;
    bool active;
    bool not_empty;
};
const zml_scissor_t& zml_get_scissor();

}  // namespace morva
