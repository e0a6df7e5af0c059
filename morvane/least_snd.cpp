// sound functions in their least form: no device, no sound unit
#include "host_api/host_api_exports.h"

using namespace morva;

// Least form until the sound subsystem is built: null.
sound_u* _snd_create(string const&, uint32_t, int32_t)
{
    return nullptr;
}

// Least form until the sound subsystem is built: null.
sound_u* _snd_create_oneshot(string const&, uint32_t, int32_t)
{
    return nullptr;
}

// Least form until the sound subsystem is built: nothing is done.
void snd_finish()
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_update_state()
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_enforce_attributes()
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_set_current_tag(int32_t)
{
}

// Least form until the sound subsystem is built: 0.
float snd_get_music_volume()
{
    return 0.0f;
}

// Least form until the sound subsystem is built: 0.
float snd_get_sfx_volume()
{
    return 0.0f;
}

// Least form until the sound subsystem is built: false.
bool snd_is_accelerated()
{
    return false;
}

// Least form until the sound subsystem is built: false.
bool snd_is_stereo_reversed()
{
    return false;
}

// Least form until the sound subsystem is built: nothing is done.
void snd_listener(placement_t const*, float const*)
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_rolloff_factor(float)
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_distance_factor(float)
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_def_mm_distances(float, float)
{
}

// Least form until the sound subsystem is built: 0.
float snd_get_length()
{
    return 0.0f;
}

// Least form until the sound subsystem is built: 0.
int32_t snd_device_count()
{
    return 0;
}

// Least form until the sound subsystem is built: null.
sound::device_t* snd_device_get(int32_t)
{
    return nullptr;
}

// Least form until the sound subsystem is built: null.
sound::device_t* snd_eval_devicestring(const char*)
{
    return nullptr;
}

// Least form until the sound subsystem is built: false.
bool snd_restart()
{
    return false;
}

// Least form until the sound subsystem is built: -2 and nothing done.
int32_t snd_device_info()
{
    return -2;
}

// Least form until the sound subsystem is built: false.
bool snd_init_devices()
{
    return false;
}

// Least form until the sound subsystem is built: nothing is done.
void snd_shutdown_devices()
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_device_suspend()
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_device_revive()
{
}

// Least form until the sound subsystem is built: nothing is done.
void snd_device_shutdown()
{
}

// Least form until the sound subsystem is built: null.
sound::device_t* snd_device_current()
{
    return nullptr;
}
