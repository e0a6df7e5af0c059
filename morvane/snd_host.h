// the host's sound front end between its files: the shared state and the helpers of units and devices
#pragma once
#include <cstdint>

#include "drivers/sndcommon/sound_types.h"
#include "mvshared/cvar/cvar.h"

namespace morva {

class sound_u;
class cvar_t;
namespace sound {
class device_t;
}

// What the host keeps for sound.
struct snd_host_state_t {
    sound_u* units_first = nullptr;  // every sound unit, in creation order
    sound_u* units_last = nullptr;
    sound_u* released_first = nullptr;  // units the host holds for their creators
    sound_u* released_last = nullptr;
    sound::device_t* current = nullptr;
    int32_t current_tag = -1;
    sound::listener_t listener;
    float default_min_distance = 6.0f;
    float default_max_distance = 666.0f;
    float music_volume = 1.0f;
    float sfx_volume = 1.0f;
};

snd_host_state_t& snd_state();

extern cvar_t s_device;
extern cvar_t s_music_enabled;
extern cvar_t s_sfx_enabled;

// The sound cvars and commands, the sound unit class and the sound process; and back.
void snd_setup();
void snd_teardown();

// Stops every playing unit and closes every open channel on the current device.
void snd_close_all_channels();
// Stops one unit and closes its channel (when a device is current).
void snd_unit_close(sound_u* unit);
// Marks the attributes of every playing unit to be sent; positional ones only when asked.
void snd_mark_playing(bool positional_only);
// Drops a unit from the released list: the host's reference goes.
void snd_drop_released(sound_u* unit);

}  // namespace morva
