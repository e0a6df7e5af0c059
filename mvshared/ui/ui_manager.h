// interface manager: the free functions through which views, windows and the game reach the one manager
#pragma once
#include "mvshared/ui/window.h"

namespace morva {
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

void get_reference_mode(int* width, int* height);
void set_ctrlcallback(ctrl_callback_t fn);
ctrl_callback_t get_ctrlcallback();
// The default classifier of events into control bits.
int default_ctrlcallback(const event_t* event);

// The clock of click counting, in seconds: the host's when it is bound. Tests set their own.
typedef double (*clock_fn_t)();
void set_clock(clock_fn_t fn);
double now();

// Makes the window the focused window (31 to the old one, 30 to the new one).
void wfocus(window_u* window);
window_u* wfocused();
// With a window: it captures all mouse input when none does (true). With none: a
// capture ends (true when one was active).
bool wcapture(window_u* window);
window_u* wcaptured();

// Forgets a window: it leaves the lists, the focus and the capture.
void wremove(window_u* window);

// Mouse pointers: the shown slot (-1 for none).
void pshow(int index);
int pindex();

}  // namespace ui
}  // namespace morva
