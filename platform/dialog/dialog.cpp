// platform dialogs: the choice of backend, the pointer held free while a dialog waits, questions and requests
#include "platform/dialog/dialog.h"

#include "platform/dialog/dialog_backend.h"
#include "platform/window/window_focus.h"
#include "platform/window/window_mouse.h"

namespace plat {

namespace {

// Null sends dialogs to the display backend; otherwise they are answered from this script. Nothing
// here deletes it, so it must outlive its use.
dialog_script_t* current_script = nullptr;

// Counts nested holds. The saved pointer state below has meaning only while this is above zero.
int pointer_holds = 0;
bool pointer_was_visible = false;
bool pointer_was_relative = false;
pointer_grab_t pointer_grab;

// Holds the pointer and the program's window focus for the lifetime of a wait. The focus is
// released first, so that the window that had it has it back when its pointer mode returns.
struct wait_scope_t {
    wait_scope_t()
    {
        dialog_pointer_hold();
        window_focus_hold();
    }
    ~wait_scope_t()
    {
        // The focus is queried while the hold is still in place, and its answer decides how the
        // hold is released.
        window_focus_release(dialog_backend::focus_inside());
        dialog_pointer_release();
    }
};

}  // namespace

void dialog_set_script(dialog_script_t* script)
{
    current_script = script;
}

dialog_script_t* dialog_script()
{
    return current_script;
}

void dialog_pointer_hold()
{
    // Only the outermost hold saves the state. A nested one (count 1 to 2) would otherwise record
    // the freed pointer as the state to restore.
    if (pointer_holds++ > 0)
        return;
    pointer_was_visible = cursor_visible();
    pointer_was_relative = mouse_is_relative();
    if (pointer_was_relative)
        mouse_set_relative(false);
    // A game window's grab would keep every click from the dialog.
    pointer_grab = pointer_grab_suspend();
    cursor_show(true);
}

void dialog_pointer_release()
{
    // An unmatched release stops at the first test and leaves the count at zero. With two holds,
    // the first release only lowers the count to 1 and the second restores the pointer.
    if (pointer_holds <= 0 || --pointer_holds > 0)
        return;
    cursor_show(pointer_was_visible);
    pointer_grab_resume(pointer_grab);
    pointer_grab = {};
    if (pointer_was_relative)
        mouse_set_relative(true);
}

int dialog_pointer_holds()
{
    return pointer_holds;
}

// Only records the result and marks the end. The dialog object stays alive, so a handler may call
// this from its own callback.
void dialog_end(dialog_t& dialog, int result)
{
    dialog.result = result;
    dialog.ended = true;
}

int dialog_run_modal(const dialog_template_t& dialog_template, dialog_handler_t* handler)
{
    dialog_t dialog(dialog_template, handler);
    // Declared after the dialog, so the focus and pointer are given back before the dialog is
    // destroyed.
    wait_scope_t wait;
    // With neither a script nor a display, an empty script is run: on_init is called, and the
    // result is 0 unless on_init ends the dialog.
    if (current_script || !dialog_display_available()) {
        dialog_script_t none;
        return dialog_backend::script_run_modal(dialog, current_script ? *current_script : none);
    }
    return dialog_backend::fltk_run_modal(dialog);
}

// Returns at once without holding the pointer or focus. The caller owns the dialog and hands it to
// dialog_close_modeless; null means the display backend could not open it.
dialog_t* dialog_open_modeless(const dialog_template_t& dialog_template, dialog_handler_t* handler)
{
    dialog_t* dialog = new dialog_t(dialog_template, handler);
    if (current_script)
        current_script->calls.push_back("modeless " + std::to_string(dialog_template.id));
    // The display backend runs on_init before the window shows.
    if (!current_script && dialog_display_available()) {
        if (!dialog_backend::fltk_open(*dialog)) {
            delete dialog;
            return nullptr;
        }
    } else if (handler) {
        // No backend window is opened on this path, so the handler's initialisation has to be run
        // here.
        handler->on_init(*dialog);
    }
    dialog_pump(dialog);
    return dialog;
}

void dialog_close_modeless(dialog_t* dialog)
{
    if (!dialog)
        return;
    if (dialog->native)
        dialog_backend::fltk_close(*dialog);
    delete dialog;
}

void dialog_pump(dialog_t* dialog)
{
    if (dialog && dialog->native)
        dialog_backend::fltk_pump(*dialog);
}

void dialog_activate(dialog_t& dialog)
{
    if (current_script)
        current_script->calls.push_back("activate " + std::to_string(dialog.model.dialog_template().id));
    if (dialog.native)
        dialog_backend::fltk_activate(dialog);
}

// Under a script this always returns true, answering no once the queued answers run out; answer
// may be null there.
bool dialog_ask(const message_box_t& box, dialog_answer_t* answer)
{
    if (current_script) {
        current_script->calls.push_back(std::string("ask ") + (box.text ? box.text : ""));
        dialog_answer_t given = dialog_answer_t::no;
        if (!current_script->answers.empty()) {
            given = current_script->answers.front();
            current_script->answers.erase(current_script->answers.begin());
        }
        if (answer)
            *answer = given;
        return true;
    }
    wait_scope_t wait;
    return message_box_show(box, answer) == dialog_result_t::answered;
}

bool dialog_choose_file(const dialog_file_request_t& request, std::string* path)
{
    if (current_script) {
        current_script->calls.push_back(std::string(request.open ? "open " : "save ") + request.folder + " " +
                                        std::to_string(request.filter));
        if (current_script->files.empty())
            return false;
        const std::string given = current_script->files.front();
        current_script->files.erase(current_script->files.begin());
        // An empty entry plays a cancelled request: it is used up, and path is left unchanged.
        if (given.empty())
            return false;
        *path = given;
        return true;
    }
    if (!dialog_display_available())
        return false;
    wait_scope_t wait;
    return dialog_backend::fltk_choose_file(request, path);
}

bool dialog_choose_colour(const char* title, uint8_t rgb[3])
{
    if (current_script) {
        current_script->calls.push_back(std::string("colour ") + (title ? title : ""));
        if (current_script->colours.empty())
            return false;
        const unsigned given = current_script->colours.front();
        current_script->colours.erase(current_script->colours.begin());
        // Entries are 0x00RRGGBB, and any bit in the top byte means cancelled. For example,
        // 0x00FF8000 gives 255, 128, 0, while 0x01000000 leaves rgb unchanged.
        if (given & 0xff000000u)
            return false;
        rgb[0] = static_cast<uint8_t>(given >> 16);
        rgb[1] = static_cast<uint8_t>(given >> 8);
        rgb[2] = static_cast<uint8_t>(given);
        return true;
    }
    if (!dialog_display_available())
        return false;
    wait_scope_t wait;
    return dialog_backend::fltk_choose_colour(title, rgb);
}

namespace dialog_backend {

// Plays one user action. The model is changed first and the handler told afterwards, so its
// callback sees the new state; an action the model refuses returns false with no callback.
bool user_step(dialog_t& dialog, const dialog_step_t& step)
{
    dialog_model_t& model = dialog.model;
    dialog_handler_t* handler = dialog.handler;
    switch (step.kind) {
    case dialog_step_kind_t::type:
        if (!model.user_type(step.id, step.text.c_str()))
            return false;
        if (handler)
            handler->on_command(dialog, step.id, DIALOG_NOTIFY_TEXT);
        return true;
    case dialog_step_kind_t::pick: {
        const dialog_control_state_t* state = model.find(step.id);
        if (!state || !model.user_pick(step.id, step.index))
            return false;
        // Read before any callback, because the handler could change the model that state points
        // into.
        const bool combo = state->control->kind == dialog_control_kind_t::combo;
        if (handler)
            handler->on_command(dialog, step.id, DIALOG_NOTIFY_SELECTION);
        // A combo box sends a second notification after the selection, unless the first one
        // already ended the dialog.
        if (combo && handler && !dialog.ended)
            handler->on_command(dialog, step.id, DIALOG_NOTIFY_SELECT_END);
        return true;
    }
    case dialog_step_kind_t::click:
        if (!model.user_click(step.id))
            return false;
        if (handler)
            handler->on_command(dialog, step.id, DIALOG_NOTIFY_CLICK);
        return true;
    case dialog_step_kind_t::scroll:
        if (!model.user_scroll(step.id, step.index))
            return false;
        // Reports the position the model now holds, which need not equal the requested step.index.
        if (handler)
            handler->on_scroll(dialog, step.id, DIALOG_SCROLL_POSITION, model.scroll_position(step.id));
        return true;
    case dialog_step_kind_t::close:
        // Closing acts as a click on cancel, so the handler decides whether the dialog ends.
        // Without a handler it ends with 0.
        if (handler)
            handler->on_command(dialog, DIALOG_ID_CANCEL, DIALOG_NOTIFY_CLICK);
        else
            dialog_end(dialog, 0);
        return true;
    }
    return false;
}

int script_run_modal(dialog_t& dialog, dialog_script_t& script)
{
    script.calls.push_back("modal " + std::to_string(dialog.model.dialog_template().id));
    if (dialog.handler)
        dialog.handler->on_init(dialog);
    while (!dialog.ended && !script.steps.empty()) {
        // Copied and removed before it runs, so a handler that opens another modal dialog under
        // the same script continues with the next step.
        const dialog_step_t step = script.steps.front();
        script.steps.erase(script.steps.begin());
        // The return value is ignored: a refused step is used up and the script goes on.
        user_step(dialog, step);
    }
    // Running out of steps before the dialog ends gives 0. Steps left after it ends stay queued
    // for the next dialog.
    return dialog.ended ? dialog.result : 0;
}

}  // namespace dialog_backend

}  // namespace plat
