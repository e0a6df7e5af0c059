// test plug-in of the game's host runs: a virtual joystick attached before the input driver lists the joysticks, and moved by the frame script
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// The environment variable naming the axes (1 to 8) of the virtual joystick a run wants.
constexpr const char* VIRTUAL_JOYSTICK_AXES = "MORVA_TEST_JOYSTICK_AXES";

// With VIRTUAL_JOYSTICK_AXES set, attaches the joystick "virtual wheel" with that many axes
// and four buttons; the plug-in loads before the input driver, which then lists it first.
// False, reported, when the value is out of range or the joystick cannot be attached; true
// without the variable.
bool attach_virtual_joystick();
void detach_virtual_joystick();

// "t_joy_axis <axis> <position -1..1>": moves an axis of the virtual joystick; the input
// driver reads it at its next poll.
extern morva::cmd_t joy_axis_command;

}  // namespace game_script
