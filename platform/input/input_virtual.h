// platform input: virtual joysticks that tests attach and move
#pragma once

namespace plat {

// Attaches a joystick with the given axes, buttons and hats; its index, or -1.
int input_virtual_attach(int axes, int buttons, int hats, const char* name);
void input_virtual_detach(int index);
// Sets a control of the virtual joystick index; the change is queued at the next poll.
bool input_virtual_axis(int index, int axis, short value);
bool input_virtual_button(int index, int button, bool down);
// Hat positions as angles in hundredths of a degree from up, -1 centred.
bool input_virtual_hat(int index, int hat, int angle);
// Lets the system look at every joystick now.
void input_virtual_update();

}  // namespace plat
