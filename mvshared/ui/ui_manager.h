// interface manager: the free functions through which views, windows and the game reach the one manager
#pragma once
#include "mvshared/ui/window.h"

namespace morva {

class r_context_t;
struct cmd_fn_param_t;

namespace ui {

typedef int (*ctrl_callback_t)(const event_t* event);

// Control callback bits of the default classifier.
enum : int {
    CTRL_ENTER_DOWN = 0x001,
    CTRL_ENTER_UP = 0x002,
    CTRL_LEFT = 0x004,
    CTRL_RIGHT = 0x008,
    CTRL_UP = 0x010,
    CTRL_DOWN = 0x020,
    CTRL_TAB = 0x040,
    CTRL_SHIFT_TAB = 0x080,
    CTRL_ESCAPE = 0x100,
};

// Show flags (the second argument of wshow), apart from the window flags.
enum : uint32_t {
    SF_BOTTOM = 0x10000000,
    SF_CENTRE = 0x20000000,
};

// Pointer slots.
constexpr unsigned POINTER_SLOTS = 16;
// Events the manager's ring holds within one frame.
constexpr unsigned EVENT_RING_SIZE = 256;

// Creates the manager and adds it to the host's processes; loads the templates of the
// unit named "ui.template.manager". False when the manager cannot be created.
bool init();
// The per-frame work: update, draw, input and dispatch, with context as the current one.
void process(r_context_t* context);
// The override of wadvance3d when set, else the manager's current context.
r_context_t* context();
void set_context(r_context_t* context);
// The part of the reference space the screen shows.
void set_viewport_rect(const rect_t& rect);

void get_reference_mode(int* width, int* height);
void set_ctrlcallback(ctrl_callback_t fn);
ctrl_callback_t get_ctrlcallback();
// The default classifier of events into control bits.
int default_ctrlcallback(const event_t* event);

// The clock of click counting, in seconds: the host's when it is bound. Tests set their own.
typedef double (*clock_fn_t)();
void set_clock(clock_fn_t fn);
double now();

// Inserts a window from a window file: hidden, or self-managed and shown with flag 0x80.
// The caller owns the result; the manager's lists only count it.
owner_ptr_ret_t<window_u> winsert(const string& window_class, const string& name, unsigned flags, const string& script);
void wshow(window_u* window, unsigned flags);
void whide(window_u* window);
// Moves a visible window to the front (or the back) of its band.
void worder(window_u* window, bool bottom);
// Forgets a window: it leaves the lists, the focus and the capture.
void wremove(window_u* window);
// Makes the window the focused window (31 to the old one, 30 to the new one).
void wfocus(window_u* window);
window_u* wfocused();
// The first hidden, then visible window whose class and name match (empty matches any);
// with visible_only only the visible list is searched.
window_u* wget(const char* window_class, const char* name, bool visible_only);
// With a window: it captures all mouse input when none does (true). With none: a
// capture ends (true when one was active).
bool wcapture(window_u* window);
window_u* wcaptured();
// While set, only this window is updated, drawn and given events.
void set_splash(window_u* window);
// Every window rebuilds its cached text.
void recache();

// Mouse pointers.
bool pinsert(unsigned index, const string& script);
bool premove(unsigned index);
// Shows pointer index at the mouse, -1 for none.
void pshow(int index);
int pindex();
unsigned phigh();
window_u* pget(unsigned index);

// Runs a self-managed window's handler with context as the interface context.
void wadvance3d(r_context_t* context, window_u* window);
void wdraw3d();

// The "ui" console command.
int32_t command(const cmd_fn_param_t& param);

// The visible windows from front to back, for tests and tools.
unsigned visible_count();
window_u* visible_at(unsigned index);
unsigned hidden_count();
unsigned self_managed_count();

}  // namespace ui
}  // namespace morva
