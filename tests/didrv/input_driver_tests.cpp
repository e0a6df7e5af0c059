// the input driver: keys, modifiers, mouse motion, joysticks with dead zones and buffers, force effects
#include <cmath>
#include <cstdlib>
#include <vector>

#include "drivers/didrv/didrv_device.h"
#include "host_api/host_api_binder.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/inp_host.h"
#include "morvane/inp_state.h"
#include "mvcore/strings/string.h"
#include "platform/input/input.h"
#include "platform/input/input_virtual.h"
#include "platform/keys/keys.h"
#include "platform/window/window.h"
#include "platform/window/window_inject.h"
#include "tests/didrv/fake_haptic.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

// Feeds injected window input, a virtual joystick and an in-memory force backend into a
// didrv_device_t and checks what comes out. Input tests queue keys, motions or stick moves, then
// read() runs process_input() once and returns the events left in the host's array. Force tests
// call the device directly and look at its results or at the effects kept in m_haptic. Held keys
// and stick positions last from one read to the next, so the order of calls within a test matters.
constexpr uint8_t KEY_A = 0x1E;
constexpr uint8_t KEY_RSHIFT = 0x36;

class input_driver_t : public host_test_t {
protected:
    void SetUp() override
    {
        host_test_t::SetUp();
        // The X server of the tests only: no probing for other display servers, whose
        // client libraries leave allocations behind when they are unloaded again.
        setenv("SDL_VIDEODRIVER", "x11", 0);
        void* host = ::dll_handle(nullptr);
        host_api_bind_inp(host);
        host_api_bind_hw(host);
        host_api_bind_sys(host);
        host_api_bind_oswindow(host);
        inp_setup();
        ASSERT_TRUE(::oswindow_init(string("driver tests"), "", 0));
        m_window = ::oswindow_create(OSWINDOW_MAIN, string(""), 0, 320, 240, false);
        ASSERT_NE(m_window, nullptr);
        // The fake goes in before the input system and the driver start, so that the driver's
        // force calls land in m_haptic.
        plat::haptic_set_backend(&m_haptic);
        ASSERT_TRUE(plat::input_system_init());
        // Attached before the driver's init(), which then finds it as joystick 0. The tests use
        // its axes 0 and 1, button 3 and hat 0.
        m_stick = plat::input_virtual_attach(2, 4, 1, "virtual stick");
        ASSERT_GE(m_stick, 0);
        m_device = new didrv_device_t(nullptr, nullptr);
        ASSERT_TRUE(m_device->init());
        m_device->set_active(true);
    }
    void TearDown() override
    {
        // The driver is shut down while the stick and the backend it works with still exist; only
        // then are they taken away.
        m_device->shutdown();
        delete m_device;
        plat::input_virtual_detach(m_stick);
        // m_haptic is a member of this fixture, so the backend pointer must be dropped before the
        // fixture is destroyed.
        plat::haptic_set_backend(nullptr);
        ::oswindow_shutdown();
        inp_teardown();
        host_test_t::TearDown();
    }
    plat::window_t* platform() { return static_cast<plat::window_t*>(m_window->platform); }
    void key(uint8_t code, bool down)
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on and fails at
        // its next check.
        ASSERT_TRUE(plat::window_inject_key(platform(), plat::keys_to_native(code), down));
    }
    // The events the driver delivers in one read.
    std::vector<inp_event_t> read()
    {
        // Clearing the count first drops events left by setup or by an earlier step, so the result
        // holds this read alone.
        inp_state().event_count = 0;
        m_device->process_input();
        // The events are copied out because the host's array is filled again from the start by the
        // next read.
        std::vector<inp_event_t> events(inp_state().events, inp_state().events + inp_state().event_count);
        inp_state().event_count = 0;
        return events;
    }
    void move_axis(int axis, short value)
    {
        ASSERT_TRUE(plat::input_virtual_axis(m_stick, axis, value));
        // Updating after each value makes successive moves separate reports; the overflow test
        // needs that to pile up 600 of them.
        plat::input_virtual_update();
    }

    oswindow_t* m_window = nullptr;
    didrv_device_t* m_device = nullptr;
    fake_haptic_t m_haptic;
    int m_stick = -1;
};

