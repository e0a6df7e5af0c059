// platform message boxes: the model of a box and its FLTK window, answered by a button or the title bar
#include "platform/dialog/message_box.h"

#include "platform/dialog/dialog_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>

namespace plat {

namespace {

// Builds a message box from a request, shows it in an FLTK window and runs the event loop until it
// has an answer. message_box_model settles the buttons and answers without touching the display;
// message_box_show lays them out and publishes the box through open_box. The button and close
// callbacks, and message_box_press, store an answer there and hide the window, which ends the
// loop. The display state and the test hook are shared by the whole process.
struct button_row_t {
    int count;
    dialog_answer_t answers[message_box_buttons_max];
    const char* labels[message_box_buttons_max];
};

// The ok case leaves the switch for the final return, which also gives a value outside the enum a
// single OK button.
button_row_t row_of(dialog_buttons_t buttons)
{
    switch (buttons) {
    case dialog_buttons_t::ok_cancel:
        return {2, {dialog_answer_t::ok, dialog_answer_t::cancel}, {"OK", "Cancel"}};
    case dialog_buttons_t::yes_no:
        return {2, {dialog_answer_t::yes, dialog_answer_t::no}, {"Yes", "No"}};
    case dialog_buttons_t::yes_no_cancel:
        return {3, {dialog_answer_t::yes, dialog_answer_t::no, dialog_answer_t::cancel}, {"Yes", "No", "Cancel"}};
    case dialog_buttons_t::retry_cancel:
        return {2, {dialog_answer_t::retry, dialog_answer_t::cancel}, {"Retry", "Cancel"}};
    case dialog_buttons_t::ok:
        break;
    }
    return {1, {dialog_answer_t::ok}, {"OK"}};
}

// Without an icon this is an empty string rather than null, so message_box_show can test the first
// character directly.
const char* icon_mark_of(dialog_icon_t icon)
{
    switch (icon) {
    case dialog_icon_t::information: return "i";
    case dialog_icon_t::warning: return "!";
    case dialog_icon_t::error: return "X";
    case dialog_icon_t::question: return "?";
    case dialog_icon_t::none: break;
    }
    return "";
}

// The display state of the process: unknown until first asked, then kept.
enum class display_state_t { unknown, open, missing };
display_state_t display_state = display_state_t::unknown;

dialog_shown_hook_t shown_hook = nullptr;
void* shown_user = nullptr;

// The box on screen, so that a test hook can answer it.
struct open_box_t {
    Fl_Window* window;
    const message_box_model_t* model;
    dialog_answer_t answer;
};
// Points at a local of the running message_box_show and is null when no box is open. Nested boxes
// save and restore it, so it refers to the innermost one.
open_box_t* open_box = nullptr;

// The answer travels inside the callback's user pointer: yes is passed as the pointer value 6 and
// cast back here. Hiding the window makes shown() false, which ends the loop in message_box_show.
void on_button(Fl_Widget*, void* data)
{
    if (!open_box)
        return;
    open_box->answer = static_cast<dialog_answer_t>(reinterpret_cast<intptr_t>(data));
    open_box->window->hide();
}

void on_close(Fl_Widget*, void*)
{
    if (!open_box)
        return;
    open_box->answer = open_box->model->close_answer;
    open_box->window->hide();
}

constexpr int MARGIN = 12;
constexpr int ICON_SIZE = 40;
constexpr int BUTTON_WIDTH = 90;
constexpr int BUTTON_HEIGHT = 28;
constexpr int TEXT_MIN_WIDTH = 240;
constexpr int TEXT_MAX_WIDTH = 480;

}  // namespace

// Closing a yes/no box whose default_button is 1 answers no, while a yes/no/cancel box answers
// cancel whatever its default. A default_button of 5 on a two-button box falls back to the first
// button.
message_box_model_t message_box_model(const message_box_t& box)
{
    message_box_model_t model;
    const button_row_t row = row_of(box.buttons);
    model.button_count = row.count;
    for (int i = 0; i < row.count; ++i) {
        model.answers[i] = row.answers[i];
        model.labels[i] = row.labels[i];
    }
    const int index = box.default_button >= 0 && box.default_button < row.count ? box.default_button : 0;
    model.default_answer = row.answers[index];
    model.close_answer = model.default_answer;
    for (int i = 0; i < row.count; ++i)
        if (row.answers[i] == dialog_answer_t::cancel)
            model.close_answer = dialog_answer_t::cancel;
    model.icon_mark = icon_mark_of(box.icon);
    return model;
}

// Finds the library that holds Fl::check by the function's address, so no file name has to be
// known. The held flag is set only on success, so a failed attempt is repeated at the next call.
void dialog_hold_toolkit()
{
    static bool held = false;
    Dl_info info;
    if (held || !dladdr(reinterpret_cast<void*>(&Fl::check), &info) || !info.dli_fname)
        return;
    // Already loaded with the plug-in: opened again only to be marked as never unloaded.
    held = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

bool dialog_display_available()
{
    if (display_state == display_state_t::unknown) {
        // FLTK ends the program when it cannot open its display, so the display is opened
        // here first and handed to it.
        const char* name = std::getenv("DISPLAY");
        // XOpenDisplay(nullptr) reads DISPLAY itself; an unset or empty variable counts as no
        // display without trying to connect. A failure is remembered too, so setting DISPLAY later
        // has no effect.
        Display* display = name && *name ? XOpenDisplay(nullptr) : nullptr;
        if (display) {
            fl_open_display(display);
            display_state = display_state_t::open;
        } else {
            display_state = display_state_t::missing;
        }
    }
    return display_state == display_state_t::open;
}

dialog_result_t message_box_show(const message_box_t& box, dialog_answer_t* answer)
{
    const message_box_model_t model = message_box_model(box);
    // Stored before the display check so that the caller has the default answer even when nothing
    // can be shown.
    if (answer)
        *answer = model.default_answer;
    if (!dialog_display_available())
        return dialog_result_t::no_display;

    // The text's size decides the window's: wrapped at the widest line allowed.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    // fl_measure takes the wrapping width in text_width and replaces it with the width really
    // used. It measures with the current font, so the font has to be set first.
    int text_width = TEXT_MAX_WIDTH;
    int text_height = 0;
    fl_measure(box.text ? box.text : "", text_width, text_height, 0);
    if (text_width < TEXT_MIN_WIDTH)
        text_width = TEXT_MIN_WIDTH;
    if (text_height < ICON_SIZE)
        text_height = ICON_SIZE;
    const int icon_room = model.icon_mark[0] ? ICON_SIZE + MARGIN : 0;
    // Three buttons take 3 * 90 + 2 * 12 = 294 pixels. With no icon and the shortest text the
    // width would be 12 + 240 + 12 = 264, so it is raised to 294 + 24 = 318.
    const int buttons_width = model.button_count * BUTTON_WIDTH + (model.button_count - 1) * MARGIN;
    int width = MARGIN + icon_room + text_width + MARGIN;
    if (width < buttons_width + 2 * MARGIN)
        width = buttons_width + 2 * MARGIN;
    const int height = MARGIN + text_height + MARGIN + BUTTON_HEIGHT + MARGIN;

    // An FLTK window becomes the current group when constructed, so the widgets created up to
    // window.end() join it and are deleted along with it.
    Fl_Window window(width, height, box.caption ? box.caption : "");
    if (model.icon_mark[0]) {
        Fl_Box* icon = new Fl_Box(MARGIN, MARGIN, ICON_SIZE, ICON_SIZE, model.icon_mark);
        icon->box(FL_THIN_UP_BOX);
        icon->labelfont(FL_BOLD);
        icon->labelsize(24);
        icon->labelcolor(box.icon == dialog_icon_t::error ? FL_RED : FL_BLUE);
    }
    Fl_Box* text = new Fl_Box(MARGIN + icon_room, MARGIN, text_width, text_height, box.text ? box.text : "");
    text->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    int x = width - MARGIN - buttons_width;
    for (int i = 0; i < model.button_count; ++i) {
        const int y = height - MARGIN - BUTTON_HEIGHT;
        // A return button also reacts to Enter. The answers within a row differ, so exactly one
        // button becomes the default.
        Fl_Button* button = model.answers[i] == model.default_answer
                                ? new Fl_Return_Button(x, y, BUTTON_WIDTH, BUTTON_HEIGHT, model.labels[i])
                                : new Fl_Button(x, y, BUTTON_WIDTH, BUTTON_HEIGHT, model.labels[i]);
        button->callback(on_button, reinterpret_cast<void*>(static_cast<intptr_t>(model.answers[i])));
        x += BUTTON_WIDTH + MARGIN;
    }
    window.end();
    window.callback(on_close);
    // The modal state has to be set before show() to take effect.
    if (box.task_modal)
        window.set_modal();

    // Starts with the default answer, which stands if the window is hidden by something other than
    // the callbacks or message_box_press.
    open_box_t current{&window, &model, model.default_answer};
    open_box_t* outer = open_box;
    open_box = &current;
    window.show();
    bool hooked = false;
    while (window.shown()) {
        // The timeout brings the loop round about every 50 ms even without events, so the hook
        // check below is reached soon after the window appears.
        Fl::wait(0.05);
        if (!hooked && shown_hook && window.visible()) {
            hooked = true;
            dialog_backend::call_shown_hook();
        }
    }
    // Brings the screen up to date now, as the caller may not run the event loop again for a
    // while.
    Fl::flush();
    open_box = outer;
    if (answer)
        *answer = current.answer;
    return dialog_result_t::answered;
}

void dialog_set_shown_hook(dialog_shown_hook_t hook, void* user)
{
    shown_hook = hook;
    shown_user = user;
}

// Asks the X server which window has the keyboard focus. A closed display, no focus, or focus on a
// root window counts as inside, so false means that a particular window which is not among FLTK's
// shown ones has it.
bool dialog_backend::focus_inside()
{
    if (display_state != display_state_t::open)
        return true;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return true;
    for (int screen = 0; screen < ScreenCount(fl_display); ++screen)
        if (focus == RootWindow(fl_display, screen))
            return true;
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
        if (fl_xid(window) == focus)
            return true;
    // A window of the program's own (not the toolkit's) is told apart by the window layer.
    return false;
}

void dialog_backend::call_shown_hook()
{
    if (shown_hook)
        shown_hook(shown_user);
}

// Acts like on_button, but first checks that the box has such a button: pressing cancel on a
// yes/no box returns false and leaves it open.
bool message_box_press(dialog_answer_t answer)
{
    if (!open_box)
        return false;
    for (int i = 0; i < open_box->model->button_count; ++i) {
        if (open_box->model->answers[i] == answer) {
            open_box->answer = answer;
            open_box->window->hide();
            return true;
        }
    }
    return false;
}

}  // namespace plat
