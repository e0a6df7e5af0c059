// platform dialog scripts: for tests, the steps and answers a dialog run gets in place of a user
#pragma once

#include <string>
#include <vector>

#include "platform/dialog/message_box.h"

namespace plat {

enum class dialog_step_kind_t { type, pick, click, close, scroll };

struct dialog_step_t {
    dialog_step_kind_t kind;
    int id = 0;
    std::string text;  // type
    int index = 0;     // pick; the position for scroll
};

// While a script is set, every dialog and request runs through it whether or not there is a
// display: a dialog gets on_init, then its steps in order until it ends; it ends with 0 when
// they run out. Questions, file and colour requests take the queued answers in order (none
// left: No, cancel). Every call is recorded in `calls`.
struct dialog_script_t {
    std::vector<dialog_step_t> steps;
    std::vector<dialog_answer_t> answers;
    std::vector<std::string> files;       // "" cancels
    std::vector<unsigned> colours;        // 0xRRGGBB; the top byte set cancels
    std::vector<std::string> calls;
};

// Null removes the script.
void dialog_set_script(dialog_script_t* script);
dialog_script_t* dialog_script();

}  // namespace plat

namespace plat {

struct dialog_image_t;

// For display tests: acts on the innermost dialog window on screen through its widgets, as
// a user would (the widgets' callbacks run). False when no dialog is on screen or it has no
// such widget.
bool dialog_widget_type(int id, const char* text);
bool dialog_widget_pick(int id, int index);
bool dialog_widget_click(int id);
// Moves a scroll bar's thumb to the position.
bool dialog_widget_scroll(int id, int position);
bool dialog_widget_key_escape();
bool dialog_widget_key_enter();
bool dialog_widget_close_box();
// The text a widget shows (its label, or an edit field's value); empty when none.
std::string dialog_widget_text(int id);
// The text the widget shows for an item (combo and list box), empty when none.
std::string dialog_widget_item(int id, int index);
// Answers the file chooser on screen with the path (null cancels); false when none is open.
bool dialog_chooser_answer(const char* path);
// The filter the file chooser on screen shows, -1 when none is open.
int dialog_chooser_filter();
// Types the text into the file chooser's name field key by key, as a user types it; false
// when no chooser is open.
bool dialog_chooser_type(const char* text);
// Presses Enter in the file chooser's name field; true when that closed the chooser.
bool dialog_chooser_key_enter();
// The text the file chooser's name field shows; empty when none is open.
std::string dialog_chooser_name();
// The window's picture as drawn on screen.
bool dialog_widget_snapshot(dialog_image_t* image);
// The icon the window gives the window manager (the first of its icons); false when it
// gives none.
bool dialog_widget_icon(dialog_image_t* image);
// The same for a modeless dialog's window.
bool dialog_window_snapshot(struct dialog_t& dialog, dialog_image_t* image);

}  // namespace plat
