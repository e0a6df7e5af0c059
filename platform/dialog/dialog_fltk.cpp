// platform dialogs on FLTK: a window of widgets kept in step with the dialog's model
#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_image.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <cstring>
#include <memory>
#include <vector>

namespace plat {

namespace {

// Shows a dialog as an FLTK window built from its template and keeps that window in step with the
// dialog's model. A widget's callback becomes a dialog_step_t, which goes through user_step to the
// model and the handler, and sync then copies the changed model back into the widgets. A modal run
// keeps its window state on the stack and loops until the dialog ends, while a modeless dialog
// keeps it on the heap behind dialog.native until it is closed. The functions at the end drive the
// dialog or file chooser shown last through the same callbacks a user's input reaches.
constexpr int ROW_MARGIN = 10;
// The step from one ordinary row to the next: the widget takes 22 of it and the gap below takes 4.
constexpr int ROW_HEIGHT = 26;
// The height of a tall widget alone; the gap of 4 is added to it, so such a row advances by 100.
constexpr int ROW_LIST_HEIGHT = 96;
constexpr int ROW_WIDTH = 320;

// A picture drawn scaled to the box.
class image_box_t : public Fl_Box {
public:
    image_box_t(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { box(FL_DOWN_BOX); }
    // The picture at the size last drawn, reused by each redraw until the box changes size or sync
    // empties it.
    dialog_image_t scaled;
    // Points into the model's control state and is not owned.
    const dialog_image_t* source = nullptr;

    void draw() override
    {
        draw_box();
        // The frame takes 2 pixels on each side, so a box 100 wide has 96 for the picture, drawn
        // from x + 2.
        const int iw = w() - 4, ih = h() - 4;
        if (!source || source->width <= 0 || iw <= 0 || ih <= 0)
            return;
        // Only the size is compared here. New pixels of the same size are noticed because sync
        // empties the scaled copy.
        if (scaled.width != iw || scaled.height != ih)
            scaled = dialog_image_scale(*source, iw, ih);
        fl_draw_image(scaled.rgb.data(), x() + 2, y() + 2, iw, ih, 3);
    }
};

struct fltk_dialog_t;

// One control's widget and the data of its callback. FLTK keeps the entry's address, so entries
// are allocated one by one and stay put when the vector grows; the widget itself belongs to the
// window.
struct widget_t {
    fltk_dialog_t* owner;
    int id;
    Fl_Widget* widget;
    std::vector<std::string> shown_items;  // the item texts the widget holds
};

// One dialog's window state. The window's callback, the entries and dialog.native all hold its
// address, so it must not be moved or copied after build.
struct fltk_dialog_t {
    dialog_t* dialog;
    std::unique_ptr<Fl_Double_Window> window;
    std::vector<std::unique_ptr<widget_t>> widgets;
    // Set once the modal run has called the shown hook, so that the hook runs once for each
    // dialog.
    bool hooked = false;
};

// Dialogs in the order they were shown, the last being the innermost. The pointers are not owned,
// so forget has to run before a dialog's state goes away.
std::vector<fltk_dialog_t*> on_screen;
// The chooser that fltk_choose_file is waiting on, null when there is none.
Fl_File_Chooser* open_chooser = nullptr;

// The first widget of the type inside the group, searched depth first.
template <class T>
T* find_widget(Fl_Group* group)
{
    // as_group gives null for a widget that holds no others, and the test of group then ends the
    // recursion.
    for (int i = 0; group && i < group->children(); ++i) {
        Fl_Widget* child = group->child(i);
        if (T* found = dynamic_cast<T*>(child))
            return found;
        if (T* found = find_widget<T>(child->as_group()))
            return found;
    }
    return nullptr;
}

// The chooser's window, reached through a widget it shows.
Fl_Window* chooser_window(Fl_File_Chooser& chooser)
{
    return chooser.newButton ? chooser.newButton->window() : nullptr;
}

// The chooser's field for the file name.
Fl_File_Input* chooser_name_field(Fl_File_Chooser& chooser)
{
    return find_widget<Fl_File_Input>(chooser_window(chooser));
}

// FLTK's chooser takes a name typed into its name field as a path from the program's
// working folder, not from the folder it shows, and writes that path back into the field
// with the cursor at its start on every key, so that a typed name ends scrambled. The
// field's callback is taken over: a name stays as typed and is taken from the chooser's
// folder; a path from the root or the home folder ("/", "~") is FLTK's to handle.
struct name_field_hook_t {
    Fl_Callback* fltk_callback = nullptr;
    void* fltk_data = nullptr;
    // Null when the chooser's window has no such button; the hook then neither enables nor presses
    // anything.
    Fl_Return_Button* ok = nullptr;
};

// Stands in for FLTK's own callback on the name field, so it also has to do what that did for a
// plain name: enable the OK button and react to Enter.
void name_field_changed(Fl_Widget* widget, void* user)
{
    const name_field_hook_t* hook = static_cast<const name_field_hook_t*>(user);
    const char* text = static_cast<Fl_Input*>(widget)->value();
    if (text && (text[0] == '/' || text[0] == '~')) {
        // FLTK's callback needs its own data back, not the hook that this callback was given.
        if (hook->fltk_callback)
            hook->fltk_callback(widget, hook->fltk_data);
        return;
    }
    const bool named = text && *text;
    if (hook->ok) {
        if (named)
            hook->ok->activate();
        else
            hook->ok->deactivate();
    }
    // The same callback comes for an edit and for Enter, so the current event tells them apart.
    // Enter on an empty field presses nothing.
    const bool enter = Fl::event() == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
    if (named && enter && hook->ok)
        hook->ok->do_callback();
}

// A name without a folder as a path in the folder.
std::string in_folder(const char* folder, const char* name)
{
    // A path from the root stays as it is, and so does a name when there is no folder. A null name
    // gives an empty string.
    if (!name || name[0] == '/' || !folder || !*folder)
        return name ? name : "";
    std::string path = folder;
    // "/home" and "a.txt" give "/home/a.txt", and the root "/" gives "/a.txt" without a doubled
    // slash.
    if (path.back() != '/')
        path += '/';
    return path + name;
}

// A combo item's text as FLTK's menus take it: "/", "\\", "_" and "&" shown as written.
std::string menu_label(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // FLTK would read a slash as the start of a submenu, a leading underscore as a divider and
        // an ampersand as a shortcut mark. The first two get a backslash and the last is doubled:
        // "A/B & C" becomes "A\/B && C".
        if (c == '/' || c == '\\' || c == '_')
            out += '\\';
        else if (c == '&')
            out += '&';
        out += c;
    }
    return out;
}

void step(fltk_dialog_t* owner, const dialog_step_t& action);

// Copies the model into the widgets, and does nothing while the model is unchanged, so the loops
// can call it every round. Setting a widget's value from code runs no FLTK callback, so this never
// comes back to the handler as user input.
void sync(fltk_dialog_t& shown)
{
    dialog_model_t& model = shown.dialog->model;
    if (!model.changed)
        return;
    model.changed = false;
    // The label is null until one is set, and it is compared as an empty text. copy_label gives
    // the window its own copy of the caption.
    if (std::strcmp(shown.window->label() ? shown.window->label() : "", model.caption.c_str()) != 0)
        shown.window->copy_label(model.caption.c_str());
    for (auto& entry : shown.widgets) {
        const dialog_control_state_t* state = model.find(entry->id);
        Fl_Widget* widget = entry->widget;
        if (state->enabled)
            widget->activate();
        else
            widget->deactivate();
        switch (state->control->kind) {
        case dialog_control_kind_t::edit: {
            Fl_Input* input = static_cast<Fl_Input*>(widget);
            // Setting the value moves the cursor, so a field that already has the text is left
            // alone. Otherwise each typed key, coming back through the model, would disturb
            // editing in the middle of a text.
            if (std::strcmp(input->value(), state->text.c_str()) != 0)
                input->value(state->text.c_str());
            break;
        }
        case dialog_control_kind_t::combo:
        case dialog_control_kind_t::list_box: {
            std::vector<std::string> texts;
            for (const auto& item : state->items)
                texts.push_back(item.text);
            const bool combo = state->control->kind == dialog_control_kind_t::combo;
            // The list is refilled only when its texts differ, since clearing it also loses the
            // browser's scroll position. The selection is set below in either case.
            if (texts != entry->shown_items) {
                if (combo) {
                    Fl_Choice* choice = static_cast<Fl_Choice*>(widget);
                    choice->clear();
                    for (const auto& text : texts)
                        choice->add(menu_label(text).c_str(), 0, nullptr, nullptr, 0);
                } else {
                    Fl_Hold_Browser* browser = static_cast<Fl_Hold_Browser*>(widget);
                    browser->clear();
                    for (const auto& text : texts)
                        browser->add(text.c_str());
                }
                entry->shown_items = std::move(texts);
            }
            if (combo)
                static_cast<Fl_Choice*>(widget)->value(state->selection);
            else
                static_cast<Fl_Hold_Browser*>(widget)->value(state->selection + 1);
            break;
        }
        case dialog_control_kind_t::check:
        case dialog_control_kind_t::radio:
            // FLTK toggles the button itself on a click; the model's state is put over that, so
            // the model decides which buttons are checked.
            static_cast<Fl_Button*>(widget)->value(state->checked ? 1 : 0);
            if (std::strcmp(widget->label() ? widget->label() : "", state->text.c_str()) != 0)
                widget->copy_label(state->text.c_str());
            break;
        case dialog_control_kind_t::progress: {
            Fl_Progress* bar = static_cast<Fl_Progress*>(widget);
            // The bar's minimum stays at FLTK's default of 0, so the model's maximum and position
            // are enough.
            bar->maximum(static_cast<float>(state->progress_max));
            bar->value(static_cast<float>(state->progress));
            break;
        }
        case dialog_control_kind_t::image:
            static_cast<image_box_t*>(widget)->source = &state->image;
            // The new picture may have the old one's size, which draw could not tell apart, so the
            // scaled copy is dropped.
            static_cast<image_box_t*>(widget)->scaled = {};
            break;
        case dialog_control_kind_t::scroll_bar:
            // The arguments are position, visible size, first value and count of values. A range
            // of 0 to 100 gives a count of 101, and with a visible size of 1 the slider ends
            // exactly at 100.
            static_cast<Fl_Scrollbar*>(widget)->value(state->position, 1, state->range_min,
                                                         state->range_max - state->range_min + 1);
            break;
        case dialog_control_kind_t::static_text:
        case dialog_control_kind_t::button:
            if (std::strcmp(widget->label() ? widget->label() : "", state->text.c_str()) != 0)
                widget->copy_label(state->text.c_str());
            break;
        }
        widget->redraw();
    }
}

// Carries out a user's action and shows at once what the handler changed in the model. The owner
// must still exist when the handler returns, because sync reads it afterwards.
void step(fltk_dialog_t* owner, const dialog_step_t& action)
{
    dialog_backend::user_step(*owner->dialog, action);
    sync(*owner);
}

// Turns a widget's callback into the step for its kind of control, reading the new value from the
// widget, since the model does not have it yet.
void on_widget(Fl_Widget* widget, void* data)
{
    widget_t* entry = static_cast<widget_t*>(data);
    const dialog_control_state_t* state = entry->owner->dialog->model.find(entry->id);
    // Buttons, checks and radios keep this click; the other kinds that take input replace it
    // below.
    dialog_step_t action{dialog_step_kind_t::click, entry->id, "", 0};
    switch (state->control->kind) {
    case dialog_control_kind_t::edit:
        action.kind = dialog_step_kind_t::type;
        action.text = static_cast<Fl_Input*>(widget)->value();
        break;
    case dialog_control_kind_t::combo:
        action.kind = dialog_step_kind_t::pick;
        action.index = static_cast<Fl_Choice*>(widget)->value();
        break;
    case dialog_control_kind_t::list_box:
        action.kind = dialog_step_kind_t::pick;
        action.index = static_cast<Fl_Hold_Browser*>(widget)->value() - 1;
        if (action.index < 0)
            return;
        break;
    case dialog_control_kind_t::scroll_bar:
        action.kind = dialog_step_kind_t::scroll;
        action.index = static_cast<Fl_Scrollbar*>(widget)->value();
        break;
    default:
        break;
    }
    step(entry->owner, action);
}

// The close box and Escape.
void on_window_close(Fl_Widget*, void* data)
{
    // This callback replaces FLTK's own, which would hide the window, so the window stays up until
    // the handler ends or closes the dialog.
    step(static_cast<fltk_dialog_t*>(data), {dialog_step_kind_t::close, 0, "", 0});
}

// Makes the widget for a control's kind. FLTK adds a new widget to the group that is open, so this
// has to run between the window's begin and end, and the window then deletes the widget.
Fl_Widget* make_widget(const dialog_control_t& control, int x, int y, int w, int h)
{
    switch (control.kind) {
    case dialog_control_kind_t::static_text: {
        Fl_Box* box = new Fl_Box(x, y, w, h);
        box->align((control.centred ? FL_ALIGN_CENTER : FL_ALIGN_LEFT) | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        return box;
    }
    case dialog_control_kind_t::edit: {
        Fl_Input* input = new Fl_Input(x, y, w, h);
        // The handler hears of each change as it is typed, not only when the field loses the
        // focus.
        input->when(FL_WHEN_CHANGED);
        input->readonly(control.read_only ? 1 : 0);
        return input;
    }
    case dialog_control_kind_t::combo:
        return new Fl_Choice(x, y, w, h);
    case dialog_control_kind_t::list_box:
        return new Fl_Hold_Browser(x, y, w, h);
    case dialog_control_kind_t::button:
        // The return button also answers the Enter key, which is how Enter becomes a click on the
        // default button.
        if (control.is_default)
            return new Fl_Return_Button(x, y, w, h);
        return new Fl_Button(x, y, w, h);
    case dialog_control_kind_t::radio:
        return new Fl_Round_Button(x, y, w, h);
    case dialog_control_kind_t::check:
        return new Fl_Check_Button(x, y, w, h);
    case dialog_control_kind_t::progress: {
        Fl_Progress* bar = new Fl_Progress(x, y, w, h);
        bar->selection_color(FL_BLUE);
        return bar;
    }
    case dialog_control_kind_t::image:
        return new image_box_t(x, y, w, h);
    case dialog_control_kind_t::scroll_bar: {
        Fl_Scrollbar* bar = new Fl_Scrollbar(x, y, w, h);
        bar->type(control.vertical ? FL_VERTICAL : FL_HORIZONTAL);
        return bar;
    }
    }
    return nullptr;
}

// The window with its widgets; controls without a rectangle go in rows.
void build(fltk_dialog_t& shown)
{
    const dialog_template_t& dialog = shown.dialog->model.dialog_template();
    int row_y = ROW_MARGIN;
    int width = dialog_units_x(dialog.width), height = dialog_units_y(dialog.height);
    // Without a width in the template the window is 320 + 2 * 10 = 340 wide.
    if (width <= 0)
        width = ROW_WIDTH + 2 * ROW_MARGIN;
    // The height of 100 only holds until the rows are laid out and the real height is known.
    shown.window.reset(new Fl_Double_Window(width, height > 0 ? height : 100));
    shown.window->begin();
    for (int i = 0; i < dialog.control_count; ++i) {
        const dialog_control_t& control = dialog.controls[i];
        int x, y, w, h;
        if (control.rect.is_set()) {
            x = dialog_units_x(control.rect.x);
            y = dialog_units_y(control.rect.y);
            w = dialog_units_x(control.rect.width);
            h = dialog_units_y(control.rect.height);
        } else {
            // Lists, pictures and upright scroll bars need the tall row.
            const bool tall = control.kind == dialog_control_kind_t::list_box || control.kind == dialog_control_kind_t::image ||
                              (control.kind == dialog_control_kind_t::scroll_bar && control.vertical);
            x = ROW_MARGIN;
            y = row_y;
            w = width - 2 * ROW_MARGIN;
            h = tall ? ROW_LIST_HEIGHT : ROW_HEIGHT - 4;
            // The first row is at 10; after an ordinary widget the next is at 36, after a tall one
            // at 110.
            row_y += h + 4;
        }
        Fl_Widget* widget = make_widget(control, x, y, w, h);
        auto entry = std::make_unique<widget_t>(widget_t{&shown, control.id, widget, {}});
        widget->callback(on_widget, entry.get());
        shown.widgets.push_back(std::move(entry));
    }
    shown.window->end();
    // row_y already includes the gap of 4 after the last row, which is taken off again. Two
    // ordinary rows leave it at 62, so the height is 68: the last widget ends at 58 and a margin
    // of 10 follows.
    if (height <= 0)
        shown.window->size(width, row_y + ROW_MARGIN - 4);
    shown.window->callback(on_window_close, &shown);
    shown.dialog->native = &shown;
    // Marked as changed so that the first sync fills the new widgets whatever the flag was before.
    shown.dialog->model.changed = true;
    sync(shown);
}

// The icon of the model, copied by the window.
void set_icon(fltk_dialog_t& shown)
{
    const dialog_image_t& icon = shown.dialog->model.icon;
    // The pixels must be exactly width * height * 3 bytes, 768 for a 16 by 16 icon, because FLTK
    // reads that many. Without a matching picture no icon is set.
    if (icon.width <= 0 || icon.rgb.size() != static_cast<size_t>(icon.width) * icon.height * 3)
        return;
    // The image only refers to the model's pixels, which is enough because the window takes its
    // copy on the next line.
    Fl_RGB_Image image(icon.rgb.data(), icon.width, icon.height, 3);
    shown.window->icon(&image);
}

fltk_dialog_t* innermost()
{
    return on_screen.empty() ? nullptr : on_screen.back();
}

// The first widget with the id, or null when there is none or no dialog is on screen, so callers
// can pass innermost() unchecked.
widget_t* widget_of(fltk_dialog_t* shown, int id)
{
    if (!shown)
        return nullptr;
    for (auto& entry : shown->widgets)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

// Searches the whole list instead of taking off the last entry, since a modeless dialog can close
// while a later one is still on screen.
void forget(fltk_dialog_t* shown)
{
    for (size_t i = 0; i < on_screen.size(); ++i)
        if (on_screen[i] == shown)
            on_screen.erase(on_screen.begin() + static_cast<long>(i));
}

// True once the X server shows the window (FLTK's own flag is set before it does).
bool viewable(Fl_Window* window)
{
    XWindowAttributes attributes;
    return window->shown() && fl_xid(window) && XGetWindowAttributes(fl_display, fl_xid(window), &attributes) &&
           attributes.map_state == IsViewable;
}

// Reads the window's pixels back from the X server as packed RGB; false when the window is not
// shown or cannot be read.
bool snapshot(fltk_dialog_t* shown, dialog_image_t* image)
{
    if (!shown || !shown->window->shown())
        return false;
    Fl_Window* window = shown->window.get();
    // At most 200 rounds of up to 10 ms, about two seconds; after that it goes on even if the
    // window is not viewable.
    for (int wait = 0; wait < 200 && !viewable(window); ++wait)
        Fl::wait(0.01);
    window->redraw();
    // The first exposure may still be on its way: drawn again once it has come.
    for (int round = 0; round < 5; ++round) {
        Fl::flush();
        XSync(fl_display, False);
        Fl::wait(0.01);
    }
    window->redraw();
    Fl::flush();
    XSync(fl_display, False);
    // fl_read_image reads from the current window, so this one has to be made current first.
    window->make_current();
    const int w = window->w(), h = window->h();
    uchar* pixels = fl_read_image(nullptr, 0, 0, w, h);
    if (!pixels)
        return false;
    image->width = w;
    image->height = h;
    image->rgb.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
    delete[] pixels;
    return true;
}

// Delivers a key press to the innermost dialog through FLTK's own dispatch, so focus and shortcuts
// act as for a real key. True means that a dialog was there, not that the key had an effect.
bool send_key(int key)
{
    fltk_dialog_t* shown = innermost();
    if (!shown)
        return false;
    // FLTK keeps the pointer to the event's text, so the buffer has to outlast this call.
    static char text[2];
    text[0] = key == FL_Escape ? '\033' : '\r';
    Fl::e_keysym = key;
    Fl::e_text = text;
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, shown->window.get());
    return true;
}

}  // namespace

namespace dialog_backend {

// The window state lives in this frame, so each way out clears dialog.native first.
int fltk_run_modal(dialog_t& dialog)
{
    fltk_dialog_t shown{&dialog, nullptr, {}, false};
    build(shown);
    if (dialog.handler)
        dialog.handler->on_init(dialog);
    sync(shown);
    if (dialog.ended) {
        // Ended while it opened: never shown.
        dialog.native = nullptr;
        return dialog.result;
    }
    set_icon(shown);
    shown.window->set_modal();
    shown.window->show();
    on_screen.push_back(&shown);
    // Ends when the handler ends the dialog, or when the window is hidden some other way, which
    // gives 0.
    while (!dialog.ended && shown.window->shown()) {
        // The wait is limited to 50 ms, so model changes made outside a widget's callback also
        // reach the window.
        Fl::wait(0.05);
        sync(shown);
        if (!shown.hooked && viewable(shown.window.get())) {
            shown.hooked = true;
            call_shown_hook();
        }
    }
    forget(&shown);
    shown.window->hide();
    Fl::flush();
    dialog.native = nullptr;
    return dialog.ended ? dialog.result : 0;
}

// The state made here is owned through dialog.native and freed by fltk_close. The window is not
// made modal, so other windows keep getting input.
bool fltk_open(dialog_t& dialog)
{
    fltk_dialog_t* shown = new fltk_dialog_t{&dialog, nullptr, {}, false};
    build(*shown);
    if (dialog.handler)
        dialog.handler->on_init(dialog);
    sync(*shown);
    set_icon(*shown);
    shown->window->show();
    on_screen.push_back(shown);
    Fl::check();
    return true;
}

// Needs a dialog that fltk_open made and that is still open. It leaves the list before events are
// handled, so nothing run by Fl::check can find it there, and deleting it takes the window and
// widgets along.
void fltk_close(dialog_t& dialog)
{
    fltk_dialog_t* shown = static_cast<fltk_dialog_t*>(dialog.native);
    forget(shown);
    shown->window->hide();
    Fl::check();
    delete shown;
    dialog.native = nullptr;
}

// Handler notifications can arrive from within this call, since Fl::check runs the widgets'
// callbacks.
void fltk_pump(dialog_t& dialog)
{
    fltk_dialog_t* shown = static_cast<fltk_dialog_t*>(dialog.native);
    sync(*shown);
    // Progress and text shown at once, whatever else is waiting.
    Fl::flush();
    Fl::check();
}

void fltk_activate(dialog_t& dialog)
{
    fltk_dialog_t* shown = static_cast<fltk_dialog_t*>(dialog.native);
    // On a window that is already open, show raises it.
    shown->window->show();
    shown->window->take_focus();
}

bool fltk_choose_file(const dialog_file_request_t& request, std::string* path)
{
    // FLTK's own chooser behaves alike on every desktop and under Xvfb.
    Fl_File_Chooser chooser(request.folder, request.filters, request.open ? Fl_File_Chooser::SINGLE : Fl_File_Chooser::CREATE,
                            request.title);
    chooser.filter_value(request.filter);
    if (request.file_name && *request.file_name)
        chooser.value(in_folder(request.folder, request.file_name).c_str());
    name_field_hook_t hook;
    Fl_File_Input* field = chooser_name_field(chooser);
    if (field) {
        // FLTK's callback and data are saved before they are replaced, because paths from the root
        // or home folder are still passed to them.
        hook.fltk_callback = field->callback();
        hook.fltk_data = field->user_data();
        hook.ok = find_widget<Fl_Return_Button>(chooser_window(chooser));
        field->callback(name_field_changed, &hook);
    }
    chooser.show();
    // A chooser opened from inside this one's loop puts this one back when it returns.
    Fl_File_Chooser* outer = open_chooser;
    open_chooser = &chooser;
    bool hooked = false;
    while (chooser.shown()) {
        Fl::wait(0.05);
        if (!hooked && chooser.visible()) {
            hooked = true;
            call_shown_hook();
        }
    }
    open_chooser = outer;
    // Cancelling leaves no name, and *path is then not touched. A plain name is joined to the
    // folder the chooser shows at the end, or to the requested one if it reports none.
    if (chooser.count() < 1 || !chooser.value())
        return false;
    *path = in_folder(chooser.directory() && *chooser.directory() ? chooser.directory() : request.folder, chooser.value());
    return true;
}

bool fltk_choose_colour(const char* title, uint8_t rgb[3])
{
    // The picker works on copies, so rgb keeps its start colour when the user cancels.
    uchar r = rgb[0], g = rgb[1], b = rgb[2];
    if (!fl_color_chooser(title ? title : "", r, g, b))
        return false;
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
    return true;
}

}  // namespace dialog_backend

// Setting the value runs no callback, so it is run by hand and takes the same way as typing. True
// means the widget was found, not that the model accepted the text.
bool dialog_widget_type(int id, const char* text)
{
    widget_t* entry = widget_of(innermost(), id);
    if (!entry || entry->owner->dialog->model.find(id)->control->kind != dialog_control_kind_t::edit)
        return false;
    static_cast<Fl_Input*>(entry->widget)->value(text);
    entry->widget->do_callback();
    return true;
}

bool dialog_widget_pick(int id, int index)
{
    widget_t* entry = widget_of(innermost(), id);
    if (!entry)
        return false;
    const dialog_control_kind_t kind = entry->owner->dialog->model.find(id)->control->kind;
    if (kind == dialog_control_kind_t::combo)
        static_cast<Fl_Choice*>(entry->widget)->value(index);
    else if (kind == dialog_control_kind_t::list_box)
        static_cast<Fl_Hold_Browser*>(entry->widget)->value(index + 1);
    else
        return false;
    entry->widget->do_callback();
    return true;
}

// Runs the callback of any kind of widget. One that is not a button sends its own step with its
// present value, an edit field its text for instance.
bool dialog_widget_click(int id)
{
    widget_t* entry = widget_of(innermost(), id);
    if (!entry)
        return false;
    entry->widget->do_callback();
    return true;
}

bool dialog_widget_scroll(int id, int position)
{
    widget_t* entry = widget_of(innermost(), id);
    if (!entry || entry->owner->dialog->model.find(id)->control->kind != dialog_control_kind_t::scroll_bar)
        return false;
    static_cast<Fl_Scrollbar*>(entry->widget)->value(position);
    entry->widget->do_callback();
    return true;
}

// When no widget takes Escape, FLTK runs the window's callback, which here is on_window_close.
bool dialog_widget_key_escape()
{
    return send_key(FL_Escape);
}

bool dialog_widget_key_enter()
{
    return send_key(FL_Enter);
}

bool dialog_widget_close_box()
{
    fltk_dialog_t* shown = innermost();
    if (!shown)
        return false;
    shown->window->do_callback();
    return true;
}

// An edit field gives its content and other widgets their label. An unknown id gives an empty
// text, just as an empty label does.
std::string dialog_widget_text(int id)
{
    widget_t* entry = widget_of(innermost(), id);
    if (!entry)
        return "";
    if (entry->owner->dialog->model.find(id)->control->kind == dialog_control_kind_t::edit)
        return static_cast<Fl_Input*>(entry->widget)->value();
    return entry->widget->label() ? entry->widget->label() : "";
}

std::string dialog_widget_item(int id, int index)
{
    widget_t* entry = widget_of(innermost(), id);
    if (!entry)
        return "";
    const dialog_control_kind_t kind = entry->owner->dialog->model.find(id)->control->kind;
    if (kind == dialog_control_kind_t::combo) {
        const Fl_Menu_Item* items = static_cast<Fl_Choice*>(entry->widget)->menu();
        // FLTK's size includes the entry that ends the menu: three items give 4, so the valid
        // indices are 0 to 2.
        if (!items || index < 0 || index >= static_cast<Fl_Choice*>(entry->widget)->size() - 1)
            return "";
        return items[index].label() ? items[index].label() : "";
    }
    if (kind == dialog_control_kind_t::list_box) {
        const char* text = static_cast<Fl_Hold_Browser*>(entry->widget)->text(index + 1);
        return text ? text : "";
    }
    return "";
}

bool dialog_chooser_answer(const char* path)
{
    if (!open_chooser)
        return false;
    // Hiding the chooser ends the loop in fltk_choose_file, which then reads this value. A null
    // path leaves no name and so counts as cancelled.
    open_chooser->value(path ? path : "");
    open_chooser->hide();
    return true;
}

int dialog_chooser_filter()
{
    return open_chooser ? open_chooser->filter_value() : -1;
}

// Sends the text one byte at a time as key presses, so the name field's callback runs for each as
// it does for a user.
bool dialog_chooser_type(const char* text)
{
    Fl_File_Input* field = open_chooser ? chooser_name_field(*open_chooser) : nullptr;
    Fl_Window* window = open_chooser ? chooser_window(*open_chooser) : nullptr;
    if (!field || !window || !text)
        return false;
    field->take_focus();
    for (const char* c = text; *c; ++c) {
        static char typed[2];
        typed[0] = *c;
        Fl::e_keysym = static_cast<unsigned char>(*c);
        Fl::e_text = typed;
        Fl::e_length = 1;
        Fl::handle(FL_KEYBOARD, window);
    }
    return true;
}

bool dialog_chooser_key_enter()
{
    Fl_File_Input* field = open_chooser ? chooser_name_field(*open_chooser) : nullptr;
    Fl_Window* window = open_chooser ? chooser_window(*open_chooser) : nullptr;
    if (!field || !window)
        return false;
    field->take_focus();
    static char typed[] = "\r";
    Fl::e_keysym = FL_Enter;
    Fl::e_text = typed;
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, window);
    // open_chooser is still set here, because fltk_choose_file resets it only after its loop. The
    // result says whether Enter closed the chooser.
    return !open_chooser->shown();
}

std::string dialog_chooser_name()
{
    Fl_File_Input* field = open_chooser ? chooser_name_field(*open_chooser) : nullptr;
    return field && field->value() ? field->value() : "";
}

bool dialog_widget_snapshot(dialog_image_t* image)
{
    return snapshot(innermost(), image);
}

bool dialog_widget_icon(dialog_image_t* image)
{
    fltk_dialog_t* shown = innermost();
    if (!shown || !shown->window->shown() || !fl_xid(shown->window.get()))
        return false;
    // _NET_WM_ICON: width, height, then the pixels as ARGB in longs, icon after icon.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(fl_display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(fl_display, fl_xid(shown->window.get()), property, 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success || !data)
        return false;
    const unsigned long* words = reinterpret_cast<const unsigned long*>(data);
    // The count is checked before the first two words are read and before 2 is subtracted, which
    // could otherwise wrap. A 16 by 16 icon needs 2 + 256 words. Format 32 arrives as longs, even
    // where a long has 64 bits.
    bool ok = format == 32 && count >= 2 && words[0] > 0 && words[1] > 0 && count - 2 >= words[0] * words[1];
    if (ok) {
        image->width = static_cast<int>(words[0]);
        image->height = static_cast<int>(words[1]);
        image->rgb.resize(static_cast<size_t>(image->width) * image->height * 3);
        for (size_t i = 0; i < static_cast<size_t>(image->width) * image->height; ++i) {
            // Only the first icon is read, and its alpha is dropped.
            const unsigned long argb = words[2 + i];
            image->rgb[i * 3] = static_cast<uint8_t>(argb >> 16);
            image->rgb[i * 3 + 1] = static_cast<uint8_t>(argb >> 8);
            image->rgb[i * 3 + 2] = static_cast<uint8_t>(argb);
        }
    }
    XFree(data);
    return ok;
}

// Works on any open dialog, not just the innermost; one without a window gives false.
bool dialog_window_snapshot(dialog_t& dialog, dialog_image_t* image)
{
    return snapshot(static_cast<fltk_dialog_t*>(dialog.native), image);
}

}  // namespace plat
