// marked-up text: the renderer state, reading characters, escapes and tags, and measuring texts
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "mvcore/messages.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/font/font.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml_state.h"

namespace morva {

const char* const ZML_DEFAULT_FONT = "/system/font/default.font";
const char* const ZML_DEFAULT_MATERIAL = "/system/ui/default/uidefault.mat";

namespace {

// The one state shared by parsing, measuring and drawing; a call picks up the pen, font and colour
// where the previous one left them, until zml_reset.
zml_state_t state;

// Longest tag text looked at; the words of a longer tag are cut there.
constexpr size_t TAG_TEXT = 1024;
// Counts attributes alone; the tag's name takes no place here.
constexpr unsigned TAG_WORDS = 32;

// Cuts the path to ZML_NAME_LENGTH - 1 characters and always terminates it, so out must have room
// for ZML_NAME_LENGTH bytes.
void copy_path(char* out, const char* path)
{
    const size_t length = strnlen(path, ZML_NAME_LENGTH - 1);
    memcpy(out, path, length);
    out[length] = 0;
}

// Integers in decimal or, with 0x, hexadecimal.
long read_int(const char* text)
{
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return strtol(text + 2, nullptr, 16);
    return strtol(text, nullptr, 10);
}

// The digits are hexadecimal with or without 0x: ff00ff00 gives 0xFF00FF00. Text that does not
// start with a hexadecimal digit gives 0.
uint32_t read_colour(const char* text)
{
    return uint32_t(strtoul(text, nullptr, 16));
}

// Any word but "true", in whatever letter case, counts as false, including "1" and "yes".
bool read_bool(const char* text)
{
    return strcasecmp(text, "true") == 0;
}

// The tag's words: its name and its name=value attributes (words without '=' dropped).
struct tag_t {
    // Holds the tag's own copy of its text, cut up in place. The name, keys and values point into
    // it, so they last no longer than this object, and copying the object would leave them
    // pointing at the old one.
    char text[TAG_TEXT];
    const char* name = "";
    const char* keys[TAG_WORDS];
    const char* values[TAG_WORDS];
    unsigned count = 0;

