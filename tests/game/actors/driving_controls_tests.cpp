// driving controls: keyboard and joystick steering, pedal axes, the ramped brake, the automatic's direction latch and gear changes, cruise control and the force effects on a recording input device
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "drivers/inpcommon/inp_device.h"
#include "game/actors/game_actor.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "host_api/host_api_exports.h"
#include "mvshared/cvar/cvar.h"
#include "tests/game/actors/actor_fixture.h"

using namespace morva;

namespace {

// An input device with one joystick that takes every force effect and keeps what it was
// asked.
class recording_input_device_t : public inp_device_t {
public:
    // The name is what the force effects test puts into i_device, so that input start-up picks
    // this device out of the registered ones.
    recording_input_device_t() { name = "t_recording"; }
    bool detect() override { return true; }
    bool init() override
    {
        state = HW_DEVICE_RUNNING;
        return true;
    }
    void shutdown() override { state = HW_DEVICE_NOT_INITIALISED; }
    int32_t joy_get_count() override { return 1; }
    bool joy_get_name(int32_t, char* buffer, int32_t size) override
    {
        snprintf(buffer, size_t(size), "recording stick");
        return true;
    }
    uint8_t get_force_caps(int32_t) override { return INP_FORCE_PERIODIC | INP_FORCE_CONDITION; }
    bool joy_set_dead_zone(int32_t, float zone, int32_t axis, bool) override
    {
        if (axis >= 0)  // the host sets whole joysticks itself
            dead_zones.push_back({axis, zone});
        return true;
    }
    // The number handed back is the effect's index in `types`: the first effect created is 0, the
    // next 1. The expected blocks, plays and destroyed effects below are matched by these numbers.
    int32_t create_force(int32_t, uint8_t type) override
    {
        types.push_back(type);
        return int32_t(types.size()) - 1;
    }
    bool change_force(int32_t, int32_t effect, effect_str_t* description) override
    {
        // The block is copied, so each call stays on record as it was, whatever the caller later
        // writes into its own.
        changes.push_back({effect, *description});
        return true;
    }
    bool start_force(int32_t, int32_t effect, int32_t iterations, bool solo) override
    {
        EXPECT_EQ(iterations, 1);
        EXPECT_FALSE(solo);
        plays.push_back(effect);
        return true;
    }
    bool destroy_force(int32_t, int32_t effect) override
    {
        destroyed.push_back(effect);
        return true;
    }

    struct change_t {
        int32_t effect;
        effect_str_t block;
    };
    // Each list keeps the order of the calls; the force effects test compares order as well as
    // content.
    std::vector<uint8_t> types;
    std::vector<change_t> changes;
    std::vector<int32_t> plays;
    std::vector<int32_t> destroyed;
    std::vector<std::pair<int32_t, float>> dead_zones;
};

const inp_impulse_name_t NO_IMPULSES[] = {{0, nullptr}};

// The settings, the joystick's axes and the input device list live outside the fixture, so what a
// test changes there has to be undone before the next one runs.
class driving_controls_test_t : public actor_fixture_t {
protected:
    // The assertion sits in a helper, so a refused value marks the test as failed but returns only
    // from here; the test body goes on.
    static void set(const char* cvar, const char* value) { ASSERT_TRUE(cvar_get(cvar)->set(value)) << cvar; }
    // A reference into the input system's own joystick state: writing to it moves the stick, and
    // the position stays until it is written again. TearDown does not centre the axes, so tests
    // that move one do it themselves.
    static float& axis(int i) { return _inp_get_trigger_code(ACTOR_JOYSTICK_TRIGGER)->joystick.axes[i]; }
    void TearDown() override
    {
        // The order matters: the actor gives its force effects back to the device when it goes, so
        // it is cleared while the device still runs. The device list was given a plain pointer,
        // which has to leave it before the fixture frees the device.
        if (device) {
            actor.clear();
            inp_shutdown_devices();
            hw_device_remove(device.get());
            cvar_get("i_device")->set("os");
        }
        for (const char* name : {"g_joy_axis_ff", "g_joy_axis_steer", "g_joy_axis_throttle", "g_joy_axis_brake",
                                 "g_joy_axis_combine", "g_steering_func_param", "g_atrans", "g_joy_axis_steer_dz"})
            cvar_get(name)->set_default();
        cvar_get("i_joystick1")->set("-1");
        actor_fixture_t::TearDown();
    }
    // Steering frames of 1/60 s until the command reaches the value; the seconds it took.
    float seconds_to(float value)
    {
        // At most 10 s of frames. A command that never arrives gives -1, which is far from any
        // time the callers expect.
        for (int n = 1; n <= 600; ++n) {
            frames(1, 1.0f / 60.0f);
            if (std::fabs(actor->steering_command - value) < 1e-4f)
                return float(n) / 60.0f;
        }
        return -1.0f;
    }

