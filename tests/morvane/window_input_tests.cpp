// the host's windows and input process: keys, mouse, focus, queues and devices through injected window events
#include <cstring>
#include <vector>

#include "morvane/inp_host.h"
#include "morvane/inp_state.h"
#include "morvane/oswindow_host.h"
#include "mvcore/strings/string.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/hw/hw_device.h"
#include "platform/window/window_events.h"
#include "platform/window/window_focus.h"
#include "platform/window/window_inject.h"
#include "tests/morvane/window_input_fixture.h"

using namespace morva;

namespace {

// Drives the host's windows and input process with injected window events and checks what reaches
// the triggers, impulses, queues and cursor. A typical test binds a command or an impulse, injects
// an event, pumps it with frame() or the message queue and then reads the state. Two commands
// registered by the fixture count their own runs in file-level counters, which are cleared before
// each test. Joystick input comes from a small device class instead, which passes on the events a
// test has queued.
constexpr uint8_t KEY_A = 0x1E;
constexpr uint8_t KEY_B = 0x30;
constexpr uint8_t KEY_C = 0x2E;
constexpr uint8_t KEY_NUMLOCK = 0x45;
constexpr uint8_t KEY_PAUSE = 0xC5;

// Counts runs of t_record, not frames: a held key that fires its command once leaves this at 1
// however many frames pass.
int32_t frames_ran = 0;
int32_t record_frame(const cmd_fn_param_t&)
{
    ++frames_ran;
    return CMD_DONE;
}
// Registered by address in SetUp, so the object sits at file scope and outlives every
// registration.
cmd_t record_command("t_record", record_frame);

int32_t quits = 0;
int32_t count_quit(const cmd_fn_param_t&)
{
    ++quits;
    return CMD_DONE;
}
// Takes the name quit, so that a close request of the main window shows as a count in quits.
cmd_t quit_command("quit", count_quit);

// A device with one joystick that hands the test's events to the host each frame.
class joystick_device_t : public inp_device_t {
public:
    // The name is what select_input("testjoy") puts into i_device to pick this device.
    joystick_device_t() { name = "testjoy"; }
    bool detect() override { return true; }
    bool init() override
    {
        state = HW_DEVICE_RUNNING;
        return true;
    }
    void shutdown() override { state = HW_DEVICE_NOT_INITIALISED; }
    void process_input() override
    {
        // Each queued event is handed over once: the list is emptied after the loop, so a test
        // that wants another event pushes it again.
        for (const inp_event_t& event : pending)
            inp_event(&event);
        pending.clear();
    }
    // With one joystick, index 0 exists and an index such as 3 does not.
    int32_t joy_get_count() override { return 1; }
    bool joy_get_name(int32_t, char* buffer, int32_t size) override
    {
        snprintf(buffer, size, "test stick");
        return true;
    }
    bool joy_set_dead_zone(int32_t, float zone, int32_t, bool) override
    {
        dead_zone = zone;
        return true;
    }
    std::vector<inp_event_t> pending;
    // Starts at -1 so that a dead zone of 0 set by the host can be told from none set at all.
    float dead_zone = -1;
};

class host_window_input_t : public window_input_test_t {
protected:
    void SetUp() override
    {
        // The base class goes first, as the commands are registered with the host it brings up.
        // The counters are globals and would otherwise carry over from the test before.
        window_input_test_t::SetUp();
        frames_ran = 0;
        quits = 0;
        _cmd_register_command(&record_command, CMD_IMMEDIATE);
        _cmd_register_command(&quit_command, CMD_IMMEDIATE);
    }
    void TearDown() override
    {
        // The commands are taken out while the host still stands; the base class then takes it
        // down.
        cmd_unregister_command(&record_command);
        cmd_unregister_command(&quit_command);
        window_input_test_t::TearDown();
    }
    // Puts the legacy cursor at the centre and injects a motion to an offset from it. The
    // motion the warp to the centre causes is taken first: it moves nothing.
    void move_from_centre(int dx, int dy)
    {
        oswindow_centre(nullptr);
        oswindow_process_message_queue();
        // The centre of the 400 x 300 window is 200, 150. For dx = 10 and dy = 0 the event carries
        // the position 210, 150 and the motion 10, 0.
        ASSERT_TRUE(plat::window_inject_mouse_motion(platform(), 200 + dx, 150 + dy, dx, dy));
    }
    // Empties the keycode queue by fetching until null, so a second call returns only what has
    // arrived since. The entries are copied and stay valid after later fetches.
    std::vector<inp_keycode_t> keycodes()
    {
        std::vector<inp_keycode_t> entries;
        while (const inp_keycode_t* entry = inp_fetch_keycode())
            entries.push_back(*entry);
        return entries;
    }
};

TEST_F(host_window_input_t, a_key_pressed_and_released_in_one_frame_is_down_for_exactly_that_frame)
{
    run("bind_cmd a t_record");
    // Press and release both wait when the first frame runs. The release must not hide the press,
    // so the trigger is down in that frame and goes up in the next.
    key(KEY_A, true);
    key(KEY_A, false);
    frame();
    EXPECT_TRUE(trigger("a")->down);
    EXPECT_EQ(frames_ran, 1);
    frame();
    EXPECT_FALSE(trigger("a")->down);
    EXPECT_EQ(trigger("a")->value, 0.0f);
    EXPECT_EQ(frames_ran, 1);
}

TEST_F(host_window_input_t, a_held_key_runs_its_command_once_and_feeds_its_impulse_every_frame)
{
    run("bind_cmd a t_record");
    run("bind_imp a steer");
    key(KEY_A, true);
    // While the key is held the impulse value stays at 1, but the activation shows in the first of
    // the three frames only.
    std::vector<bool> latches;
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(inp_impulse_value(IMP_STEER), 1.0f) << "frame " << i;
        latches.push_back(inp_impulse_is_activated(IMP_STEER));
    }
    EXPECT_EQ(frames_ran, 1);
    EXPECT_EQ(latches, (std::vector<bool>{true, false, false}));
    key(KEY_A, false);
    frame();
    EXPECT_EQ(inp_impulse_value(IMP_STEER), 0.0f);
}

