// tests of the window area: slots, creation, the message pump's events, injected input, mouse modes
#include "platform/keys/keys.h"
#include "platform/window/window.h"
#include "platform/window/window_events.h"
#include "platform/window/window_focus.h"
#include "platform/window/window_inject.h"
#include "platform/window/window_inject_native.h"
#include "platform/window/window_mouse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using plat::window_event_kind_t;

// Native (USB usage) scan codes used below.
constexpr int native_a = 4;
// The tests inject these codes and expect set-1 codes in the events: 80 arrives as 0xCB, 228 as
// 0x9D and native_a as 0x1E.
constexpr int native_left = 80;
constexpr int native_rctrl = 228;

// Collects what the window system reports. A test injects input or changes a window, calls
// window_pump, and then looks through the events that record() has appended. Tests that count
// events or compare their order clear the list first if creating a window may already have added
// some.
class window_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(plat::window_system_init("window tests"), plat::window_result_t::ok)
            << plat::window_failure_detail();
        // The fixture's own address goes along as the user pointer, so the callback must be taken
        // off before the fixture is gone.
        plat::window_set_event_callback(&window_test::record, this);
        plat::window_pump();  // drop what the system said about the default window
        events.clear();
    }
    // The callback goes first, so nothing reported during shutdown reaches the fixture. The
    // shutdown may be the second one, since one test stops the system itself.
    void TearDown() override {
        plat::window_set_event_callback(nullptr, nullptr);
        plat::window_system_shutdown();
    }

    // Returns null on failure without reporting it; the callers check. The default window already
    // holds slot 0, so windows made here start at slot 1.
    plat::window_t* make_window(int width = 160, int height = 120) {
        plat::window_desc_t desc;
        desc.title = "test window";
        desc.width = width;
        desc.height = height;
        return plat::window_create(desc);
    }

    // The events of one kind reported so far.
    std::vector<plat::window_event_t> of_kind(window_event_kind_t kind) const {
        // Copies in order of arrival, so the result stays valid when a later pump makes the events
        // list grow.
        std::vector<plat::window_event_t> found;
        for (const plat::window_event_t& event : events)
            if (event.kind == kind) found.push_back(event);
        return found;
    }

    // Pumps until an event of the kind arrives for the window, for up to half a minute (the
    // X server answers late on a busy machine).
    bool pump_until(plat::window_t* window, window_event_kind_t kind) {
        // 3000 rounds of 10 ms make the 30 seconds. Each round searches everything since the list
        // was last cleared, so an older event of the kind ends the wait at once; clear the list
        // first to wait for a new one.
        for (int round = 0; round < 3000; ++round) {
            plat::window_pump();
            for (const plat::window_event_t& event : of_kind(kind))
                if (event.window == window) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Static, because the callback is a plain function; the user pointer leads back to the fixture
    // whose list takes a copy of the event.
    static void record(const plat::window_event_t& event, void* user) {
        static_cast<window_test*>(user)->events.push_back(event);
    }

    std::vector<plat::window_event_t> events;
};

TEST_F(window_test, default_window_is_hidden_and_takes_the_first_slot) {
    plat::window_t* default_window = plat::window_default();
    ASSERT_NE(default_window, nullptr);
    EXPECT_EQ(plat::window_slot(default_window), 0);
    // Bit n of the mask stands for slot n, so slot 0 alone gives 1.
    EXPECT_EQ(plat::window_slot_mask(), 1u);
    EXPECT_FALSE(plat::window_is_visible(default_window));
    EXPECT_TRUE(plat::window_is_opengl(default_window));
    // The default window carries the name given to window_system_init.
    EXPECT_STREQ(plat::window_title(default_window), "window tests");
}

TEST_F(window_test, create_and_destroy_free_and_reuse_the_lowest_slot) {
    plat::window_t* first = make_window();
    // A size unlike the helper's default, so mixing up the two windows would show in the size
    // check.
    plat::window_t* second = make_window(101, 37);
    ASSERT_NE(first, nullptr) << plat::window_failure_detail();
    ASSERT_NE(second, nullptr) << plat::window_failure_detail();
    EXPECT_EQ(plat::window_slot(first), 1);
    EXPECT_EQ(plat::window_slot(second), 2);
    // Slots 0, 1 and 2 in use: 1 + 2 + 4 = 7.
    EXPECT_EQ(plat::window_slot_mask(), 0x7u);
    int width = 0, height = 0;
    ASSERT_TRUE(plat::window_get_size(second, &width, &height));
    EXPECT_EQ(width, 101);
    EXPECT_EQ(height, 37);
    EXPECT_STREQ(plat::window_title(first), "test window");
    void* native = plat::window_native(first);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(plat::window_from_native(native), first);

    plat::window_destroy(first);
    // Slot 1 is free again, so 7 - 2 = 5; the second window keeps slot 2 rather than moving down.
    EXPECT_EQ(plat::window_slot_mask(), 0x5u);
    // The old native handle serves only as a key here: the lookup must no longer find a window for
    // it.
    EXPECT_EQ(plat::window_from_native(native), nullptr);
    plat::window_t* third = make_window();
    ASSERT_NE(third, nullptr);
    // The gap at slot 1 is filled before slot 3 is used.
    EXPECT_EQ(plat::window_slot(third), 1);
    plat::window_destroy(nullptr);  // does nothing
}

TEST_F(window_test, ninth_window_is_refused_with_a_clear_result) {
    std::vector<plat::window_t*> windows;
    // Starts at 1 because the default window counts too: the loop adds window_slots - 1 windows,
    // and the mask below then has all eight bits set.
    for (int i = 1; i < plat::window_slots; ++i) {
        plat::window_t* window = make_window(32, 32);
        ASSERT_NE(window, nullptr) << "window " << i << ": " << plat::window_failure_detail();
        windows.push_back(window);
    }
    EXPECT_EQ(plat::window_slot_mask(), 0xFFu);
    // Starts as ok, so the check below shows that the refused call really wrote its reason.
    plat::window_result_t result = plat::window_result_t::ok;
    plat::window_desc_t desc;
    EXPECT_EQ(plat::window_create(desc, &result), nullptr);
    EXPECT_EQ(result, plat::window_result_t::too_many_windows);
    EXPECT_STREQ(plat::window_result_text(result), "WINDOW_E_TOOMANYWINDOWS");
    // A refused creation must not disturb the slots already taken.
    EXPECT_EQ(plat::window_slot_mask(), 0xFFu);
    // Attaching is refused the same way, and a freed slot takes a window again.
    EXPECT_EQ(plat::window_attach(plat::window_native(windows[0]), &result), nullptr);
    // Frees one slot of the full set, which is all the next creation needs.
    plat::window_destroy(windows.back());
    EXPECT_NE(make_window(32, 32), nullptr);
}

TEST_F(window_test, bad_sizes_and_calls_before_init_are_refused) {
    plat::window_result_t result = plat::window_result_t::ok;
    plat::window_desc_t desc;
    desc.width = 0;
    EXPECT_EQ(plat::window_create(desc, &result), nullptr);
    EXPECT_EQ(result, plat::window_result_t::invalid_param);
    // Stopping the system in the middle of the test brings back the state before init. From here
    // the calls must fail quietly: null, a reason, or zero events.
    plat::window_system_shutdown();
    EXPECT_EQ(plat::window_default(), nullptr);
    EXPECT_EQ(plat::window_create(plat::window_desc_t{}, &result), nullptr);
    // The variable still held invalid_param from the zero width, so this value comes from the
    // second refusal.
    EXPECT_EQ(result, plat::window_result_t::not_initialised);
    EXPECT_EQ(plat::window_pump(), 0);
}

TEST_F(window_test, injected_keys_arrive_as_set1_codes_with_their_typed_text) {
    plat::window_t* window = make_window();
    ASSERT_NE(window, nullptr);
    // An injection only queues input; the true result means it was accepted, and the event shows
    // up at the pump below.
    ASSERT_TRUE(plat::window_inject_key(window, native_left, true));
    ASSERT_TRUE(plat::window_inject_key(window, native_left, false));
    ASSERT_TRUE(plat::window_inject_key(window, native_a, true, "a"));
    // Neither this key nor the letter is released, so the letter's second press below arrives
    // while it is still down and must be reported as a press all the same.
    ASSERT_TRUE(plat::window_inject_key(window, native_rctrl, true));
    // A key that types two characters delivers both with its press.
    ASSERT_TRUE(plat::window_inject_key(window, native_a, true, "\xC2\xB4" "a"));
    plat::window_pump();

    std::vector<plat::window_event_t> down = of_kind(window_event_kind_t::key_down);
    // Left arrow, a, right control and a again. Only the arrow was released, hence the single
    // key_up further down. The count is asserted because the indexing after it would otherwise run
    // past the end.
    ASSERT_EQ(down.size(), 4u);
    EXPECT_EQ(down[0].key, 0xCB);
    EXPECT_EQ(down[0].window, window);
    EXPECT_STREQ(down[0].text, "");
    EXPECT_EQ(down[1].key, 0x1E);
    EXPECT_STREQ(down[1].text, "a");
    EXPECT_EQ(down[2].key, 0x9D);
    EXPECT_EQ(down[3].key, 0x1E);
    // Two UTF-8 bytes followed by a letter. The literal is split because a is also a hex digit and
    // would be read as part of the escape before it.
    EXPECT_STREQ(down[3].text, "\xC2\xB4" "a");
    std::vector<plat::window_event_t> up = of_kind(window_event_kind_t::key_up);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].key, 0xCB);
    // The typed text travels in the key_down event itself; a separate text event as well would
    // make a program take the same characters twice.
    EXPECT_TRUE(of_kind(window_event_kind_t::text).empty());
}

