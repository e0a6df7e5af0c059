// platform input: force-feedback effects on joysticks through a replaceable backend
#pragma once
#include <cstdint>

#include "platform/input/input.h"

namespace plat {

enum class haptic_type_t : int {
    constant, ramp, square, sine, triangle, sawtooth_up, sawtooth_down, spring, damper, inertia, friction,
    custom,  // a wave given by samples; the square wave is made of it
    count
};

constexpr uint32_t haptic_bit(haptic_type_t type)
{
    return 1u << static_cast<int>(type);
}

// One effect. Levels run from -10000 to 10000 (saturations 0 to 10000), the direction is
// Cartesian on the first two axes, times are in milliseconds (0: for ever), the phase in
// hundredths of a degree.
struct haptic_effect_t {
    haptic_type_t type = haptic_type_t::constant;
    int32_t direction[2] = {};
    uint32_t length_ms = 0;
    int32_t level = 0;                 // constant force; periodic magnitude
    int32_t start = 0, end = 0;        // ramp
    int32_t offset = 0;                // periodic and condition
    uint32_t period_ms = 0;            // periodic and custom
    int32_t phase = 0;                 // periodic
    int32_t positive_coefficient = 0;  // conditions
    int32_t negative_coefficient = 0;
    int32_t positive_saturation = 0;
    int32_t negative_saturation = 0;
    int32_t dead_band = 0;
    int16_t samples[2] = {};           // custom: one period of the wave
};

// What plays the effects: the system's force-feedback devices, or a stand-in for tests.
class haptic_backend_t {
public:
    virtual ~haptic_backend_t() {}
    // The force-feedback device of a joystick, or null when it has none.
    virtual void* open(input_device_t* joystick) = 0;
    virtual void close(void* haptic) = 0;
    // haptic_bit of every type the device plays.
    virtual uint32_t supported(void* haptic) = 0;
    virtual int axes(void* haptic) = 0;
    // The new effect's id, or -1.
    virtual int create(void* haptic, const haptic_effect_t& effect) = 0;
    virtual bool update(void* haptic, int id, const haptic_effect_t& effect) = 0;
    virtual bool run(void* haptic, int id, uint32_t iterations) = 0;
    virtual bool stop(void* haptic, int id) = 0;
    virtual void destroy(void* haptic, int id) = 0;
};

// Puts a backend in place of the system's (null: the system's again). Devices opened
// before keep the backend they were opened with until closed.
void haptic_set_backend(haptic_backend_t* backend);

struct haptic_t;

// The force-feedback device of a joystick, or null.
haptic_t* haptic_open(input_device_t* joystick);
void haptic_close(haptic_t* haptic);
// The types the device plays; the square wave counts when the device plays custom waves
// or sines, which stand in for it.
uint32_t haptic_supported(const haptic_t* haptic);
int haptic_axes(const haptic_t* haptic);
// Creates or changes an effect; a square wave becomes a custom wave where the device takes
// one, else a sine. -1 or false on failure.
int haptic_create(haptic_t* haptic, const haptic_effect_t& effect);
bool haptic_update(haptic_t* haptic, int id, const haptic_effect_t& effect);
bool haptic_run(haptic_t* haptic, int id, uint32_t iterations);
bool haptic_stop(haptic_t* haptic, int id);
void haptic_destroy(haptic_t* haptic, int id);

}  // namespace plat
