// clocks: wall time in microseconds, the cycle counter and the virtual game clock
#pragma once
#include <cstdint>

namespace morva {

// Wall clock in microseconds with millisecond resolution, from an arbitrary start.
uint64_t tmr_read();
// The processor's cycle counter.
uint64_t tmr_get_cycles();
// Cycles in microseconds at the measured clock speed.
uint64_t tmr_cycles_to_usec(uint64_t cycles);
// Milliseconds since the cycle count start.
float get_elapsed_time_ms(uint64_t start_cycles);

// Replaces the sources behind tmr_read and tmr_get_cycles (tests drive the clocks
// with them); null puts the system's clocks back.
void tmr_set_sources(uint64_t (*usec_source)(), uint64_t (*cycle_source)());

// Virtual clock advanced by the host once per frame. The step of one frame can be
// scaled (slow motion) and reverted without touching the running time.
class vtimer_t {
public:
    uint64_t previous_usec = 0;
    uint64_t current_usec = 0;
    double current_time = 0.0;   // seconds
    double time_step = 0.0;      // the last step in seconds
    bool time_speed_changed = false;

    // Moves to the absolute time t; the step is t minus the previous current time.
    void set_usec(uint64_t t);
    void advance_usec(uint64_t step);
    // Saves time and step into saved, then scales this frame's step by factor.
    void change_time_speed(vtimer_t* saved, double factor);
    // Takes time and step back from saved.
    void revert_time_speed(const vtimer_t* saved);
    double get_current_time_slow() const { return current_time; }
};

}  // namespace morva
