// video set-up tests without a display: driver, device, display mode and pixel format chosen against scripted devices
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "mvshared/app/common_proc.h"
#include "tests/morvane/host_test_support.h"
#include "tests/mvshared/app/fake_render_driver.h"

using namespace morva;
using namespace app_test;

namespace {

using log_t = std::vector<std::string>;

// A host with a scripted driver "ogldrv" of one device "default" in its driver table. No
// display: the set-up always ends at the main window, so the tests read what the devices
// were asked.
class video_choice_test_t : public host_test_t {
protected:
    // Empties the driver table before adding the scripted driver, so no driver left from elsewhere
    // can be chosen. The desktop record belongs to the host and outlives the fixture, so it is
    // saved before its rate is set to 0, which stands for a desktop without a known rate.
    void SetUp() override
    {
        host_test_t::SetUp();
        gfx_drivers_reset();
        saved_desktop = *gfx_get_desktop_mode();
        set_desktop_refresh(0);
        driver.device_register(device);
        ASSERT_TRUE(gfx_driver_register(&driver));
    }

    void TearDown() override
    {
        // The table was given the address of a member, so it is emptied while that member still
        // exists.
        gfx_drivers_reset();
        *desktop() = saved_desktop;
        host_test_t::TearDown();
    }

    // The host's record of the desktop mode, played here as a desktop of that rate.
    static r_display_mode_t* desktop() { return const_cast<r_display_mode_t*>(gfx_get_desktop_mode()); }
    static void set_desktop_refresh(uint32_t refresh) { desktop()->refresh = refresh; }

    // Each call parses a fresh mode, so whatever the text leaves out takes the defaults of 16 bits
    // and 60 Hz. That is where the 60 in "mode_init(-1,60,0)" comes from when the text is
    // "800x600".
    bool set_up(const char* driver_name, const char* device_name, const char* text, bool full)
    {
        gfx_mode_t mode;
        mode.parse(driver_name, device_name, text, full);
        return proc.thaw_gfx2(mode);
    }
    // The calls of the log that begin with the text.
    std::vector<std::string> calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // A search limited to position 0 matches at the start only: "default.mode_init" finds each
        // mode_init call of that device but not "default.mode_shutdown".
        for (const std::string& call : log)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    // The order of these members matters. The device keeps the address of log, so log comes first,
    // and proc comes after the driver and device it may point at, so it is destroyed before them.
    log_t log;
    fake_driver_t driver{"ogldrv"};
    fake_device_t device{"default", &log};
    common_proc_t proc{10};
    r_display_mode_t saved_desktop{};
};

r_display_mode_t mode_of(uint32_t width, uint32_t height, uint32_t depth, uint32_t refresh)
{
    return r_display_mode_t{width, height, depth, refresh, 0};
}

// One full-screen request against a list of modes. The logged "mode_init(index,refresh,1)" tells
// which list entry was picked and at what rate, where 0 asks for the default rate. The name
// becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct mode_case_t {
    const char* name;
    std::vector<r_display_mode_t> modes;
    uint32_t desktop_refresh;
    const char* wanted;
    const char* mode_init;     // the device's one mode_init call
    uint32_t width, height, depth;  // the mode afterwards
    const char* warning;       // a warning given, or null
};

class video_mode_choice_test_t : public video_choice_test_t, public ::testing::WithParamInterface<mode_case_t> {};

TEST_P(video_mode_choice_test_t, picks_the_last_mode_within_the_refresh_limit_or_falls_back)
{
    const mode_case_t& c = GetParam();
    device.modes = c.modes;
    set_desktop_refresh(c.desktop_refresh);
    EXPECT_FALSE(set_up("ogldrv", "default", c.wanted, true));  // no main window without a display

    // Comparing with a list of one call also proves that no second mode was tried.
    EXPECT_EQ(calls("default.mode_init"), std::vector<std::string>{c.mode_init}) << m_messages.all();
    EXPECT_EQ(proc.mode.width, c.width);
    EXPECT_EQ(proc.mode.height, c.height);
    EXPECT_EQ(proc.mode.depth, c.depth);
    // Both fallback warnings begin with "[vid] Can not", so counting that text covers either one
    // when no warning is expected.
    if (c.warning)
        EXPECT_TRUE(m_messages.has(c.warning, message_t::WARNING)) << m_messages.all();
    else
        EXPECT_EQ(m_messages.count_of("[vid] Can not"), 0u) << m_messages.all();
}

