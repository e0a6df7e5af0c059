// input line widgets: the one-line text editor with its blinking cursor, key repeat and clipboard, its templated variant and the console's history line
#pragma once
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {
namespace ui {

// Actions an input line reports to its window's handler.
constexpr action_type_t act_edit_check = action_type_t(3);  // before an edit: inputline_edit_param_t
constexpr action_type_t act_edit_done = action_type_t(4);   // after an edit: the new text

// The parameter of the edit actions: the proposed (or, after the edit, the new) text, valid
// during the call, and the approval flag, preset to 1. A handler rejects an edit by
// clearing accept and answering true.
struct inputline_edit_param_t : act_param_t {
    const char* text = "";
    uint8_t accept = 1;
};

// An input line: edits one line of text with the keyboard (insert and overwrite, word
// jumps, key repeat, copy and paste), asking its handler to approve every typed edit. The
// text reaches the screen through the window's compiled layer, shown through `style`; the
// line draws its cursor itself.
class inputline_u : public view_u {
    MV_UNIT_CLASS(inputline_u, view_u)
public:
    enum look_t : int { LOOK_TEXT = 0, LOOK_CURSOR = 1, LOOK_SAMPLE = 2, LOOK_COUNT = 3 };
    // Set-1 key codes the line reads.
    enum key_t : uint16_t {
        KEY_BACKSPACE = 0x0E,
        KEY_TAB = 0x0F,
        KEY_C = 0x2E,
        KEY_V = 0x2F,
        KEY_PAD_DELETE = 0x53,
        KEY_HOME = 0xC7,
        KEY_LEFT = 0xCB,
        KEY_RIGHT = 0xCD,
        KEY_END = 0xCF,
        KEY_INSERT = 0xD2,
        KEY_DELETE = 0xD3,
    };
    static constexpr uint8_t MOD_CTRL = 0x30;
    static constexpr uint8_t MOD_ALT = 0x0C;
    // Seconds before a held key repeats, then between repeats.
    static constexpr float REPEAT_DELAY = 0.75f;
    static constexpr float REPEAT_PERIOD = 0.05f;
    // Characters a paste takes at most.
    static constexpr unsigned PASTE_LIMIT = 2047;

    explicit inputline_u(unit_system_t* system);

    bool look_cached[LOOK_COUNT] = {false, false, false};
    zml_buffer_t looks[LOOK_COUNT];
    string_dyn_t<> text;
    bool cursor_shown = false;
    uint32_t cursor_index = 0;
    double blink_clock = 0;
    float blink_period = 0.35f;
    float repeat_timer = 0;
    bool key_held = false;
    event_t held_event;
    bool insert_mode = true;
    int32_t drawn_look = -1;

    string_dyn_t<> style;
    string_dyn_t<> cursor;
    uint32_t limit = 0;
    bool keep_input = true;

    // Stores at most limit characters (all with 0); the cursor stays where it was
    // (clamped) with keep_cursor, else goes to 0.
    void set_text(const string& new_text, bool keep_cursor);
    void clear_text();
    // The cursor at min(position, length), or from_end at length - position (0 when
    // position is past the start).
    void set_cursor(uint32_t position, bool from_end);
    // Replaces the text by at most PASTE_LIMIT code points, each that is not an ASCII
    // letter, digit or punctuation mark becoming one space; the cursor goes to 0 and no
    // edit is reported.
    void paste(const uint32_t* code_points, size_t count);

    void setup() override;
    void zml_precache() override;
    void draw(r_queue_t* queue) override;
    void handle_event(event_t* event) override;
    void handler() override;
    void notify(unsigned what) override;
    void changed(unsigned what) override;

protected:
    // One key event of the editor; true when it was acted on.
    bool edit_key(const event_t& event);
    // A pointer press over the text puts the cursor at the character under it.
    bool place_cursor(float x, float y);
    // Reports act_edit_check with the proposal; false when the handler rejected it.
    bool approve(const string& proposal);
    void report_edit();
    void type_character(char c);
    // Lays out the looks that are not current; true when any changed.
    bool render_looks();
    // Lays the text look out, cutting the text to the longest prefix that fits.
    bool render_text();
    // The text's first length characters through the style into looks[LOOK_TEXT]; true
    // when every one of them is placed inside the line.
    bool render_prefix(unsigned length, unsigned style_glyphs);
    // The style with value in its placeholder, laid out over the line into buffer; with
    // before_value only the part of the style before the value.
    bool render_styled(const char* value, zml_buffer_t* buffer, bool before_value = false);
    void forget_looks();

    // The held key is being handled again.
    bool m_repeating = false;
    // The glyphs the style shows before the text: the text's first glyph follows them.
    unsigned m_first_glyph = 0;
    // Scratch copy of the cursor look drawn over the text.
    zml_buffer_t m_cursor_draw;
};

// The look of input lines sharing one style: style, cursor, limit (nil: not given) and
// input keeping.
class inputline_template_u : public common_template_u {
    MV_UNIT_CLASS(inputline_template_u, common_template_u)
public:
    inputline_template_u(unit_system_t* system);
    string_dyn_t<> style;
    string_dyn_t<> cursor;
    uint32_t limit = 0xFFFFFFFFu;
    bool keep_input = true;
};

// An input line whose style, cursor, limit and input keeping come from its template.
class inputline_common_u : public inputline_u {
    MV_UNIT_CLASS(inputline_common_u, inputline_u)
public:
    ref_ptr_t<inputline_template_u> look_template;

    void setup() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void changed(unsigned what) override;

protected:
    void apply_template();
};

// The console's command line: an input line that keeps the last 25 submitted lines (Up and
// Down bring them back) and completes command and variable names with Tab.
class historyline_u : public inputline_u {
    MV_UNIT_CLASS(historyline_u, inputline_u)
public:
    static constexpr unsigned HISTORY_SIZE = 25;
    // Characters an entry keeps; longer lines are cut.
    static constexpr unsigned ENTRY_LENGTH = 255;

    string_fixed_t<ENTRY_LENGTH + 1> history[HISTORY_SIZE];
    uint32_t history_count = 0;
    uint32_t write_position = 0;
    uint32_t read_position = 0;

    // Keeps the line in the history (the oldest entry goes when it is full).
    void store(const string& line);
    // Completes the typed text to the command and variable names it begins; several
    // candidates are listed as verbose messages.
    void complete();

    void handle_event(event_t* event) override;
    bool action(view_u* view, action_type_t code, act_param_t* param) override;
};

}  // namespace ui
}  // namespace morva
