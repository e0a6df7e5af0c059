// the host's sound update: the listener, and once a frame which sound units get a channel and play
#include <cstring>

#include "drivers/sndcommon/sound_channel.h"
#include "drivers/sndcommon/sound_device.h"
#include "drivers/sndcommon/sound_report.h"
#include "host_api/host_api_exports.h"
#include "mvcore/math/placement.h"
#include "morvane/snd_host.h"
#include "morvane/sound_unit.h"
#include "mvshared/cvar/cvar.h"

using namespace morva;

namespace {

// The unit's attributes with its kind's volume go to the channel when marked.
void send_attributes(sound_u* unit)
{
    // Without a channel the mark stays set, so the attributes are sent once one is open.
    if (!(unit->flags & SOUND_SEND_ATTRIBUTES) || !unit->channel)
        return;
    snd_host_state_t& s = snd_state();
    // The volume is scaled in a copy. Scaling the unit's own value would compound with each send:
    // 0.8 at volume 0.5 would go out as 0.4, then as 0.2.
    sound::attributes_t copy = unit->attributes;
    copy.volume *= (unit->flags & SOUND_MUSIC) ? s.music_volume : s.sfx_volume;
    unit->channel->update_attributes(copy);
    unit->flags &= ~SOUND_SEND_ATTRIBUTES;
}

bool audible(const sound_u* unit, const sound::listener_t& listener)
{
    if (!(unit->flags & SOUND_POSITIONAL))
        return true;
    // Compares squares, which spares a square root. An offset of (3, 4, 0) gives 25: heard with a
    // maximum of 6 (36), but not with 5, as the limit itself is already out of range.
    float d2 = 0;
    for (int i = 0; i < 3; ++i) {
        float d = unit->attributes.position[i] - listener.position[i];
        d2 += d * d;
    }
    float max = unit->attributes.max_distance;
    return d2 < max * max;
}

// Opens the unit's channel; a unit whose last attempt failed retries without repeating
// the reports of that failure.
bool open_unit_channel(sound::device_t* device, sound_u* unit)
{
    sound::set_reports_muted(unit->open_failed);
    unit->channel = device->open_channel(unit->file_name, unit->flags);
    sound::set_reports_muted(false);
    unit->open_failed = unit->channel == nullptr;
    return unit->channel != nullptr;
}

}  // namespace

void snd_update_state()
{
    snd_host_state_t& s = snd_state();
    sound::device_t* device = s.current;
    // Requests stay as they are and are taken up once a device is current.
    if (!device)
        return;
    device->set_listener(s.listener);
    bool music_enabled = s_music_enabled.get_int() != 0;
    bool sfx_enabled = s_sfx_enabled.get_int() != 0;

    sound_u* next = nullptr;
    for (sound_u* unit = s.units_first; unit; unit = next) {
        // Read now because snd_drop_released at the end of the pass may destroy this unit.
        next = unit->list_next;
        // The channel has stopped by itself, so the sound has ended. Clearing the request makes
        // the rest of this pass close the channel and drop a one-shot.
        if (unit->channel && !unit->channel->get_playback_state())
            unit->flags &= ~SOUND_REQUESTED;
        // A one-shot that has not been asked to play yet is skipped here too, so it is not dropped
        // before its first play().
        if (!(unit->flags & (SOUND_PLAYING | SOUND_REQUESTED)))
            continue;
        bool enabled = (unit->flags & SOUND_MUSIC) ? music_enabled : sfx_enabled;
        bool should_play = (unit->flags & SOUND_REQUESTED) && !(unit->flags & SOUND_TAG_MUTED) && enabled &&
                           audible(unit, s.listener);
        // A unit without SOUND_PERSISTENT that is muted, disabled or out of range loses its
        // request for good and needs a new play(). A persistent one resumes by itself.
        if (!should_play && !(unit->flags & SOUND_PERSISTENT))
            unit->flags &= ~SOUND_REQUESTED;
        bool playing = (unit->flags & SOUND_PLAYING) != 0;
        if (should_play && playing) {
            send_attributes(unit);
        } else if (should_play) {
            if (!unit->channel) {
                // The request stays set, so opening is tried again at the next update.
                if (!open_unit_channel(device, unit))
                    continue;
                // A new channel has received no attributes yet, so they are marked, and sent
                // before playback is enabled.
                unit->flags |= SOUND_CHANNEL_OPEN | SOUND_SEND_ATTRIBUTES;
            }
            send_attributes(unit);
            unit->channel->enable_playback(true);
            unit->flags |= SOUND_PLAYING;
        } else if (playing) {
            snd_unit_close(unit);
        }
        if ((unit->flags & SOUND_RELEASED) && !should_play)
            snd_drop_released(unit);
    }
    device->commit_deferred();
}

void snd_listener(placement_t const* placement, float const* velocity)
{
    snd_host_state_t& s = snd_state();
    // Either pointer may be null; that part of the listener then keeps its last values.
    if (placement) {
        s.listener.position[0] = placement->position.x;
        s.listener.position[1] = placement->position.y;
        s.listener.position[2] = placement->position.z;
        s.listener.orientation[0] = placement->orientation.w;
        s.listener.orientation[1] = placement->orientation.x;
        s.listener.orientation[2] = placement->orientation.y;
        s.listener.orientation[3] = placement->orientation.z;
    }
    if (velocity)
        memcpy(s.listener.velocity, velocity, sizeof(s.listener.velocity));
    snd_mark_playing(true);
}

void snd_distance_factor(float factor)
{
    snd_state().listener.distance_factor = factor;
}

void snd_rolloff_factor(float factor)
{
    snd_state().listener.rolloff_factor = factor;
}

void snd_def_mm_distances(float minimum, float maximum)
{
    snd_state().default_min_distance = minimum;
    snd_state().default_max_distance = maximum;
}

// Writing to a unit's attributes does not mark them, so this is how direct changes reach sounds
// that are already playing.
void snd_enforce_attributes()
{
    if (snd_state().current)
        snd_mark_playing(false);
}