// With the desktop at 60 only entry 0 fits. With no desktop rate 75 Hz is accepted and the later
// entry 1 wins, while the 100 Hz entry of the last case is passed over. The third case has no
// 1152x864 and takes the last 640x480 entry at 16 bits, index 2, at rate 0. The last case has no
// 640x480 either and uses entry 0, with the record reading 640x480x16.
INSTANTIATE_TEST_SUITE_P(
    lists, video_mode_choice_test_t,
    ::testing::Values(
        mode_case_t{"desktop_at_60_takes_the_60_hz_mode",
                    {mode_of(1024, 768, 32, 60), mode_of(1024, 768, 32, 75)}, 60, "1024x768x32",
                    "default.mode_init(0,60,1)", 1024, 768, 32, nullptr},
        mode_case_t{"no_desktop_rate_allows_85_and_the_later_mode_wins",
                    {mode_of(1024, 768, 32, 60), mode_of(1024, 768, 32, 75)}, 0, "1024x768x32x75",
                    "default.mode_init(1,75,1)", 1024, 768, 32, nullptr},
        mode_case_t{"a_missing_size_falls_back_to_640_by_480_at_16_bits_and_the_default_rate",
                    {mode_of(640, 480, 16, 60), mode_of(1024, 768, 32, 60), mode_of(640, 480, 16, 70)}, 75,
                    "1152x864x32", "default.mode_init(2,0,1)", 640, 480, 16,
                    "[vid] Can not set the video mode to 1152x864 32 bpp, trying to fall back to 640x480 16bpp"},
        mode_case_t{"without_640_by_480_mode_0_is_used",
                    {mode_of(800, 600, 32, 60), mode_of(1024, 768, 32, 100)}, 0, "1024x768x32",
                    "default.mode_init(0,0,1)", 640, 480, 16,
                    "[vid] Can not find suitable video mode, falling back to default one"}),
    [](const ::testing::TestParamInfo<mode_case_t>& info) { return std::string(info.param.name); });

TEST_F(video_choice_test_t, a_device_without_modes_gives_up_in_full_screen_but_not_in_a_window)
{
    EXPECT_FALSE(set_up("ogldrv", "default", "800x600", true));
    EXPECT_TRUE(m_messages.has("[vid] Can not set any video mode."));
    // The whole log is compared: the device came up, no mode was tried, and it was shut down again
    // without a mode_shutdown.
    EXPECT_EQ(log, (log_t{"default.init", "default.shutdown"}));
    EXPECT_EQ(proc.driver, nullptr);
    EXPECT_EQ(proc.device, nullptr);

    log.clear();
    EXPECT_FALSE(set_up("ogldrv", "default", "800x600", false));
    // A window does not need the list: index -1 is passed in place of an entry, and the one
    // pixel-format request shows that the set-up went on from there.
    EXPECT_EQ(calls("default.mode_init"), log_t{"default.mode_init(-1,60,0)"});
    EXPECT_EQ(device.requests.size(), 1u);
}

