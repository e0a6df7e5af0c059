// junction light timers: what the player's red-light check reads of the world's traffic-light timers
#pragma once
#include <cstdint>

namespace morva {

// The junction light timer of a world as its readers see it: the lights of every crossing
// of one size follow it through its states 0, 1, 2, ... (two states per approach: green,
// then amber). The world answers its timers through base_ctrl_u::junction_light_timer.
class light_timer_state_t {
public:
    virtual ~light_timer_state_t() = default;
    // The timer's current state number.
    virtual uint32_t get_light_state() const = 0;
};

}  // namespace morva