// Each case presses and releases one key, so one read must hold a down and an up event. 0x45
// arrives as 0xC5 and the reverse, 0xB7 arrives as 0x54, and KEY_A shows an ordinary key passing
// unchanged.
TEST_F(input_driver_t, numlock_and_pause_swap_codes_so_they_land_on_their_triggers)
{
    struct {
        uint8_t key;
        int32_t code;
    } cases[] = {{0x45, 0xC5}, {0xC5, 0x45}, {0xB7, 0x54}, {KEY_A, KEY_A}};
    for (const auto& c : cases) {
        key(c.key, true);
        key(c.key, false);
        std::vector<inp_event_t> events = read();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].word[0].i, INP_EV_KEY_DOWN);
        EXPECT_EQ(events[0].word[2].i, c.code);
        EXPECT_EQ(events[0].word[3].i, 0x80);
        EXPECT_EQ(events[1].word[0].i, INP_EV_KEY_UP);
    }
    // The trigger table explains the swap: it names 0xC5 numlock and 0x45 pause, so key 0x45 has
    // to be delivered as 0xC5 to fire numlock.
    EXPECT_STREQ(::_inp_get_trigger_code(0xC5)->name, "numlock");
    EXPECT_STREQ(::_inp_get_trigger_code(0x45)->name, "pause");
}

TEST_F(input_driver_t, right_shift_with_a_types_a_capital_with_modifier_mask_2)
{
    key(KEY_RSHIFT, true);
    key(KEY_A, true);
    std::vector<inp_event_t> events = read();
    ASSERT_EQ(events.size(), 2u);
    // events[0] is the shift key itself; the letter comes second, with the mask in word[1] and the
    // typed character in word[4].
    EXPECT_EQ(events[1].word[1].u, 2u);
    EXPECT_EQ(events[1].word[4].c[0], 'A');
    // Shift goes up before the second press of A, so the three events are shift up, A up and A
    // down, and the last one carries mask 0 and a small letter.
    key(KEY_RSHIFT, false);
    key(KEY_A, false);
    key(KEY_A, true);
    events = read();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].word[4].c[0], 'a');
    EXPECT_EQ(events[2].word[1].u, 0u);
}

TEST_F(input_driver_t, mouse_motions_of_one_frame_give_one_movement_and_buttons_keep_the_mask)
{
    // Shift stays down for the whole test, which is why the movement and the button checked below
    // carry mask 2.
    key(KEY_RSHIFT, true);
    // The pointer position stays at 10, 10; only the relative steps differ. They add up to 3 + 4 +
    // 5 = 12 across and 3 * -1 = -3 down the other axis.
    for (int step : {3, 4, 5})
        ASSERT_TRUE(plat::window_inject_mouse_motion(platform(), 10, 10, step, -1));
    ASSERT_TRUE(plat::window_inject_mouse_button(platform(), 2, true));  // right
    ASSERT_TRUE(plat::window_inject_mouse_button(platform(), 1, true));  // middle
    ASSERT_TRUE(plat::window_inject_mouse_wheel(platform(), -1));
    std::vector<inp_event_t> events = read();
    // Events are sorted by kind because the shift press is in the same read and the order between
    // kinds is not part of this test.
    std::vector<inp_event_t> moves, buttons, wheels;
    for (const inp_event_t& event : events) {
        if (event.word[0].i == INP_EV_MOUSE_MOVE)
            moves.push_back(event);
        if (event.word[0].i == INP_EV_MOUSE_DOWN)
            buttons.push_back(event);
        if (event.word[0].i == INP_EV_WHEEL_BACKWARD)
            wheels.push_back(event);
    }
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].word[2].f, 12.0f);
    EXPECT_EQ(moves[0].word[3].f, -3.0f);
    EXPECT_EQ(moves[0].word[1].u, 2u);
    ASSERT_EQ(buttons.size(), 2u);
    // Buttons keep the order and the numbers they were injected with, 2 and then 1.
    EXPECT_EQ(buttons[0].word[2].i, 2);
    EXPECT_EQ(buttons[1].word[2].i, 1);
    EXPECT_EQ(buttons[1].word[1].u, 2u);
    EXPECT_EQ(wheels.size(), 1u);
}

