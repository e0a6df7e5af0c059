// input line widgets: the blink and key repeat clock, laying the looks out (cutting a text that does not fit) and drawing the cursor
#include <cmath>
#include <cstring>

#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/zml/zml.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

namespace {

// Frame times summed in floats reach a period a little early or late: a microsecond short
// still counts.
constexpr float TIME_SLACK = 1e-6f;

// A glyph may overhang the line by this much (reference units) and still count as inside.
constexpr float EDGE_SLACK = 1.0f;

unsigned count_glyphs(zml_buffer_t* buffer)
{
    unsigned glyphs = 0;
    buffer->set_position(0);
    while (const zml_item_t* item = buffer->get())
        glyphs += item->is_image() ? 0 : 1;
    buffer->set_position(0);
    return glyphs;
}

}  // namespace

void inputline_u::handler()
{
    view_u::handler();
    const float delta = sys_get_lastdelta ? sys_get_lastdelta() : 0.0f;
    if (!is_active()) {
        cursor_shown = false;
    } else if (!insert_mode) {
        cursor_shown = true;
    } else {
        blink_clock += delta;
        while (blink_clock + TIME_SLACK >= blink_period && blink_period > 0) {
            blink_clock -= blink_period;
            cursor_shown = !cursor_shown;
        }
    }

    // A held key repeats only while this line takes its window's keys.
    if (key_held) {
        window_u* w = root_window();
        if (w && w->input_view() == this) {
            repeat_timer -= delta;
            if (repeat_timer < TIME_SLACK) {
                event_t again = held_event;
                m_repeating = true;
                handle_event(&again);
                m_repeating = false;
                repeat_timer = REPEAT_PERIOD;
            }
        } else {
            key_held = false;
        }
    }

    if (!is_visible()) {
        if (drawn_look != -1) {
            widget_dirty(this);
            drawn_look = -1;
        }
        return;
    }
    if (render_looks() || drawn_look != 0) {
        widget_dirty(this);
        drawn_look = 0;
    }
}

bool inputline_u::render_styled(const char* value, zml_buffer_t* buffer, bool before_value)
{
    // A localised style is translated itself; the text it shows is the user's and is laid
    // out as typed.
    const bool localized = zml_is_localized();
    string_dyn_t<> format;
    format.copy(localized ? string(lcl_translate(style.c_str())) : string(style));
    string_dyn_t<> zml;
    widget_format(&zml, format, string(value));
    if (before_value) {
        // Only what the style shows before its placeholder: the value is a lone mark.
        const char* mark = strstr(zml.c_str(), value);
        if (mark)
            zml.remove(unsigned(mark - zml.c_str()), zml.length());
    }
    if (localized)
        zml_localized(false);
    const bool done = widget_render(this, zml.c_str(), buffer);
    if (localized)
        zml_localized(true);
    return done;
}

bool inputline_u::render_prefix(unsigned length, unsigned style_glyphs)
{
    string_dyn_t<> prefix;
    prefix.copy(text, 0, 0, length);
    string_dyn_t<> shown;
    zml_escape(&shown, prefix);
    zml_buffer_t& look = looks[LOOK_TEXT];
    if (!render_styled(shown.c_str(), &look))
        return false;
    // Every character is one glyph; all of them must be there and inside the line.
    bool outside = false;
    look.set_position(0);
    while (zml_item_t* item = look.get())
        if (!item->is_image() && (item->quad[1] > coords_r + EDGE_SLACK || item->quad[3] < coords_b - EDGE_SLACK))
            outside = true;
    return !outside && count_glyphs(&look) == style_glyphs + length;
}

