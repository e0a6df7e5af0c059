// game start host runs: the plain start to the main menu, "-map" restoring a save folder into a world at a garage, careers begun on the new game page driven on their keys, damaged saves refused, careers left standing at every garage without a fine and where they were set, then driven off forward, also after a load on a climb, a single delivery started hitched and driven out of acme's yard, and the view from behind kept across a save and a load
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

void write_text(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(game_start_run, the_plain_start_reaches_the_main_menu_and_quits)
{
    game_run_t run("game_start_menu");
    ASSERT_FALSE(run.folder.empty());
    // The listing and the picture 30 frames after the main menu has shown.
    run.script({"1 t_wait menu main main_menu_hdl", "31 ui !ls", "32 screenshot", "40 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    // The main menu: window "main" of class "menu" shown, and hidden the splash window
    // (listed under the same name and class), the menu's credits, showroom, options (with
    // its five pages and the mode test), load game and new game pages and the message box.
    EXPECT_NE(log.find("[__ui::process]  main            menu             AV     ......  main_menu_hdl"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[__ui::process] window list: 1 visible 13 hidden"), std::string::npos) << log;
    EXPECT_NE(log.find(": quit"), std::string::npos) << log;
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    // The menu covers the grey: the backdrop's gradient from a blue grey at the top to
    // nearly black at the bottom, and the small logo's blue disc at the top.
    const unsigned char* top = image.at(2, 2);
    EXPECT_GT(int(top[2]), int(top[0]) + 15) << int(top[0]) << " " << int(top[1]) << " " << int(top[2]);
    const unsigned char* corner = image.at(2, 477);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 40) << int(corner[0]) << " " << int(corner[1]) << " " << int(corner[2]);
    const unsigned char* ring = image.at(271, 83);
    EXPECT_GT(int(ring[2]), int(ring[0]) + 40) << int(ring[0]) << " " << int(ring[1]) << " " << int(ring[2]);
}

TEST(game_start_run, map_restores_a_save_folder_of_the_home_and_hides_the_loading_window_after_the_countdown)
{
    game_run_t run("game_start_map");
    ASSERT_FALSE(run.folder.empty());
    const std::string save = run.documents + "/Morva/save/1";
    write_text(save + "/info.vkt", "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"\"\n"
                                   " map_path: \"/map/sample.mbd\"\n economy_path: \"/home/save/1/game.vkt\"\n"
                                   " time: 0\n file_time: 0\n}\n}\n");
    write_text(save + "/game.vkt", "VktNunit\n{\neconomy : _nameless.0000.0001 {\n game_time: 600\n}\n}\n");
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "3 ui !ls", "10 quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Trying to restore game state from (/home/save/1)..."), std::string::npos) << log;
    EXPECT_NE(log.find("Map successfully loaded ...."), std::string::npos) << log;
    // The script's own listing, after those of its waits.
    const size_t asked = log.find("frame 3: ui !ls");
    ASSERT_NE(asked, std::string::npos) << log;
    const size_t listing = log.find("window list:", asked);
    ASSERT_NE(listing, std::string::npos) << log;
    EXPECT_EQ(log.substr(asked, listing - asked).find(" loading "), std::string::npos)
        << "the loading window is gone\n" << log;
}

// The console's "warp" slows the world to a crawl; a career loaded then still leaves its
// loading screen after the start countdown's 3 s of the wall's time (at the world's time it
// took 50 minutes, and the keys it drops meanwhile kept the console from taking "warp 1").
TEST(game_start_run, a_career_loaded_while_the_world_crawls_starts_after_the_countdown)
{
    game_run_t run("game_start_warp");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 600;
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "+0.5s warp 0.001",
                "+0.1s map /def/economy/initial_saves/easy", "+0s t_wait splash loading",
                "+0s t_await_gone loading", "+0.1s warp", "+0.1s quit"});
    const int status = run.run(true, {"-map", "/def/economy/initial_saves/easy"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Warp is:  0.00"), std::string::npos) << "the world still crawls\n" << log;
    EXPECT_NE(log.find(": quit"), std::string::npos) << log;
}

// Testville's garage node on the sample map, where a career's truck starts (x, z): in the
// depot spur's northbound lane, facing along +z into the depot yard.
constexpr float GARAGE_X = 117.75f, GARAGE_Z = 40.0f;

// The truck's placement saved in the save slot of the run's home; the test fails without it.
morva::placement_t saved_truck(const game_run_t& run, int slot)
{
    morva::placement_t at;
    const std::string saved = run.home_file("save/" + std::to_string(slot) + "/game.vkt");
    EXPECT_TRUE(run_script::saved_placement(saved, "truck_placement", &at)) << slot << "\n" << saved;
    return at;
}

// The truck stands on the ground at Testville's garage: within a metre of its node, its
// wheels on the asphalt, upright.
void expect_at_the_garage(const morva::placement_t& at)
{
    EXPECT_LT(std::hypot(at.position.x - GARAGE_X, at.position.z - GARAGE_Z), 1.0f)
        << at.position.x << " " << at.position.z;
    EXPECT_LT(std::fabs(at.position.y), 0.3f) << at.position.y;
    EXPECT_GT(at.orientation.rotate(morva::vec3(0.0f, 1.0f, 0.0f)).y, 0.99f);
}

TEST(game_start_run, the_easy_template_without_a_city_starts_its_truck_on_the_ground_at_the_garage)
{
    game_run_t run("game_start_easy");
    ASSERT_FALSE(run.folder.empty());
    // The save once the countdown is over, then the view from behind the truck.
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "+0.5s save 3",
                "+0.1s t_key " + run_script::BEHIND_VIEW_KEY, "+0.5s screenshot", "+0.5s quit"});
    const int status = run.run(true, {"-map", "/def/economy/initial_saves/easy"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Trying to restore game state from (/def/economy/initial_saves/easy)..."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Map successfully loaded ...."), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to restore game state"), std::string::npos) << log;
    // The sample cargos are produced and absorbed, and the police controller is read.
    EXPECT_EQ(log.find("[cargo_permanent_u]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to load the police unit file"), std::string::npos) << log;
    // The player's box truck is set up in the actor with every part fitted, and its camera
    // draws the world.
    for (const char* fault : {"[Actor]", "[phys", "The map has no garage", "No active camera present"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    // The career names no city: its truck starts at its own garage in Testville.
    expect_at_the_garage(saved_truck(run, 3));
    // Seen from behind, the truck's paint stands in the middle of the picture, the sky above
    // and the ground below the horizon: a truck off the map would fall out of the view.
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    ASSERT_EQ(image.width, 640u);
    const unsigned paint = run_picture::count(image, run_picture::truck_paint, 0, image.height, 213, 427);
    RecordProperty("truck_paint_pixels", int(paint));
    EXPECT_GT(paint, 1500u);
    EXPECT_GT(run_picture::share(image, run_picture::sky, 0, 120), 0.9);
    EXPECT_GT(run_picture::share(image, run_picture::ground, 360, 480), 0.75);
}

// A career begun from the new game page at Testville, of each difficulty.
class new_career_run_t : public testing::TestWithParam<const char*> {};

// The career's cab view at the start looks up the depot spur at the yard (its shed small in
// the distance, sky above, the spur's asphalt below); the engine key, then 7 s of the
// forward key drive the truck on forward, at least 10 m, on its wheels, into the yard.
// The easy career's trailer, its wheels left on the spur behind the truck in the yard,
// stands on the spur's asphalt.
TEST_P(new_career_run_t, starts_facing_the_yard_and_drives_forward_on_the_forward_key)
{
    const std::string difficulty = GetParam();
    const run_script::place_t button = difficulty == "easy"     ? run_script::EASY
                                       : difficulty == "medium" ? run_script::MEDIUM
                                                                : run_script::HARD;
    game_run_t run("game_start_drive");
    ASSERT_FALSE(run.folder.empty());
    std::vector<std::string> lines = run_script::new_career(button, "Ann Lee");
    lines.insert(lines.end(), {"+0.5s screenshot", "+0.1s save 3", "+0.3s t_key " + run_script::ENGINE_KEY,
                               "+1.5s t_key_down " + run_script::FORWARD_KEY,
                               "+7s t_key_up " + run_script::FORWARD_KEY, "+2s save 4", "+0.5s quit"});
    run.script(lines);
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("map /def/economy/initial_saves/" + difficulty + " testville \"Ann Lee\""), std::string::npos)
        << log;
    for (const char* fault : {"[Actor]", "[phys", "Unable to restore game state"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    ASSERT_EQ(image.width, 640u);
    const double wall = run_picture::share(image, run_picture::shed_wall, 0, image.height);
    RecordProperty("shed_wall_percent", int(wall * 100));
    EXPECT_LT(wall, 0.1);
    EXPECT_GT(run_picture::share(image, run_picture::sky, 0, 120), 0.9);
    // The yard's ground between the horizon and the cabin's dashboard, left of the service
    // prompt.
    EXPECT_GT(run_picture::share(image, run_picture::ground, 240, 270, 10, 220), 0.9);

    const morva::placement_t start = saved_truck(run, 3), moved = saved_truck(run, 4);
    expect_at_the_garage(start);
    const morva::vec3 ahead = start.orientation.get_cartes();
    const float forward = (moved.position.x - start.position.x) * ahead.x + (moved.position.z - start.position.z) * ahead.z;
    RecordProperty("metres_forward", int(forward));
    EXPECT_GT(forward, 10.0f) << moved.position.x << " " << moved.position.z;
    EXPECT_LT(std::fabs(moved.position.y), 0.3f) << moved.position.y;

    if (difficulty == "easy") {
        const std::string saved = run.home_file("save/4/game.vkt");
        morva::placement_t trailer;
        ASSERT_TRUE(run_script::saved_placement(saved, "trailer_placement", &trailer)) << saved;
        EXPECT_LT(std::fabs(trailer.position.y), 0.3f) << trailer.position.y;
        const morva::vec3 up = trailer.orientation.rotate(morva::vec3(0.0f, 1.0f, 0.0f));
        EXPECT_GT(up.y, 0.99f) << "the trailer level";
    }
}

INSTANTIATE_TEST_SUITE_P(game_start_run, new_career_run_t, testing::Values("easy", "medium", "hard"));

// Saves loaded one after the other: a truck placement that lies far off the map or turns by
// no rotation is refused with the save's name and the truck starts at its garage, on the
// ground; the game's box says so over the loading screen and holds the world until it is
// closed; nothing stops the program. A placement on the map stays: there the
// truck stands across the depot spur's end and the yard, its front wheels on the yard and
// the rest on the spur, and stands level on both.
TEST(game_start_run, saved_placements_off_the_map_or_without_numbers_start_the_truck_at_its_garage)
{
    game_run_t run("game_start_damaged");
    ASSERT_FALSE(run.folder.empty());
    const struct {
        const char* placement;
        bool refused;
    } saves[] = {
        {"(120, 0, 62) (1e30; 0, 0, 0)", true},
        {"(1e30, 0, 0) (1; 0, 0, 0)", true},
        {"(120, 0, 62) (0; 0, 0, 0)", true},
        {"(120, 0, 58) (0; 0, 1, 0)", false},
    };
    // The box's Close button, in the interface's reference units.
    constexpr float BOX_CLOSE_X = 512, BOX_CLOSE_Y = 314;
    std::vector<std::string> lines = {"1 t_wait splash loading"};
    for (int slot = 1; slot <= 4; ++slot) {
        ASSERT_TRUE(run.write_easy_career(slot, saves[slot - 1].placement));
        if (slot > 1)
            lines.insert(lines.end(), {"+0.1s map /home/save/" + std::to_string(slot), "+0s t_wait splash loading"});
        if (saves[slot - 1].refused)
            lines.insert(lines.end(), {"+0s t_wait dialog msgbox", run_script::click("+0.5s", BOX_CLOSE_X, BOX_CLOSE_Y)});
        lines.insert(lines.end(), {"+0s t_await_gone loading", "+2s save " + std::to_string(10 + slot)});
    }
    lines.push_back("+0.5s quit");
    run.script(lines);
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_EQ(log.find("ODE internal error"), std::string::npos) << log;
    size_t boxes = 0;
    for (size_t at = log.find("t_wait: window 'msgbox' of class 'dialog' is visible"); at != std::string::npos;
         at = log.find("t_wait: window 'msgbox' of class 'dialog' is visible", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 3u) << "a box for each save changed to load";
    for (int slot = 1; slot <= 4; ++slot) {
        SCOPED_TRACE(saves[slot - 1].placement);
        const std::string refused = "The save /home/save/" + std::to_string(slot) + " places the truck at (";
        const size_t said = log.find(refused);
        const morva::placement_t at = saved_truck(run, 10 + slot);
        if (!saves[slot - 1].refused) {
            EXPECT_EQ(said, std::string::npos) << log.substr(said == std::string::npos ? 0 : said, 200);
            EXPECT_LT(std::hypot(at.position.x - 120.0f, at.position.z - 58.0f), 0.5f)
                << at.position.x << " " << at.position.z;
            EXPECT_LT(std::fabs(at.position.y), 0.3f) << at.position.y;
            EXPECT_GT(at.orientation.rotate(morva::vec3(0.0f, 1.0f, 0.0f)).y, 0.99f);
            continue;
        }
        ASSERT_NE(said, std::string::npos) << log;
        EXPECT_NE(log.find("; the truck starts at its garage, its trailer hitched behind it.", said), std::string::npos)
            << log.substr(said, 200);
        expect_at_the_garage(at);
    }
}

// The police meters a save holds, every offence's and the general one, are all 0.
void expect_police_meters_at_zero(const std::string& saved)
{
    float general = -1.0f;
    EXPECT_TRUE(run_script::saved_real(saved, "police_offence_meter", &general)) << saved;
    EXPECT_EQ(general, 0.0f) << "the general meter";
    for (int i = 0; i < 8; ++i) {
        const std::string name = "police_offences_meter[" + std::to_string(i) + "]";
        float meter = -1.0f;
        EXPECT_TRUE(run_script::saved_real(saved, name, &meter)) << name << "\n" << saved;
        EXPECT_EQ(meter, 0.0f) << name;
    }
}

// Careers begun at each garage of a difficulty (and a single delivery from Testville's
// depot), each in a run of its own (a run is stopped after ten minutes, and a loaded machine
// draws a few frames a second), left untouched for 60 s of the game's frame times after the
// start countdown, then saved: the truck stands in its lane facing along it, so no meter of
// the police has risen, and it stands where the start set it down, also on Hillcrest's climb
// (it rolled back down the climb, 3 m in a minute and a half). Then the engine is started
// and the forward key held: the truck drives off forward, 20 m and more, without running
// into a wall or a building (a hit wears the truck's parts; Hillcrest's truck faced the wall
// at the top of the climb). The easy career at Hillcrest is saved after its drive down the
// climb and loaded: the loaded truck, too, stands 60 s where the save had it, then drives on.
class untouched_start_run_t : public testing::TestWithParam<const char*> {};

// How far the truck moved from one placement to another along the way the first faces.
float metres_forward(const morva::placement_t& from, const morva::placement_t& to)
{
    const morva::vec3 ahead = from.orientation.get_cartes();
    return (to.position.x - from.position.x) * ahead.x + (to.position.z - from.position.z) * ahead.z;
}

// Whether every part of the saved vehicles is unworn ("wear: 0"): a truck that ran into
// something wore its hood and engine. False without any part.
bool unworn(const std::string& saved)
{
    size_t from = 0;
    float wear = 0.0f;
    unsigned parts = 0;
    while (run_script::saved_real(saved, "wear", &wear, from)) {
        if (wear != 0.0f)
            return false;
        from = saved.find(" wear: ", from) + 1;
        ++parts;
    }
    return parts > 0;
}

// A stretch of a run in save slots from `first` on: the truck where it was set, a minute
// later, then driven: the engine started, the forward key held for 5 s of the game's time
// with a save every quarter of a second from 3 s on (it passes 20 m in between, and a truck
// at Testville's garage drives on through the gate into the yard, 20 m ahead), the brake for
// 3 s, and the truck at rest.
constexpr int DRIVE_SAVES = 9;
constexpr int STRETCH_SAVES = DRIVE_SAVES + 3;

std::vector<std::string> stretch_lines(int first)
{
    using run_script::BACKWARD_KEY;
    using run_script::FORWARD_KEY;
    const auto save = [first](const char* when, int n) {
        return std::string(when) + " save " + std::to_string(first + n);
    };
    std::vector<std::string> lines = {save("+0s", 0), save("+60s", 1), "+0s t_key " + run_script::ENGINE_KEY,
                                      "+1.5s t_key_down " + FORWARD_KEY, save("+3s", 2)};
    for (int n = 1; n < DRIVE_SAVES; ++n)
        lines.push_back(save("+0.25s", 2 + n));
    lines.insert(lines.end(), {"+0s t_key_up " + FORWARD_KEY, "+0s t_key_down " + BACKWARD_KEY,
                               "+3s t_key_up " + BACKWARD_KEY, save("+0.5s", STRETCH_SAVES - 1)});
    return lines;
}

// The stretch's truck stood where it was set for the minute, within 0.2 m and untouched
// (no part worn, as at the start), and drove off forward 20 m and more, upright, before any
// part of it wore: a wall ahead, or a patrol car running into the truck, would have worn it
// short of that.
void expect_stood_and_drove_off(const game_run_t& run, int first)
{
    const morva::placement_t set = saved_truck(run, first), later = saved_truck(run, first + 1);
    const float moved = (later.position - set.position).length();
    EXPECT_LT(moved, 0.2f) << "from (" << set.position.x << ", " << set.position.y << ", " << set.position.z
                           << ") to (" << later.position.x << ", " << later.position.y << ", " << later.position.z
                           << ")";
    EXPECT_TRUE(unworn(run.home_file("save/" + std::to_string(first) + "/game.vkt"))) << "worn at the start";
    EXPECT_TRUE(unworn(run.home_file("save/" + std::to_string(first + 1) + "/game.vkt")))
        << "worn while it stood for the minute";
    float reached = 0.0f;
    std::string drive;
    for (int n = 0; n < DRIVE_SAVES; ++n) {
        const int slot = first + 2 + n;
        const morva::placement_t at = saved_truck(run, slot);
        const float forward = metres_forward(later, at);
        const bool whole = unworn(run.home_file("save/" + std::to_string(slot) + "/game.vkt"));
        drive += " " + std::to_string(forward) + (whole ? "" : " (worn)");
        if (!whole)
            break;
        EXPECT_GT(at.orientation.rotate(morva::vec3(0.0f, 1.0f, 0.0f)).y, 0.95f) << "upright at " << forward;
        reached = std::max(reached, forward);
        if (reached > 20.0f)
            break;
    }
    testing::Test::RecordProperty("moved_mm_" + std::to_string(first), int(moved * 1000));
    testing::Test::RecordProperty("metres_forward_" + std::to_string(first), int(reached));
    EXPECT_GT(reached, 20.0f) << "metres forward on the drive:" << drive;
}

TEST_P(untouched_start_run_t, a_career_left_standing_60_s_at_each_garage_stays_there_and_drives_off_forward)
{
    // One program starts the difficulty's career at each garage in turn, each stretch in
    // save slots of its own.
    const std::string kind = GetParam();
    const bool single = kind == "single_delivery";
    struct start_t {
        std::string what, command;
    };
    std::vector<start_t> starts;
    if (single)
        starts.push_back({"Testville to Riverton",
                          "map /def/economy/initial_saves/easy boxtruck 0x8b0b0b default testville riverton machinery"});
    else
        for (const char* city : {"testville", "riverton", "hillcrest"})
            starts.push_back({city, "map /def/economy/initial_saves/" + kind + " " + city + " Ann"});
    const auto first_of = [](size_t start) { return 1 + int(start) * STRETCH_SAVES; };
    // The easy careers go on with a load of the save made at Hillcrest's garage, on its
    // climb, after the minute there, and a stretch after it. (The stretch's last save lies
    // wherever its braking ended near the foot of the climb, a few metres on either side
    // with the frames' timing, where a drive straight on meets the bend's bank.)
    const bool load = kind == "easy";
    const int climb_save = first_of(starts.size() - 1) + 1, loaded = first_of(starts.size());
    game_run_t run("game_start_untouched");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 1500;
    std::vector<std::string> lines = {"1 t_wait menu main main_menu_hdl"};
    for (size_t i = 0; i < starts.size(); ++i) {
        lines.insert(lines.end(), {"+0.1s " + starts[i].command, "+0s t_wait splash loading", "+0s t_await_gone loading"});
        for (const std::string& line : stretch_lines(first_of(i)))
            lines.push_back(line);
    }
    if (load) {
        ASSERT_EQ(starts.back().what, "hillcrest");
        lines.insert(lines.end(), {"+0.1s map /home/save/" + std::to_string(climb_save), "+0s t_wait splash loading",
                                   "+0s t_await_gone loading"});
        for (const std::string& line : stretch_lines(loaded))
            lines.push_back(line);
    }
    lines.push_back("+0.5s quit");
    run.script(lines);
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    if (single) {
        EXPECT_NE(log.find("Trying to create the single delivery game..."), std::string::npos) << log;
    }
    for (const char* fault : {"[Actor]", "[phys", "Unable to restore game state", "Unable to find",
                              "The company could not start", "single delivery needs"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(starts[i].what);
        const std::string saved = run.home_file("save/" + std::to_string(first_of(i) + 1) + "/game.vkt");
        ASSERT_FALSE(saved.empty()) << log;
        expect_police_meters_at_zero(saved);
        expect_stood_and_drove_off(run, first_of(i));
        if (!single) {
            // The career's headquarters are the garage of the city it began at, its own.
            const std::string garage =
                run_script::saved_unit(saved, "vehicle_garage", run_script::saved_text(saved, "base_hq_pound"));
            EXPECT_EQ(run_script::saved_text(garage, "city_name"), starts[i].what) << garage;
            EXPECT_EQ(run_script::saved_text(garage, "open"), "true") << garage;
        }
    }
    if (load) {
        // The load sets the truck down where the save on the climb has it, and it stands.
        SCOPED_TRACE("the load of the save on Hillcrest's climb");
        const morva::placement_t saved_at = saved_truck(run, climb_save), at_load = saved_truck(run, loaded);
        EXPECT_GT(saved_at.position.y, 20.0f) << "on the climb";
        EXPECT_LT((at_load.position - saved_at.position).length(), 0.2f);
        expect_stood_and_drove_off(run, loaded);
    }
}

INSTANTIATE_TEST_SUITE_P(game_start_run, untouched_start_run_t,
                         testing::Values("easy", "medium", "hard", "single_delivery"));

// A single delivery from Testville, begun as the new game page begins one, starts hitched:
// the truck stands in acme's yard in front of the job's trailer on its spot, facing out of
// the yard in the line of the spur's southbound lane, the trailer connected behind it. The
// engine started and the forward key held, the rig drives straight out through the gate
// (the script waits until the truck has left the yard, x 96 to 144 and z 60 to 104), then
// brakes on the spur before the junction: the trailer still hitched, upright, and no meter
// of the police risen.
TEST(game_start_run, a_single_delivery_starts_hitched_in_acmes_yard_and_drives_out_forward_without_an_offence)
{
    using run_script::BACKWARD_KEY;
    using run_script::FORWARD_KEY;
    game_run_t run("game_start_single");
    ASSERT_FALSE(run.folder.empty());
    run.script({"1 t_wait menu main main_menu_hdl",
                "+0.1s map /def/economy/initial_saves/easy boxtruck 0x8b0b0b default testville riverton machinery",
                "+0s t_wait splash loading", "+0s t_await_gone loading", "+0.5s save 1",
                "+0.3s t_key " + run_script::ENGINE_KEY, "+1.5s t_key_down " + FORWARD_KEY,
                "+0s t_wait_truck_out 96 60 144 104", "+0s t_key_up " + FORWARD_KEY,
                "+0s t_key_down " + BACKWARD_KEY, "+3s t_key_up " + BACKWARD_KEY, "+0.5s save 2", "+0.5s quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Trying to create the single delivery game..."), std::string::npos) << log;
    EXPECT_NE(log.find("t_wait_truck_out: the truck left"), std::string::npos) << log;
    for (const char* fault : {"[Actor]", "[phys", "The company could not start", "@@ui_trailer_lost@@"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    const std::string started = run.home_file("save/1/game.vkt"), out = run.home_file("save/2/game.vkt");
    EXPECT_NE(started.find(" assigned_trailer_connected: true"), std::string::npos) << started;
    const morva::placement_t start = saved_truck(run, 1), left = saved_truck(run, 2);
    morva::placement_t trailer;
    ASSERT_TRUE(run_script::saved_placement(started, "trailer_placement", &trailer)) << started;
    // In the yard, facing out along -z in the southbound lane's line, the trailer behind it.
    EXPECT_NEAR(start.position.x, 122.25f, 0.5f);
    EXPECT_GT(start.position.z, 80.0f);
    EXPECT_LT(start.orientation.get_cartes().z, -0.99f);
    EXPECT_GT(trailer.position.z, start.position.z + 5.0f);
    EXPECT_NEAR(trailer.position.x, start.position.x, 0.5f);

    // Out of the yard down the spur, ahead of where it started, still hitched and upright.
    EXPECT_LT(left.position.z, 60.0f) << left.position.x << " " << left.position.z;
    EXPECT_GT(left.position.z, 12.0f) << "short of the junction";
    EXPECT_NEAR(left.position.x, 122.25f, 1.5f);
    EXPECT_GT(left.orientation.rotate(morva::vec3(0.0f, 1.0f, 0.0f)).y, 0.99f);
    EXPECT_NE(out.find(" assigned_trailer_connected: true"), std::string::npos) << out;
    expect_police_meters_at_zero(out);
}

// A career saved in the view from behind the truck and loaded again shows that view: the
// camera behind the truck looking forward along it, the truck's paint in the middle of the
// picture and sky above, as before the save (the view had come back as the cab's camera
// turned round, looking back inside the cab). The view is saved and comes back as mode 1.
TEST(game_start_run, a_career_saved_in_the_behind_view_loads_in_the_behind_view_looking_forward)
{
    game_run_t run("game_start_view");
    ASSERT_FALSE(run.folder.empty());
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "+0.5s t_key " + run_script::BEHIND_VIEW_KEY,
                "+1s screenshot", "+0.5s save 3", "+0.1s map /home/save/3", "+0s t_wait splash loading",
                "+0s t_await_gone loading", "+1s screenshot", "+0.5s save 4", "+0.5s quit"});
    const int status = run.run(true, {"-map", "/def/economy/initial_saves/easy"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Trying to restore game state from (/home/save/3)..."), std::string::npos) << log;
    for (const char* fault : {"[Actor]", "Unable to restore game state"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    EXPECT_NE(run.home_file("save/3/game.vkt").find(" stored_camera_mode: 1\r\n"), std::string::npos)
        << run.home_file("save/3/game.vkt");
    EXPECT_NE(run.home_file("save/4/game.vkt").find(" stored_camera_mode: 1\r\n"), std::string::npos)
        << run.home_file("save/4/game.vkt");

    unsigned paint[2] = {};
    for (int shot = 0; shot < 2; ++shot) {
        SCOPED_TRACE(shot == 0 ? "before the save" : "after the load");
        host_run_image_t image;
        ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_0000" + std::to_string(shot) + ".png",
                                      &image))
            << log;
        ASSERT_EQ(image.width, 640u);
        paint[shot] = run_picture::count(image, run_picture::truck_paint, 0, image.height, 213, 427);
        RecordProperty(shot == 0 ? "paint_before" : "paint_after", int(paint[shot]));
        EXPECT_GT(paint[shot], 1500u);
        EXPECT_GT(run_picture::share(image, run_picture::sky, 0, 120), 0.9);
        EXPECT_GT(run_picture::share(image, run_picture::ground, 360, 480), 0.75);
    }
    // The same view of the same truck: about as much paint after the load as before.
    EXPECT_GT(paint[1] * 4, paint[0] * 3) << paint[0] << " " << paint[1];
    EXPECT_LT(paint[1] * 3, paint[0] * 4) << paint[0] << " " << paint[1];
}

}  // namespace
