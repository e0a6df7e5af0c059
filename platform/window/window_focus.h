// platform windows: the input focus lent to a dialog of this process while it waits, usable from any module of the process
#pragma once

namespace plat {

// A dialog of this process that waits for the user may take the input focus from the
// program's windows. For the program that is a change of its active window, not the loss of
// the foreground to another application: the dialog layer holds this for every wait
// (nested). Like the native injections it needs no window table, so the module that shows
// the dialog holds it for the windows the program created elsewhere.
//
// While held, the windowing library does not minimise a full-screen window that loses the
// focus. The outermost release reads the windowing system's pending events (the focus
// changes of the wait) and then, when `focus_kept` tells that the focus stayed inside this
// process (or went to no window at all) or a window of ours has it again:
// - each focus loss of a window of ours that is queued now is reported as within the
//   application (window_event_t::within_application), and
// - the window that had the input focus when the hold began gets it back, raised.
// Otherwise another application took the focus during the wait, and the focus losses stay
// what they are.
void window_focus_hold();
void window_focus_release(bool focus_kept);
int window_focus_holds();

}  // namespace plat
