// clocks: wall time in microseconds, the cycle counter and the virtual game clock
#include "mvcore/timers/timers.h"

#include "mvcore/cpu/cpu_info.h"
#include "platform/sys/sys.h"

namespace morva {

namespace {

// Supplies the clocks: readings go through two replaceable function pointers, and cycle
// differences become microseconds by way of the CPU speed. vtimer_t reads neither clock; its
// caller feeds it times or steps, and a scaled step can be taken back from a saved copy.
uint64_t system_usec()
{
    // Dividing first drops what lies below a millisecond: 12345678 ns gives 12000.
    return plat::sys_nanoseconds() / 1000000u * 1000u;
}

uint64_t (*usec_source)() = system_usec;
uint64_t (*cycle_source)() = plat::sys_cycles;

}  // namespace

uint64_t tmr_read()
{
    return usec_source();
}

uint64_t tmr_get_cycles()
{
    return cycle_source();
}

uint64_t tmr_cycles_to_usec(uint64_t cycles)
{
    return cycles / cpu_get_cpu_speed();
}

float get_elapsed_time_ms(uint64_t start_cycles)
{
    return static_cast<float>(tmr_cycles_to_usec(tmr_get_cycles() - start_cycles)) * 0.001f;
}

void tmr_set_sources(uint64_t (*usec)(), uint64_t (*cycles)())
{
    usec_source = usec ? usec : system_usec;
    cycle_source = cycles ? cycles : plat::sys_cycles;
}

void vtimer_t::set_usec(uint64_t t)
{
    // Kept first, since the step is measured from it; t must not be earlier, as the difference is
    // unsigned.
    previous_usec = current_usec;
    current_usec = t;
    time_step = static_cast<double>(t - previous_usec) * 0.000001;
    current_time += time_step;
}

void vtimer_t::advance_usec(uint64_t step)
{
    previous_usec = current_usec;
    current_usec += step;
    time_step = static_cast<double>(step) * 0.000001;
    current_time += time_step;
}

void vtimer_t::change_time_speed(vtimer_t* saved, double factor)
{
    saved->current_time = current_time;
    saved->time_step = time_step;
    // current_time already includes the unscaled step and stays so.
    time_step *= factor;
    time_speed_changed = factor != 1.0;
}

void vtimer_t::revert_time_speed(const vtimer_t* saved)
{
    current_time = saved->current_time;
    time_step = saved->time_step;
}

}  // namespace morva