TEST_F(window_test, window_state_changes_reach_the_callback) {
    plat::window_t* window = make_window();
    ASSERT_NE(window, nullptr);
    // Creating a window can produce state events of its own. They are drained and dropped, since
    // the whole list is compared below.
    plat::window_pump();
    events.clear();
    ASSERT_TRUE(plat::window_inject_state(window, window_event_kind_t::activated));
    ASSERT_TRUE(plat::window_inject_state(window, window_event_kind_t::close_request));
    ASSERT_TRUE(plat::window_inject_state(window, window_event_kind_t::deactivated));
    ASSERT_TRUE(plat::window_inject_state(window, window_event_kind_t::minimised));
    ASSERT_TRUE(plat::window_inject_state(window, window_event_kind_t::restored));
    // Only window states can be injected this way. The refused kind must also leave nothing in the
    // queue, which the comparison below would reveal.
    EXPECT_FALSE(plat::window_inject_state(window, window_event_kind_t::key_down));
    plat::window_pump();

    const window_event_kind_t expected[] = {
        window_event_kind_t::activated, window_event_kind_t::close_request, window_event_kind_t::deactivated,
        window_event_kind_t::minimised, window_event_kind_t::restored};
    std::vector<window_event_kind_t> seen;
    // Goes through the whole list instead of one kind at a time, so a wrong order, a missing event
    // or an extra one all fail.
    for (const plat::window_event_t& event : events) {
        EXPECT_EQ(event.window, window);
        seen.push_back(event.kind);
    }
    EXPECT_EQ(seen, std::vector<window_event_kind_t>(std::begin(expected), std::end(expected)));
    // The close request leaves the window alone: closing is the program's decision.
    EXPECT_NE(plat::window_native(window), nullptr);
}

