// test plug-in support: the frame script's input commands, a player's keys, typing, clicks and pointer moves put into the main window
#pragma once
#include <cstdint>

#include "mvshared/cmd/cmd.h"

namespace testmod {

// The commands, null-terminated, for the plug-in to register (it binds the host's cmd,
// inp and oswindow tables). Each puts windowing-system events into the host's main window
// through the platform's native-window injection, the path a player's input takes:
//   "t_key <code> [count]"  the key of the set-1 key code is pressed and released, count
//                           times (1);
//   "t_key_down <code>", "t_key_up <code>"  the key of the set-1 key code alone is pressed,
//                           or released: a key held over the frames between the two lines;
//   "t_text <text ...>"     the words, joined by single spaces, are typed: for each
//                           character of a US keyboard its key (with shift where needed)
//                           and the character as text input, other characters as text
//                           input only;
//   "t_click <x> <y> [button]"  the pointer moves to the main window's client position x, y
//                           (pixels from the top left), then the button (0 left, 1
//                           middle, 2 right) is pressed and released;
//   "t_move <x> <y>"        the pointer moves to the main window's client position x, y in
//                           one motion;
//   "t_drag <x0> <y0> <x1> <y1> [button]"  the pointer moves to x0, y0, the button is
//                           pressed there, the pointer moves to x1, y1 in four motions and
//                           the button is released there 20 frames later.
// Pointer motions are relative, as a mouse reports them: from where the host's cursor is.
// When the host's input is inactive (the window never got the focus, as on a display with
// no window manager) the main window is given the focus first. A click spreads over frames
// (the motion, the press and the release, each read by the input process in a frame of its
// own) and holds the script's frames until it is done; a drag holds them until the pointer
// has reached its end, and the script runs on while the button is still held there.
morva::cmd_t* const* script_input_commands();

// The key of the set-1 key code pressed (down) or released in the main window, as
// "t_key_down" and "t_key_up" put it there; false, with a message naming the command,
// when the code names no key or the event could not be queued.
bool press_key(const char* command, uint8_t key, bool down);

}  // namespace testmod
