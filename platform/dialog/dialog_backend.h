// platform dialogs: what the scripted and the FLTK backends share inside the dialog layer
#pragma once

#include <string>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_script.h"

namespace plat::dialog_backend {

// What a user does, applied to the model and passed to the handler: typing gives 0x300, a
// combo pick 1 then 9, a list pick 1, a click 0, a scroll on_scroll with
// DIALOG_SCROLL_POSITION. The close step is a click on id 2. False when the model refused it.
bool user_step(dialog_t& dialog, const dialog_step_t& step);

// The scripted backend.
int script_run_modal(dialog_t& dialog, dialog_script_t& script);

// The FLTK backend (a display is open).
int fltk_run_modal(dialog_t& dialog);
bool fltk_open(dialog_t& dialog);
void fltk_close(dialog_t& dialog);
void fltk_pump(dialog_t& dialog);
void fltk_activate(dialog_t& dialog);
bool fltk_choose_file(const dialog_file_request_t& request, std::string* path);
bool fltk_choose_colour(const char* title, uint8_t rgb[3]);

// Whether the input focus is inside this process or with no window at all, as it is once a
// dialog that had it has closed; false when another application's window has it. True
// without a display.
bool focus_inside();

// Calls the test hook once a window is on screen.
void call_shown_hook();

}  // namespace plat::dialog_backend