TEST_F(window_test, mouse_motion_buttons_and_wheel_are_delivered) {
    plat::window_t* window = make_window();
    ASSERT_NE(window, nullptr);
    plat::window_pump();
    events.clear();
    // The position comes first, then the movement; the two are independent, and the event must
    // carry both unchanged.
    ASSERT_TRUE(plat::window_inject_mouse_motion(window, 50, 40, 10, -3));
    ASSERT_TRUE(plat::window_inject_mouse_button(window, 2, true));
    // A release of a button that was never pressed. Presses and releases are delivered one by one,
    // without being matched up.
    ASSERT_TRUE(plat::window_inject_mouse_button(window, 1, false));
    ASSERT_TRUE(plat::window_inject_mouse_wheel(window, -2));
    plat::window_pump();

    std::vector<plat::window_event_t> motion = of_kind(window_event_kind_t::mouse_motion);
    ASSERT_EQ(motion.size(), 1u);
    EXPECT_EQ(motion[0].x, 50);
    EXPECT_EQ(motion[0].y, 40);
    // Exact comparison is fine here, as small whole numbers are represented exactly in a float.
    EXPECT_EQ(motion[0].dx, 10.0f);
    EXPECT_EQ(motion[0].dy, -3.0f);
    std::vector<plat::window_event_t> down = of_kind(window_event_kind_t::mouse_button_down);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].button, 2);
    std::vector<plat::window_event_t> up = of_kind(window_event_kind_t::mouse_button_up);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].button, 1);
    std::vector<plat::window_event_t> wheel = of_kind(window_event_kind_t::mouse_wheel);
    // Two steps of the wheel stay one event with -2 in dy, not two events of -1.
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(wheel[0].dy, -2.0f);
}

