// test plug-in of the game's host runs: a virtual joystick attached before the input driver lists the joysticks, and moved by the frame script
#include "tests/game/host_run/virtual_joystick.h"

#include <cmath>
#include <cstdlib>

#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "platform/input/input_virtual.h"

using namespace morva;

namespace game_script {

namespace {

// Shared by attach, detach and the command: joystick stays negative and axes 0 until an attach
// succeeds, so t_joy_axis is refused before then.
int joystick = -1;
int axes = 0;

int32_t cmd_joy_axis(const cmd_fn_param_t& param)
{
    char* end = nullptr;
    const int axis = param.args.count() == 3 ? int(std::strtol(param.args[1].c_str(), &end, 10)) : -1;
    // Judged before the position is parsed, because strtod below reuses end; with a wrong argument
    // count end is still null and this is false.
    const bool axis_ok = end && !*end;
    const double position = param.args.count() == 3 ? std::strtod(param.args[2].c_str(), &end) : 2.0;
    // The negated comparison also refuses nan, which a plain "> 1.0" would let through to lround.
    if (joystick < 0 || !axis_ok || axis < 0 || axis >= axes || !end || *end || !(std::fabs(position) <= 1.0)) {
        error("t_joy_axis: usage t_joy_axis <axis 0-%d> <position -1..1>, with %s set", axes - 1,
              VIRTUAL_JOYSTICK_AXES);
        return CMD_FAILED;
    }
    // Full deflection maps to 32767 either way, so the result fits a short: -1 gives -32767, and
    // 0.5 gives 16383.5, rounded to 16384.
    if (!plat::input_virtual_axis(joystick, axis, short(std::lround(position * 32767.0)))) {
        error("t_joy_axis: the axis did not move");
        return CMD_FAILED;
    }
    return CMD_DONE;
}

}  // namespace

cmd_t joy_axis_command("t_joy_axis", cmd_joy_axis);

bool attach_virtual_joystick()
{
    const char* wanted = std::getenv(VIRTUAL_JOYSTICK_AXES);
    if (!wanted)
        return true;
    char* end = nullptr;
    const long count = std::strtol(wanted, &end, 10);
    if (end == wanted || *end || count < 1 || count > 8) {
        error("%s: '%s' is not a number of axes from 1 to 8", VIRTUAL_JOYSTICK_AXES, wanted);
        return false;
    }
    joystick = plat::input_virtual_attach(int(count), 4, 0, "virtual wheel");
    if (joystick < 0) {
        error("%s: the virtual joystick could not be attached", VIRTUAL_JOYSTICK_AXES);
        return false;
    }
    // Set only once the attach has succeeded; this is the bound t_joy_axis checks its axis
    // against.
    axes = int(count);
    message("virtual joystick %d attached with %d axes", joystick, axes);
    return true;
}

void detach_virtual_joystick()
{
    if (joystick >= 0)
        plat::input_virtual_detach(joystick);
    // Back to the unattached state, so a second detach does nothing and later t_joy_axis commands
    // fail.
    joystick = -1;
    axes = 0;
}

}  // namespace game_script
