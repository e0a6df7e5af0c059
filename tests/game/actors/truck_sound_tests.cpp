// truck sounds: the engine layers by engine speed and throttle, the smoothing, crashes and the scrape, the horn, choosing the inside or outside set, the start and stop fades
#include <gtest/gtest.h>

#include <cmath>

#include "game/actors/game_actor.h"
#include "game/vehicle/sound_data.h"
#include "morvane/sound_unit.h"
#include "tests/game/actors/actor_fixture.h"

using namespace morva;

namespace {

class truck_sound_test_t : public actor_fixture_t {
protected:
    void SetUp() override
    {
        actor_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        // The set-up stopped the engine: its fade is over. The view from behind makes the
        // outside set current (the set-up starts in the interior view).
        run_engine();
        actor->stop_fade = -1.0f;
        actor->set_camera_mode(1);
        set = actor->sound_set.get();
        ASSERT_NE(set, nullptr);
    }
    static sound_u* sound(const owner_ptr_t<sound_data_u>& data) { return data ? data->get_sound() : nullptr; }
    static sound_engine_data_u* layer(const owner_ptr_t<sound_data_u>& data)
    {
        return static_cast<sound_engine_data_u*>(data.get());
    }
    static float volume(const owner_ptr_t<sound_data_u>& data) { return sound(data)->attributes.volume; }
    static bool plays(const owner_ptr_t<sound_data_u>& data) { return sound(data) && sound(data)->is_playing(); }
    // The truck's engine speed and the smoothed one both at rpm, so that one frame keeps it.
    void engine_at(float rpm)
    {
        truck()->rpm = rpm;
        actor->smoothed_rpm = rpm;
    }