// The injections a plug-in makes through the native window reach the window's events as a
// player's pointer and typing do.
TEST_F(window_test, native_injections_arrive_as_motion_button_pair_and_text) {
    plat::window_t* window = make_window();
    ASSERT_NE(window, nullptr);
    void* native = plat::window_native(window);
    plat::window_pump();
    events.clear();
    // These calls take the native handle rather than the window_t, and the events must still name
    // the window_t it belongs to.
    ASSERT_TRUE(plat::window_inject_mouse_motion_native(native, 70, 30, -12, 5));
    ASSERT_TRUE(plat::window_inject_mouse_button_native(native, 0, true, 70, 30));
    ASSERT_TRUE(plat::window_inject_mouse_button_native(native, 0, false, 70, 30));
    // One text event for each character, a two-byte character whole.
    const std::string typed = "Ann L\xC3\xA9" "e";
    ASSERT_TRUE(plat::window_inject_text_native(native, typed.c_str()));
    // Empty text, an unknown button and a null window are refused. The exact counts below also
    // show that none of them queued an event.
    EXPECT_FALSE(plat::window_inject_text_native(native, ""));
    EXPECT_FALSE(plat::window_inject_mouse_button_native(native, 7, true, 0, 0));
    EXPECT_FALSE(plat::window_inject_mouse_motion_native(nullptr, 0, 0, 1, 1));
    plat::window_pump();

    std::vector<plat::window_event_t> motion = of_kind(window_event_kind_t::mouse_motion);
    ASSERT_EQ(motion.size(), 1u);
    EXPECT_EQ(motion[0].window, window);
    EXPECT_EQ(motion[0].x, 70);
    EXPECT_EQ(motion[0].y, 30);
    EXPECT_EQ(motion[0].dx, -12.0f);
    EXPECT_EQ(motion[0].dy, 5.0f);
    std::vector<window_event_kind_t> buttons;
    // Reads the full list because the order matters: two of_kind calls would give a press and a
    // release without telling which came first.
    for (const plat::window_event_t& event : events)
        if (event.kind == window_event_kind_t::mouse_button_down || event.kind == window_event_kind_t::mouse_button_up) {
            EXPECT_EQ(event.button, 0);
            EXPECT_EQ(event.x, 70);
            buttons.push_back(event.kind);
        }
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(buttons, (std::vector<window_event_kind_t>{window_event_kind_t::mouse_button_down,
                                                        window_event_kind_t::mouse_button_up}));
    std::string text;
    for (const plat::window_event_t& event : of_kind(window_event_kind_t::text)) {
        EXPECT_EQ(event.window, window);
        text += event.text;
    }
    // Joined in order of arrival, the pieces must give back the injected string byte for byte.
    EXPECT_EQ(text, typed);
    // Eight bytes but seven characters, as the accented letter takes two bytes: A, n, n, space, L,
    // the accented letter, e. Splitting by bytes would give eight events.
    EXPECT_EQ(of_kind(window_event_kind_t::text).size(), 7u);
}

TEST_F(window_test, relative_mode_delivers_motion_and_capture_is_released_on_destroy) {
    plat::window_t* window = make_window();
    ASSERT_NE(window, nullptr);
    // Makes the window the active one before relative mode, which is set without naming a window.
    plat::window_activate(window);
    plat::window_pump();
    events.clear();
    if (plat::mouse_set_relative(true)) {
        EXPECT_TRUE(plat::mouse_is_relative());
        // In relative mode the movement is what counts, so the position is left at 0, 0 and only
        // dx is checked.
        ASSERT_TRUE(plat::window_inject_mouse_motion(window, 0, 0, 10, 0));
        plat::window_pump();
        std::vector<plat::window_event_t> motion = of_kind(window_event_kind_t::mouse_motion);
        ASSERT_EQ(motion.size(), 1u);
        EXPECT_EQ(motion[0].dx, 10.0f);
        EXPECT_TRUE(plat::mouse_set_relative(false));
        EXPECT_FALSE(plat::mouse_is_relative());
    } else {
        // Records the failure without leaving the test, so the capture and cursor checks below
        // still run.
        ADD_FAILURE() << "relative mouse mode refused: " << plat::window_failure_detail();
    }

    EXPECT_TRUE(plat::window_capture_mouse(window, true));
    EXPECT_TRUE(plat::window_has_capture(window));
    // A dialog lifts the capture while it waits and gives it back after.
    EXPECT_TRUE(plat::pointer_grab_set(plat::window_native(window)));
    // Suspending hands back a record of the grab that was lifted; it has to be kept, because
    // resuming needs it.
    const plat::pointer_grab_t held = plat::pointer_grab_suspend();
    EXPECT_NE(held.window_id, 0u);
    // While suspended, a new grab is refused, so nothing can take the pointer back under the
    // dialog.
    EXPECT_FALSE(plat::pointer_grab_set(plat::window_native(window)));
    // A second suspend finds no grab and returns a zero window_id. The first record, not this one,
    // goes to the resume below.
    EXPECT_EQ(plat::pointer_grab_suspend().window_id, 0u) << "nothing left to lift";
    plat::pointer_grab_resume(held);
    EXPECT_TRUE(plat::pointer_grab_set(plat::window_native(window)));
    plat::cursor_show(false);
    EXPECT_FALSE(plat::cursor_visible());
    plat::cursor_show(true);
    EXPECT_TRUE(plat::cursor_visible());
    // The middle of the 160 by 120 window. Only the success of the query below is checked, not the
    // coordinates it returns.
    plat::cursor_warp(window, 80, 60);
    int x = -1, y = -1;
    EXPECT_TRUE(plat::cursor_position(window, &x, &y));
    plat::window_destroy(window);
    // The test never gives the capture back itself, so destroying the window has to end it.
    EXPECT_FALSE(plat::window_has_capture(window));
}

