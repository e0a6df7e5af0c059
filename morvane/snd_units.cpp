// sound units: the class, creating units and one-shots, the host's lists, tags and the final check
#include "morvane/sound_unit.h"

#include "drivers/sndcommon/sound_channel.h"
#include "drivers/sndcommon/sound_device.h"
#include "host_api/host_api_exports.h"
#include "morvane/snd_host.h"
#include "mvcore/messages.h"

namespace morva {

// Creates sound units, links them into the host's lists and takes them apart again. A new unit
// goes to the end of the list of all units, which the tag change, the marking, the closing of
// channels and the final check walk. A one-shot also joins the released list, and for as long as
// it is there the host owns one reference to it. Nothing here starts a sound: these functions set
// flags, and the frame update acts on them.
MV_UNIT_DEFINE(sound_u,
    MV_ATTR(flags, UA_UINT, nullptr),
    MV_ATTR(tag, UA_INT, nullptr),
    MV_ATTR(file_name, UA_TEXT, nullptr))

namespace {

// The unit must not be listed already, since its links are overwritten.
void list_add(sound_u* unit)
{
    snd_host_state_t& s = snd_state();
    unit->list_prev = s.units_last;
    unit->list_next = nullptr;
    if (s.units_last)
        s.units_last->list_next = unit;
    else
        s.units_first = unit;
    s.units_last = unit;
    unit->listed = true;
}

void list_remove(sound_u* unit)
{
    // An unlisted unit has null links, and unlinking it would set both units_first and units_last
    // to null and lose the whole list.
    if (!unit->listed)
        return;
    snd_host_state_t& s = snd_state();
    if (unit->list_prev)
        unit->list_prev->list_next = unit->list_next;
    else
        s.units_first = unit->list_next;
    if (unit->list_next)
        unit->list_next->list_prev = unit->list_prev;
    else
        s.units_last = unit->list_prev;
    unit->list_prev = unit->list_next = nullptr;
    unit->listed = false;
}

// Makes no check of its own, so callers test released_listed first. It only unlinks; giving the
// reference back is left to them.
void released_remove(sound_u* unit)
{
    snd_host_state_t& s = snd_state();
    if (unit->released_prev)
        unit->released_prev->released_next = unit->released_next;
    else
        s.released_first = unit->released_next;
    if (unit->released_next)
        unit->released_next->released_prev = unit->released_prev;
    else
        s.released_last = unit->released_prev;
    unit->released_prev = unit->released_next = nullptr;
    unit->released_listed = false;
}

sound_u* create_unit(string const& file, uint32_t flags, int32_t tag)
{
    unit_system_t* system = get_engine_usystem();
    if (!system) {
        error("[snd] no engine unit system - sound unit (%s) not created", file.c_str());
        return nullptr;
    }
    sound_u* unit = static_cast<sound_u*>(system->create_unit(sound_u::unit_descriptor));
    if (!unit) {
        error("[snd] out of memory creating sound unit (%s)", file.c_str());
        return nullptr;
    }
    snd_host_state_t& s = snd_state();
    unit->file_name = file;
    unit->flags |= flags | SOUND_SEND_ATTRIBUTES;
    unit->tag = tag;
    // The defaults are copied at creation, so changing them later affects only units created
    // afterwards.
    unit->attributes.min_distance = s.default_min_distance;
    unit->attributes.max_distance = s.default_max_distance;
    // With current tag 5, a unit tagged 3 starts muted, while one tagged 5 or -1 does not.
    if (tag != -1 && tag != s.current_tag)
        unit->flags |= SOUND_TAG_MUTED;
    list_add(unit);
    return unit;
}

}  // namespace

void sound_u::destroy()
{
    snd_unit_close(this);
    list_remove(this);
    // Reached when a unit is destroyed while the host still holds it. snd_drop_released unlinks
    // before it releases, so the reference is not given back twice.
    if (released_listed) {
        released_remove(this);
        release_ref();
    }
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

// SOUND_REQUESTED is kept, so a unit that is still wanted gets a new channel at a later update.
// Without a current device the channel pointer is just forgotten.
void snd_unit_close(sound_u* unit)
{
    sound::device_t* device = snd_state().current;
    if (unit->channel && device) {
        unit->channel->enable_playback(false);
        device->close_channel(unit->channel);
    }
    unit->channel = nullptr;
    unit->flags &= ~(SOUND_PLAYING | SOUND_CHANNEL_OPEN);
}

void snd_close_all_channels()
{
    for (sound_u* unit = snd_state().units_first; unit; unit = unit->list_next)
        snd_unit_close(unit);
}

void snd_mark_playing(bool positional_only)
{
    for (sound_u* unit = snd_state().units_first; unit; unit = unit->list_next)
        if ((unit->flags & SOUND_PLAYING) && (!positional_only || (unit->flags & SOUND_POSITIONAL)))
            unit->flags |= SOUND_SEND_ATTRIBUTES;
}

void snd_drop_released(sound_u* unit)
{
    if (!unit->released_listed)
        return;
    released_remove(unit);
    // The unit may be gone after this call, so callers must not touch it again.
    unit->release_owned();
}

}  // namespace morva

using namespace morva;

sound_u* _snd_create(string const& file, uint32_t flags, int32_t tag)
{
    return create_unit(file, flags, tag);
}

sound_u* _snd_create_oneshot(string const& file, uint32_t flags, int32_t tag)
{
    sound_u* unit = create_unit(file, flags, tag);
    if (!unit)
        return nullptr;
    unit->flags |= SOUND_RELEASED;
    // This reference is the host's own, separate from the creator's, and lasts until the unit
    // leaves the released list.
    if (!unit->add_ref()) {
        error("[snd] one-shot sound (%s) cannot be held", file.c_str());
        return unit;
    }
    snd_host_state_t& s = snd_state();
    unit->released_prev = s.released_last;
    unit->released_next = nullptr;
    if (s.released_last)
        s.released_last->released_next = unit;
    else
        s.released_first = unit;
    s.released_last = unit;
    unit->released_listed = true;
    return unit;
}

// Only flags change here. The next update closes the channels of muted units, and those without
// SOUND_PERSISTENT lose their play request as well.
void snd_set_current_tag(int32_t tag)
{
    for (sound_u* unit = snd_state().units_first; unit; unit = unit->list_next) {
        if (unit->tag != -1 && unit->tag != tag)
            unit->flags |= SOUND_TAG_MUTED;
        else
            unit->flags &= ~SOUND_TAG_MUTED;
    }
    snd_state().current_tag = tag;
}

void snd_finish()
{
    snd_host_state_t& s = snd_state();
    for (sound_u* unit = s.units_first; unit; unit = unit->list_next)
        if (!(unit->flags & SOUND_RELEASED))
            error("undestroyed sound unit in snd_finish - BUG!");
    // Each drop unlinks the first entry, so the loop starts from the head again instead of
    // following a link in a unit that may be gone.
    while (s.released_first)
        snd_drop_released(s.released_first);
}