TEST_F(host_window_input_t, relative_mouse_movement_is_scaled_by_the_sensitivity_in_use)
{
    // The expected values below are worked out from reported motion, so the test stops here if the
    // mouse gives none.
    ASSERT_TRUE(inp_mouse_reports_delta());
    move_from_centre(10, 0);
    frame();
    // Registering the cvar runs no callback: 0.3 is in use until it is first set.
    EXPECT_FLOAT_EQ(trigger("mouseright")->value, 3.0f);
    // No motion came in for this frame. Unlike a held key, a mouse trigger falls back to 0 by
    // itself.
    frame();
    EXPECT_EQ(trigger("mouseright")->value, 0.0f);

    // Setting the cvar puts the new factor in use: 10 x 0.33 = 3.3, where the same motion gave 10
    // x 0.3 = 3.0 before.
    cvar_get("m_sensitivity")->set("0.33");
    move_from_centre(10, 0);
    frame();
    EXPECT_FLOAT_EQ(trigger("mouseright")->value, 3.3f);
    EXPECT_FLOAT_EQ(inp_get_mouse_sensitivity(), 0.33f);
}

TEST_F(host_window_input_t, m_invert_swaps_mouseup_and_mousedown)
{
    struct {
        const char* invert;
        const char* fed;
        const char* quiet;
    } cases[] = {{"0", "mouseup", "mousedown"}, {"1", "mousedown", "mouseup"}};
    for (const auto& c : cases) {
        cvar_get("m_invert")->set(c.invert);
        // A dy of 10 at the sensitivity of 0.3 gives 3.0. The setting changes which trigger gets
        // it, not its size or sign, and the opposite trigger stays at 0.
        move_from_centre(0, 10);
        frame();
        EXPECT_FLOAT_EQ(trigger(c.fed)->value, 3.0f) << c.invert;
        EXPECT_EQ(trigger(c.quiet)->value, 0.0f) << c.invert;
    }
}

TEST_F(host_window_input_t, a_key_typing_two_characters_delivers_both_in_its_key_down_event)
{
    key(KEY_A, true, "^a");
    // Only the window messages are pumped. A whole frame would also run the input process, and the
    // event is to be read while it is still queued.
    oswindow_process_message_queue();
    inp_state_t& state = inp_state();
    // Both characters share one event: word 0 holds its kind, word 2 the key code and word 4 the
    // text.
    ASSERT_EQ(state.event_count, 1u);
    const inp_event_t& event = state.events[0];
    EXPECT_EQ(event.word[0].i, INP_EV_KEY_DOWN);
    EXPECT_EQ(event.word[2].i, KEY_A);
    EXPECT_STREQ(event.word[4].c, "^a");
}