    sound_group_data_u* set = nullptr;
};

TEST_F(truck_sound_test_t, the_idle_layer_is_silent_at_its_top_speed_and_full_at_rest)
{
    sound_engine_data_u* idle = layer(set->idle);
    ASSERT_NE(idle, nullptr);
    engine_at(idle->max_rpm / 0.63f);
    frames(1, 0.1f);
    EXPECT_NEAR(volume(set->idle), 0.0f, 1e-5f);
    engine_at(0.0f);
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(volume(set->idle), actor->sound_volume);
    // Without a top speed the idle layer is silent.
    idle->max_rpm = 0.0f;
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(volume(set->idle), 0.0f);
}

TEST_F(truck_sound_test_t, the_layers_follow_the_engine_speed_and_a_layer_without_a_span_switches)
{
    sound_engine_data_u* high = layer(set->high_freq);
    sound_engine_data_u* tick = layer(set->tick);
    // Half way through the high layer, no throttle: 1.3 × 0.5 of the volume and half the
    // frequency span.
    engine_at((high->min_rpm + 0.5f * (high->max_rpm - high->min_rpm)) / 0.63f);
    frames(1, 0.1f);
    EXPECT_NEAR(volume(set->high_freq), 0.65f * actor->sound_volume, 1e-4f);
    EXPECT_NEAR(sound(set->high_freq)->attributes.frequency_factor, 0.5f * (high->min_frequency + high->max_frequency),
                1e-4f);
    EXPECT_FLOAT_EQ(volume(set->low_freq), actor->sound_volume);

    // A tick layer whose top is its bottom: nothing below it, everything from it on.
    tick->min_rpm = tick->max_rpm = 500.0f;
    struct {
        float rpm, x;
    } cases[] = {{499.0f, 0.0f}, {500.0f, 1.0f}, {900.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpm);
        engine_at(c.rpm / 0.63f);
        frames(1, 0.1f);
        EXPECT_NEAR(volume(set->tick), c.x * actor->sound_volume, 1e-4f);
        EXPECT_NEAR(sound(set->tick)->attributes.frequency_factor,
                    tick->min_frequency + (tick->max_frequency - tick->min_frequency) * c.x, 1e-5f);
        EXPECT_TRUE(std::isfinite(volume(set->tick)));
    }
}

TEST_F(truck_sound_test_t, the_smoothed_throttle_jumps_with_the_clutch_pressed_and_takes_0_6_s_without)
{
    process->last_delta = 1.0f / 60.0f;
    truck()->throttle = 1.0f;
    truck()->clutch = 1.0f;
    EXPECT_EQ(actor->get_sound_throttle(), 1.0f);
    actor->smoothed_throttle = 0.0f;
    truck()->clutch = 0.0f;
    for (int i = 0; i < 35; ++i)
        actor->get_sound_throttle();
    EXPECT_LT(actor->smoothed_throttle, 1.0f);
    actor->get_sound_throttle();
    EXPECT_EQ(actor->smoothed_throttle, 1.0f) << "0.6 s";
    // Falling, at 1.8 per second.
    truck()->throttle = 0.0f;
    EXPECT_NEAR(actor->get_sound_throttle(), 1.0f - 1.8f / 60.0f, 1e-6f);

    // The engine speed rises by 800 and falls by 400 per second; the result is × 0.63.
    actor->smoothed_rpm = 1000.0f;
    truck()->rpm = 2000.0f;
    EXPECT_NEAR(actor->get_sound_rpm(), (1000.0f + 800.0f / 60.0f) * 0.63f, 1e-3f);
    truck()->rpm = 0.0f;
    const float before = actor->smoothed_rpm;
    EXPECT_NEAR(actor->get_sound_rpm() / 0.63f, before - 400.0f / 60.0f, 1e-2f);
}

TEST_F(truck_sound_test_t, a_hard_contact_crashes_once_per_scrape_and_the_scrape_plays_while_moving)
{
    ASSERT_EQ(set->crash_metal.count(), 2u);
    const vec3 point(1.0f, 2.0f, -3.0f);
    truck()->speed = 20.0f / 3.6f;
    actor->on_crash(point);
    EXPECT_EQ(playing(set->crash_metal), 1u);
    EXPECT_EQ(actor->scrape_time, 0.25f);
    // The crash is over; a second contact within 0.25 s only keeps the scrape going.
    for (unsigned i = 0; i < set->crash_metal.count(); ++i)
        set->crash_metal.get(i)->get_sound()->stop();
    frames(1, 0.1f);
    actor->on_crash(point);
    EXPECT_EQ(playing(set->crash_metal), 0u);
    frames(1, 0.1f);
    sound_u* scrape = set->crash_scratch.get(actor->scrape_choice)->get_sound();
    EXPECT_TRUE(scrape->is_playing());
    EXPECT_EQ(scrape->attributes.position[0], 1.0f);
    EXPECT_EQ(scrape->attributes.position[2], -3.0f);
    // 0.25 s after the last contact the scrape stops.
    frames(2, 0.1f);
    frames(1, 0.1f);
    EXPECT_FALSE(scrape->is_playing());

    // 15 km/h is not fast enough to crash, the next speed above it is (no float speed
    // gives exactly 15 km/h: the fastest one not above it stands for it).
    float v = 15.0f / 3.6f;
    while (v * 3.6f > 15.0f)
        v = std::nextafter(v, 0.0f);
    while (std::nextafter(v, 100.0f) * 3.6f <= 15.0f)
        v = std::nextafter(v, 100.0f);
    truck()->speed = v;
    ASSERT_LE(truck()->get_speed_kmh(), 15.0f);
    actor->scrape_time = 0.0f;
    actor->on_crash(point);
    EXPECT_EQ(playing(set->crash_metal), 0u);
    truck()->speed = std::nextafter(v, 100.0f);
    ASSERT_GT(truck()->get_speed_kmh(), 15.0f);
    actor->scrape_time = 0.0f;
    actor->on_crash(point);
    EXPECT_EQ(playing(set->crash_metal), 1u);
}

TEST_F(truck_sound_test_t, an_empty_scrape_list_is_harmless)
{
    set->crash_scratch.clear();
    truck()->speed = 5.0f;
    actor->on_crash(vec3(0.0f, 0.0f, 0.0f));
    frames(3, 0.1f);
    actor->stop_truck_sounds(set);
    EXPECT_EQ(actor->scrape_choice, 0u);
}

TEST_F(truck_sound_test_t, the_held_horn_plays_one_sound_at_the_truck_until_released)
{
    hold(IMPULSE_HORN, true);
    frames(1, 0.1f);
    sound_u* horn = sound(set->horn);
    ASSERT_NE(horn, nullptr);
    EXPECT_TRUE(horn->is_playing());
    truck()->set_placement(placement_t(vec3(3.0f, 0.0f, -40.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    frames(1, 0.1f);
    EXPECT_NEAR(horn->attributes.position[0], truck()->get_placement().position.x, 1e-4f);
    EXPECT_NEAR(horn->attributes.position[2], truck()->get_placement().position.z, 1e-4f);
    hold(IMPULSE_HORN, false);
    frames(1, 0.1f);
    EXPECT_FALSE(horn->is_playing());
}

TEST_F(truck_sound_test_t, selecting_a_set_stops_the_other_set_s_sounds)
{
    ASSERT_TRUE(plays(set->idle));
    sound_group_data_u* outside = set;
    actor->select_sound_set(0);
    sound_group_data_u* inside = actor->sound_set.get();
    ASSERT_NE(inside, outside);
    for (const owner_ptr_t<sound_data_u>* loop : {&outside->idle, &outside->tick, &outside->low_freq,
                                                  &outside->high_freq, &outside->motor_brake})
        EXPECT_FALSE(plays(*loop));
    EXPECT_TRUE(plays(inside->idle));
    // Another value keeps the set; the engine off, a selection leaves the loops stopped.
    actor->select_sound_set(7);
    EXPECT_EQ(actor->sound_set.get(), inside);
    actor->engine_running = false;
    actor->select_sound_set(1);
    EXPECT_FALSE(plays(outside->idle));
}

TEST_F(truck_sound_test_t, the_engine_layers_fade_in_after_a_start_and_all_sounds_stop_after_the_stop_fade)
{
    actor->engine_running = false;
    actor->switch_engine(true);
    ASSERT_EQ(actor->start_fade, 1.0f);
    const owner_ptr_t<sound_data_u>* faded[] = {&set->idle, &set->tick, &set->low_freq, &set->high_freq};
    // Frames of 1/4 s add up exactly.
    for (float left : {1.0f, 0.75f, 0.5f, 0.25f}) {
        SCOPED_TRACE(left);
        frames(1, 0.25f);
        for (const owner_ptr_t<sound_data_u>* layer : faded)
            EXPECT_FLOAT_EQ(volume(*layer), (1.0f - left) * actor->sound_volume * 0.75f);
    }
    frames(1, 0.25f);
    ASSERT_TRUE(actor->engine_running) << "1.25 s after the start";
    actor->switch_engine(false);
    ASSERT_EQ(actor->stop_fade, 1.0f);
    for (float left : {1.0f, 0.75f, 0.5f}) {
        SCOPED_TRACE(left);
        frames(1, 0.25f);
        for (const owner_ptr_t<sound_data_u>* layer : faded)
            EXPECT_FLOAT_EQ(volume(*layer), left * actor->sound_volume * 0.75f);
        EXPECT_TRUE(plays(set->idle));
    }
    // The fade reaches 0 exactly: every sound of the set stops.
    frames(1, 0.25f);
    for (const owner_ptr_t<sound_data_u>* layer : faded)
        EXPECT_FALSE(plays(*layer));
    EXPECT_FALSE(plays(set->motor_brake));
}

}  // namespace