TEST_F(video_choice_test_t, driver_names_match_without_regard_to_case_and_a_missing_one_is_reported)
{
    fake_driver_t other("alpha");
    fake_device_t other_device("default", &log);
    other.device_register(other_device);
    // The fixture's driver is taken out and "alpha" is registered before "OGLDRV", so a correct
    // choice must come from the name and not from the place in the table.
    gfx_drivers_reset();
    ASSERT_TRUE(gfx_driver_register(&other));
    fake_driver_t upper("OGLDRV");
    fake_device_t upper_device("upper", &log);
    upper.device_register(upper_device);
    ASSERT_TRUE(gfx_driver_register(&upper));

    set_up("ogldrv", "upper", "640x480", false);
    EXPECT_EQ(log.front(), "upper.init");
    // The device of "alpha" is called "default", so a call that reached the wrong driver would
    // show here.
    EXPECT_TRUE(calls("default.").empty());

    log.clear();
    // Both records are emptied, so the error and the silent devices below belong to the second
    // set-up alone.
    m_messages.entries.clear();
    EXPECT_FALSE(set_up("nodrv", "upper", "640x480", false));
    EXPECT_TRUE(m_messages.has("[vid] There is no rendering driver 'nodrv'"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(proc.driver, nullptr);
}

TEST_F(video_choice_test_t, the_named_device_is_found_without_regard_to_case_else_the_first_one)
{
    fake_device_t second("second", &log);
    driver.device_register(second);

    set_up("ogldrv", "SECOND", "640x480", false);
    EXPECT_EQ(log.front(), "second.init");

    log.clear();
    set_up("ogldrv", "missing", "640x480", false);
    EXPECT_EQ(log.front(), "default.init");
    // Falling back to the first device gives no message; the report is kept for a driver that has
    // no device.
    EXPECT_EQ(m_messages.count_of("no rendering device"), 0u);
}

TEST_F(video_choice_test_t, a_driver_without_devices_is_reported_and_forgotten)
{
    fake_driver_t empty("empty");
    // The fixture's working driver stays in the table, so a null proc.driver afterwards shows that
    // it does not step in for the empty one.
    ASSERT_TRUE(gfx_driver_register(&empty));
    EXPECT_FALSE(set_up("empty", "any", "640x480", false));
    EXPECT_TRUE(m_messages.has("[vid] There is no rendering device 'any'"));
    EXPECT_EQ(proc.driver, nullptr);
    EXPECT_EQ(proc.device, nullptr);
}

TEST_F(video_choice_test_t, a_device_that_does_not_come_up_is_not_used)
{
    device.init_result = false;
    EXPECT_FALSE(set_up("ogldrv", "default", "640x480", false));
    // No "default.shutdown" follows, because a device whose init() failed was never up.
    EXPECT_EQ(log, log_t{"default.init"});
    EXPECT_EQ(proc.device, nullptr);
    EXPECT_EQ(proc.driver, nullptr);
}

// A mode text, how many requests the device refuses from the first on, and the requests it must
// then have seen in order.
struct format_case_t {
    const char* mode;
    size_t refused;
    std::vector<std::pair<uint32_t, uint32_t>> asked;  // colour and depth-buffer bits of each request
};

class pixel_format_test_t : public video_choice_test_t, public ::testing::WithParamInterface<format_case_t> {};

TEST_P(pixel_format_test_t, refusals_retry_with_16_colour_bits_then_a_16_bit_depth_buffer)
{
    const format_case_t& c = GetParam();
    device.refused_formats = c.refused;
    EXPECT_FALSE(set_up("ogldrv", "default", c.mode, false));
    // The sizes have to agree before the loop uses one index for both lists.
    ASSERT_EQ(device.requests.size(), c.asked.size());
    for (size_t i = 0; i < c.asked.size(); ++i) {
        const r_pixelformat_request_t& r = device.requests[i];
        EXPECT_EQ(r.color_bits, c.asked[i].first) << i;
        EXPECT_EQ(r.depth_bits, c.asked[i].second) << i;
        // The flags are compared whole, so one too many fails as well as one missing. Stencil and
        // pbuffer have no flag here, and their fields must read 0 and false.
        EXPECT_EQ(r.present, R_PF_COLOR_BITS | R_PF_DEPTH_BITS | R_PF_DRAW_TO_WINDOW | R_PF_ACCELERATION |
                                 R_PF_PIXEL_TYPE | R_PF_DOUBLE_BUFFER | R_PF_SUPPORT_OPENGL);
        EXPECT_TRUE(r.draw_to_window && r.double_buffer && r.support_opengl);
        EXPECT_EQ(r.acceleration, 2u);
        EXPECT_EQ(r.pixel_type, 0u);
        EXPECT_EQ(r.stencil_bits, 0u);
        EXPECT_FALSE(r.draw_to_pbuffer);
    }
    // There are three attempts in all, so three refusals use them up and fewer leave a format
    // found.
    const bool all_refused = c.refused >= 3;
    EXPECT_EQ(m_messages.has("[vid] Unable to select pixelformat!"), all_refused);
    // Without a display the main window is what fails when a format was found.
    EXPECT_EQ(m_messages.has("[vid] Unable to create the main window."), !all_refused);
    // Either way the mode that was set goes back before the device shuts down.
    EXPECT_EQ(log.back(), "default.shutdown");
    EXPECT_EQ(log[log.size() - 2], "default.mode_shutdown");
    EXPECT_EQ(proc.device, nullptr);
}

// The colour bits start at 32 for a 32-bit mode, but at 16 for a 24-bit one. With two refusals
// 32/24 and 16/24 fail and 16/16 is granted; with three the same requests are made and the last
// fails too.
INSTANTIATE_TEST_SUITE_P(
    refusals, pixel_format_test_t,
    ::testing::Values(format_case_t{"640x480x32", 0, {{32, 24}}}, format_case_t{"640x480x16", 0, {{16, 24}}},
                      format_case_t{"640x480x24", 0, {{16, 24}}},
                      format_case_t{"640x480x32", 1, {{32, 24}, {16, 24}}},
                      format_case_t{"640x480x32", 2, {{32, 24}, {16, 24}, {16, 16}}},
                      format_case_t{"640x480x32", 3, {{32, 24}, {16, 24}, {16, 16}}}));

// The answers go to the mode_init calls in turn. The errors listed must each appear, but others
// may appear as well.
struct retry_case_t {
    bool full;
    std::vector<bool> answers;
    std::vector<std::string> calls;
    std::vector<const char*> errors;
    bool full_afterwards;
};

class mode_retry_test_t : public video_choice_test_t, public ::testing::WithParamInterface<retry_case_t> {};

TEST_P(mode_retry_test_t, a_refused_mode_is_tried_at_the_default_rate_then_in_full_screen)
{
    const retry_case_t& c = GetParam();
    device.modes = {mode_of(800, 600, 32, 60)};
    device.mode_init_results = c.answers;
    set_up("ogldrv", "default", "800x600x32x60", c.full);
    EXPECT_EQ(calls("default.mode_init"), c.calls);
    for (const char* text : c.errors)
        EXPECT_TRUE(m_messages.has(text)) << text << "\n" << m_messages.all();
    EXPECT_EQ(proc.mode.full_screen, c.full_afterwards);
    // The mode was set if a call went past the scripted answers, which the device accepts, or if
    // the last answer was yes: {false, true} for two calls sets it, {false, false} does not.
    const bool set = c.answers.size() < c.calls.size() || c.answers.back();
    // Requests for a pixel format follow only a mode that was set.
    EXPECT_EQ(device.requests.empty(), !set);
}

// Full screen gets two attempts, at 60 Hz and at the default rate 0. A window gets a third one
// that keeps index -1 but asks for full screen, and the record then says full screen even if that
// attempt is refused too.
INSTANTIATE_TEST_SUITE_P(
    answers, mode_retry_test_t,
    ::testing::Values(
        retry_case_t{true, {false, true}, {"default.mode_init(0,60,1)", "default.mode_init(0,0,1)"},
                     {"[vid] Trying default refresh rate."}, true},
        retry_case_t{true,
                     {false, false},
                     {"default.mode_init(0,60,1)", "default.mode_init(0,0,1)"},
                     {"[vid] Trying default refresh rate.", "[vid] Could not set requested video mode."},
                     true},
        retry_case_t{false,
                     {false, false, true},
                     {"default.mode_init(-1,60,0)", "default.mode_init(-1,0,0)", "default.mode_init(-1,0,1)"},
                     {"[vid] Trying default refresh rate.", "[vid] Trying fullscreen video mode."},
                     true},
        retry_case_t{false,
                     {false, false, false},
                     {"default.mode_init(-1,60,0)", "default.mode_init(-1,0,0)", "default.mode_init(-1,0,1)"},
                     {"[vid] Trying fullscreen video mode.", "[vid] Could not set requested video mode."},
                     true}));

TEST_F(video_choice_test_t, init_gfx2_keeps_the_mode_and_kind_and_makes_the_placeholder_even_after_a_failure)
{
    gfx_mode_t mode;
    // No such driver is registered, so the video set-up fails, yet the mode and the window kind
    // must still be stored.
    mode.parse("nodrv", "", "800x600x32", false);
    EXPECT_FALSE(proc.init_gfx2(mode, false));
    EXPECT_STREQ(proc.mode.driver, "nodrv");
    EXPECT_EQ(proc.mode.width, 800u);
    EXPECT_FALSE(proc.main_window_kind);
    // Without a display the host refuses the placeholder too, after the video set-up.
    EXPECT_EQ(m_messages.count_of("[sys] Window creation failed."), 1u);
    EXPECT_EQ(proc.placeholder, nullptr);
    EXPECT_STREQ(proc.name, "[common_proc]");
    // A failed first set-up leaves the process active and not frozen, unlike a failed return to
    // the foreground, which keeps it inactive and frozen.
    EXPECT_TRUE(proc.active);
    EXPECT_FALSE(proc.frozen);
}

}  // namespace
