// traffic-light timers: the phase cycle that every junction light of one size follows
#pragma once
#include <cstdint>

#include "game/management/light_timer_state.h"
#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// Light states of one approach.
enum traffic_light_state_t : uint32_t {
    TRAFFIC_LIGHT_STOP = 0,
    TRAFFIC_LIGHT_GO = 1,
    TRAFFIC_LIGHT_CHANGE = 2,
};

// The two timers the world keeps: crossings of four roads (two approaches share each
// phase) and of three roads (one phase each).
constexpr uint32_t TWO_APPROACH_STEPS = 4;
constexpr float TWO_APPROACH_GO_TIME = 9.0f;
constexpr float TWO_APPROACH_CHANGE_TIME = 2.0f;
constexpr uint32_t THREE_APPROACH_STEPS = 6;
constexpr float THREE_APPROACH_GO_TIME = 6.0f;
constexpr float THREE_APPROACH_CHANGE_TIME = 2.0f;

// A phase timer: a cycle of steps, two per approach. In step k approach k / 2 shows go
// (even k, for the go time) or change (odd k, for the change time) and every other
// approach shows stop. The lights and lamp flares of a junction read its state words.
class traffic_light_timer_u : public unit_t, public light_timer_state_t {
    MV_UNIT_CLASS(traffic_light_timer_u, unit_t)
public:
    // Stores the cycle, clears the elapsed time and makes one state word per step, all
    // stop but the current step's approach. The current step is kept.
    void setup(uint32_t step_count, float go_time, float change_time);
    // Advances by dt seconds: every step whose time has passed (strictly) is left, the
    // remainder staying in elapsed. Does nothing before a setup.
    void update(float dt);
    uint32_t get_light_state() const override { return step; }
    // The state word of an approach, or null beyond the timer's words.
    const uint32_t* state_word(uint32_t approach) const;

    array_dyn_t<uint32_t> states;
    uint32_t step_count = 0;
    float go_time = 0.0f;
    float change_time = 0.0f;
    float elapsed = 0.0f;
    uint32_t step = 0;

private:
    void light_step();
};

}  // namespace morva