    // Set only by the force effects test; null tells TearDown that there is no device to take out.
    std::unique_ptr<recording_input_device_t> device;
};

TEST_F(driving_controls_test_t, keyboard_steering_turns_in_1_s_returns_in_a_third_and_reverses_five_times_as_fast)
{
    hold(IMPULSE_LEFT, true);
    // The tolerance is one and a half frames, as the time is counted in whole frames.
    EXPECT_NEAR(seconds_to(1.0f), 1.0f, 1.5f / 60.0f);
    EXPECT_EQ(truck()->get_steering_input(), actor->steering_command);
    hold(IMPULSE_LEFT, false);
    EXPECT_NEAR(seconds_to(0.0f), 1.0f / 3.0f, 1.5f / 60.0f);
    EXPECT_EQ(actor->steering_command, 0.0f);

    hold(IMPULSE_LEFT, true);
    // Only brings the wheel to full left; the time was checked above.
    seconds_to(1.0f);
    hold(IMPULSE_LEFT, false);
    hold(IMPULSE_RIGHT, true);
    // From 1 to 0 at 5 per second takes 0.2 s. Past the middle the command is turning outwards
    // again, so the second half of the way takes a full second.
    EXPECT_NEAR(seconds_to(0.0f), 0.2f, 1.5f / 60.0f);
    EXPECT_NEAR(seconds_to(-1.0f), 1.0f, 1.5f / 60.0f);
    // Both held: right wins.
    hold(IMPULSE_LEFT, true);
    frames(1, 0.1f);
    // Checks the wanted position, which jumps at once, and not the ramped command. Left is
    // positive, right negative.
    EXPECT_EQ(actor->steer_input, -1.0f);
}

TEST_F(driving_controls_test_t, joystick_steering_follows_at_6_5_per_second_through_the_steering_curve)
{
    set("i_joystick1", "0");
    set("g_joy_axis_steer", "2");
    // The joystick settings are set before this call, and it is repeated after each change of them
    // so that the actor takes up the new values.
    actor->init_joystick();
    ASSERT_EQ(actor->control_mode, ACTOR_CONTROL_JOYSTICK);
    EXPECT_FLOAT_EQ(actor->steering_rate, 6.5f);
    axis(2) = -1.0f;
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(actor->steer_input, 1.0f) << "the axis to the left steers left";
    // 6.5 per second x 0.1 s = 0.65. The next frame could add as much again but only 0.35 is left,
    // so the command stops at exactly 1.
    EXPECT_NEAR(actor->steering_command, 0.65f, 1e-5f);
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(actor->steering_command, 1.0f);

    set("g_steering_func_param", "0.2");
    actor->init_joystick();
    EXPECT_FLOAT_EQ(actor->steering_exponent, 2.0f);
    axis(2) = 0.5f;
    frames(1, 0.1f);
    // 0.5 to the power of 2 is 0.25; the sign turns because the axis is positive to the right and
    // steering is positive to the left.
    EXPECT_FLOAT_EQ(actor->steer_input, -0.25f);
    axis(2) = 0.0f;
}

TEST_F(driving_controls_test_t, pedal_axes_alone_or_combined_and_the_keys_over_them)
{
    set("i_joystick1", "0");
    set("g_joy_axis_throttle", "1");
    set("g_joy_axis_combine", "1");
    actor->init_joystick();
    // On one shared axis the centre means neither pedal, -1 is full throttle and 1 is full brake.
    struct {
        float position, throttle, brake;
    } combined[] = {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}};
    for (const auto& c : combined) {
        SCOPED_TRACE(c.position);
        axis(1) = c.position;
        actor->read_joystick();
        EXPECT_FLOAT_EQ(actor->throttle_input, c.throttle);
        EXPECT_FLOAT_EQ(actor->brake_input, c.brake);
    }