TEST_F(window_test, focus_losses_queued_while_a_dialog_waits_are_within_the_application) {
    // Hidden, so that the system's focus is with no window of ours: only focus_kept speaks.
    plat::window_desc_t desc;
    desc.hidden = true;
    plat::window_t* window = plat::window_create(desc);
    ASSERT_NE(window, nullptr);
    plat::window_pump();
    // focus_kept, a loss queued during the hold (else after it), the within flag expected.
    struct case_t {
        bool kept;
        bool during;
        bool within;
    };
    // A loss counts as within the application only when both conditions hold: it was queued during
    // the hold, and the release says the focus was kept. The second case fails the first
    // condition, the third case the second.
    const case_t cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "kept " << c.kept << ", during " << c.during);
        // Each case has to start without holds, or one left over from the case before would change
        // its outcome.
        ASSERT_EQ(plat::window_focus_holds(), 0);
        events.clear();
        // Holds nest: two calls make the count 2, the first release brings it to 1 and the second
        // to 0.
        plat::window_focus_hold();
        plat::window_focus_hold();
        if (c.during) {
            // Queued but not pumped. The event is delivered only after both releases, so it must
            // still be recognised then as belonging to the hold.
            ASSERT_TRUE(plat::window_inject_state(window, window_event_kind_t::deactivated));
        }
        plat::window_focus_release(c.kept);
        EXPECT_EQ(plat::window_focus_holds(), 1) << "an inner release keeps the hold";
        plat::window_focus_release(c.kept);
        // The same loss, queued once the hold is over: an ordinary one, even though kept was true.
        if (!c.during) {
            ASSERT_TRUE(plat::window_inject_state(window, window_event_kind_t::deactivated));
        }
        plat::window_pump();
        std::vector<plat::window_event_t> lost = of_kind(window_event_kind_t::deactivated);
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].within_application, c.within);
    }
    plat::window_focus_release(true);
    EXPECT_EQ(plat::window_focus_holds(), 0) << "an extra release does not go below zero";
}

TEST_F(window_test, the_window_that_had_the_focus_has_it_back_when_the_wait_ends) {
    plat::window_t* game = make_window();
    plat::window_t* dialog = make_window(80, 60);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(dialog, nullptr);
    // Real focus from the X server this time, not an injected state, so the test has to wait for
    // the answer.
    plat::window_activate(game);
    ASSERT_TRUE(pump_until(game, window_event_kind_t::activated)) << "the X server gave no focus";
    // Drops the first activation; otherwise the wait at the end would find it and succeed at once.
    events.clear();
    plat::window_focus_hold();
    // The dialog takes the focus while it waits; nothing is pumped meanwhile.
    plat::window_activate(dialog);
    // Gives the X server 100 ms to move the focus to the dialog before the hold ends. The
    // resulting events stay queued, as in a program that does not pump while its dialog waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Passes false, yet the loss is expected to count as within the application: here the focus
    // went to another window of the same program.
    plat::window_focus_release(false);
    // The test does not activate the game window again, so this activation must come from the end
    // of the hold.
    ASSERT_TRUE(pump_until(game, window_event_kind_t::activated));
    std::vector<plat::window_event_t> lost = of_kind(window_event_kind_t::deactivated);
    // Not an exact count, since the dialog may lose the focus as well; the first loss has to be
    // the game window's.
    ASSERT_FALSE(lost.empty());
    EXPECT_EQ(lost[0].window, game);
    EXPECT_TRUE(lost[0].within_application);
}

}  // namespace