TEST_F(host_window_input_t, the_event_queue_drops_what_passes_its_255_entries)
{
    inp_event_t move = {};
    move.word[0].i = INP_EV_MOUSE_MOVE;
    // These 255 moves fill the queue, so the key press after them is the 256th event and is
    // dropped. The frame empties the queue, and the same press then gets through.
    for (int i = 0; i < 255; ++i)
        inp_event(&move);
    inp_event_t press = {};
    press.word[0].i = INP_EV_KEY_DOWN;
    press.word[2].i = KEY_A;
    inp_event(&press);
    frame();
    EXPECT_FALSE(trigger("a")->down);
    inp_event(&press);
    frame();
    EXPECT_TRUE(trigger("a")->down);
}

TEST_F(host_window_input_t, losing_focus_zeroes_every_impulse_at_once_and_regaining_it_reactivates)
{
    run("bind_imp a steer");
    key(KEY_A, true);
    frame();
    ASSERT_EQ(inp_impulse_value(IMP_STEER), 1.0f);
    // No frame runs between the loss of focus and the checks: the impulse must be zeroed while the
    // message is pumped, although the key was never released.
    focus(false);
    EXPECT_FALSE(inp_is_active());
    EXPECT_EQ(inp_impulse_value(IMP_STEER), 0.0f);
    EXPECT_FALSE(oswindow_is_application_active());
    focus(true);
    EXPECT_TRUE(inp_is_active());
    EXPECT_TRUE(oswindow_is_application_active());
}

TEST_F(host_window_input_t, a_dialog_taking_the_focus_switches_input_off_but_keeps_the_foreground)
{
    // A full-screen game freezes and hides its window when the application loses the
    // foreground; a dialog of its own that takes the focus while it waits is no such loss.
    run("bind_imp a steer");
    key(KEY_A, true);
    frame();
    ASSERT_EQ(inp_impulse_value(IMP_STEER), 1.0f);
    // SetUp leaves the window's reactions held. This test injects the state itself instead of
    // calling focus(), so it has to lift the hold first.
    oswindow_hold_reactions(false);
    plat::window_focus_hold();
    // The deactivation is injected between hold and release and pumped afterwards. Input goes off
    // as it does with focus(false), but the application still counts as active.
    plat::window_inject_state(platform(), plat::window_event_kind_t::deactivated);
    plat::window_focus_release(true);
    oswindow_process_message_queue();
    EXPECT_FALSE(inp_is_active());
    EXPECT_EQ(inp_impulse_value(IMP_STEER), 0.0f);
    EXPECT_TRUE(oswindow_is_application_active());
    focus(true);
    EXPECT_TRUE(inp_is_active());
    EXPECT_TRUE(oswindow_is_application_active());
}

TEST_F(host_window_input_t, keys_go_to_the_keycode_queue_or_to_their_command_by_privilege)
{
    run("bind_cmd b t_record");
    // The 1 at the end gives this binding a privilege, which the binding of b lacks.
    run("bind_cmd c \"t_record\" 1");
    // With impulse handling off, b does not run its command and lands in the keycode queue with
    // its code and character. The privileged c runs its command and leaves no entry there.
    inp_handle_impulses(false);
    key(KEY_B, true, "b");
    frame();
    EXPECT_EQ(frames_ran, 0);
    std::vector<inp_keycode_t> entries = keycodes();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, INP_KC_KEY);
    EXPECT_EQ(entries[0].key.code, KEY_B);
    EXPECT_EQ(entries[0].key.character, 'b');

    key(KEY_C, true, "c");
    frame();
    EXPECT_EQ(frames_ran, 1);
    EXPECT_TRUE(keycodes().empty());
    inp_handle_impulses(true);
}

TEST_F(host_window_input_t, numlock_and_pause_arrive_on_their_own_triggers)
{
    // The two codes cross over: the numlock key 0x45 is 69 but arrives on trigger 197, and the
    // pause key 0xC5 is 197 but arrives on trigger 69.
    struct {
        uint8_t key;
        int32_t code;
        const char* name;
    } cases[] = {{KEY_NUMLOCK, 197, "numlock"}, {KEY_PAUSE, 69, "pause"}};
    for (const auto& c : cases) {
        key(c.key, true);
        frame();
        EXPECT_TRUE(_inp_get_trigger_code(c.code)->down) << c.name;
        EXPECT_STREQ(_inp_get_trigger_code(c.code)->name, c.name);
        key(c.key, false);
        frame();
    }
}