bool inputline_u::render_text()
{
    int width = 0, height = 0;
    if (!widget_screen_size(&width, &height))
        return false;
    // The glyphs the style shows around an empty text, and those of them before it: the
    // text's glyphs follow these.
    zml_buffer_t& look = looks[LOOK_TEXT];
    string_dyn_t<> empty;
    zml_escape(&empty, string::EMPTY);
    const unsigned style_glyphs = render_styled(empty.c_str(), &look) ? count_glyphs(&look) : 0;
    m_first_glyph = render_styled("\x01", &look, true) ? count_glyphs(&look) : 0;
    const unsigned length = text.length();
    if (length == 0 || render_prefix(length, style_glyphs))
        return true;
    // The longest prefix that fits, by bisection: lo fits, hi does not.
    unsigned lo = 0, hi = length;
    while (hi - lo > 1) {
        const unsigned mid = lo + (hi - lo) / 2;
        if (render_prefix(mid, style_glyphs))
            lo = mid;
        else
            hi = mid;
    }
    text.remove(lo, length);
    if (cursor_index > lo)
        cursor_index = lo;
    render_prefix(lo, style_glyphs);
    return true;
}

bool inputline_u::render_looks()
{
    bool any = false;
    if (!look_cached[LOOK_TEXT] && render_text()) {
        look_cached[LOOK_TEXT] = true;
        any = true;
    }
    if (!look_cached[LOOK_CURSOR] && widget_render(this, cursor.c_str(), &looks[LOOK_CURSOR])) {
        // The cursor glyph is kept with its bounds starting at the origin.
        zml_buffer_t& look = looks[LOOK_CURSOR];
        ui_rect_t bounds;
        look.set_position(0);
        look.get_bounds(&bounds);
        look.set_position(0);
        look.offset(-bounds.left, -bounds.bottom);
        look.set_position(0);
        look_cached[LOOK_CURSOR] = true;
        any = true;
    }
    if (!look_cached[LOOK_SAMPLE] && render_styled("Aa_", &looks[LOOK_SAMPLE])) {
        look_cached[LOOK_SAMPLE] = true;
        any = true;
    }
    return any;
}

void inputline_u::zml_precache()
{
    if (drawn_look == 0 && look_cached[LOOK_TEXT])
        widget_precache(this, &looks[LOOK_TEXT], 0, 0);
}

void inputline_u::draw(r_queue_t* queue)
{
    if (!is_visible() || !cursor_shown || !look_cached[LOOK_CURSOR] || looks[LOOK_CURSOR].is_empty())
        return;
    window_u* w = root_window();
    if (!w || w->focus_view() != this)
        return;
    const int source_look = text.is_empty() ? LOOK_SAMPLE : LOOK_TEXT;
    if (!look_cached[source_look])
        return;
    // The glyph at the cursor, or the last one when the cursor is at the end.
    zml_buffer_t& source = looks[source_look];
    source.set_position(0);
    const zml_item_t* at = nullptr;
    const zml_item_t* last = nullptr;
    unsigned index = 0;
    while (const zml_item_t* item = source.get()) {
        if (item->is_image())
            continue;
        if (index++ == m_first_glyph + cursor_index) {
            at = item;
            break;
        }
        last = item;
    }
    source.set_position(0);
    const bool at_end = !at;
    if (!at)
        at = last;
    if (!at)
        return;
    const float x = at_end ? at->quad[1] : at->quad[0];
    const float width = at->quad[1] - at->quad[0];
    const float y = at->line_bottom;

    // The cursor look, stretched to the glyph's width, on the glyph's line.
    zml_buffer_t& look = looks[LOOK_CURSOR];
    ui_rect_t bounds;
    look.set_position(0);
    look.get_bounds(&bounds);
    look.set_position(0);
    const float scale = bounds.right > 0 && width > 0 ? width / bounds.right : 1.0f;
    m_cursor_draw.copy_from(&look);
    m_cursor_draw.set_position(0);
    while (zml_item_t* item = m_cursor_draw.get()) {
        item->quad[0] = x + item->quad[0] * scale;
        item->quad[1] = x + item->quad[1] * scale;
        item->quad[2] += y;
        item->quad[3] += y;
    }
    m_cursor_draw.set_position(0);
    zml_buffer_flush(&m_cursor_draw, queue, 0, 0);
}

}  // namespace ui
}  // namespace morva
