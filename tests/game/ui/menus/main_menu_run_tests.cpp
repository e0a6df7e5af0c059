// main menu host run: the game started as the launcher starts it reaches its main menu, where the pointer follows the mouse, and a player's clicks and typing begin a career that shows its world
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"

namespace {

// The run's window is 640 x 480 pixels over the interface's 1024 x 768 reference units (y up).
std::string click_at(unsigned frame, float x, float y)
{
    return std::to_string(frame) + " t_click " + std::to_string(int(x * 640.0f / 1024.0f + 0.5f)) + " " +
           std::to_string(int((768.0f - y) * 480.0f / 768.0f + 0.5f));
}

// Places of the sample window files: the main menu's "New game" button, Testville's dot on
// the new game page's map (220, 620, 700, 437; Testville at 286.75, 716.5 of 2041 x 1342), the
// name field and "Start".
constexpr float NEW_GAME_X = 155, NEW_GAME_Y = 546;
constexpr float TESTVILLE_X = 220.0f + 286.75f / 2041.0f * 400.0f,
                TESTVILLE_Y = 700.0f - 716.5f / 1342.0f * 263.0f;
constexpr float NAME_X = 770, NAME_Y = 492;
constexpr float START_X = 929, START_Y = 46;

// Where the script moves the pointer, in pixels: on the menu's backdrop, clear of its
// buttons, pictures and trucks; the pointer starts at the window's middle.
constexpr unsigned POINTER_X = 200, POINTER_Y = 300;
constexpr unsigned START_POINTER_X = 320, START_POINTER_Y = 240;

bool light(const unsigned char* p)
{
    return p[0] > 180 && p[1] > 180 && p[2] > 180;
}

// The menu's backdrop: a dark blue grey.
bool backdrop(const unsigned char* p)
{
    return int(p[2]) > int(p[0]) + 10 && p[2] < 110;
}

// Pixels of the rectangle (pixels, left and top inclusive) for which the test holds.
template <class Test>
unsigned count_in(const host_run_image_t& image, unsigned left, unsigned right, unsigned top, unsigned bottom,
                  Test test)
{
    unsigned n = 0;
    for (unsigned y = top; y < bottom; ++y)
        for (unsigned x = left; x < right; ++x)
            n += test(image.at(x, y)) ? 1 : 0;
    return n;
}

// The share of pixels of two shots of one size whose colours differ by more than 24 in some
// channel.
double changed_share(const host_run_image_t& a, const host_run_image_t& b)
{
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return 0.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > 24) {
                ++changed;
                break;
            }
    return double(changed) / double(a.rgb.size() / 3);
}

