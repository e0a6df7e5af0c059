// traffic light tests: the phase timers, the world's two timers and the lights that follow them
#include <gtest/gtest.h>

#include <vector>

#include "game/management/traffic_light_timer.h"
#include "tests/game/management/world_fixture.h"

using namespace morva;

namespace {

using traffic_light_test_t = world_fixture_t;

// The state words of a timer, approach by approach.
std::vector<uint32_t> words(const traffic_light_timer_u& timer)
{
    return std::vector<uint32_t>(timer.states.begin(), timer.states.end());
}

TEST_F(traffic_light_test_t, the_two_approach_timer_gives_each_approach_go_change_and_stop_over_22_seconds)
{
    owner_ptr_t<traffic_light_timer_u> timer(make<traffic_light_timer_u>());
    timer->setup(4, 9.0f, 2.0f);
    ASSERT_EQ(timer->states.count(), 4u);
    EXPECT_EQ(words(*timer.get()), (std::vector<uint32_t>{1, 0, 0, 0}));
    // Elapsed exactly 9.0 is still go: a step is left only once its time is passed.
    timer->update(9.0f);
    EXPECT_EQ(timer->step, 0u);
    EXPECT_EQ(timer->states[0], TRAFFIC_LIGHT_GO);
    // From here on, quarter-second frames: each approach's time in each state.
    float seconds[2][3] = {};
    seconds[0][TRAFFIC_LIGHT_GO] = 9.0f;
    for (int frame = 0; frame < 4 * 22; ++frame) {
        timer->update(0.25f);
        for (uint32_t a = 0; a < 2; ++a)
            seconds[a][timer->states[a]] += 0.25f;
    }
    for (uint32_t a = 0; a < 2; ++a) {
        EXPECT_FLOAT_EQ(seconds[a][TRAFFIC_LIGHT_STOP], 11.0f) << a;
        EXPECT_FLOAT_EQ(seconds[a][TRAFFIC_LIGHT_CHANGE], 2.0f) << a;
    }
    EXPECT_FLOAT_EQ(seconds[0][TRAFFIC_LIGHT_GO], 9.0f + 9.0f);
    EXPECT_FLOAT_EQ(seconds[1][TRAFFIC_LIGHT_GO], 9.0f);
    // 9 + 22 s: back in step 0 of the next cycle.
    EXPECT_EQ(timer->step, 0u);
}

TEST_F(traffic_light_test_t, a_long_frame_passes_several_steps_and_keeps_the_remainder)
{
    owner_ptr_t<traffic_light_timer_u> timer(make<traffic_light_timer_u>());
    timer->setup(4, 9.0f, 2.0f);
    timer->update(30.0f);
    // 9 + 2 + 9 + 2 = 22 s: the next cycle's step 0 with 8 s gone.
    EXPECT_EQ(timer->step, 0u);
    EXPECT_FLOAT_EQ(timer->elapsed, 8.0f);
    EXPECT_EQ(words(*timer.get()), (std::vector<uint32_t>{1, 0, 0, 0}));
}

TEST_F(traffic_light_test_t, the_three_approach_cycle_lasts_24_seconds_with_each_approach_in_turn)
{
    owner_ptr_t<traffic_light_timer_u> timer(make<traffic_light_timer_u>());
    timer->setup(6, 6.0f, 2.0f);
    const struct {
        float dt;
        uint32_t step;
        std::vector<uint32_t> words;
    } cases[] = {
        {6.5f, 1, {2, 0, 0, 0, 0, 0}}, {2.0f, 2, {0, 1, 0, 0, 0, 0}}, {8.0f, 4, {0, 0, 1, 0, 0, 0}},
        {6.0f, 5, {0, 0, 2, 0, 0, 0}}, {2.0f, 0, {1, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        timer->update(c.dt);
        EXPECT_EQ(timer->step, c.step);
        EXPECT_EQ(words(*timer.get()), c.words) << c.step;
    }
    // 24.5 s in: 0.5 s into the next cycle.
    EXPECT_FLOAT_EQ(timer->elapsed, 0.5f);
}

TEST_F(traffic_light_test_t, a_second_setup_keeps_the_step_and_lights_it_afresh)
{
    owner_ptr_t<traffic_light_timer_u> timer(make<traffic_light_timer_u>());
    timer->setup(4, 9.0f, 2.0f);
    timer->update(12.0f);
    ASSERT_EQ(timer->step, 2u);
    timer->setup(4, 9.0f, 2.0f);
    EXPECT_EQ(timer->step, 2u);
    EXPECT_EQ(timer->elapsed, 0.0f);
    EXPECT_EQ(words(*timer.get()), (std::vector<uint32_t>{0, 1, 0, 0}));
    EXPECT_EQ(timer->get_light_state(), 2u);
}

TEST_F(traffic_light_test_t, the_world_start_makes_both_timers_and_the_world_answers_them_by_road_count)
{
    EXPECT_EQ(world->junction_light_timer(4), nullptr);
    world->start();
    traffic_light_timer_u* two = world->light_timer(2);
    traffic_light_timer_u* three = world->light_timer(3);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(two->step_count, 4u);
    EXPECT_EQ(two->go_time, 9.0f);
    EXPECT_EQ(two->change_time, 2.0f);
    EXPECT_EQ(three->step_count, 6u);
    EXPECT_EQ(three->go_time, 6.0f);
    EXPECT_EQ(three->change_time, 2.0f);
    EXPECT_EQ(world->junction_light_timer(4), static_cast<const light_timer_state_t*>(two));
    EXPECT_EQ(world->junction_light_timer(3), static_cast<const light_timer_state_t*>(three));
    for (uint32_t roads : {0u, 2u, 5u})
        EXPECT_EQ(world->junction_light_timer(roads), nullptr) << roads;
    // The world's end lets go of both.
    ref_ptr_t<traffic_light_timer_u> held[2];
    ASSERT_TRUE(held[0].set(two));
    ASSERT_TRUE(held[1].set(three));
    world.clear();
    EXPECT_EQ(held[0].get(), nullptr);
    EXPECT_EQ(held[1].get(), nullptr);
}

}  // namespace
