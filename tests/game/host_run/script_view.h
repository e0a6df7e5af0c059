// test plug-in of the game's host runs: the clock the script's commands time their waits by, and the view the sound listener follows
#pragma once
#include "drivers/sndcommon/sound_device.h"
#include "host_api/host_api_binder.h"

namespace game_script {

// The host's clock in seconds; 0 before the host is bound.
inline double game_time()
{
    return morva::sys_get_time ? morva::sys_get_time() : 0.0;
}

// The sound listener, which follows the camera's view (its place, orientation and
// velocity); null without a sound device.
inline const morva::sound::listener_t* view_listener()
{
    const morva::sound::device_t* device = morva::snd_device_current ? morva::snd_device_current() : nullptr;
    return device ? &device->get_listener() : nullptr;
}

}  // namespace game_script
