// platform dialogs: modal and modeless dialogs on a model, run by FLTK or, without a display, by a script
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog/dialog_model.h"
#include "platform/dialog/message_box.h"

namespace plat {

struct dialog_t;

// What the program behind a dialog does. on_command gets each control's notification with
// the control's id; the close box and Escape arrive as a click on id 2, Enter as a click on
// the default button.
class dialog_handler_t {
public:
    virtual ~dialog_handler_t() = default;
    virtual void on_init(dialog_t& dialog) = 0;
    virtual void on_command(dialog_t& dialog, int id, int notification) = 0;
    // A scroll bar moved: its id, the scroll code and the new position.
    virtual void on_scroll(dialog_t& dialog, int id, int code, int position)
    {
        (void)dialog, (void)id, (void)code, (void)position;
    }
};

// One open dialog: its model, the handler and, once ended, its result.
struct dialog_t {
    dialog_model_t model;
    dialog_handler_t* handler;
    int result = 0;
    bool ended = false;
    void* native = nullptr;  // the backend's window, null for the scripted backend

    dialog_t(const dialog_template_t& dialog, dialog_handler_t* owner) : model(dialog), handler(owner) {}
};

// Ends a modal dialog with the result (its run returns it).
void dialog_end(dialog_t& dialog, int result);

// Runs the dialog until it ends and returns its result: on the display when there is one,
// else (or while a script is set, see dialog_script.h) through the script, which gives 0 when
// it runs out. The pointer is visible and free meanwhile.
int dialog_run_modal(const dialog_template_t& dialog, dialog_handler_t* handler);

// A dialog that stays open while the program goes on; null when it cannot be made. Close it
// with dialog_close_modeless, which frees it.
dialog_t* dialog_open_modeless(const dialog_template_t& dialog, dialog_handler_t* handler);
void dialog_close_modeless(dialog_t* dialog);
// Brings a modeless dialog's window up to date with its model and handles the pending
// window events, without waiting.
void dialog_pump(dialog_t* dialog);
// Makes the dialog's window active with the keyboard focus.
void dialog_activate(dialog_t& dialog);

// A question or warning through the message box, the pointer visible meanwhile; false when
// no box was shown (no display), with the default answer in *answer.
bool dialog_ask(const message_box_t& box, dialog_answer_t* answer);

struct dialog_file_request_t {
    bool open = true;             // else a save dialog
    const char* title = "";
    const char* folder = "";      // the folder it opens in
    const char* file_name = "";   // the name it offers
    const char* filters = "";     // FLTK's pattern list: "Name (*.x)\tName (*.y)"
    int filter = 0;               // the filter shown first
};
// False when the user cancels or there is no display; else the chosen path.
bool dialog_choose_file(const dialog_file_request_t& request, std::string* path);
// Colour picker; false when cancelled. rgb is read as the start colour and written.
bool dialog_choose_colour(const char* title, uint8_t rgb[3]);

// While held, the pointer is shown, and relative mouse mode and a window's pointer grab are
// released; the outermost release puts them back as they were. Every dialog and box of this
// layer holds it while it waits, together with the program's window focus
// (platform/window/window_focus.h): a dialog that takes the focus from a full-screen game
// leaves the game's foreground as it was, and the game's window has the focus back once the
// dialog has closed.
void dialog_pointer_hold();
void dialog_pointer_release();
int dialog_pointer_holds();

}  // namespace plat