TEST_F(host_window_input_t, device_names_select_the_legacy_path_with_or_without_a_message)
{
    // Upper and lower case make no difference. The dinput names give both messages, an empty name
    // and os give none, and an unknown name gives only the fallback message. The legacy path is
    // active after each of them.
    struct {
        const char* device;
        bool dinput_error;
        bool not_found;
    } cases[] = {{"dinput", true, true}, {"DInput", true, true}, {"", false, false}, {"os", false, false},
                 {"OS", false, false}, {"nosuch", false, true}};
    for (const auto& c : cases) {
        // Cleared in each round so that the checks see the messages of one device name only.
        m_messages.entries.clear();
        select_input(c.device);
        EXPECT_EQ(m_messages.has("[inp] Fix your configuration file - 'dinput' is no longer valid value"),
                  c.dinput_error)
            << c.device;
        EXPECT_EQ(m_messages.count_of("falling back to legacy support") != 0, c.not_found) << c.device;
        EXPECT_TRUE(inp_legacy_active()) << c.device;
    }
    // Relies on nosuch being the last row, since its messages are the ones left after the loop.
    EXPECT_TRUE(m_messages.has("[inp] Input device 'nosuch' not found, falling back to legacy support.",
                               message_t::MESSAGE));
}

TEST_F(host_window_input_t, a_device_joystick_point_of_view_presses_its_directions)
{
    // Lives on the stack while the host holds its address, so it has to be removed before the test
    // returns.
    joystick_device_t device;
    hw_device_insert(&device);
    cvar_get("i_joystick1")->set("0");
    // The device has no joystick 3, so selecting it sets this cvar back to -1, while i_joystick1
    // keeps the valid index 0.
    cvar_get("i_joystick2")->set("3");
    select_input("testjoy");
    EXPECT_FALSE(inp_legacy_active());
    EXPECT_EQ(inp_joy_get_count(), 1);
    EXPECT_STREQ(cvar_get("i_joystick2")->get_text(), "-1");
    EXPECT_EQ(device.dead_zone, 0.0f);
    char name[32] = {};
    EXPECT_TRUE(inp_joy_get_name(INP_JOYSTICK1, name, sizeof(name)));
    EXPECT_STREQ(name, "test stick");
    // The second joystick has no device behind it, and its dead zone reads as -1.
    EXPECT_EQ(inp_joy_get_dead_zone(INP_JOYSTICK1 + 1, 0), -1.0f);

    inp_event_t pov = {};
    pov.word[0].i = INP_EV_JOY_AXIS;
    // The direction 4500 lies between up and right, so one event presses both triggers.
    pov.word[3].i = 4500;
    pov.word[5].i = 0;
    pov.word[6].i = -1;
    device.pending.push_back(pov);
    frame();
    EXPECT_TRUE(trigger("js_up")->down);
    EXPECT_TRUE(trigger("js_right")->down);
    EXPECT_FALSE(trigger("js_left")->down);
    EXPECT_FALSE(trigger("js_down")->down);
    std::vector<inp_keycode_t> entries = keycodes();
    // The two directions make one keycode entry, with both of them marked in its pov array.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, INP_KC_JOYSTICK);
    EXPECT_EQ(entries[0].joystick.pov[1], 1);
    EXPECT_EQ(entries[0].joystick.pov[2], 1);

    // A direction of -1 means the point of view is let go, which releases both triggers.
    pov.word[3].i = -1;
    device.pending.push_back(pov);
    frame();
    EXPECT_FALSE(trigger("js_up")->down);
    EXPECT_FALSE(trigger("js_right")->down);

    // The devices are shut down before this one is taken off the list, so the host no longer uses
    // it when it goes out of scope.
    inp_shutdown_devices();
    hw_device_remove(&device);
}