TEST_F(input_driver_t, init_gives_every_axis_a_dead_zone_and_values_inside_it_buffer_nothing)
{
    ASSERT_EQ(m_device->joy_get_count(), 1);
    char name[64];
    EXPECT_TRUE(m_device->joy_get_name(0, name, sizeof(name)));
    EXPECT_STREQ(name, "virtual stick");
    EXPECT_TRUE(m_device->joy_get_axis_name(0, 0, name, sizeof(name)));
    EXPECT_STREQ(name, "X axis");
    EXPECT_TRUE(m_device->joy_get_axis_name(0, 5, name, sizeof(name)));
    EXPECT_STREQ(name, "Unknown axis");
    EXPECT_FALSE(m_device->joy_get_axis_name(1, 0, name, sizeof(name)));
    EXPECT_STREQ(name, "no axis");
    for (int axis = 0; axis < 2; ++axis)
        EXPECT_FLOAT_EQ(m_device->joy_get_dead_zone(0, axis), 0.9f) << axis;
    // Axis 4 does not exist on this stick, so its zone reads as 0 and not as the default 0.9.
    EXPECT_EQ(m_device->joy_get_dead_zone(0, 4), 0.0f);

    move_axis(0, 20000);  // about 0.6 of the range: inside the zone
    EXPECT_TRUE(read().empty());
    move_axis(0, 32767);
    std::vector<inp_event_t> events = read();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].word[0].i, INP_EV_JOY_AXIS);
    // Full deflection, 32767 on the stick, is the top of the driver's scale, 65535.
    EXPECT_EQ(events[0].word[2].f, 65535.0f);
    EXPECT_EQ(events[0].word[5].i, 0);
    EXPECT_EQ(events[0].word[6].i, 0);

    // Hat and button are both set before one update, so a single read has to deliver the two
    // together.
    ASSERT_TRUE(plat::input_virtual_hat(m_stick, 0, 4500));
    ASSERT_TRUE(plat::input_virtual_button(m_stick, 3, true));
    plat::input_virtual_update();
    events = read();
    ASSERT_EQ(events.size(), 2u);
    // The system reports buttons and hats in its own order.
    const inp_event_t& hat = events[0].word[0].i == INP_EV_JOY_AXIS ? events[0] : events[1];
    const inp_event_t& button = events[0].word[0].i == INP_EV_JOY_AXIS ? events[1] : events[0];
    EXPECT_EQ(hat.word[0].i, INP_EV_JOY_AXIS);
    EXPECT_EQ(hat.word[3].i, 4500);
    // A hat shares the event type of an axis; -1 in word[6], where the axis event above had 0,
    // tells them apart.
    EXPECT_EQ(hat.word[6].i, -1);
    EXPECT_EQ(button.word[0].i, INP_EV_JOY_DOWN);
    EXPECT_EQ(button.word[4].i, 3);
}

TEST_F(input_driver_t, reading_512_joystick_items_reports_the_overflow)
{
    // Without a dead zone no move can be swallowed. The 600 alternating extremes, each a change
    // from the one before, then exceed the 512 items of one read.
    ASSERT_TRUE(m_device->joy_set_dead_zone(0, 0.0f, -1, false));
    for (int i = 0; i < 600; ++i)
        move_axis(0, (i % 2) ? 32767 : -32767);
    std::vector<inp_event_t> events = read();
    EXPECT_TRUE(m_messages.has("DInput joy buffer overflow"));
    EXPECT_EQ(events.size(), 255u);  // the host's queue keeps 255 of them
    // The first message has to go, or the check after the next, short read would find it again.
    m_messages.entries.clear();
    move_axis(0, 0);
    read();
    EXPECT_FALSE(m_messages.has("DInput joy buffer overflow"));
}

