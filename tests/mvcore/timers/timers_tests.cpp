// clocks: cycle conversion at the default speed and the virtual clock's steps
#include "mvcore/cpu/cpu_info.h"
#include "mvcore/timers/timers.h"
#include "tests/mvcore/timers/fake_clock.h"

#include <gtest/gtest.h>

using namespace morva;
using namespace morva_test;

// Checks cycle-to-time conversion against a scripted clock, then the system clocks' direction,
// then a virtual timer whose step in seconds comes from microsecond positions.
TEST(timers, cycles_convert_at_the_default_speed)
{
    cpu_init(false);  // 1100 MHz
    fake_clock_t clock({5000}, 0, {1100000}, 0);
    EXPECT_EQ(tmr_read(), 5000u);
    // From cycle 0 to 1100000 at 1100 cycles per microsecond is 1000 microseconds, which is 1 ms.
    EXPECT_FLOAT_EQ(get_elapsed_time_ms(0), 1.0f);
    EXPECT_EQ(tmr_cycles_to_usec(2200), 2u);
}

TEST(timers, system_clocks_move_forward)
{
    const uint64_t t = tmr_read(), c = tmr_get_cycles();
    EXPECT_EQ(t % 1000, 0u);  // millisecond resolution
    EXPECT_GE(tmr_read(), t);
    EXPECT_GE(tmr_get_cycles(), c);
}

TEST(vtimer, steps_and_a_one_frame_speed_change)
{
    vtimer_t v;
    EXPECT_EQ(v.current_usec, 0u);
    EXPECT_EQ(v.get_current_time_slow(), 0.0);

    v.advance_usec(16667);
    EXPECT_DOUBLE_EQ(v.time_step, 0.016667);
    EXPECT_DOUBLE_EQ(v.get_current_time_slow(), 0.016667);

    vtimer_t saved;
    v.change_time_speed(&saved, 0.5);
    EXPECT_TRUE(v.time_speed_changed);
    EXPECT_DOUBLE_EQ(v.time_step, 0.0083335);
    EXPECT_DOUBLE_EQ(v.get_current_time_slow(), 0.016667);  // the time itself is not changed
    v.revert_time_speed(&saved);
    EXPECT_DOUBLE_EQ(v.time_step, 0.016667);
    // A speed of 1.0 does not count as a change.
    v.change_time_speed(&saved, 1.0);
    EXPECT_FALSE(v.time_speed_changed);

    // The step is 1016667 - 16667 = 1000000 microseconds; the speed changes above did not move the
    // starting point.
    v.set_usec(1016667);
    EXPECT_EQ(v.previous_usec, 16667u);
    EXPECT_DOUBLE_EQ(v.time_step, 1.0);
    EXPECT_DOUBLE_EQ(v.get_current_time_slow(), 1.016667);
}
