// the host's sound set-up: cvars, the "s_" commands, volumes, the sound unit class and the sound process
#include <cmath>
#include <cstdlib>

#include "drivers/sndcommon/snd_process.h"
#include "host_api/host_api_exports.h"
#include "morvane/snd_host.h"
#include "morvane/sound_unit.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"

using namespace morva;

namespace {

// Holds the host's shared sound state and turns cvar texts into values the rest of the sound code
// can use. The other sound files reach the same object through snd_state(), so a change made here
// is seen by the next frame update. A new volume is parsed, kept in the state and followed by
// marking the playing units, whose attributes are then sent again with it. Set-up resets the
// settings before it registers cvars, commands and the unit class, and starts the sound process
// last.
snd_host_state_t state;

// A volume text: a whole float, clamped to 0..1; anything else is refused.
bool parse_volume(const char* text, float* out)
{
    // For example "1.7" gives 1, "-3" gives 0 and "0.5 " gives 0.5, while "0.5x", "nan", an empty
    // text and null are refused. A refusal leaves *out untouched, so the old volume stays in
    // force.
    if (!text)
        return false;
    char* end = nullptr;
    double value = strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != 0 || !std::isfinite(value))
        return false;
    *out = value < 0.0 ? 0.0f : value > 1.0 ? 1.0f : static_cast<float>(value);
    return true;
}

bool set_music_volume(cvar_t*, const char* text)
{
    if (!parse_volume(text, &state.music_volume))
        return false;
    // Effects are marked too, not just music; send_attributes picks the volume that fits each
    // unit's kind.
    snd_mark_playing(false);
    return true;
}

bool set_sfx_volume(cvar_t*, const char* text)
{
    if (!parse_volume(text, &state.sfx_volume))
        return false;
    snd_mark_playing(false);
    return true;
}

int32_t cmd_s_restart(const cmd_fn_param_t&)
{
    snd_restart();
    return CMD_DONE;
}

int32_t cmd_s_info(const cmd_fn_param_t&)
{
    return CMD_DONE;
}

cmd_t s_restart_cmd("s_restart", cmd_s_restart);
cmd_t s_info_cmd("s_info", cmd_s_info);

}  // namespace

namespace morva {

cvar_t s_device = {"s_device", "dsdrv", CVAR_TEXT, nullptr, 1, 0};
cvar_t s_reverse_stereo = {"s_reverse_stereo", "0", CVAR_INT, nullptr, 1, 0};
cvar_t s_music_volume = {"s_music_volume", "1.0", CVAR_FLOAT, set_music_volume, 1, 0};
cvar_t s_sfx_volume = {"s_sfx_volume", "1.0", CVAR_FLOAT, set_sfx_volume, 1, 0};
cvar_t s_music_enabled = {"s_music_enabled", "1", CVAR_INT, nullptr, 1, 0};
cvar_t s_sfx_enabled = {"s_sfx_enabled", "1", CVAR_INT, nullptr, 1, 0};
cvar_t s_mix_rate = {"s_mix_rate", "44100", CVAR_INT, nullptr, 1, 0};
cvar_t s_mix_depth = {"s_mix_depth", "16", CVAR_INT, nullptr, 1, 0};
cvar_t s_mix_channels = {"s_mix_channels", "2", CVAR_INT, nullptr, 1, 0};
cvar_t s_acceleration = {"s_acceleration", "1", CVAR_INT, nullptr, 1, 0};

namespace {
// Set-up and teardown both walk this table, so a new cvar has to be added here to be registered
// and unregistered.
cvar_t* const sound_cvars[] = {&s_device,        &s_reverse_stereo, &s_music_volume, &s_sfx_volume,
                               &s_music_enabled, &s_sfx_enabled,    &s_mix_rate,     &s_mix_depth,
                               &s_mix_channels,  &s_acceleration};
}

snd_host_state_t& snd_state()
{
    return state;
}

// The unit lists and the current device are not reset here.
void snd_setup()
{
    // Start from the initial listener, tag, distances and volumes.
    state.current_tag = -1;
    state.listener = sound::listener_t();
    state.default_min_distance = 6.0f;
    state.default_max_distance = 666.0f;
    state.music_volume = 1.0f;
    state.sfx_volume = 1.0f;
    for (cvar_t* cvar : sound_cvars)
        _cvar_register_variable(cvar, false);
    _cmd_register_command(&s_restart_cmd, CMD_IMMEDIATE);
    _cmd_register_command(&s_info_cmd, CMD_IMMEDIATE);
    if (unit_bank_t* bank = get_engine_ubank())
        sound_u::register_class(*bank);
    snd_proc_init();
}

void snd_teardown()
{
    // A zero registry_hash is taken to mean the cvar is not registered, so it is passed over.
    for (cvar_t* cvar : sound_cvars)
        if (cvar->registry_hash != 0)
            cvar_unregister_variable(cvar);
    cmd_unregister_command(&s_restart_cmd);
    cmd_unregister_command(&s_info_cmd);
}

}  // namespace morva

// Returns the parsed and clamped value, not the cvar's text.
float snd_get_music_volume()
{
    return state.music_volume;
}

float snd_get_sfx_volume()
{
    return state.sfx_volume;
}

bool snd_is_accelerated()
{
    return s_acceleration.get_int() != 0;
}

bool snd_is_stereo_reversed()
{
    return s_reverse_stereo.get_int() != 0;
}