    // Apart, each axis maps -1..1 to 1..0; the brake axis sets the brake without a ramp.
    set("g_joy_axis_combine", "0");
    set("g_joy_axis_brake", "3");
    actor->init_joystick();
    // (1 - 0) / 2 = 0.5 of throttle, and (1 - 1) / 2 = 0 of brake: a pedal axis at its centre is
    // half pressed, and released at 1.
    axis(1) = 0.0f;
    axis(3) = 1.0f;
    actor->read_joystick();
    EXPECT_FLOAT_EQ(actor->throttle_input, 0.5f);
    EXPECT_FLOAT_EQ(actor->brake_input, 0.0f);
    axis(3) = -1.0f;
    frames(1, 0.1f);
    // Full braking after one frame of 0.1 s, where the brake key reaches only a third.
    EXPECT_FLOAT_EQ(truck()->brake, 1.0f);
    // The keys still work and win over the axes.
    axis(3) = 1.0f;
    axis(1) = 1.0f;
    hold(IMPULSE_FORWARD, true);
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(actor->throttle_input, 1.0f);
    axis(1) = axis(3) = 0.0f;
}

TEST_F(driving_controls_test_t, the_digital_brake_ramps_up_and_lets_go_in_half_a_second)
{
    // The manual gearbox: a fresh brake at a standstill stays a brake.
    set("g_atrans", "0");
    hold(IMPULSE_BACKWARD, true);
    frames(1, 0.1f);
    // The rise depends on the frame length: at a steady third per 0.1 s the brake would be full in
    // 0.3 s, yet the 5 ms frames below need about 1.8 s. Keep the frame lengths when changing this
    // test.
    EXPECT_NEAR(actor->brake_ramp, 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(truck()->brake, actor->brake_ramp);
    hold(IMPULSE_BACKWARD, false);
    frames(1, 0.1f);
    EXPECT_NEAR(actor->brake_ramp, 1.0f / 3.0f - 0.2f, 1e-5f) << "letting go at 2 per second";
    frames(1, 0.1f);
    // 0.133 was left and a frame takes off 0.2, so the ramp has to stop at 0 and not go below.
    EXPECT_EQ(actor->brake_ramp, 0.0f);

    // In small frames full braking takes about 1.8 s.
    hold(IMPULSE_BACKWARD, true);
    unsigned n = 0;
    // About 360 frames are expected; the limit of 1000 ends the loop if the ramp never fills.
    while (actor->brake_ramp < 1.0f && n < 1000) {
        frames(1, 0.005f);
        ++n;
    }
    EXPECT_NEAR(n * 0.005f, 1.8f, 0.05f);
    frames(10, 0.1f);
    EXPECT_EQ(actor->brake_ramp, 1.0f);
}

TEST_F(driving_controls_test_t, stopped_in_first_the_brake_reverses_only_when_pressed_again_and_then_the_keys_swap)
{
    run_engine();
    ASSERT_EQ(truck()->get_gear(), 1);
    hold(IMPULSE_BACKWARD, true);
    frames(10, 0.1f);
    EXPECT_EQ(truck()->get_gear(), 1) << "the brake held since the stop";
    hold(IMPULSE_BACKWARD, false);
    frames(1, 0.1f);
    // Arming needs a frame at a standstill with the brake released. Without that frame between the
    // two presses the second would count as the first one still held.
    EXPECT_TRUE(actor->reverse_armed);
    hold(IMPULSE_BACKWARD, true);
    frames(1, 0.1f);
    EXPECT_EQ(truck()->get_gear(), -1);

    // Rolling backwards the keys swap: the brake key drives, the throttle key brakes.
    truck()->speed = 2.0f;
    // The speed is written into the truck by hand to stand for rolling; the brake key is still
    // held from the shift into reverse.
    frames(1, 0.1f);
    EXPECT_FALSE(actor->reverse_armed) << "moving, the latch lets go";
    EXPECT_EQ(truck()->throttle, 1.0f);
    hold(IMPULSE_BACKWARD, false);
    hold(IMPULSE_FORWARD, true);
    frames(1, 0.1f);
    EXPECT_EQ(truck()->throttle, 0.0f);
    EXPECT_GT(truck()->brake, 0.0f);
    EXPECT_EQ(truck()->get_gear(), -1);

    // Stopped again, a fresh throttle goes forward.
    truck()->speed = 0.0f;
    // As for reverse, a frame with the key up comes first, so that the next press is a fresh one.
    hold(IMPULSE_FORWARD, false);
    frames(1, 0.1f);
    hold(IMPULSE_FORWARD, true);
    frames(1, 0.1f);
    EXPECT_EQ(truck()->get_gear(), 1);
}

TEST_F(driving_controls_test_t, cruise_control_set_at_80_km_h_holds_77_5)
{
    run_engine();
    truck()->speed = 80.0f / 3.6f;
    press(IMPULSE_CRUISE);
    frames(1, 0.1f);
    ASSERT_TRUE(actor->cruise_on);
    // The truck's speed is in metres per second, the cruise speed in km/h.
    EXPECT_NEAR(actor->cruise_speed, 77.5f, 1e-4f);
    // Below the set speed the throttle is the shortfall / 5 km/h, kept within 0.3 and 1; above it,
    // 0. At 74 the shortfall is 3.5, giving 0.7; at 77.4 it is 0.1, which is raised to 0.3; at
    // 72.4 it is 5.1, which is cut to 1.
    struct {
        float kmh, throttle;
    } cases[] = {{60.0f, 1.0f}, {72.4f, 1.0f}, {74.0f, 0.7f}, {76.0f, 0.3f},
                 {77.4f, 0.3f}, {77.6f, 0.0f}, {90.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kmh);
        truck()->speed = c.kmh / 3.6f;
        frames(1, 0.1f);
        EXPECT_NEAR(truck()->throttle, c.throttle, 1e-3f);
    }
    // Throttle within two seconds of switching keeps it, later it ends it; a brake always.
    frames(15, 0.1f);
    // The seven cases took 0.7 s and the fifteen frames 1.5 s, so at least 2.2 s have passed since
    // cruise control was switched on.
    ASSERT_TRUE(actor->cruise_on);
    hold(IMPULSE_FORWARD, true);
    frames(1, 0.1f);
    EXPECT_FALSE(actor->cruise_on) << "more than 2 s since the switch";
    hold(IMPULSE_FORWARD, false);
    press(IMPULSE_CRUISE);
    frames(1, 0.1f);
    hold(IMPULSE_FORWARD, true);
    frames(1, 0.1f);
    EXPECT_TRUE(actor->cruise_on);
    hold(IMPULSE_FORWARD, false);
    hold(IMPULSE_BACKWARD, true);
    frames(1, 0.1f);
    // The brake ends it even though the switch was only a few tenths of a second ago.
    EXPECT_FALSE(actor->cruise_on);
}

TEST_F(driving_controls_test_t, the_force_effects_reach_the_joystick_with_their_blocks_and_the_spring_follows_the_speed)
{
    device = std::make_unique<recording_input_device_t>();
    // The device has to be in the list before the setting names it and input starts, and input has
    // to run before the actor asks for its effects.
    hw_device_insert(device.get());
    set("i_device", "t_recording");
    inp_init_input(NO_IMPULSES);
    set("i_joystick1", "0");
    set("g_joy_axis_ff", "1");
    set("g_joy_axis_steer", "0");
    set("g_joy_axis_steer_dz", "0.1");
    actor->init_joystick();
    ASSERT_TRUE(actor->force_feedback_on);
    // A single entry: only the steering axis gets the dead zone from the setting.
    ASSERT_EQ(device->dead_zones.size(), 1u);
    EXPECT_EQ(device->dead_zones[0].first, 0);
    EXPECT_FLOAT_EQ(device->dead_zones[0].second, 0.1f);

    // The order of creation fixes the numbers used from here on: 0 friction, 1 the surface rumble,
    // 2 the impact, 3 the spring.
    const std::vector<uint8_t> types = {73, 65, 67, 70};
    EXPECT_EQ(device->types, types);
    // direction x, y, duration, magnitude, offset, period or coefficient -, phase or
    // coefficient +, saturation +, saturation -, dead band.
    const int32_t blocks[4][10] = {
        {3000, 3000, 0, 0, 0, 8000, 8000, 10000, 10000, 0},
        {3000, 3000, 200000, 5000, 0, 70000, 0, 0, 0, 0},
        {15000, 15000, 200000, 22000, 0, 70000, 0, 0, 0, 0},
        {1000, 1000, 0, 0, 0, 2000, 2000, 10000, 10000, 0},
    };
    ASSERT_EQ(device->changes.size(), 4u);
    for (int e = 0; e < 4; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(device->changes[size_t(e)].effect, e);
        for (int w = 0; w < 10; ++w)
            EXPECT_EQ(device->changes[size_t(e)].block.words[w], blocks[e][w]) << "word " << w;
    }
    // The rumble and the impact are only created and described here; they wait for a rough surface
    // or a crash.
    EXPECT_EQ(device->plays, (std::vector<int32_t>{0, 3})) << "friction and spring at once";

    // The spring follows the speed, retuned only when more than 2 s have passed.
    struct {
        // From 0 to 25 km/h the coefficient grows by 150 per km/h. At that slope 60 km/h would
        // give 11500, so by then it has stopped at 10000.
        float kmh;
        int32_t coefficient;
    } springs[] = {{0.0f, 2500}, {25.0f, 6250}, {60.0f, 10000}};
    for (const auto& s : springs) {
        SCOPED_TRACE(s.kmh);
        truck()->speed = s.kmh / 3.6f;
        const size_t before = device->changes.size();
        // 0.5 has an exact binary form, so four frames add up to exactly 2 s and the strict
        // comparison is really tested. The fifth frame passes it, and the wait starts anew for the
        // next speed.
        frames(4, 0.5f);
        EXPECT_EQ(device->changes.size(), before) << "2 s are not more than 2 s";
        frames(1, 0.5f);
        ASSERT_EQ(device->changes.size(), before + 1);
        EXPECT_EQ(device->changes.back().effect, 3);
        // Words 5 and 6 are the coefficients of the two directions; equal values make the spring
        // pull back alike from both sides.
        EXPECT_EQ(device->changes.back().block.words[5], s.coefficient);
        EXPECT_EQ(device->changes.back().block.words[6], s.coefficient);
    }

    // Rough surfaces rumble; every impact plays the triangle.
    device->plays.clear();
    truck()->surface_group = 18;
    frames(1, 0.1f);
    EXPECT_EQ(device->plays, (std::vector<int32_t>{1}));
    truck()->surface_group = 13;
    device->plays.clear();
    // Called directly with no frame between, so two equal impacts at the same moment must still
    // give two plays.
    actor->on_crash(vec3(0.0f, 1.0f, 0.0f));
    actor->on_crash(vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(device->plays, (std::vector<int32_t>{2, 2}));

    // The actor going takes its effects from the joystick.
    actor.clear();
    // As many as were created, so no effect stays behind on the device.
    EXPECT_EQ(device->destroyed.size(), 4u);
}

TEST_F(driving_controls_test_t, the_automatic_climbs_the_gears_only_outside_2200_to_2990_rpm)
{
    truck()->put_on_ground();
    // One second of physics without throttle lets the truck settle before the drive.
    frames(60, 1.0f / 60.0f, true);
    hold(IMPULSE_FORWARD, true);
    int32_t highest = truck()->get_gear();
    unsigned shifts = 0;
    // Up to 40 s of driving, cut short once fourth gear is reached.
    for (int n = 0; n < 60 * 40 && highest < 4; ++n) {
        // Gear and engine speed are read before the frame, since the frame may change both and the
        // limits apply to the speed the shift was decided on.
        const int32_t gear = truck()->get_gear();
        const float rpm = truck()->get_rpm();
        frames(1, 1.0f / 60.0f, true);
        ASSERT_TRUE(std::isfinite(truck()->get_rpm()));
        if (truck()->get_gear() == gear)
            continue;
        ++shifts;
        SCOPED_TRACE(shifts);
        EXPECT_TRUE(rpm > 2990.0f || rpm < 2200.0f) << "shifted at " << rpm << " rpm from gear " << gear;
        EXPECT_EQ(actor->auto_clutch, 1.0f) << "the clutch opens for the change";
        // A shift at 3000 rpm is 250 away from 2750, so the new gear has to bring the engine
        // between 2500 and 3000.
        EXPECT_LT(std::fabs(truck()->get_rpm() - 2750.0f), std::fabs(rpm - 2750.0f)) << "nearer to 2750 rpm";
        // The peak is kept, so a shift down on the way does not count against the climb.
        highest = std::max(highest, truck()->get_gear());
    }
    // The loop aims for fourth but third is enough to pass, which takes at least the two shifts
    // asked for next when starting in first.
    EXPECT_GE(highest, 3) << "the truck went up the gears";
    EXPECT_GE(shifts, 2u);
    EXPECT_TRUE(truck()->is_upright());
}

}  // namespace
