// input line widgets: the text and cursor operations, editing keys with approval, word jumps, key repeat, the clipboard and the pointer
#include "game/ui/widgets/inputline.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "game/ui/widgets/widget_common.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"
#include "platform/shell/clipboard.h"

namespace morva {
namespace ui {

// Turns key and mouse events into edits of one text and its cursor. handle_event offers the event
// to the focus handling first, then passes keys to edit_key and presses to place_cursor. Typing
// and deleting build a proposal, ask approve, and store and report it once it is accepted.
// cursor_index is kept between 0 and the text's length, and whatever replaces the text also clears
// look_cached[LOOK_TEXT], since place_cursor relies on that layout matching the text.
MV_UNIT_DEFINE_NAMED(inputline_u, "ui::inputline_u",
    MV_ATTR(style, UA_TEXT, nullptr),
    MV_ATTR(cursor, UA_TEXT, nullptr),
    MV_ATTR(limit, UA_UINT, nullptr),
    MV_ATTR(keep_input, UA_BOOL, nullptr))

namespace {

bool word_character(char c)
{
    // The cast matters because isalnum is undefined for negative values, which a plain char above
    // 127 may have.
    return isalnum(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

inputline_u::inputline_u(unit_system_t* system) : view_u(system)
{
    // VF_KEEP_INPUT is on from the start; setup takes it away when the keep_input attribute is
    // off.
    view_flags |= VF_KEEP_FOCUS | VF_INPUT_GRAB | VF_KEEP_INPUT;
    style.copy(string("%s"));
    cursor.copy(string("_"));
}

void inputline_u::set_text(const string& new_text, bool keep_cursor)
{
    // A limit of 0 means no limit; otherwise the tail beyond it is cut without notice.
    unsigned length = new_text.length();
    if (limit && length > limit)
        length = limit;
    // Made apart from text, which may be the source.
    string_dyn_t<> cut;
    cut.copy(new_text, 0, 0, length);
    text.copy(cut);
    // A kept cursor is clamped to the new text: at 5 in "hello", it lands on 2 when the text
    // becomes "hi".
    cursor_index = keep_cursor ? std::min(cursor_index, text.length()) : 0;
    look_cached[LOOK_TEXT] = false;
}

void inputline_u::clear_text()
{
    text.copy(string::EMPTY);
    cursor_index = 0;
    look_cached[LOOK_TEXT] = false;
}

void inputline_u::set_cursor(uint32_t position, bool from_end)
{
    // Counted from the end, 0 is behind the last character and 2 in "hello" gives 3. Positions
    // beyond the text are clamped to the nearer end rather than refused.
    const uint32_t length = text.length();
    if (from_end)
        cursor_index = position > length ? 0 : length - position;
    else
        cursor_index = std::min(position, length);
}

void inputline_u::paste(const uint32_t* code_points, size_t count)
{
    if (count > PASTE_LIMIT)
        count = PASTE_LIMIT;
    string_dyn_t<> made;
    for (size_t i = 0; i < count; ++i) {
        // Each code point yields one character, and control or non-ASCII ones become spaces, so
        // "a", a tab and "b" give "a b". Testing for c < 0x80 first keeps the ctype calls in their
        // valid range.
        const uint32_t c = code_points[i];
        const bool kept = c < 0x80 && (isalnum(int(c)) || ispunct(int(c)));
        made.append(kept ? char(c) : ' ');
    }
    // The result replaces the whole text, and set_text applies the limit.
    set_text(made, false);
}

void inputline_u::setup()
{
    view_u::setup();
    if (!keep_input)
        view_flags &= uint16_t(~VF_KEEP_INPUT);
}

bool inputline_u::approve(const string& proposal)
{
    inputline_edit_param_t param;
    param.text = proposal.c_str();
    // Acceptance is preset, so an edit is refused just when a handler takes the action and clears
    // accept; with nobody handling it, the edit passes.
    param.accept = 1;
    const bool handled = send(act_edit_check, &param);
    return !(handled && !param.accept);
}

void inputline_u::report_edit()
{
    inputline_edit_param_t param;
    param.text = text.c_str();
    send(act_edit_done, &param);
}

void inputline_u::type_character(char c)
{
    const uint32_t length = text.length();
    if (limit && cursor_index >= limit)
        return;
    // Overwriting keeps the length, so it works in a full line too. At the end of the text there
    // is nothing to replace, and the character is inserted instead.
    if (!insert_mode && cursor_index < length) {
        string_dyn_t<> proposal(text);
        proposal[cursor_index] = c;
        if (!approve(proposal))
            return;
        text.copy(proposal);
        cursor_index = std::min(cursor_index + 1, text.length());
        look_cached[LOOK_TEXT] = false;
        report_edit();
        return;
    }
    if (limit && length >= limit)
        return;
    string_dyn_t<> proposal;
    // The text is split at the cursor: typing b at 1 in "ac" joins "a", "b" and "c".
    proposal.copy(text, 0, 0, cursor_index);
    proposal.append(c);
    proposal.append(string(text.c_str() + cursor_index));
    if (!approve(proposal))
        return;
    set_text(proposal, true);
    cursor_index = std::min(cursor_index + 1, text.length());
    report_edit();
}

bool inputline_u::edit_key(const event_t& event)
{
    const event_t::key_t& key = event.key;
    // A release is not an edit: it ends the hold and is reported as not handled.
    if (!key.pressed) {
        key_held = false;
        return false;
    }
    // A fresh press becomes the held key and restarts the delay; while m_repeating is set, the
    // recorded event and timer are left alone.
    if (!m_repeating) {
        held_event = event;
        key_held = true;
        repeat_timer = REPEAT_DELAY;
    }
    const bool ctrl = (key.modifiers & MOD_CTRL) != 0;
    const bool alt = (key.modifiers & MOD_ALT) != 0;
    const uint32_t length = text.length();
    switch (key.code) {
    case KEY_BACKSPACE:
        if (cursor_index > 0) {
            string_dyn_t<> proposal(text);
            proposal.remove(cursor_index - 1, cursor_index);
            if (approve(proposal)) {
                // The cursor moves before set_text clamps it. At 5 of 5 it becomes 4, which fits
                // the shortened text; clamping first and then stepping back would end at 3.
                cursor_index = cursor_index - 1;
                set_text(proposal, true);
                report_edit();
            }
        }
        return true;
    case KEY_DELETE:
    case KEY_PAD_DELETE:
        // The cursor stays put and the following characters close up. At the end nothing changes,
        // yet the key still counts as handled.
        if (cursor_index < length) {
            string_dyn_t<> proposal(text);
            proposal.remove(cursor_index, cursor_index + 1);
            if (approve(proposal)) {
                set_text(proposal, true);
                report_edit();
            }
        }
        return true;
    case KEY_HOME: cursor_index = 0; return true;
    case KEY_END: cursor_index = length; return true;
    case KEY_INSERT: insert_mode = !insert_mode; return true;
    case KEY_LEFT:
    case KEY_RIGHT: {
        const int step = key.code == KEY_LEFT ? -1 : 1;
        if (!ctrl) {
            if (step < 0 && cursor_index > 0)
                --cursor_index;
            else if (step > 0 && cursor_index < length)
                ++cursor_index;
            return true;
        }
        // A word jump: on while the characters are of the kind (letter or digit, or not)
        // found at the start, to the first one that is not, or to an end of the text.
        const bool kind = word_character(text.c_str()[cursor_index]);
        // Signed and wider than the index, so a step left of 0 gives -1 and is caught below
        // instead of wrapping. In "foo bar" a jump right from 0 stops at 3, the space, and the
        // next one at 4.
        int64_t at = cursor_index;
        for (;;) {
            at += step;
            if (at <= 0) {
                at = 0;
                break;
            }
            if (at >= int64_t(length)) {
                at = length;
                break;
            }
            if (word_character(text.c_str()[at]) != kind)
                break;
        }
        cursor_index = uint32_t(at);
        return true;
    }
    default: break;
    }
    // The shortcuts are tested before the character is typed, so they do not insert their letters.
    // Copying takes the whole text, as there is no selection.
    if (ctrl && key.code == KEY_C) {
        plat::clipboard_set_text(text.c_str());
        return true;
    }
    if (ctrl && key.code == KEY_V) {
        if (plat::clipboard_has_text()) {
            uint32_t code_points[PASTE_LIMIT];
            const size_t count = plat::clipboard_get_text(code_points, PASTE_LIMIT);
            paste(code_points, count);
        }
        return true;
    }
    // Left unhandled, so that handle_event does not consume it on the line's account.
    if (key.code == KEY_TAB && alt)
        return false;
    if (key.character == 0)
        return false;
    type_character(char(uint8_t(key.character)));
    return true;
}

bool inputline_u::place_cursor(float x, float y)
{
    zml_buffer_t& look = looks[LOOK_TEXT];
    // The glyph positions come from the cached layout; without a current one a press cannot be
    // matched to characters.
    if (!look_cached[LOOK_TEXT] || !get_coords().contains(x, y))
        return false;
    // The cursor goes to the character edge nearest to the press, as in any text field:
    // after every character of the press's line whose glyph's middle lies left of it. A
    // press on the right half of the last character, or past it, puts it at the end. The
    // style's glyphs before the text are not characters of it.
    const int first = int(m_first_glyph), last = first + int(text.length());
    // The walk below has to start at the first glyph, as index counts from there. With
    // m_first_glyph = 2 and "abc", glyphs 2 to 4 are the text, and a press past the middle of
    // glyph 4 gives 4 - 2 + 1 = 3, the end.
    look.set_position(0);
    bool on_line = false;
    int index = 0;
    uint32_t position = 0;
    while (zml_item_t* item = look.get()) {
        if (item->is_image())
            continue;
        const bool hit = item->quad[0] <= x && x <= item->quad[1] && item->quad[3] <= y && y <= item->quad[2];
        if (hit || (item->line_bottom <= y && y <= item->line_top)) {
            on_line = true;
            if (index >= first && index < last && (item->quad[0] + item->quad[1]) / 2 < x)
                position = uint32_t(index - first + 1);
        }
        ++index;
    }
    // A press above or below the lines leaves the cursor where it was and is not counted as
    // handled.
    if (!on_line)
        return false;
    cursor_index = std::min(position, text.length());
    return true;
}

void inputline_u::handle_event(event_t* event)
{
    if (!event->alive())
        return;
    // Tab moves the focus before the line sees the key.
    window_u* w = root_window();
    // The window's input view, when there is one, gets the Tab in place of this line.
    if (w && w->focus_view() == this) {
        view_u* target = w->input_view() ? w->input_view() : this;
        target->handle_tab(event);
        if (!event->alive())
            return;
    }
    bool acted = false;
    if (is_active()) {
        if (event->type == EV_KEY) {
            ctrl_callback_t classify = get_ctrlcallback();
            const int bits = classify ? classify(event) : 0;
            if (bits & CTRL_ENTER_UP) {
                send(act_activated, nullptr);
                acted = true;
            }
            // Enter's press is kept from the editing keys, while its release still reaches
            // edit_key and ends any hold.
            if (!(bits & CTRL_ENTER_DOWN))
                acted |= edit_key(*event);
        } else if (event->type == EV_MOUSE && (event->mouse.buttons & 1) && event->mouse.pressed && !event->mouse.wheel) {
            acted = place_cursor(event->mouse.x, event->mouse.y);
        }
    }
    // The base class runs before the event is consumed, so it still receives it alive.
    view_u::handle_event(event);
    if (acted)
        event->consume();
}

void inputline_u::forget_looks()
{
    for (bool& cached : look_cached)
        cached = false;
}

void inputline_u::notify(unsigned what)
{
    if (what & NOTE_RECACHE)
        forget_looks();
    view_u::notify(what);
}

void inputline_u::changed(unsigned what)
{
    // Either bit may make the cached layouts stale, so they are dropped before the base class
    // reacts.
    if (what & (1 | 4))
        forget_looks();
    view_u::changed(what);
}

}  // namespace ui
}  // namespace morva