TEST_F(host_window_input_t, the_cursor_is_recentred_once_it_strays_a_quarter_of_the_window)
{
    // 400 x 300: a quarter is 100 across and 75 down.
    struct {
        // The offsets lie on either side of the limits: 50 and 70 stay below 100 and 75, while 110
        // and -80 pass them. The sign does not matter.
        int dx, dy;
        bool recentred;
    } cases[] = {{50, 0, false}, {0, 70, false}, {110, 0, true}, {0, -80, true}};
    for (const auto& c : cases) {
        move_from_centre(c.dx, c.dy);
        frame();
        int32_t x = 0, y = 0;
        oswindow_legacy_cursor(&x, &y);
        if (c.recentred) {
            EXPECT_EQ(x, 200) << c.dx << "," << c.dy;
            EXPECT_EQ(y, 150) << c.dx << "," << c.dy;
        } else {
            // Below the limit the cursor stays where the motion left it, for example at 250, 150
            // for the offset 50, 0.
            EXPECT_EQ(x, 200 + c.dx);
            EXPECT_EQ(y, 150 + c.dy);
        }
    }
}

TEST_F(host_window_input_t, the_cursor_moves_by_the_mouse_s_own_motion_wherever_the_system_cursor_stands)
{
    // The system's cursor sits where the host last put it, in the middle; a motion of 10
    // to the right comes with a position 130 away from it (the host re-centred the system's
    // cursor after that position was read, or a script put the motion in). The host's cursor
    // follows the motion the mouse made, not the distance between the positions.
    ASSERT_TRUE(inp_mouse_reports_delta());
    // Centring, pumping and running a frame first uses up the motion the warp causes, so the
    // position read next changes only by the injected motion.
    oswindow_centre(nullptr);
    oswindow_process_message_queue();
    frame();
    const float x = inp_state().cursor_x, y = inp_state().cursor_y;
    // The position says 130 to the right of the centre, the motion says 10 right and 4 up. The
    // cursor must move by 10 and -4.
    ASSERT_TRUE(plat::window_inject_mouse_motion(platform(), 330, 150, 10, -4));
    frame();
    EXPECT_FLOAT_EQ(inp_state().cursor_x, x + 10);
    EXPECT_FLOAT_EQ(inp_state().cursor_y, y - 4);
}

TEST_F(host_window_input_t, closing_the_main_window_runs_quit_and_the_window_stays)
{
    plat::window_inject_state(platform(), plat::window_event_kind_t::close_request);
    oswindow_process_message_queue();
    EXPECT_EQ(quits, 1);
    // The request runs quit and does not destroy the window itself.
    EXPECT_EQ(oswindow_get_window(OSWINDOW_MAIN), m_window);
}

TEST_F(host_window_input_t, the_eighth_window_after_the_window_manager_starts_is_refused)
{
    // The default window and the main window hold two slots: six more fit.
    std::vector<oswindow_t*> windows;
    // Two slots are taken and six are filled here, which makes the eight of the message; the next
    // creation returns null.
    for (int i = 0; i < 6; ++i) {
        windows.push_back(oswindow_create(0, string("extra"), 0, 64, 48, false));
        ASSERT_NE(windows.back(), nullptr) << i;
    }
    EXPECT_EQ(oswindow_create(0, string("one too many"), 0, 64, 48, false), nullptr);
    EXPECT_TRUE(m_messages.has("[sys] Can not create more windows - already 8 windows exist."));
    // Destroying a window frees its slot, so one more can be created.
    oswindow_destroy(windows.back());
    EXPECT_NE(oswindow_create(0, string("fits again"), 0, 64, 48, false), nullptr);
}

TEST_F(host_window_input_t, null_means_the_main_window_for_every_window_operation)
{
    int32_t width = 0, height = 0;
    oswindow_get_properties(nullptr, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    // Set through null and read back through m_window, which shows that both reach the same
    // window.
    oswindow_set_properties(nullptr, 320, 200);
    oswindow_get_properties(m_window, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    oswindow_set_title(nullptr, string("renamed"));
    EXPECT_STREQ(m_window->title, "renamed");
    EXPECT_EQ(oswindow_get_window(OSWINDOW_MAIN_FOCUS), m_window);
    EXPECT_NE(oswindow_get_window(OSWINDOW_DEFAULT), nullptr);
    // Destroys the main window, so m_window must not be used from here on.
    oswindow_destroy(nullptr);
    EXPECT_EQ(oswindow_get_window(OSWINDOW_MAIN), nullptr);
    oswindow_get_properties(nullptr, &width, &height);  // no main window: nothing happens
    // The call left its outputs alone: 320 is still the width read before the window was
    // destroyed.
    EXPECT_EQ(width, 320);
}

}  // namespace
