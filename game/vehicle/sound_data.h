// vehicle sound definitions: single sounds, engine sounds and a truck's sound group, made into host sounds on demand
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class sound_u;

// Flags of the host sounds a definition makes.
constexpr uint32_t SOUND_DATA_POSITIONAL = 0x1;  // placed in space
constexpr uint32_t SOUND_DATA_LOOPED = 0x2;
constexpr uint32_t SOUND_DATA_STREAMED = 0x4;
// The tag of vehicle and traffic sounds.
constexpr int32_t VEHICLE_SOUND_TAG = 10;
// The distances every vehicle sound is heard within, replacing the host's defaults.
constexpr float VEHICLE_SOUND_MIN_DISTANCE = 20.0f;
constexpr float VEHICLE_SOUND_MAX_DISTANCE = 40.0f;

// One sound of a vehicle: its file and how it plays. The host sound is made by create_sound
// and owned by the definition until the definition goes or the sound is made again.
class sound_data_u : public unit_t {
    MV_UNIT_CLASS_CORE(sound_data_u, unit_t)
public:
    // Destroys the host sound, then the attributes.
    void destroy() override;

    // Makes the host sound of `name` (nothing for an empty name): placed in space unless
    // `is_2d`, looped and streamed as the flags say, tag 10, heard between 20 and 40 world
    // units with the changed flag set so the device takes the distances. A previous sound
    // of this definition is destroyed; one the host cannot make leaves none.
    void create_sound();
    // The host sound made last, or null.
    sound_u* get_sound() const;

    string_dyn_t<> name;  // the sound file; empty: no sound
    bool looped = false;
    bool is_2d = false;   // not placed in space
    bool stream = false;  // streamed from its file

private:
    owner_ptr_t<sound_u> m_sound;
};

// A sound whose playback frequency follows the engine speed: from `min_frequency` at
// `min_rpm` to `max_frequency` at `max_rpm`.
class sound_engine_data_u : public sound_data_u {
    MV_UNIT_CLASS(sound_engine_data_u, sound_data_u)
public:
    float min_frequency = 1.0f;
    float max_frequency = 1.0f;
    float min_rpm = 0.0f;
    float max_rpm = 0.0f;
};

// The sound set of a truck, inside or outside the cabin: owned sounds for each event,
// lists where one of several is chosen.
class sound_group_data_u : public unit_t {
    MV_UNIT_CLASS(sound_group_data_u, unit_t)
public:
    // Makes the host sounds of every sound of the group (create_sound) in this order:
    // start, stop, idle, tick, low_freq, high_freq, motor_brake, horn, the air brakes, the
    // metal, soft and scratch crashes, door_open, door_close, door_horn, exit_request, the
    // passenger screams, money, minus_bonus, plus_bonus, passenger_happy,
    // passenger_unhappy, next_stop, current_stop, blinker. Absent entries are skipped;
    // change_gear is never made.
    void create_sounds();

    owner_ptr_t<sound_data_u> start;
    owner_ptr_t<sound_data_u> stop;
    owner_ptr_t<sound_data_u> idle;
    owner_ptr_t<sound_data_u> tick;
    owner_ptr_t<sound_data_u> low_freq;
    owner_ptr_t<sound_data_u> high_freq;
    owner_array_t<sound_data_u> air_brake;
    owner_ptr_t<sound_data_u> motor_brake;
    owner_ptr_t<sound_data_u> horn;
    owner_ptr_t<sound_data_u> change_gear;
    owner_array_t<sound_data_u> crash_metal;
    owner_array_t<sound_data_u> crash_soft;
    owner_array_t<sound_data_u> crash_scratch;
    owner_ptr_t<sound_data_u> door_open;
    owner_ptr_t<sound_data_u> door_close;
    owner_ptr_t<sound_data_u> door_horn;
    owner_ptr_t<sound_data_u> exit_request;
    owner_array_t<sound_data_u> passenger_scream;
    owner_ptr_t<sound_data_u> money;
    owner_ptr_t<sound_data_u> minus_bonus;
    owner_ptr_t<sound_data_u> plus_bonus;
    owner_ptr_t<sound_data_u> passenger_happy;
    owner_ptr_t<sound_data_u> passenger_unhappy;
    owner_ptr_t<sound_data_u> next_stop;
    owner_ptr_t<sound_data_u> current_stop;
    owner_ptr_t<sound_data_u> blinker;
};

}  // namespace morva
