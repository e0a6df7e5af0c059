// platform input: virtual joysticks that tests attach and move
#include "platform/input/input_virtual.h"

#include "platform/input/input_internal.h"

namespace plat {

namespace {

// Drives SDL's virtual joysticks so that tests can produce input without hardware. The setters go
// through handle, which opens a joystick on first use and keeps it in this table under its SDL
// device index. Set values turn into events at the next update, so a test sets its controls and
// then calls input_virtual_update or polls. Detaching closes the kept handle first.
SDL_Joystick* opened[16] = {};

// Virtual controls are set through an open handle of the joystick.
SDL_Joystick* handle(int index)
{
    if (index < 0 || index >= 16)
        return nullptr;
    // A failed open leaves the slot null, so the next call tries again.
    if (!opened[index])
        opened[index] = SDL_JoystickOpen(index);
    return opened[index];
}

}  // namespace

int input_virtual_attach(int axes, int buttons, int hats, const char* name)
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return -1;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    // SDL rejects a description with an unknown version. The callbacks stay null from the clearing
    // above.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = Uint16(axes);
    desc.nbuttons = Uint16(buttons);
    desc.nhats = Uint16(hats);
    desc.name = name;
    // The joystick system stays up for the joystick's life: stopping it removes it.
    return SDL_JoystickAttachVirtualEx(&desc);
}

void input_virtual_detach(int index)
{
    if (index >= 0 && index < 16 && opened[index]) {
        SDL_JoystickClose(opened[index]);
        // Emptying the slot makes a later joystick at this index open afresh instead of using a
        // closed handle.
        opened[index] = nullptr;
    }
    SDL_JoystickDetachVirtual(index);
}

bool input_virtual_axis(int index, int axis, short value)
{
    SDL_Joystick* joystick = handle(index);
    return joystick && SDL_JoystickSetVirtualAxis(joystick, axis, value) == 0;
}

bool input_virtual_button(int index, int button, bool down)
{
    SDL_Joystick* joystick = handle(index);
    return joystick && SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool input_virtual_hat(int index, int hat, int angle)
{
    SDL_Joystick* joystick = handle(index);
    Uint8 value = SDL_HAT_CENTERED;
    // The reverse of hat_angle. Only the eight exact angles count; -1 or, say, 4600 leaves the hat
    // centred.
    switch (angle) {
    case 0: value = SDL_HAT_UP; break;
    case 4500: value = SDL_HAT_RIGHTUP; break;
    case 9000: value = SDL_HAT_RIGHT; break;
    case 13500: value = SDL_HAT_RIGHTDOWN; break;
    case 18000: value = SDL_HAT_DOWN; break;
    case 22500: value = SDL_HAT_LEFTDOWN; break;
    case 27000: value = SDL_HAT_LEFT; break;
    case 31500: value = SDL_HAT_LEFTUP; break;
    default: break;
    }
    return joystick && SDL_JoystickSetVirtualHat(joystick, hat, value) == 0;
}

void input_virtual_update()
{
    SDL_JoystickUpdate();
}

}  // namespace plat
