// marked-up text: drawing a text buffer into a render queue through font batches and bitmaps, with the scissor stack
#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/math/shapes.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/font/font.h"
#include "mvshared/ui/zml/zml_state.h"

namespace morva {

namespace {

// Fonts met by one output, flushed at its end (earlier when the list is full).
constexpr unsigned OUTPUT_FONTS = 32;
// Each slot holds a reference to its font resource from the first use until the flush or shutdown
// clears it.
c_item_ptr_t output_fonts[OUTPUT_FONTS];
unsigned output_font_count = 0;

// The rectangle is left, right, top, bottom with y growing upward, hence 768 for the top and 0 for
// the bottom. While the scissor is inactive, zml_flush_buff makes no clip test.
zml_scissor_t scissor = {{0, 1024, 768, 0}, false, false};
zml_scissor_t scissor_stack[ZML_STACK_DEPTH];
unsigned scissor_depth = 0;

void flush_fonts(r_queue_t* queue)
{
    for (unsigned i = 0; i < output_font_count; ++i) {
        if (font_t* font = font_of(output_fonts[i].get()))
            font->flush(queue);
        output_fonts[i].clear();
    }
    output_font_count = 0;
}

// Must run before the font emits a glyph, since flush_fonts reaches just the fonts listed here.
// The search keeps a font from taking two slots; a 33rd different font flushes the 32 held and
// then takes slot 0.
void remember_font(c_item_t* item, r_queue_t* queue)
{
    for (unsigned i = 0; i < output_font_count; ++i)
        if (output_fonts[i].get() == item)
            return;
    if (output_font_count == OUTPUT_FONTS)
        flush_fonts(queue);
    output_fonts[output_font_count++].set(item);
}

}  // namespace

// Drops the font references without flushing them, so call it when no output is under way.
void zml_output_shutdown()
{
    for (c_item_ptr_t& font : output_fonts)
        font.clear();
    output_font_count = 0;
    scissor = {{0, 1024, 768, 0}, false, false};
    scissor_depth = 0;
}

const zml_scissor_t& zml_get_scissor()
{
    return scissor;
}

// Saves the current scissor for zml_scissor_pop, then cuts the request by the active rectangle, or
// by the reference screen if none is active. A request of {100, 300, 400, 200} inside {200, 500,
// 600, 0} is stored as {200, 300, 400, 200}.
void zml_scissor(const ui_rect_t& rect, bool force)
{
    const zml_state_t& s = zml_state();
    if (scissor_depth < ZML_STACK_DEPTH)
        scissor_stack[scissor_depth++] = scissor;
    const ui_rect_t screen = {0, float(s.ref_width), float(s.ref_height), 0};
    const ui_rect_t previous = scissor.active ? scissor.rect : screen;
    ui_rect_t cut = rect;
    if (cut.intersect(previous)) {
        scissor.rect = cut;
        scissor.not_empty = true;
    } else {
        // Nothing is left of the cut, so the request is kept but marked empty; while such a
        // scissor is active, zml_flush_buff returns before reading an item.
        scissor.rect = rect;
        scissor.not_empty = false;
    }
    scissor.active = force || rect.left > 0 || rect.right < screen.right || rect.bottom > 0 || rect.top < screen.top;
}

void zml_scissor_pop()
{
    if (scissor_depth)
        scissor = scissor_stack[--scissor_depth];
}

void zml_flush_buff(zml_buffer_t* buffer, r_queue_t* queue, float dx, float dy)
{
    if (!buffer || buffer->is_empty() || (scissor.active && !scissor.not_empty))
        return;
    bool clip = false;
    buffer->set_position(0);
    if (scissor.active) {
        ui_rect_t bounds;
        buffer->get_bounds(&bounds);
        bounds = {bounds.left + dx, bounds.right + dx, bounds.top + dy, bounds.bottom + dy};
        // The shifted bounds of the whole buffer decide once for all items: -1 drops the output, 0
        // turns on clipping item by item, and other results draw unclipped.
        const int where = bounds.classify(scissor.rect);
        if (where == -1)
            return;
        clip = where == 0;
    }
    const zml_state_t& s = zml_state();
    c_item_t* resource = nullptr;
    const char* resource_name = "";
    font_t* font = nullptr;
    c_item_t* material = nullptr;
    while (zml_item_t* stored = buffer->get()) {
        // An item without a name uses the resource of the last named one. This step therefore
        // comes before the hidden test: a hidden item may carry the name that later items rely on.
        if (const char* name = stored->name()) {
            resource_name = name;
            resource = mm_obtain(MM_LOAD, string(name), nullptr, 0);
            font = font_of(resource);
            material = resource && resource->hw_kind2 == MATERIAL_CONTENT_TYPE ? resource : nullptr;
            if (font)
                remember_font(resource, queue);
        }
        if (stored->flags & ZML_HIDDEN)
            continue;
        // Shifting and clipping work on a copy, so the recorded item keeps its place and the
        // buffer can be drawn again at another offset.
        zml_item_t item = *stored;
        item.name_length = 0;
        item.quad[0] += dx;
        item.quad[1] += dx;
        item.quad[2] += dy;
        item.quad[3] += dy;
        if (!item.is_image()) {
            if (clip && !zml_clip_item(&item, scissor.rect))
                continue;
            if (!font) {
                error("[zml] cannot load font %s. Character '%c' skipped.", resource_name, '?');
                continue;
            }
            font->emit(queue, unsigned(item.type), item.quad[0], item.quad[1], item.quad[2], item.quad[3], item.tex,
                       rgb_scale(item.colour, s.colormod));
            continue;
        }
        if (!material)
            continue;
        if (clip) {
            // The left and top edges repeat the scissor's, so just the right and bottom can
            // tighten the limit. With a scissor right of 500, pen_after 300 and dx 10, the image
            // is cut at 310.
            ui_rect_t limit = scissor.rect;
            const ui_rect_t recorded = {scissor.rect.left, item.pen_after + dx, scissor.rect.top,
                                        item.line_bottom + dy};
            if (!limit.intersect(recorded) || !zml_clip_item(&item, limit))
                continue;
        }
        const rect_t rect = {item.quad[0], item.quad[1], item.quad[2], item.quad[3]};
        const rect_t uv = {item.tex[0], item.tex[1], item.tex[2], item.tex[3]};
        r_proto_t* proto = gfx_sub_bitmap ? gfx_sub_bitmap(material, &rect, &uv, rgb_scale(item.colour, s.colormod))
                                          : nullptr;
        // The release happens with or without a queue, so a bitmap made for a null queue does not
        // leak.
        if (proto) {
            if (queue)
                gfx_queue_insert(queue, proto);
            proto->release();
        }
    }
    // Images were inserted during the loop; what the fonts still hold in their batches goes out
    // here.
    flush_fonts(queue);
}

// Draws the shared buffer unshifted, then empties it and resets the text state, so the next text
// starts from the bounds' top left corner.
void zml_flush(r_queue_t* queue)
{
    zml_buffer_t* buffer = zml_shared_buffer();
    if (!buffer)
        return;
    zml_flush_buff(buffer, queue, 0, 0);
    buffer->reset();
    zml_reset();
}

// Unlike zml_flush, this leaves the buffer filled for another drawing, though the shared text
// state is still reset.
void zml_buffer_flush(zml_buffer_t* buffer, r_queue_t* queue, float dx, float dy)
{
    zml_flush_buff(buffer, queue, dx, dy);
    zml_reset();
}

}  // namespace morva
