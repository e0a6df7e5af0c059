// vehicle sound definitions: attribute tables, the host sounds made through the host's sound interface
#include "game/vehicle/sound_data.h"

#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"

namespace morva {

namespace {

// Makes host sounds from vehicle sound definitions and describes the fields of those definitions
// in attribute tables. A group hands its entries to two small helpers, one for single sounds and
// one for lists, which pass over empty entries and call the definition's own creation. That step
// turns the definition's switches into flags, asks the host's creation hook for a sound and takes
// ownership of the result. Until it has run and succeeded, the getter returns null.
const unit_attr_t<UA_OWNED> sound_domain = {{&sound_data_u::unit_descriptor, 0}};

void create(owner_ptr_t<sound_data_u>& sound)
{
    if (sound_data_u* data = sound.get())
        data->create_sound();
}

void create(owner_array_t<sound_data_u>& sounds)
{
    // A list may hold null slots, so each entry is tested on its own and a gap does not stop the
    // ones after it.
    for (unsigned i = 0; i < sounds.count(); ++i)
        if (sound_data_u* data = sounds.get(i))
            data->create_sound();
}

}  // namespace

MV_UNIT_DEFINE(sound_data_u,
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(looped, UA_BOOL, nullptr),
               MV_ATTR(is_2d, UA_BOOL, nullptr),
               MV_ATTR(stream, UA_BOOL, nullptr))

MV_UNIT_DEFINE(sound_engine_data_u,
               MV_ATTR(min_frequency, UA_REAL, nullptr),
               MV_ATTR(max_frequency, UA_REAL, nullptr),
               MV_ATTR(min_rpm, UA_REAL, nullptr),
               MV_ATTR(max_rpm, UA_REAL, nullptr))

MV_UNIT_DEFINE(sound_group_data_u,
               MV_ATTR(start, UA_OWNED, &sound_domain),
               MV_ATTR(stop, UA_OWNED, &sound_domain),
               MV_ATTR(idle, UA_OWNED, &sound_domain),
               MV_ATTR(tick, UA_OWNED, &sound_domain),
               MV_ATTR(low_freq, UA_OWNED, &sound_domain),
               MV_ATTR(high_freq, UA_OWNED, &sound_domain),
               MV_ATTR(air_brake, UA_OWNED_ARRAY, &sound_domain),
               MV_ATTR(motor_brake, UA_OWNED, &sound_domain),
               MV_ATTR(horn, UA_OWNED, &sound_domain),
               MV_ATTR(change_gear, UA_OWNED, &sound_domain),
               MV_ATTR(crash_metal, UA_OWNED_ARRAY, &sound_domain),
               MV_ATTR(crash_soft, UA_OWNED_ARRAY, &sound_domain),
               MV_ATTR(crash_scratch, UA_OWNED_ARRAY, &sound_domain),
               MV_ATTR(door_open, UA_OWNED, &sound_domain),
               MV_ATTR(door_close, UA_OWNED, &sound_domain),
               MV_ATTR(door_horn, UA_OWNED, &sound_domain),
               MV_ATTR(exit_request, UA_OWNED, &sound_domain),
               MV_ATTR(passenger_scream, UA_OWNED_ARRAY, &sound_domain),
               MV_ATTR(money, UA_OWNED, &sound_domain),
               MV_ATTR(minus_bonus, UA_OWNED, &sound_domain),
               MV_ATTR(plus_bonus, UA_OWNED, &sound_domain),
               MV_ATTR(passenger_happy, UA_OWNED, &sound_domain),
               MV_ATTR(passenger_unhappy, UA_OWNED, &sound_domain),
               MV_ATTR(next_stop, UA_OWNED, &sound_domain),
               MV_ATTR(current_stop, UA_OWNED, &sound_domain),
               MV_ATTR(blinker, UA_OWNED, &sound_domain))

void sound_data_u::destroy()
{
    // The host sound goes first, while the definition that owns it is still whole; the attributes
    // and the base follow.
    m_sound.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

// The definition keeps ownership. A pointer taken from here ends with the next successful or
// failed remake, so fetch it again after create_sound.
sound_u* sound_data_u::get_sound() const
{
    return m_sound.get();
}

void sound_data_u::create_sound()
{
    // This return comes before the old sound is cleared, so emptying the name and calling again
    // leaves an earlier sound in place.
    if (name.is_empty())
        return;
    // The positional bit is the inverse of `is_2d`. A looped sound in space gives 0x1 | 0x2 = 0x3;
    // a streamed 2D sound that plays once gives 0x4.
    const uint32_t flags = (stream ? SOUND_DATA_STREAMED : 0) | (is_2d ? 0 : SOUND_DATA_POSITIONAL) |
                           (looped ? SOUND_DATA_LOOPED : 0);
    // The hook is a pointer that may be unset; that case is handled like a sound the host could
    // not make.
    sound_u* sound = _snd_create ? _snd_create(name, flags, VEHICLE_SOUND_TAG) : nullptr;
    m_sound.clear();
    if (!sound)
        return;
    // When the owner pointer refuses the sound, nothing owns it, so it has to be destroyed here or
    // it would leak.
    if (!m_sound.set(sound)) {
        unit_base_t::destroy_unowned(sound);
        return;
    }
    sound->attributes.min_distance = VEHICLE_SOUND_MIN_DISTANCE;
    sound->attributes.max_distance = VEHICLE_SOUND_MAX_DISTANCE;
    sound->flags |= SOUND_SEND_ATTRIBUTES;
}

// Calling this again remakes the named sounds, which invalidates pointers fetched from them
// earlier.
void sound_group_data_u::create_sounds()
{
    create(start);
    create(stop);
    create(idle);
    create(tick);
    create(low_freq);
    create(high_freq);
    create(motor_brake);
    create(horn);
    create(air_brake);
    create(crash_metal);
    create(crash_soft);
    create(crash_scratch);
    create(door_open);
    create(door_close);
    create(door_horn);
    create(exit_request);
    create(passenger_scream);
    create(money);
    create(minus_bonus);
    create(plus_bonus);
    create(passenger_happy);
    create(passenger_unhappy);
    create(next_stop);
    create(current_stop);
    create(blinker);
}

}  // namespace morva