TEST(main_menu_run, the_start_reaches_the_main_menu_and_a_career_begins_from_the_new_game_page)
{
    game_run_t run("main_menu_run");
    ASSERT_FALSE(run.folder.empty());
    // Frames count again once each wait is over; 100 frames leave the menu's intro (0.75 s)
    // behind at any frame rate up to 130 a second.
    // The career's loading window shows through the world's loading and its start countdown;
    // the world's shot comes once it is gone, however slowly the frames come.
    run.script({"1 t_wait menu main main_menu_hdl",
                "95 t_move " + std::to_string(POINTER_X) + " " + std::to_string(POINTER_Y), "100 screenshot",
                click_at(110, NEW_GAME_X, NEW_GAME_Y),
                "111 t_wait menu new_game new_game_hdl", click_at(150, TESTVILLE_X, TESTVILLE_Y),
                click_at(160, NAME_X, NAME_Y), "170 t_key 0xCF", "171 t_key 14 40", "172 t_text Ann Lee",
                click_at(180, START_X, START_Y), "181 t_wait splash loading", "182 t_await_gone loading",
                "212 screenshot", "240 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("t_wait: window 'main' of class 'menu' is visible"), std::string::npos) << log;
    // The menu's preview trucks are whole trucks: no part is missing from any of them.
    const size_t missing = log.find("[phys] The vehicle '");
    EXPECT_EQ(missing, std::string::npos) << log.substr(missing == std::string::npos ? 0 : missing, 120);
    // Every window file of the start loads: no two of them claim one unit name.
    const size_t taken = log.find("is already taken");
    EXPECT_EQ(taken, std::string::npos) << log.substr(taken == std::string::npos ? 0 : taken - std::min<size_t>(taken, 160), 240);

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // The menu's pointer where the motion took it, and none of it left at the middle.
    EXPECT_TRUE(game_run_pointer_at(image, POINTER_X, POINTER_Y));
    EXPECT_EQ(count_in(image, START_POINTER_X - 6, START_POINTER_X + 7, START_POINTER_Y - 6, START_POINTER_Y + 7,
                       [](const unsigned char* p) { return !backdrop(p); }),
              0u);
    // The menu in its own colours: the backdrop where nothing stands, the small emblem's blue
    // disc at the top, and the light label of the "New game" button on it.
    for (const auto& [x, y] : {std::pair{40u, 40u}, std::pair{600u, 200u}}) {
        const unsigned char* p = image.at(x, y);
        EXPECT_TRUE(backdrop(p)) << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
    const unsigned char* disc = image.at(271, 83);
    EXPECT_GT(int(disc[2]), int(disc[0]) + 60) << int(disc[0]) << " " << int(disc[1]) << " " << int(disc[2]);
    EXPECT_GT(count_in(image, 50, 145, 130, 147, light), 15u);

    EXPECT_NE(log.find("t_wait: window 'new_game' of class 'menu' is visible"), std::string::npos) << log;
    EXPECT_NE(log.find("map /def/economy/initial_saves/medium testville \"Ann Lee\""), std::string::npos) << log;
    EXPECT_NE(log.find("Trying to restore game state from (/def/economy/initial_saves/medium)..."), std::string::npos)
        << log;
    // The sample map places the headquarters: the career's world starts.
    for (const char* fault : {"Unable to find the link to hq", "[game] The world could not be started",
                              "Unable to restore game state"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    const size_t gone = log.find("t_await_gone: window 'loading' is gone");
    const size_t shot = log.find("frame 212: screenshot");
    ASSERT_NE(gone, std::string::npos) << log;
    ASSERT_NE(shot, std::string::npos) << log;
    EXPECT_LT(log.find("t_wait: window 'loading' of class 'splash' is visible"), gone) << log;
    EXPECT_LT(gone, shot);

    // The world's shot is not the menu's: much of the picture changes (a message box over
    // the menu would change little of it), the emblem's blue disc is gone, and the shot is
    // not of one colour.
    host_run_image_t world;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00001.png", &world));
    ASSERT_EQ(world.width, image.width);
    ASSERT_EQ(world.height, image.height);
    EXPECT_GT(changed_share(image, world), 0.3);
    const unsigned char* place = world.at(271, 83);
    EXPECT_FALSE(std::abs(int(place[0]) - int(disc[0])) <= 24 && std::abs(int(place[1]) - int(disc[1])) <= 24 &&
                 std::abs(int(place[2]) - int(disc[2])) <= 24)
        << int(place[0]) << " " << int(place[1]) << " " << int(place[2]);
    bool varied = false;
    for (size_t i = 3; i < world.rgb.size() && !varied; i += 3)
        varied = world.rgb[i] != world.rgb[0] || world.rgb[i + 1] != world.rgb[1] || world.rgb[i + 2] != world.rgb[2];
    EXPECT_TRUE(varied) << "the world's shot is of one colour";
    EXPECT_NE(log.find(": quit"), std::string::npos) << log;
}

// The showroom's truck list (its rows at the reference heights) and Back, and the main
// menu's Showroom button.
constexpr float SHOWROOM_X = 155, SHOWROOM_Y = 426;
constexpr float ROW_X = 94, BOX_TRUCK_Y = 643, HAULER_Y = 584, ROADSTER_Y = 523;
constexpr float BACK_X = 95, BACK_Y = 46;

// A first session's screens name no fault that is not one: the showroom's trucks clone
// their lamps, the career's world gives every decal the attributes its effect reads, and a
// change of the display mode finds the views it needs.
TEST(main_menu_run, the_showroom_a_career_and_a_mode_change_log_no_false_fault)
{
    game_run_t run("main_menu_quiet_run");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 300;
    run.script({"1 t_wait menu main main_menu_hdl", click_at(100, SHOWROOM_X, SHOWROOM_Y),
                "101 t_wait menu showroom", click_at(130, ROW_X, HAULER_Y), click_at(150, ROW_X, ROADSTER_Y),
                click_at(170, ROW_X, BOX_TRUCK_Y), click_at(190, BACK_X, BACK_Y),
                "191 t_wait menu main main_menu_hdl", click_at(220, NEW_GAME_X, NEW_GAME_Y),
                "221 t_wait menu new_game new_game_hdl", click_at(250, TESTVILLE_X, TESTVILLE_Y),
                click_at(260, START_X, START_Y), "261 t_wait splash loading", "262 t_await_gone loading",
                "270 t_key " + run_script::BEHIND_VIEW_KEY, "300 screenshot",
                "360 g_mode $r_driver $r_device 640x480x32x0 0", "380 t_key 0x01", "381 t_wait menu pause",
                "400 screenshot", "420 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* seen : {"t_wait: window 'showroom' of class 'menu' is visible",
                             "t_await_gone: window 'loading' is gone", "frame 360: g_mode"})
        EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
    for (const char* line : {"did not provided vertex attribute", "Failed to clone the the attribute",
                             "No view to project", "Unable to find the kdop_link", "Failed to switch"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;

    // Behind the truck the cluster shows the speedometer (its face over reference 802 to
    // 898 across, 32 to 128 up): its numbers are near-white glyphs on the dark face, which
    // neither the red needle nor its grey hub is.
    host_run_image_t shot;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &shot)) << log;
    ASSERT_EQ(shot.width, 640u);
    const unsigned left = unsigned(802 * 640 / 1024), right = unsigned(898 * 640 / 1024);
    const unsigned top = unsigned((768 - 128) * 480 / 768), bottom = unsigned((768 - 32) * 480 / 768);
    const auto numbers = [](const unsigned char* p) { return p[0] > 215 && p[1] > 215 && p[2] > 215; };
    EXPECT_GT(count_in(shot, left, right, top, bottom, numbers), 15u);

    // Under the pause menu the display is hidden: neither its gauges nor its prompts show
    // over the menu and the pages it opens.
    host_run_image_t paused;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00001.png", &paused)) << log;
    EXPECT_EQ(count_in(paused, left, right, top, bottom, numbers), 0u);
}

}  // namespace
