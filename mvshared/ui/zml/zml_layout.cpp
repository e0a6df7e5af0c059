// marked-up text: placing glyphs and images, word wrap, line breaks, alignment and the visibility pass
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "mvcore/image/hbmp.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/font/font.h"
#include "mvshared/ui/zml/zml_state.h"

namespace morva {

namespace {

// The position n items before position end, by default the end of the shared buffer
// (never before the call's first item).
char* counted_start(int n, char* end = nullptr)
{
    // Steps back over the length byte that ends each item. The floor keeps items of earlier calls
    // in the same buffer out of reach.
    zml_state_t& s = zml_state();
    char* const floor = s.buffer->get_start() + s.call_start;
    char* at = end ? end : s.buffer->get_end();
    for (; n > 0 && at > floor; --n) {
        const size_t length = uint8_t(at[-1]);
        if (length == 0 || length > size_t(at - floor))
            break;
        at -= length;
    }
    return at;
}

// Calls work(item) for the items from position at to position end.
template <typename F>
void for_items(char* at, char* end, F work)
{
    while (at < end) {
        zml_item_t* item = reinterpret_cast<zml_item_t*>(at);
        // The step is taken before work runs, so work may change the item or return early without
        // stopping the walk.
        at += zml_item_size(item);
        work(item);
    }
}

// The smallest bottom (y1) of count items starting at position at; FLT_MAX for none.
float lowest_bottom(char* at, int count)
{
    // y grows upwards, so the lowest edge is the smallest value. FLT_MAX for an empty range drops
    // out of the std::min the callers apply.
    float lowest = FLT_MAX;
    for (int i = 0; i < count && at < zml_state().buffer->get_end(); ++i) {
        zml_item_t* item = reinterpret_cast<zml_item_t*>(at);
        lowest = std::min(lowest, item->quad[3]);
        at += zml_item_size(item);
    }
    return lowest;
}

// Appends an item for the resource at path, naming it when the call's previous item
// had another resource. Null, with the message, when the buffer is full.
zml_item_t* append_item(const char* path)
{
    zml_state_t& s = zml_state();
    // A run of items with one resource stores its path once: only the first item is a named one,
    // the others rely on it.
    const bool named = strcmp(path, s.call_resource) != 0;
    zml_item_t* item = s.buffer->insert(named ? path : nullptr);
    if (!item) {
        message("[zml] buffer too small, dropping zml item.");
        // The flag records that an item was dropped; the callers here just return on null.
        s.stopped = true;
        return nullptr;
    }
    if (named) {
        strncpy(s.call_resource, path, ZML_NAME_LENGTH - 1);
        s.call_resource[ZML_NAME_LENGTH - 1] = 0;
    }
    return item;
}

// The word wrap after glyph item placed at the end of the line.
void wrap_glyph(float vs)
{
    // m is the number of items that go to the next line: the whole current word when something
    // stands before it, otherwise only the last glyph, and none when that glyph is alone. If the
    // line holds "hello wor" and the "r" overflows, line_count is 9 and word_glyphs 3, so "wor"
    // moves. A word that fills the line by itself is broken before its last glyph.
    zml_state_t& s = zml_state();
    int m = 0;
    if (s.in_word && s.word_glyphs >= 1 && s.word_glyphs < s.line_count)
        m = s.word_glyphs;
    else if (s.line_count > 1)
        m = 1;
    char* const line = counted_start(s.line_count);
    char* const moved = counted_start(m);
    const float lowest = lowest_bottom(line, s.line_count - m);
    // The pen before the line is aligned: the moved glyphs keep their places until moved.
    const float old_pen = s.pen_x;
    // The moved items must leave the count first, because the alignment counts line_count items
    // back from moved.
    s.line_count -= m;
    zml_align_line_before(moved);
    const float ls = s.font.line_spacing * s.font.yscale;
    // The new line starts below both the lowest item that stays and the current glyph's line
    // height. With pen_y 400, vs 16, a lowest bottom of 386 and ls 2 it is min(386, 384) - 2 =
    // 382.
    const float new_top = std::min(lowest, s.pen_y - vs) - ls;
    const float dy = zml_snap_y(new_top - s.pen_y);
    float dx = 0;
    if (m >= 1) {
        bool first = true;
        for_items(moved, s.buffer->get_end(), [&](zml_item_t* item) {
            if (first) {
                first = false;
                // The first moved item sets dx for all of them, so that its pen lands on the left
                // edge and the spacing within the word is kept.
                const float from = item->is_image() ? item->quad[0] : item->pen_before;
                dx = zml_snap_x(s.bounds.left - from);
                // A space that would open the new line is hidden and left in place, and dx is
                // taken from its far side so that the next glyph gets the left edge. Verbatim text
                // keeps such spaces visible.
                if ((item->flags & ZML_SPACE) && !s.verbatim) {
                    item->flags |= ZML_HIDDEN;
                    dx = zml_snap_x(s.bounds.left - item->pen_after);
                    return;
                }
            }
            item->move(dx, dy);
        });
    }
    s.pen_y = zml_snap_y(new_top);
    // A hidden leading space still counts here, since line_count counts items in the buffer, not
    // visible ones.
    s.line_count = m;
    // A glyph alone on its line stays where it is; the next one starts at the left edge.
    s.pen_x = m >= 1 ? zml_snap_x(old_pen + dx) : s.bounds.left;
}

}  // namespace

// Appends the item, sizes it from the font's glyph, moves the pen and wraps if the glyph crosses
// the right bound. The word counters are updated before the wrap because wrap_glyph() reads them.
void zml_place_glyph(unsigned char c)
{
    zml_state_t& s = zml_state();
    zml_item_t* item = append_item(s.font.path);
    if (!item)
        return;
    ++s.line_count;
    // A space ends the word, so an overflowing space is wrapped alone and not with the word before
    // it.
    if (c == ' ') {
        s.in_word = false;
    } else if (!s.in_word) {
        s.in_word = true;
        s.word_glyphs = 0;
    }
    ++s.word_glyphs;
    font_t* font = zml_font(s.font.path, MM_CACHE);
    if (!font) {
        error("[zml] cannot load font %s. Character '%c' skipped.", s.font.path, c);
        // Without a font the item stays in the buffer with no extent at the pen, so line_count
        // still matches the items, and the pen does not move.
        item->quad[0] = item->quad[1] = item->pen_before = item->pen_after = s.pen_x;
        item->quad[2] = item->quad[3] = item->line_top = item->line_bottom = s.pen_y;
        return;
    }
    s.pen_x = zml_snap_x(s.pen_x);
    s.pen_y = zml_snap_y(s.pen_y);
    const font_glyph_t& g = font->glyphs[c];
    const float xs = s.font.xscale, ys = s.font.yscale;
    float adv = (float(g.advance) + s.font.spacing) * xs;
    float w = float(g.width) * xs;
    float xo = float(g.x_offset) * xs;
    float h = float(g.height) * ys;
    float yo = float(g.y_offset) * ys;
    const float vs = zml_snap_y(float(font->vert_span) * ys);
    // A glyph that starts left of the pen, or ends at or before it, has no regular gaps to share
    // out, so each value is snapped by itself.
    if (xo < 0 || w < 0 || xo + w <= 0) {
        xo = zml_snap_x(xo);
        w = zml_snap_x(w);
        adv = zml_snap_x(adv);
    } else {
        const float X = std::floor(xo * s.sx + 0.5f);
        // The advance and the gaps on both sides are rounded and the width takes the rest, so the
        // parts add up to the rounded advance. With sx 1.5, xo 1, w 6 and adv 8 the rounded steps
        // are X = 2, A = 12 and G = 2, which leaves 8 steps for the width.
        if (xo + w <= adv) {
            const float A = std::floor(adv * s.sx + 0.5f);
            const float G = std::floor((adv - xo - w) * s.sx + 0.5f);
            xo = X / s.sx;
            w = (A - G - X) / s.sx;
            adv = A / s.sx;
        } else {
            adv = zml_snap_x(adv);
            // A glyph reaching past its advance has no right gap; its right edge is rounded
            // instead, and the width is the distance between the rounded edges.
            const float A = std::floor((xo + w) * s.sx + 0.5f);
            xo = X / s.sx;
            w = (A - X) / s.sx;
        }
    }
    if (h < 0 || yo < 0) {
        yo = zml_snap_y(yo);
        h = zml_snap_y(h);
    } else {
        const float Y = std::floor(yo * s.sy + 0.5f);
        // Rounding both edges and not the height keeps the bottoms of glyphs level. With sy 1.5,
        // yo 3 and h 9, Y is 5 and B is 18, so the height is 13 steps.
        const float B = std::floor((yo + h) * s.sy + 0.5f);
        yo = Y / s.sy;
        h = (B - Y) / s.sy;
    }
    item->type = int16_t(s.font.type);
    item->tex[0] = g.left;
    item->tex[1] = g.right;
    item->tex[2] = g.top;
    item->tex[3] = g.bottom;
    item->quad[0] = s.pen_x + xo;
    item->quad[1] = item->quad[0] + w;
    // y grows upwards, so the offset and the height are subtracted.
    item->quad[2] = s.pen_y - yo;
    item->quad[3] = item->quad[2] - h;
    item->pen_before = s.pen_x;
    item->pen_after = s.pen_x + adv;
    item->line_top = s.pen_y;
    item->line_bottom = s.pen_y - vs;
    item->colour = rgb_scale(s.colour, s.colormod);
    item->flags = c == ' ' ? ZML_SPACE : 0;
    s.pen_x += adv;
    // A negative prev_char means there is no glyph to kern against. The pen takes the kerning too,
    // so the following glyphs keep their distance.
    if (s.prev_char >= 0) {
        const float k = zml_snap_x(float(font->kerning(uint8_t(s.prev_char), c)) * xs);
        item->quad[0] += k;
        item->quad[1] += k;
        s.pen_x += k;
    }
    s.prev_char = c;
    // The test uses the drawn right edge, not the advance, so empty space after the last glyph
    // does not force a wrap.
    if (s.wrap && item->quad[1] > s.bounds.right)
        wrap_glyph(vs);
}

void zml_place_image()
{
    zml_state_t& s = zml_state();
    zml_image_t& img = s.image;
    if (!img.pending)
        return;
    // Cleared before any return, so a pending image is handled once even if it is empty or does
    // not fit.
    img.pending = false;
    if (img.right == img.left && img.top == img.bottom)
        return;
    zml_item_t* item = append_item(img.src);
    if (!item)
        return;
    // Stands in as the texture size when the material or its size cannot be had.
    float mw = 64, mh = 64;
    c_item_t* resource = mm_obtain(MM_CACHE, string(img.src), &material_u::unit_descriptor, 0);
    if (resource && resource->hw_kind2 == MATERIAL_CONTENT_TYPE) {
        unsigned w = 0, h = 0;
        material_t* material = static_cast<material_u*>(resource->unit)->get_material();
        if (material && material->textures[0] && material->get_size(&w, &h, nullptr)) {
            mw = float(w);
            mh = float(h);
        }
    }
    // An explicit size wins; otherwise the shown part of the texture gives it: u from 0 to 0.5 of
    // a texture 128 wide gives 64.
    const float W = img.width ? float(img.width) : std::fabs(img.right - img.left) * mw;
    const float H = img.height ? float(img.height) : std::fabs(img.bottom - img.top) * mh;
    if (img.p2p) {
        item->quad[0] = zml_snap_x(s.pen_x);
        item->quad[1] = zml_snap_x(s.pen_x + W);
        item->quad[2] = zml_snap_y(s.pen_y);
        item->quad[3] = zml_snap_y(s.pen_y - H);
    } else {
        item->quad[0] = s.pen_x;
        item->quad[1] = s.pen_x + W;
        item->quad[2] = s.pen_y;
        item->quad[3] = s.pen_y - H;
    }
    item->type = -1;
    item->colour = rgb_scale(img.colour, s.colormod);
    item->tex[0] = img.left;
    item->tex[1] = img.right;
    item->tex[2] = img.top;
    item->tex[3] = img.bottom;
    item->pen_after = s.bounds.right;
    item->line_bottom = s.bounds.bottom;
    bool fills = false;
    if (img.xscale && !img.width) {
        // Mode 1 ends the image exactly at the right bound, even if that shrinks it; other modes
        // only widen it.
        item->quad[1] = img.xscale == 1 ? s.bounds.right : std::max(item->quad[1], s.bounds.right);
        fills = true;
    }
    // Mode 2 repeats the texture instead of stretching it: a quad 256 wide over a texture 64 wide
    // gets a right u of 4.
    if (img.xscale == 2)
        item->tex[1] = std::fabs(item->quad[1] - item->quad[0]) / (img.width ? float(img.width) : mw);
    if (img.yscale && !img.height)
        item->quad[3] = img.yscale == 1 ? s.bounds.bottom : std::min(item->quad[3], s.bounds.bottom);
    if (img.yscale == 2)
        item->tex[3] = std::fabs(item->quad[3] - item->quad[2]) / (img.height ? float(img.height) : mh);
    if (fills) {
        // The image itself is already in the buffer but not in line_count, hence the extra step
        // back; its own bottom is the other operand. The next line starts below whichever reaches
        // lower.
        const float lowest = std::min(item->quad[3], lowest_bottom(counted_start(s.line_count + 1), s.line_count));
        s.pen_x = s.bounds.left;
        s.pen_y = lowest;
        s.line_count = 0;
    } else {
        s.pen_x += W;
        ++s.line_count;
    }
}

// Moves the last item to a new line when the pen has passed the right bound by more than 1 unit.
// An item alone on its line stays, and only the pen goes down.
void zml_wrap_after_tag()
{
    zml_state_t& s = zml_state();
    if (!s.wrap || s.pen_x <= s.bounds.right + 1)
        return;
    const float ls = s.font.line_spacing * s.font.yscale;
    char* const line = counted_start(s.line_count);
    if (s.line_count > 1) {
        const float lowest = lowest_bottom(line, s.line_count - 1);
        char* const last_at = counted_start(1);
        zml_item_t* last = reinterpret_cast<zml_item_t*>(last_at);
        // Leaves the last item out, so that the alignment shifts just the items that stay on the
        // old line.
        --s.line_count;
        zml_align_line_before(last_at);
        // Puts the quad's left edge on the left bound and its top at lowest - ls: with a lowest
        // bottom of 380, ls 2 and a top of 400 it moves down by 22.
        last->move(s.bounds.left - last->quad[0], (lowest - ls) - last->quad[2]);
        s.pen_x = last->quad[1];
        s.pen_y = last->quad[2];
        s.line_count = 1;
        return;
    }
    char* const end = s.buffer->get_end();
    // Without an item in this call counted_start(1) would give the end of the buffer, where there
    // is no record to read.
    const bool has_last = end > s.buffer->get_start() + s.call_start;
    const float bottom = has_last ? reinterpret_cast<zml_item_t*>(counted_start(1))->quad[3] : s.pen_y;
    s.pen_x = s.bounds.left;
    s.pen_y = bottom - ls;
    s.line_count = 0;
}

void zml_line_break(bool has_offset, float offset)
{
    zml_state_t& s = zml_state();
    float lh = s.font.vert_span * s.font.yscale;
    if (!s.p2p)
        lh = zml_snap_y(lh);
    const float gap = has_offset ? offset : s.font.line_spacing * s.font.yscale;
    // Taken before the alignment, which can clear line_count. The line height counts even for an
    // empty line: with pen_y 400, lh 16 and a gap of 2 the pen goes to 382, while an image
    // reaching down to 350 sends it to 348.
    const float lowest = std::min(lowest_bottom(counted_start(s.line_count), s.line_count), s.pen_y - lh);
    zml_align_line();
    // The alignment returns early for a left-aligned line and leaves the count, so it is cleared
    // here.
    s.line_count = 0;
    s.pen_x = s.bounds.left;
    s.pen_y = lowest - gap;
}

void zml_align_line()
{
    zml_align_line_before(nullptr);
}

// Shifts the line_count items before end sideways; items from end on are untouched, which lets a
// wrap align the old line while the moved glyphs already follow it in the buffer.
void zml_align_line_before(char* end)
{
    zml_state_t& s = zml_state();
    const int h = s.align.hflags & 3;
    if (s.line_count == 0 || (h != ZML_H_CENTER && h != ZML_H_RIGHT))
        return;
    if (!end)
        end = s.buffer->get_end();
    char* const line = counted_start(s.line_count, end);
    float min_l = FLT_MAX, max_r = -FLT_MAX;
    for_items(line, end, [&](zml_item_t* item) {
        // Hidden items neither widen the line nor move with it, so a space hidden by a wrap does
        // not push the text off centre.
        if (item->flags & ZML_HIDDEN)
            return;
        min_l = std::min(min_l, item->quad[0]);
        max_r = std::max(max_r, item->quad[1]);
    });
    if (min_l == FLT_MAX) {
        s.line_count = 0;
        return;
    }
    const float right = (s.align.hflags & ZML_H_BOUND) ? s.align.right_bound : s.bounds.right;
    // Centring halves the difference between the right and left gaps. For a line from 0 to 300
    // with block_left 0 and a right edge of 640, right alignment shifts by 340 and centring by
    // 170.
    float shift = h == ZML_H_RIGHT ? right - max_r : ((right - max_r) - (min_l - s.align.block_left)) / 2;
    if (!s.p2p)
        shift = zml_snap_x(shift);
    for_items(line, end, [&](zml_item_t* item) {
        if (!(item->flags & ZML_HIDDEN))
            item->move(shift, 0);
    });
    // The pen follows the line; wrap_glyph() saves its own copy beforehand because its glyphs do
    // not shift.
    s.pen_x += shift;
    s.line_count = 0;
}

void zml_align_block()
{
    zml_state_t& s = zml_state();
    // A negative vblock_start means that no block is open.
    if (s.align.vblock_start < 0 || !(s.align.vflags & (ZML_V_CENTER | ZML_V_BOTTOM)))
        return;
    char* const start = s.buffer->get_start() + std::min<size_t>(size_t(s.align.vblock_start), s.buffer->get_used());
    char* const end = s.buffer->get_end();
    float top = -FLT_MAX, low = FLT_MAX;
    for_items(start, end, [&](zml_item_t* item) {
        if (item->flags & ZML_HIDDEN)
            return;
        // Glyphs count with their line box, so the block's height does not depend on which letters
        // it holds.
        top = std::max(top, item->is_image() ? item->quad[2] : item->line_top);
        low = std::min(low, item->is_image() ? item->quad[3] : item->line_bottom);
    });
    // The next block begins after this one, so items already aligned are not shifted again.
    s.align.vblock_start = ptrdiff_t(s.buffer->get_used());
    if (low == FLT_MAX)
        return;
    const float bottom = (s.align.vflags & ZML_V_BOUND) ? s.align.bottom_bound : s.bounds.bottom;
    // A positive shift goes down. With low 380, bottom 100 and no gap at the top, bottom alignment
    // moves the block by 280 and centring by 140.
    float shift = (s.align.vflags & ZML_V_BOTTOM) ? low - bottom : ((low - bottom) - (s.align.block_top - top)) / 2;
    if (!s.p2p)
        shift = zml_snap_y(shift);
    for_items(start, end, [&](zml_item_t* item) {
        if (item->flags & ZML_HIDDEN)
            return;
        item->quad[2] -= shift;
        item->quad[3] -= shift;
        // An image's line_bottom is a layout bound, so only glyphs shift their line.
        if (!item->is_image()) {
            item->line_top -= shift;
            item->line_bottom -= shift;
        }
    });
    s.pen_y -= shift;
}

namespace {

// Whether the resource of an item is loaded: a font for glyphs, a material for images.
struct resource_state_t {
    bool font = false;
    bool material = false;
};

resource_state_t resource_state(const char* name)
{
    resource_state_t state;
    c_item_t* item = mm_obtain(MM_CACHE, string(name), nullptr, 0);
    if (!item || !item->has(CI_MEM_VALID))
        return state;
    state.font = font_of(item) != nullptr;
    // The kind is checked first, because the cast of unit holds only for a material.
    state.material =
        item->hw_kind2 == MATERIAL_CONTENT_TYPE && static_cast<material_u*>(item->unit)->get_material() != nullptr;
    return state;
}

}  // namespace

// The last line and block are aligned first, since the visibility tests need final positions.
void zml_finish_call()
{
    zml_state_t& s = zml_state();
    zml_align_line();
    zml_align_block();
    // Kept across items: an unnamed item uses the result of the last named one. Until a name is
    // met both flags are false and items are hidden.
    resource_state_t loaded;
    for_items(s.buffer->get_start() + s.call_start, s.buffer->get_end(), [&](zml_item_t* item) {
        if (item->name())
            loaded = resource_state(item->name());
        if (!(item->is_image() ? loaded.material : loaded.font)) {
            item->flags |= ZML_HIDDEN;
        } else if (!item->is_image()) {
            // Glyphs are not cut here: one that passes the right or bottom bound by more than 1
            // unit is hidden whole, while images are clipped.
            if (item->quad[1] > s.bounds.right + 1 || item->quad[3] < s.bounds.bottom - 1)
                item->flags |= ZML_HIDDEN;
        } else if (!zml_clip_item(item, s.bounds)) {
            item->flags |= ZML_HIDDEN;
        }
        if (item->flags & ZML_HIDDEN)
            return;
        if (item->is_image()) {
            item->pen_after = s.bounds.right;
            item->line_bottom = s.bounds.bottom;
        }
        // The scaling comes last because the bounds used above are in unscaled units. Hidden items
        // have already returned and keep theirs.
        if (s.p2p) {
            item->quad[0] *= s.isx;
            item->quad[1] *= s.isx;
            item->quad[2] *= s.isy;
            item->quad[3] *= s.isy;
            item->pen_before *= s.isx;
            item->pen_after *= s.isx;
            item->line_top *= s.isy;
            item->line_bottom *= s.isy;
        }
    });
}

}  // namespace morva
