// a scripted wall clock and cycle counter for the timer, speed and profiler tests
#pragma once
#include "mvcore/timers/timers.h"

#include <cstdint>
#include <cstddef>
#include <vector>

namespace morva_test {

// Each read returns the next scripted value; past the end, the last value grows by
// the step on every read.
struct fake_source_t {
    std::vector<uint64_t> script;
    uint64_t step = 0;
    size_t next = 0;
    uint64_t last = 0;

    uint64_t read()
    {
        last = next < script.size() ? script[next] : last + step;
        ++next;
        return last;
    }
};

inline fake_source_t fake_usec, fake_cycles;
inline uint64_t read_fake_usec() { return fake_usec.read(); }
inline uint64_t read_fake_cycles() { return fake_cycles.read(); }

// Installs both fake sources with the given scripts; removed when destroyed.
struct fake_clock_t {
    fake_clock_t(std::vector<uint64_t> usec, uint64_t usec_step, std::vector<uint64_t> cycles, uint64_t cycle_step)
    {
        fake_usec = {std::move(usec), usec_step};
        fake_cycles = {std::move(cycles), cycle_step};
        morva::tmr_set_sources(read_fake_usec, read_fake_cycles);
    }
    ~fake_clock_t() { morva::tmr_set_sources(nullptr, nullptr); }
    // The cycle counter's next reading.
    void set_cycles(uint64_t c)
    {
        fake_cycles.script = {c};
        fake_cycles.next = 0;
    }
};

}  // namespace morva_test