TEST_F(input_driver_t, the_65th_effect_is_refused_with_the_queue_full_message)
{
    EXPECT_EQ(m_device->get_force_caps(0), INP_FORCE_CONSTANT | INP_FORCE_RAMP | INP_FORCE_PERIODIC | INP_FORCE_CONDITION);
    // Slots are handed out from 0 upwards, so the loop fills 0 to 63 and the next request finds
    // none free.
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(m_device->create_force(0, INP_EFFECT_CONSTANT), i);
    EXPECT_EQ(m_device->create_force(0, INP_EFFECT_CONSTANT), -1);
    EXPECT_TRUE(m_messages.has("[inp] Connot create FF effect - queue full!"));
    EXPECT_TRUE(m_device->destroy_force(0, 10));
    EXPECT_FALSE(m_device->destroy_force(0, 10));
    // Slot 10 is the only free one after the destroy above, so the new effect must take over its
    // number.
    EXPECT_EQ(m_device->create_force(0, INP_EFFECT_SINE), 10);
    EXPECT_EQ(m_device->create_force(0, 0x99), -1);
    // 64 is the first index past the table; the call must fail on it even though the description
    // is null.
    EXPECT_FALSE(m_device->change_force(0, 64, nullptr));
    EXPECT_FALSE(m_device->start_force(0, 99, 1, false));
}

TEST_F(input_driver_t, a_square_wave_plays_as_a_custom_wave_where_the_device_has_one_else_as_a_sine)
{
    struct {
        uint32_t types;
        plat::haptic_type_t played;
    } cases[] = {{~0u, plat::haptic_type_t::custom},
                 {plat::haptic_bit(plat::haptic_type_t::sine), plat::haptic_type_t::sine}};
    effect_str_t description = {};
    description.words[3] = 5000;
    description.words[5] = 100000;  // 100 ms
    for (const auto& c : cases) {
        // The supported types change after the driver has started, so the choice of wave has to
        // follow what the device reports when the effect is made.
        m_haptic.types = c.types;
        int32_t effect = m_device->create_force(0, INP_EFFECT_SQUARE);
        ASSERT_GE(effect, 0);
        ASSERT_TRUE(m_device->change_force(0, effect, &description));
        // The fake's vector only grows, so back() is the effect made in this round.
        EXPECT_EQ(m_haptic.effects.back().effect.type, c.played);
        EXPECT_TRUE(m_device->start_force(0, effect, 1, true));
        EXPECT_TRUE(m_device->destroy_force(0, effect));
    }
}

TEST_F(input_driver_t, effects_and_remembered_dead_zones_survive_suspend_and_revive)
{
    effect_str_t description = {};
    description.words[0] = 1;
    // Given in microseconds: 2000000 here is the 2000 ms checked on the restored effect.
    description.words[2] = 2000000;
    description.words[3] = 7500;
    ASSERT_EQ(m_device->create_force(0, INP_EFFECT_CONSTANT), 0);
    ASSERT_EQ(m_device->create_force(0, INP_EFFECT_SPRING), 1);
    ASSERT_TRUE(m_device->change_force(0, 0, &description));
    // The destroyed spring leaves a gap at 1; after the revive only effect 0 may come back.
    ASSERT_TRUE(m_device->destroy_force(0, 1));
    // Axis 1 gets its own value with the last argument true, while axis 0 keeps the 0.9 from
    // init(); both must read the same after the revive.
    ASSERT_TRUE(m_device->joy_set_dead_zone(0, 0.25f, 1, true));

    m_device->suspend();
    // Suspending gives everything back to the backend: no live effect and no open handle remain.
    EXPECT_EQ(m_haptic.live_count(), 0);
    EXPECT_EQ(m_haptic.opened, 0);
    m_device->revive();
    EXPECT_TRUE(m_device->is_active());
    EXPECT_FLOAT_EQ(m_device->joy_get_dead_zone(0, 1), 0.25f);
    EXPECT_FLOAT_EQ(m_device->joy_get_dead_zone(0, 0), 0.9f);
    ASSERT_EQ(m_haptic.live_count(), 1);
    const plat::haptic_effect_t& played = m_haptic.effects.back().effect;
    EXPECT_EQ(played.type, plat::haptic_type_t::constant);
    EXPECT_EQ(played.level, 7500);
    EXPECT_EQ(played.length_ms, 2000u);
    EXPECT_EQ(played.direction[0], 1);
    // The driver's number 0 still works, although the fake gave the recreated effect a new id of
    // its own.
    EXPECT_TRUE(m_device->start_force(0, 0, 1, false));
    // Slot 1 stayed free across the suspend, so stopping it fails and the next effect created
    // takes it.
    EXPECT_FALSE(m_device->stop_force(0, 1));
    EXPECT_EQ(m_device->create_force(0, INP_EFFECT_RAMP), 1);
}

}  // namespace
