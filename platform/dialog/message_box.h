// platform message boxes: the box described without a display, drawn with FLTK when there is one
#pragma once

namespace plat {

enum class dialog_icon_t { none, information, warning, error, question };
enum class dialog_buttons_t { ok, ok_cancel, yes_no, yes_no_cancel, retry_cancel };

// Answers, numbered as the system's message boxes number them.
enum class dialog_answer_t : int { none = 0, ok = 1, cancel = 2, retry = 4, yes = 6, no = 7 };

// A message box as the caller asks for it.
struct message_box_t {
    const char* text = "";
    const char* caption = "";
    dialog_icon_t icon = dialog_icon_t::none;
    dialog_buttons_t buttons = dialog_buttons_t::ok;
    int default_button = 0;   // index among the buttons; out of range means the first
    bool task_modal = false;  // the application's other windows take no input while it is open
};

constexpr int message_box_buttons_max = 3;

// What a box is made of, worked out without a display: its buttons in order with their
// answers and labels, the answer of the default button, and what closing the box through
// its title bar answers (cancel when the box has a cancel button, else the default).
struct message_box_model_t {
    int button_count = 0;
    dialog_answer_t answers[message_box_buttons_max] = {};
    const char* labels[message_box_buttons_max] = {};
    dialog_answer_t default_answer = dialog_answer_t::none;
    dialog_answer_t close_answer = dialog_answer_t::none;
    const char* icon_mark = "";  // the one character the icon shows; empty without an icon
};

message_box_model_t message_box_model(const message_box_t& box);

enum class dialog_result_t {
    answered,    // the box was shown and answered
    no_display,  // there is no display: nothing was shown
};

// Keeps the dialog toolkit's library loaded until the process ends. The toolkit sets up
// state of its own when it is loaded; a plug-in that uses it calls this when it is
// registered, so that unloading the plug-in does not take that state along.
void dialog_hold_toolkit();

// True when an X display can be opened. Once opened it stays open for the process.
bool dialog_display_available();

// Shows the box and waits until it is answered. Without a display nothing is shown and
// the answer is the default button's. The caller reports what the box said in that case.
dialog_result_t message_box_show(const message_box_t& box, dialog_answer_t* answer);

// For tests: called once each box is on screen, with the user value; the hook may answer
// it with message_box_press. Null removes the hook.
using dialog_shown_hook_t = void (*)(void* user);
void dialog_set_shown_hook(dialog_shown_hook_t hook, void* user);
// Answers the box on screen as if its button of that answer were pressed. False when no
// box is open or it has no such button.
bool message_box_press(dialog_answer_t answer);

}  // namespace plat
