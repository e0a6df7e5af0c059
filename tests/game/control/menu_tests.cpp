// menu controller tests: the logo sequence frame by frame, Escape skipping the holds, the last logo without fade, a frame time of 0, and a later start straight to the menu
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "morvane/inp_host.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/window.h"
#include "tests/game/control/control_fixture.h"

using namespace morva;

namespace {

// The menu controller with a splash window whose child 100 is a logo view, as if its
// first start had inserted it.
class menu_test_t : public control_fixture_t {
protected:
    // Starts the controller before the splash exists, then builds the window and its logo view by
    // hand and returns the controller ready for its first fade-in frame. If the window can't be
    // created, it returns early with the member logo still null, so a test that reads the logo
    // text has to check that pointer first.
    menu_ctrl_u* start_with_splash()
    {
        menu_ctrl_u* menu = make<menu_ctrl_u>();
        menu->start();
        EXPECT_FALSE(menu_ctrl_u::first_run);
        EXPECT_EQ(menu->logo_state, uint32_t(LOGO_FADING_IN));
        menu->splash_window.set(unit_system_t::get_default()->create_unit(ui::window_u::unit_descriptor));
        ui::window_u* splash = menu->splash_window.get();
        EXPECT_NE(splash, nullptr);
        if (!splash)
            return menu;
        owner_ptr_t<ui::view_u> logo;
        logo.set(unit_system_t::get_default()->create_unit(test_logo_view_u::unit_descriptor));
        logo->id = SPLASH_LOGO_ID;
        // The local owner pointer hides the member of the same name, hence the explicit this.
        this->logo = static_cast<test_logo_view_u*>(splash->add_child(logo));
        return menu;
    }
    // The logo texts of n frames of 0.125 s, one entry per change.
    std::vector<std::string> run(menu_ctrl_u* menu, unsigned n)
    {
        // Equal neighbours collapse into one entry, so n frames can give fewer than n texts; a
        // text that comes back after a different one is listed again.
        std::vector<std::string> seen;
        for (unsigned i = 0; i < n; ++i) {
            frames(menu, 1, 0.125);
            const std::string now = logo ? logo->value.c_str() : "";
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
        }
        return seen;
    }

    // Raw pointer to the view added to the splash window, null until start_with_splash has added
    // it; run reads an empty text while it is null.
    test_logo_view_u* logo = nullptr;
};

TEST_F(menu_test_t, the_first_logo_fades_in_holds_sixteen_frames_and_fades_out_as_the_music_starts)
{
    menu_ctrl_u* menu = start_with_splash();
    ASSERT_NE(logo, nullptr);
    // Each 0.125 s frame adds a quarter of full opacity: 255 * 0.25 gives 3f, then 7f, bf and ff,
    // so the fade takes 0.5 s.
    EXPECT_EQ(run(menu, 4), (std::vector<std::string>{"esrb_everyone|3f", "esrb_everyone|7f", "esrb_everyone|bf",
                                                       "esrb_everyone|ff"}));
    // The fifth frame only switches to the hold. Fifteen more stay in it and the next one leaves,
    // 16 frames or 2 s after it began.
    frames(menu, 1, 0.125);
    EXPECT_EQ(menu->logo_state, uint32_t(LOGO_HOLDING)) << "load step 0 runs as the hold begins";
    EXPECT_TRUE(menu->physics_server != nullptr) << "step 0 started the world container";
    frames(menu, 15, 0.125);
    EXPECT_EQ(menu->logo_state, uint32_t(LOGO_HOLDING));
    frames(menu, 1, 0.125);
    EXPECT_EQ(menu->logo_state, uint32_t(LOGO_FADING_OUT)) << "the hold lasts 16 frames";
    // The fourth fade-out frame already shows the next logo at 0, so the old logo's text never
    // appears at zero.
    EXPECT_EQ(run(menu, 4), (std::vector<std::string>{"esrb_everyone|bf", "esrb_everyone|7f", "esrb_everyone|3f",
                                                       "pubmark|0"}));
    EXPECT_EQ(menu->logo_index, 1u);
}

TEST_F(menu_test_t, escape_held_skips_every_hold_and_the_last_logo_ends_without_a_fade)
{
    menu_ctrl_u* menu = start_with_splash();
    inp_setup();
    inp_trigger_t* esc = _inp_get_trigger_name("esc");
    ASSERT_NE(esc, nullptr);
    // Stays pressed for the whole test, so each hold ends on its first frame instead of its
    // sixteenth.
    esc->value = 1.0f;
    // Per logo: five frames to the hold, one frame holding, four frames of fade-out.
    for (unsigned index = 0; index < 3; ++index) {
        frames(menu, 5, 0.125);
        EXPECT_EQ(menu->logo_state, uint32_t(LOGO_HOLDING)) << index;
        // One frame leaves the hold and four fade out, so a logo takes ten frames in all and the
        // index moves on the tenth.
        frames(menu, 5, 0.125);
        EXPECT_EQ(menu->logo_index, index + 1) << index;
    }
    frames(menu, 5, 0.125);
    EXPECT_EQ(menu->logo_state, uint32_t(LOGO_HOLDING));
    // Copied before the hold ends, so the comparison below shows that no fade step changed the
    // text.
    std::string last = logo->value.c_str();
    frames(menu, 1, 0.125);
    EXPECT_EQ(menu->logo_state, uint32_t(LOGO_FADING_OUT));
    frames(menu, 1, 0.125);
    EXPECT_EQ(menu->logo_state, uint32_t(LOGO_DONE)) << "the fourth logo ends at once";
    EXPECT_EQ(std::string(logo->value.c_str()), last);
    esc->value = 0.0f;
    inp_teardown();
}

TEST_F(menu_test_t, a_frame_time_of_zero_keeps_the_state)
{
    menu_ctrl_u* menu = start_with_splash();
    // Three of the four fade-in frames leave the controller mid-fade, where any further progress
    // would show in the timer or the state.
    frames(menu, 3, 0.125);
    const float timer = menu->logo_timer;
    frames(menu, 50, 0.0);
    EXPECT_EQ(menu->logo_state, uint32_t(LOGO_FADING_IN));
    EXPECT_EQ(menu->logo_timer, timer);
}

TEST_F(menu_test_t, a_later_start_loads_in_four_steps_and_opens_the_menu_at_once)
{
    // The flag is static and start reads it, so it has to be cleared before the call.
    menu_ctrl_u::first_run = false;
    menu_ctrl_u* menu = make<menu_ctrl_u>();
    menu->start();
    EXPECT_EQ(menu->logo_state, uint32_t(LOGO_DONE));
    // Counted before any frame has run: start itself makes all four advances.
    EXPECT_EQ(menu->loading_advances, 4u);
    EXPECT_FALSE(menu->splash_window);
    EXPECT_TRUE(menu->physics_server != nullptr);
    const uint32_t advances = menu->loading_advances;
    frames(menu, 10, 0.125);
    EXPECT_EQ(menu->loading_advances, advances) << "the menu's world never advances";
}

}  // namespace