    // Splits at spaces alone; quotes have no special meaning. From "font face=a.font xscale=2"
    // come the name "font" and the pairs face/a.font and xscale/2. The count is not cleared here,
    // so each tag needs a fresh tag_t.
    void split(const char* start, size_t length)
    {
        if (length >= TAG_TEXT)
            length = TAG_TEXT - 1;
        memcpy(text, start, length);
        text[length] = 0;
        char* at = text;
        bool first = true;
        while (*at) {
            while (*at == ' ')
                *at++ = 0;
            if (!*at)
                break;
            char* word = at;
            while (*at && *at != ' ')
                ++at;
            if (*at)
                *at++ = 0;
            if (first) {
                name = word;
                first = false;
                continue;
            }
            char* equals = strchr(word, '=');
            // Attributes past the 32nd are dropped in the same way as words without '='.
            if (!equals || count == TAG_WORDS)
                continue;
            *equals = 0;
            keys[count] = word;
            values[count] = equals + 1;
            ++count;
        }
    }
};

void apply_p2p(bool pixel_exact)
{
    zml_state_t& s = state;
    if (pixel_exact == s.p2p)
        return;
    if (pixel_exact) {
        s.font.xscale *= s.isx;
        s.font.yscale *= s.isy;
        s.font.vert_span *= s.isy;
        s.font.line_spacing *= s.isy;
        // s.p2p is false on this branch, so the snap functions really round the pen to whole
        // pixels.
        s.pen_x = zml_snap_x(s.pen_x);
        s.pen_y = zml_snap_y(s.pen_y);
    } else {
        s.font.xscale *= s.sx;
        s.font.yscale *= s.sy;
        s.font.vert_span *= s.sy;
        s.font.line_spacing *= s.sy;
    }
}

// Takes a path starting with '/' as it is and puts other names under /font/. An unfilled '%', too
// long a path or a failed load all fall back to the default font.
void apply_face(const char* value)
{
    zml_state_t& s = state;
    char path[TAG_TEXT + 8];
    if (value[0] == '/')
        snprintf(path, sizeof path, "%s", value);
    else
        snprintf(path, sizeof path, "/font/%s", value);
    if (strchr(path, '%')) {
        message("[zml] Incomplete font specification '%s'.", value);
        copy_path(path, ZML_DEFAULT_FONT);
    } else if (strlen(path) >= ZML_NAME_LENGTH) {
        error("[zml] font path too long '%s'", value);
        copy_path(path, ZML_DEFAULT_FONT);
    }
    font_t* font = zml_font(path, MM_LOAD);
    if (!font) {
        copy_path(path, ZML_DEFAULT_FONT);
        font = zml_font(path, MM_LOAD);
        if (!font)
            error("Failed to load the font '%s'", value);
    }
    // Stores the path in use after any fallback, not the one asked for. If even the default failed
    // to load, the path still names it and both line measures are 0.
    copy_path(s.font.path, path);
    s.font.vert_span = font ? font->vert_span : 0;
    s.font.line_spacing = font ? font->line_spacing : 0;
    // A new face returns the type to 0, so a type attribute has to follow face in the tag to
    // count.
    s.font.type = 0;
}

// Saves the whole font state first, so "/font" brings back face, scales and spacing together.
// Attributes apply in written order: an xscale after p2p replaces the converted scale instead of
// being converted.
void tag_font(const tag_t& tag)
{
    zml_state_t& s = state;
    if (s.font_depth < ZML_STACK_DEPTH)
        s.font_stack[s.font_depth++] = s.font;
    for (unsigned i = 0; i < tag.count; ++i) {
        const char* key = tag.keys[i];
        const char* value = tag.values[i];
        if (!strcasecmp(key, "face"))
            apply_face(value);
        else if (!strcasecmp(key, "type"))
            s.font.type = int(read_int(value));
        else if (!strcasecmp(key, "xscale"))
            s.font.xscale = float(atof(value));
        else if (!strcasecmp(key, "yscale"))
            s.font.yscale = float(atof(value));
        else if (!strcasecmp(key, "spacing"))
            s.font.spacing = float(atof(value));
        else if (!strcasecmp(key, "p2p"))
            apply_p2p(read_bool(value));
    }
}

// Fills state.image from defaults on every call, so nothing carries over from the previous image.
// No item is recorded here: zml_render calls zml_place_image once the tag is handled.
void tag_img(const tag_t& tag)
{
    zml_image_t& img = state.image;
    img.pending = false;
    // Without a color attribute the image takes the current text colour.
    img.colour = state.colour;
    img.width = img.height = 0;
    img.left = img.top = 0;
    img.right = img.bottom = 1;
    img.xscale = img.yscale = 0;
    img.p2p = false;
    bool clip_x = false, clip_y = false, has_src = false;
    for (unsigned i = 0; i < tag.count; ++i) {
        const char* key = tag.keys[i];
        const char* value = tag.values[i];
        if (!strcasecmp(key, "src")) {
            has_src = true;
            if (strchr(value, '%')) {
                message("[zml] Incomplete material specification '%s'.", value);
                copy_path(img.src, ZML_DEFAULT_MATERIAL);
            } else if (strlen(value) >= ZML_NAME_LENGTH) {
                error("[zml] material path too long '%s'", value);
                copy_path(img.src, ZML_DEFAULT_MATERIAL);
            } else {
                copy_path(img.src, value);
                // Loads the material already while parsing, so that a missing one can be swapped
                // for the default before the image is placed.
                c_item_t* item = mm_obtain(MM_LOAD, string(img.src), &material_u::unit_descriptor, 0);
                material_t* material = item && item->hw_kind2 == MATERIAL_CONTENT_TYPE
                                           ? static_cast<material_u*>(item->unit)->get_material()
                                           : nullptr;
                if (!material || material->not_found)
                    copy_path(img.src, ZML_DEFAULT_MATERIAL);
            }
        } else if (!strcasecmp(key, "color")) {
            img.colour = read_colour(value);
        } else if (!strcasecmp(key, "width")) {
            const long v = read_int(value);
            // Zero and negative sizes are stored as 0, the same as leaving the attribute out.
            img.width = v < 1 ? 0 : int(v);
        } else if (!strcasecmp(key, "height")) {
            const long v = read_int(value);
            img.height = v < 1 ? 0 : int(v);
        } else if (!strcasecmp(key, "left")) {
            img.left = float(atof(value)), clip_x = true;
        } else if (!strcasecmp(key, "right")) {
            img.right = float(atof(value)), clip_x = true;
        } else if (!strcasecmp(key, "top")) {
            img.top = float(atof(value)), clip_y = true;
        } else if (!strcasecmp(key, "bottom")) {
            img.bottom = float(atof(value)), clip_y = true;
        } else if (!strcasecmp(key, "xscale") || !strcasecmp(key, "yscale")) {
            const int mode = !strcasecmp(value, "stretch") ? 1 : !strcasecmp(value, "repeat") ? 2 : 0;
            (tolower(key[0]) == 'x' ? img.xscale : img.yscale) = mode;
        } else if (!strcasecmp(key, "p2p")) {
            img.p2p = read_bool(value);
        }
    }
    // Cutting and repeating may be combined on different axes: left=0.5 with yscale=repeat passes,
    // while left=0.5 with xscale=repeat is refused and pending stays false.
    if ((clip_x && img.xscale == 2) || (clip_y && img.yscale == 2)) {
        error("[zml] bitmap clipping and image repeat in same axis not allowed !");
        return;
    }
    img.pending = has_src;
}

void tag_align(const tag_t& tag)
{
    zml_state_t& s = state;
    // The line so far belongs to the old alignment, so it is finished before any of the settings
    // change.
    zml_align_line();
    if (s.align_depth < ZML_STACK_DEPTH) {
        s.align_stack[s.align_depth++] = s.align;
        s.line_count = 0;
        s.align.vblock_start = -1;
    }
    // The block starts at the pen. Styles the tag does not give are inherited from the enclosing
    // alignment.
    s.align.block_left = s.pen_x;
    s.align.block_top = s.pen_y;
    for (unsigned i = 0; i < tag.count; ++i) {
        const char* key = tag.keys[i];
        const char* value = tag.values[i];
        if (!strcasecmp(key, "hstyle")) {
            s.align.hflags = !strcasecmp(value, "center") ? ZML_H_CENTER
                             : !strcasecmp(value, "right") ? ZML_H_RIGHT
                                                           : ZML_H_LEFT;
        } else if (!strcasecmp(key, "vstyle")) {
            s.align.vflags = !strcasecmp(value, "center") ? ZML_V_CENTER
                             : !strcasecmp(value, "bottom") ? ZML_V_BOTTOM
                                                            : ZML_V_TOP;
            // Remembers how full the buffer is, so the vertical block begins with the next item
            // recorded; -1 means there is no such block.
            s.align.vblock_start = ptrdiff_t(s.buffer->get_used());
        } else if (!strcasecmp(key, "right")) {
            const float v = float(atof(value));
            s.align.hflags |= ZML_H_BOUND;
            // A leading minus measures from the right edge. With bounds from 0 to 1024, right=-24
            // gives 1000 and right=300 gives 300.
            s.align.right_bound = value[0] == '-' ? s.bounds.right + v : s.bounds.left + v;
        } else if (!strcasecmp(key, "bottom")) {
            const float v = float(atof(value));
            s.align.vflags |= ZML_V_BOUND;
            s.align.bottom_bound = value[0] == '-' ? s.bounds.bottom + v : s.bounds.top - v;
        }
    }
}

// Handles a recognised tag; false when the name is no tag.
bool handle_tag(const tag_t& tag)
{
    zml_state_t& s = state;
    const char* name = tag.name;
    // Inside verbatim text just the closing tag is recognised; for others the false result makes
    // zml_render print them as ordinary characters.
    if (s.verbatim) {
        if (strcasecmp(name, "/verbatim"))
            return false;
        s.verbatim = false;
        return true;
    }
    if (!strcasecmp(name, "font")) {
        tag_font(tag);
    } else if (!strcasecmp(name, "/font")) {
        // A closing tag with nothing saved is accepted but changes nothing.
        if (s.font_depth)
            s.font = s.font_stack[--s.font_depth];
    } else if (!strcasecmp(name, "color")) {
        for (unsigned i = 0; i < tag.count; ++i)
            if (!strcasecmp(tag.keys[i], "value"))
                s.colour = read_colour(tag.values[i]);
    } else if (!strcasecmp(name, "offset")) {
        for (unsigned i = 0; i < tag.count; ++i) {
            if (!strcasecmp(tag.keys[i], "hshift"))
                s.pen_x += float(atof(tag.values[i]));
            else if (!strcasecmp(tag.keys[i], "vshift"))
                s.pen_y -= float(atof(tag.values[i]));
        }
    } else if (!strcasecmp(name, "img")) {
        tag_img(tag);
    } else if (!strcasecmp(name, "align")) {
        tag_align(tag);
    } else if (!strcasecmp(name, "/align")) {
        // Both steps read the current alignment, so they have to run before the outer one is
        // restored.
        zml_align_line();
        zml_align_block();
        if (s.align_depth)
            s.align = s.align_stack[--s.align_depth];
    } else if (!strcasecmp(name, "nowrap")) {
        s.wrap = false;
    } else if (!strcasecmp(name, "/nowrap")) {
        s.wrap = true;
    } else if (!strcasecmp(name, "verbatim")) {
        s.verbatim = true;
    } else if (!strcasecmp(name, "/verbatim")) {
        s.verbatim = false;
    } else if (!strcasecmp(name, "ret")) {
        // Goes back to where the current zml_render call began, not to the corner of the bounds.
        s.pen_x = s.start_x;
        s.pen_y = s.start_y;
    } else if (!strcasecmp(name, "br")) {
        // Passed along separately, so that an explicit offset of 0 can be told from a missing one.
        bool has_offset = false;
        float offset = 0;
        for (unsigned i = 0; i < tag.count; ++i)
            if (!strcasecmp(tag.keys[i], "offset"))
                has_offset = true, offset = float(atof(tag.values[i]));
        zml_line_break(has_offset, offset);
    } else if (!strcasecmp(name, "hbr")) {
        // Starts a new run at the left bound on the same height: the line is aligned, but pen_y is
        // not moved here.
        zml_align_line();
        s.line_count = 0;
        s.pen_x = s.bounds.left;
    } else {
        return false;
    }
    return true;
}

// Letters are matched in lower case alone; anything else, including the end of the text, gives
// opaque black.
uint32_t escape_colour(char c)
{
    switch (c) {
    case 'b': return 0xFFFF6464u;
    case 'c': return 0xFFFFFF00u;
    case 'g': return 0xFF00FF00u;
    case 'm': return 0xFFFF00FFu;
    case 'r': return 0xFF0000FFu;
    case 'w': return 0xFFFFFFFFu;
    case 'y': return 0xFF00FFFFu;
    default: return 0xFF000000u;
    }
}

}  // namespace

zml_state_t& zml_state()
{
    return state;
}

// Rounds to the nearest output pixel and returns to reference units. With sx 2, 10.3 becomes 20.6,
// then 21, and comes back as 10.5. In p2p mode the position is already in pixels and passes
// unchanged.
float zml_snap_x(float x)
{
    return state.p2p ? x : std::floor(x * state.sx + 0.5f) * state.isx;
}

float zml_snap_y(float y)
{
    return state.p2p ? y : std::floor(y * state.sy + 0.5f) * state.isy;
}

// Gives null for a missing or empty path without asking the resource manager.
font_t* zml_font(const char* path, uint32_t kind)
{
    if (!path || !path[0])
        return nullptr;
    return font_of(mm_obtain(kind, string(path), &font_u::unit_descriptor, 0));
}

zml_buffer_t* zml_shared_buffer()
{
    return state.buffer;
}

// Can be called again: an existing buffer is kept. A failed allocation is reported but does not
// stop the setup; zml_render then does nothing, as it tests for the buffer.
void zml_init()
{
    if (!state.buffer)
        state.buffer = new (std::nothrow) zml_buffer_t(ZML_SHARED_BUFFER);
    if (!state.buffer || state.buffer->get_capacity() == 0)
        error("[zml] cannot allocate the shared text buffer of %d bytes", ZML_SHARED_BUFFER);
    // The reference size has to be known before zml_set_bounds, which divides by it.
    ui::get_reference_mode(&state.ref_width, &state.ref_height);
    state.image = {};
    zml_set_bounds(state.ref_width, state.ref_height, {0, float(state.ref_width), float(state.ref_height), 0}, false);
}

// Lets go of the output's fonts along with the buffer. With the pointer null, later rendering and
// flushing return early.
void zml_shutdown()
{
    zml_output_shutdown();
    delete state.buffer;
    state.buffer = nullptr;
}

// Returns the pen, font, colour, alignment and both stacks to their start. The bounds, scales,
// localized flag, colour modulation and recorded items survive, so those have to be changed by
// their own functions.
void zml_reset()
{
    zml_state_t& s = state;
    s.pen_x = s.start_x = s.bounds.left;
    s.pen_y = s.start_y = s.bounds.top;
    s.font = {};
    s.font.xscale = s.font.yscale = 1;
    // The default font is named but not loaded here.
    copy_path(s.font.path, ZML_DEFAULT_FONT);
    s.colour = 0xFFFFFFFFu;
    s.align = {};
    s.align.hflags = ZML_H_LEFT;
    s.align.vflags = ZML_V_TOP;
    s.align.block_left = s.pen_x;
    s.align.block_top = s.pen_y;
    s.align.right_bound = s.bounds.right;
    s.align.bottom_bound = s.bounds.bottom;
    // Both -1 here and in prev_char below stand for "none", because 0 is a valid buffer offset.
    s.align.vblock_start = -1;
    s.wrap = true;
    s.verbatim = false;
    s.font_depth = s.align_depth = 0;
    s.line_count = 0;
    s.in_word = false;
    s.word_glyphs = 0;
    s.prev_char = -1;
}

void zml_localized(bool on)
{
    state.localized = on;
}

bool zml_is_localized()
{
    return state.localized;
}

void zml_colormod(uint32_t colour)
{
    state.colormod = colour;
}

// Sets the scales from reference units to pixels: a width of 2048 over a reference of 1024 gives
// sx 2 and isx 0.5. In p2p mode the bounds are kept in whole pixels, otherwise in reference units.
void zml_set_bounds(int width, int height, const ui_rect_t& rect, bool p2p)
{
    zml_state_t& s = state;
    s.sx = float(width) / float(s.ref_width);
    s.sy = float(height) / float(s.ref_height);
    // An output size of 0 would make the inverse a division by zero, so 1 is used instead.
    s.isx = s.sx != 0 ? 1 / s.sx : 1;
    s.isy = s.sy != 0 ? 1 / s.sy : 1;
    s.p2p = p2p;
    if (p2p)
        s.bounds = {std::floor(rect.left * s.sx + 0.5f), std::floor(rect.right * s.sx + 0.5f),
                    std::floor(rect.top * s.sy + 0.5f), std::floor(rect.bottom * s.sy + 0.5f)};
    else
        s.bounds = rect;
    // Comes last because the reset takes the pen and the alignment limits from the new bounds.
    zml_reset();
}

// Records the text in the shared buffer from the current pen; drawing waits for a flush. Null text
// or a missing buffer leaves the state untouched.
void zml_render(const char* text)
{
    zml_state_t& s = state;
    if (!text || !s.buffer)
        return;
    s.start_x = s.pen_x;
    s.start_y = s.pen_y;
    s.line_count = 0;
    // Marks where this call's items begin in the buffer, which may already hold those of earlier
    // calls.
    s.call_start = ptrdiff_t(s.buffer->get_used());
    s.call_resource[0] = 0;
    s.stopped = false;
    if (s.localized)
        text = lcl_translate(text);
    const char* at = text;
    // As y grows upward, a pen below the bottom bound ends the call; the remaining text, tags
    // included, is not read.
    while (*at && s.pen_y >= s.bounds.bottom && !s.stopped) {
        const char c = *at;
        if (c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (c == '\\' && s.verbatim && !strchr(at, '>'))
            return;
        if (c == '\\' && !s.verbatim) {
            if (at[1] == '\\') {
                zml_place_glyph('\\');
                ++at;
            } else {
                s.colour = escape_colour(at[1]);
                // A backslash ending the text moves on by 1, so the loop meets the terminator
                // instead of stepping over it.
                at += at[1] ? 2 : 1;
            }
            continue;
        }
        if (c == '<') {
            const char* close = strchr(at + 1, '>');
            if (!close)
                return;  // the rest of the string is dropped, with no end-of-text steps
            tag_t tag;
            tag.split(at + 1, size_t(close - at - 1));
            // An unknown or empty tag falls through: its '<' is printed and the rest is read as
            // plain text, so "a < b > c" keeps its signs.
            if (tag.name[0] && handle_tag(tag)) {
                at = close + 1;
                s.prev_char = -1;
                zml_place_image();
                zml_wrap_after_tag();
                continue;
            }
        }
        // The cast keeps bytes above 127 positive: 0xE9 arrives as 233 even where char is signed.
        zml_place_glyph(static_cast<unsigned char>(c));
        ++at;
    }
    zml_finish_call();
}

// Measures by really rendering into the shared buffer and reading the new items back. The final
// zml_reset drops the font, colour and pen in progress, so measure before setting them up. Text
// without visible items gives an empty rectangle at the top left of the bounds.
void zml_get_bounds(const char* text, ui_rect_t* rect)
{
    zml_state_t& s = state;
    if (!rect)
        return;
    *rect = {s.bounds.left, s.bounds.left, s.bounds.top, s.bounds.top};
    if (s.p2p)
        *rect = {rect->left * s.isx, rect->right * s.isx, rect->top * s.isy, rect->bottom * s.isy};
    if (!s.buffer)
        return;
    zml_buffer_t* buffer = s.buffer;
    buffer->push_state();
    char* const start = buffer->get_end();
    zml_render(text);
    // Reading starts at the old end of the buffer, which keeps items of earlier calls out of the
    // result.
    buffer->set_position(2, start);
    bool first = true;
    while (zml_item_t* item = buffer->get()) {
        if (item->flags & ZML_HIDDEN)
            continue;
        const ui_rect_t quad = {item->quad[0], item->quad[1], item->quad[2], item->quad[3]};
        // The first visible item replaces the starting value; uniting with it would stretch the
        // result to the corner of the bounds.
        if (first)
            *rect = quad;
        else
            rect->unite(quad);
        first = false;
    }
    buffer->pop_state();
    zml_reset();
}

// Hands the recorded items to the caller's buffer, adding to or replacing its contents, and
// empties the shared one. The pen, font and colour stay as they are, as no zml_reset is made here.
void zml_buffer_get(zml_buffer_t* buffer, bool append)
{
    if (!buffer || !state.buffer)
        return;
    if (append)
        buffer->append_from(state.buffer);
    else
        buffer->copy_from(state.buffer);
    state.buffer->reset();
}

}  // namespace morva
