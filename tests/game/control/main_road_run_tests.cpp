// main road host runs: a career begun from the main menu, a job taken at acme's depot by keys and clicks, its trailer hitched with the attach key, brought to riverworks and the cargo delivered and paid, the game saved and loaded again
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

using run_script::click;
using run_script::saved_text;
using run_script::saved_unit;
using run_script::pixel_x;
using run_script::pixel_y;

// Places of the sample window files: the middle of the first row (rows are 24 units
// high) of the job offer page's cargo list (240..520 across, top 644) and destination list
// (240..620, top 368), its Accept button; the message box's Close button.
constexpr float ROW = 24;
constexpr float CARGO_LEFT = 240, CARGO_RIGHT = 520, CARGO_TOP = 644;
constexpr float CARGO_X = 380, CARGO_Y = CARGO_TOP - ROW / 2;
constexpr float DEST_X = 430, DEST_Y = 368 - ROW / 2;
constexpr float ACCEPT_X = 895, ACCEPT_Y = 98;
constexpr float BOX_CLOSE_X = 512, BOX_CLOSE_Y = 317;

// Places of the sample map (x, z): Testville's garage node, where the career's truck starts
// in the depot spur's northbound lane facing into the yard, and acme's node 0, where the
// truck reports, 6 m inside the yard's gate (z 60) in the same line. Each has a 6 m circle.
constexpr float GARAGE_X = 117.75f, GARAGE_Z = 40.0f;
constexpr float ACME_X = 117.75f, ACME_Z = 66.0f;
constexpr float CIRCLE = 6.0f;
// The box truck's hook lies 3.2 m behind its origin and the box trailer's 5.2 m ahead of
// its own: a truck hitched to a trailer stands 8.4 m ahead of it.
constexpr float HITCHED_AHEAD = 8.4f;

using run_script::ACTIVATE_KEY;
using run_script::ATTACH_KEY;
using run_script::BACKWARD_KEY;
using run_script::BEHIND_VIEW_KEY;
using run_script::CAB_VIEW_KEY;
using run_script::ENGINE_KEY;
using run_script::FORWARD_KEY;
using run_script::PARKING_BRAKE_KEY;

// The number after the label in the first line at or after the offset that has it, or -1.
int number_after(const std::string& text, const char* label, size_t from = 0)
{
    const size_t at = text.find(label, from);
    if (at == std::string::npos)
        return -1;
    return std::atoi(text.c_str() + at + std::strlen(label));
}

// Component i (0 to 2) of the position of the placement the save file's attribute holds;
// NaN when the attribute is not there.
float saved_position(const std::string& file, const char* name, int i)
{
    morva::placement_t at;
    if (!run_script::saved_placement(file, name, &at))
        return NAN;
    return i == 0 ? at.position.x : i == 1 ? at.position.y : at.position.z;
}

// What every run of the main road must not log: a window file that failed other than the
// main menu's pages still to come, an unknown class, a missing counter part, and once the
// career's map is started, a physics fault.
void expect_clean_log(const std::string& log, size_t career_start = 0)
{
    for (const char* fault : {"is not a unit type name", "[phys", "missing counter part", "Failed to load ui script"}) {
        const size_t at = log.find(fault, fault[0] == '[' ? career_start : 0);
        EXPECT_EQ(at, std::string::npos) << log.substr(at == std::string::npos ? 0 : at, 160);
    }
}

// Pixels of the rectangle (pixels, right and bottom excluded) that differ from the colour
// at (ground_x, ground_y) by more than a little: text or paint over a plain ground.
unsigned differing_pixels(const host_run_image_t& image, unsigned left, unsigned top, unsigned right, unsigned bottom,
                          unsigned ground_x, unsigned ground_y)
{
    const unsigned char* ground = image.at(ground_x, ground_y);
    unsigned count = 0;
    for (unsigned y = top; y < bottom; ++y)
        for (unsigned x = left; x < right; ++x) {
            const unsigned char* p = image.at(x, y);
            count += std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) > 24 ? 1 : 0;
        }
    return count;
}

// Text pixels of a row (0 the first) of the job offer page's cargo list.
unsigned cargo_row_text(const host_run_image_t& image, unsigned row)
{
    const unsigned top = pixel_y(CARGO_TOP - float(row) * ROW) + 2, bottom = pixel_y(CARGO_TOP - float(row + 1) * ROW) - 2;
    const unsigned left = pixel_x(CARGO_LEFT) + 2, right = pixel_x(CARGO_RIGHT) - 40;
    return differing_pixels(image, left, top, right, bottom, right + 10, top);
}

// Pixels of the rows top to bottom (bottom excluded) in the player's truck's paint. Nothing
// else in the view of Testville's depot is that red; a truck not drawn, or drawn black,
// leaves none.
unsigned paint_pixels(const host_run_image_t& image, unsigned top, unsigned bottom)
{
    return run_picture::count(image, run_picture::truck_paint, top, bottom);
}

// A save slot's two files, handed from one run to the next.
struct save_t {
    std::string info, game;
};

// The economy file with its truck placement replaced: the truck in front of the trailer's
// saved placement, facing the way it faces, its hook on the trailer's. Empty when the file
// has no trailer placement or no truck placement line.
std::string truck_in_front_of_the_trailer(const std::string& game)
{
    morva::placement_t trailer;
    const std::string key = "\n truck_placement: ";
    const size_t at = game.find(key);
    if (!run_script::saved_placement(game, "trailer_placement", &trailer) || at == std::string::npos)
        return "";
    const morva::vec3 ahead = trailer.orientation.get_cartes();
    const morva::vec3 p = trailer.position + ahead * HITCHED_AHEAD;
    const morva::quat_t& q = trailer.orientation;
    char line[256];
    std::snprintf(line, sizeof line, "(%.9g, %.9g, %.9g) (%.9g; %.9g, %.9g, %.9g)", double(p.x), double(p.y),
                  double(p.z), double(q.w), double(q.x), double(q.y), double(q.z));
    const size_t from = at + key.size();
    size_t end = game.find('\n', from);
    if (end != std::string::npos && end > from && game[end - 1] == '\r')
        --end;
    return game.substr(0, from) + line + game.substr(end);
}

// The delivery of the second run: at Riverworks the unhitched trailer's cargo is paid; the
// save after it.
void expect_delivered(const game_run_t& run, const std::string& log, const std::string& job_save_game,
                      save_t* delivered)
{
    // The job goes to Riverworks' unload point in Riverton, 2 whole km from Testville: it pays
    // what the offer listed, more than nothing.
    const std::string job = saved_unit(job_save_game, "player_job", saved_text(job_save_game, "current_job"));
    ASSERT_EQ(saved_text(job, "target_company"), "company.volatile.riverworks") << job;
    ASSERT_NE(saved_text(job, "target_placement").find("(2540, 1, 95)"), std::string::npos) << job;
    const long long offered = std::atoll(saved_text(job, "reward").c_str());
    EXPECT_GT(offered, 0) << job;
    EXPECT_NE(log.find("Teleporting to company Riverworks, branch riverton."), std::string::npos) << log;

    // The congratulation box showed and the click on its Close hid it.
    const size_t boxed = log.find("t_wait: window 'msgbox' of class 'dialog' is visible");
    ASSERT_NE(boxed, std::string::npos) << log;
    // The script's listing after the click (the waits before list the windows too).
    const size_t listed = log.find(": ui !ls", boxed);
    ASSERT_NE(listed, std::string::npos) << log;
    const size_t box = log.find("msgbox ", listed);
    ASSERT_NE(box, std::string::npos) << log.substr(listed);
    EXPECT_EQ(log.compare(log.find_first_not_of(' ', log.find("dialog", box) + 6), 3, "av "), 0)
        << log.substr(box, 80);

    // Paid: the delivery's line in the event log names the reward and the trailer's damage
    // penalty, and the bank holds the balance before plus the one less the other.
    const std::string saved = run.home_file("save/1/game.vkt");
    const size_t line = saved.find("@@ui_job_reward@@ $");
    ASSERT_NE(line, std::string::npos) << saved;
    auto money = [&](size_t at) {
        std::string digits;
        for (const char* p = saved.c_str() + at; std::isdigit(static_cast<unsigned char>(*p)) || *p == ','; ++p)
            if (*p != ',')
                digits += *p;
        return std::atoll(digits.c_str());
    };
    const long long reward = money(line + std::strlen("@@ui_job_reward@@ $"));
    const size_t penalty_at = saved.find("@@ui_damage_penalty@@ $", line);
    ASSERT_NE(penalty_at, std::string::npos) << saved;
    const long long penalty = money(penalty_at + std::strlen("@@ui_damage_penalty@@ $"));
    const long long before = std::atoll(saved_text(job_save_game, "money_account").c_str());
    testing::Test::RecordProperty("reward", int(reward));
    testing::Test::RecordProperty("damage_penalty", int(penalty));
    EXPECT_GT(reward, 0) << saved;
    EXPECT_EQ(reward, offered) << saved;
    EXPECT_LE(penalty, reward);
    EXPECT_EQ(std::atoll(saved_text(saved, "money_account").c_str()), before + reward - penalty) << saved;
    EXPECT_EQ(saved_text(saved, "current_job"), "null") << saved;
    // The career's event log holds the job taken and its delivery.
    EXPECT_NE(saved.find("@@ui_new_job@@ Acme(Testville) -> "), std::string::npos) << saved;
    *delivered = {run.home_file("save/1/info.vkt"), saved};
}

// The first run: a career begun from the main menu drives into acme's yard and takes a job
// there by keys and clicks; the save it leaves with the job (2). The job's trailer stands on
// the yard's trailer spot, facing out of the yard, for the truck to turn and back onto.
void take_a_job(save_t* taken)
{
    game_run_t run("main_road_run");
    ASSERT_FALSE(run.folder.empty());
    // Frames count again once each wait is over, so a slow machine takes no more frames
    // than it can draw. The career's loading window shows through the world's loading and
    // its start countdown; the world's part comes once it is gone, timed on the script's
    // clock (the game's time), so that the truck drives as far on any machine.
    // The main menu in a picture, then the career begun on the New game page.
    std::vector<std::string> lines = run_script::new_career(run_script::EASY, "Ann Lee");
    lines.insert(lines.begin() + 1, "100 screenshot");
    lines.insert(lines.end(), {
        "+0.5s phys_info", "+0.1s save 3",
        // The view from behind the truck (camera2) in a picture once the game shows it standing
        // still; the cab's again only once the picture is written: on a busy machine a frame
        // slower than the time between the two would draw the cab's view into the picture.
        "+0.1s t_key " + BEHIND_VIEW_KEY, "+0s t_wait_view 1", "+0s screenshot", "+0s t_wait_log kivr_00001.png",
        "+0s t_key " + CAB_VIEW_KEY, "+0s t_wait_view 2",
        // The engine started, forwards up the spur until the truck is 6 m before the yard's
        // gate (z 54), then braked to a stop and the parking brake set: it comes to rest in
        // the yard within acme's circle, near its node 0 (z 65 at twenty frames a second,
        // 67.5 at eight).
        "+0.3s t_key " + ENGINE_KEY, "+1.5s t_key_down " + FORWARD_KEY, "+0s t_wait_truck_out -inf -inf inf 54",
        "+0s t_key_up " + FORWARD_KEY, "+0s t_key_down " + BACKWARD_KEY, "+3s t_key_up " + BACKWARD_KEY,
        "+0s t_key " + PARKING_BRAKE_KEY,
        // Standing there, acme's hint is the display's: once it is up the activate key opens
        // its job offers; the first cargo and destination are taken.
        "+0s t_wait_log Service hint shown: job_offer", "+0s t_key " + ACTIVATE_KEY,
        "+0s t_wait notebook job_offer", "+0.5s screenshot", "+0s t_wait_log kivr_00002.png",
        click("+1s", CARGO_X, CARGO_Y), click("+1s", DEST_X, DEST_Y), click("+1s", ACCEPT_X, ACCEPT_Y),
        "+1.5s save 2", "+0.5s quit"});
    run.script(lines);
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    const size_t started = log.find("map /def/economy/initial_saves/easy");
    ASSERT_NE(started, std::string::npos) << log;
    expect_clean_log(log, started);

    // The main menu with the small emblem in its place at the top: its blue disc.
    EXPECT_NE(log.find("t_wait: window 'main' of class 'menu' is visible"), std::string::npos) << log;
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    const unsigned char* disc = image.at(271, 83);
    EXPECT_GT(int(disc[2]), int(disc[0]) + 60) << int(disc[0]) << " " << int(disc[1]) << " " << int(disc[2]);

    // The new game page's easy difficulty, Testville and the typed name start the career.
    EXPECT_NE(log.find("map /def/economy/initial_saves/easy testville \"Ann Lee\""), std::string::npos) << log;
    EXPECT_NE(log.find("Trying to restore game state from (/def/economy/initial_saves/easy)..."), std::string::npos)
        << log;
    for (const char* fault : {"Unable to find the link to hq", "[game] The world could not be started",
                              "Unable to restore game state", "[Actor]"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    // In the world: the truck's body and four wheels and the trailer's body and two wheels.
    const size_t gone = log.find("t_await_gone: window 'loading' is gone");
    const size_t info = log.find(": phys_info", gone == std::string::npos ? 0 : gone);
    ASSERT_NE(gone, std::string::npos) << log;
    ASSERT_NE(info, std::string::npos) << log;
    EXPECT_GE(number_after(log, "Actors dynamic count ", info), 8) << log;

    // Seen from behind (camera2), the truck stands ahead across the middle of the picture, its
    // lower part partly behind the job offers hint: its paint shows below the middle, and
    // more of it above.
    const size_t behind = log.find("t_wait_view: view mode 1 at");
    ASSERT_NE(behind, std::string::npos) << log;
    EXPECT_NE(log.find("Screenshot written: '/home/screenshot/kivr_00001.png'", behind), std::string::npos) << log;
    EXPECT_NE(log.find("t_wait_view: view mode 2 at", behind), std::string::npos) << log;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00001.png", &image)) << log;
    const unsigned lower_paint = paint_pixels(image, image.height / 2, image.height);
    testing::Test::RecordProperty("truck_paint_pixels_lower_half", int(lower_paint));
    EXPECT_GT(lower_paint, 200u);
    EXPECT_GT(paint_pixels(image, 0, image.height), 2000u);

    // The career saved once in the world: the player named, the truck in Testville's garage
    // and the trailer hitched in line behind it.
    const std::string start = run.home_file("save/3/game.vkt");
    EXPECT_NE(start.find(" name: \"Ann Lee\""), std::string::npos) << start;
    const float truck_x = saved_position(start, "truck_placement", 0);
    const float truck_z = saved_position(start, "truck_placement", 2);
    EXPECT_LT(std::hypot(truck_x - GARAGE_X, truck_z - GARAGE_Z), 1.0f) << start;
    EXPECT_NEAR(saved_position(start, "trailer_placement", 0), truck_x, 0.1f) << start;
    EXPECT_LT(saved_position(start, "trailer_placement", 2), truck_z - 4.0f) << start;
    EXPECT_EQ(saved_text(start, "assigned_trailer_connected"), "true") << start;

    // The activate key, with the truck standing in acme's circle only, opened the notebook on
    // acme's job offers: the first cargo row is filled, a row far below is empty.
    EXPECT_NE(log.find("t_wait: window 'job_offer' of class 'notebook' is visible"), std::string::npos) << log;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00002.png", &image)) << log;
    const unsigned first = cargo_row_text(image, 0), far_below = cargo_row_text(image, 12);
    testing::Test::RecordProperty("first_cargo_row_pixels", int(first));
    EXPECT_GT(first, 40u) << far_below;
    EXPECT_LT(far_below, 10u) << first;

    // The job is the career's, from acme in Testville to another city, and the truck stands
    // where it took it; its trailer (the career's own, gone to the job) stands unhitched on
    // the yard's trailer spot at the far side, facing out of the yard.
    const std::string saved = run.home_file("save/2/game.vkt");
    const float x = saved_position(saved, "truck_placement", 0), z = saved_position(saved, "truck_placement", 2);
    EXPECT_LT(std::hypot(x - ACME_X, z - ACME_Z), CIRCLE) << x << " " << z;
    EXPECT_GT(std::hypot(x - GARAGE_X, z - GARAGE_Z), CIRCLE) << x << " " << z;
    EXPECT_NE(saved.find("@@ui_new_job@@ Acme(Testville) -> "), std::string::npos) << saved;
    const std::string job = saved_unit(saved, "player_job", saved_text(saved, "current_job"));
    const std::string city = saved_text(job, "target_city");
    EXPECT_TRUE(city == "Riverton" || city == "Hillcrest") << saved;
    EXPECT_EQ(saved_text(saved, "assigned_trailer_connected"), "false") << saved;
    morva::placement_t trailer;
    ASSERT_TRUE(run_script::saved_placement(saved, "trailer_placement", &trailer)) << saved;
    EXPECT_GT(trailer.position.z, 90.0f) << trailer.position.x;
    EXPECT_LT(trailer.orientation.get_cartes().z, -0.99f);
    *taken = {run.home_file("save/2/info.vkt"), saved};
}

// The second run: the save with the job loaded with its truck set down in front of the job's
// trailer (as a driver brings it there, turned in the yard and backed up to the trailer): once
// the hint is up the attach key hitches the trailer. The developer's teleport brings truck
// and trailer to Riverworks' yard, heading as they were, and the cargo is delivered there;
// the save after the delivery (1).
void hitch_and_deliver(const save_t& taken, save_t* delivered)
{
    game_run_t run("main_road_run");
    ASSERT_FALSE(run.folder.empty());
    const std::string in_front = truck_in_front_of_the_trailer(taken.game);
    ASSERT_FALSE(in_front.empty()) << taken.game;
    // The same slot as the save came from: its information names its own economy file.
    std::filesystem::create_directories(run.documents + "/Morva/save/2");
    std::ofstream(run.documents + "/Morva/save/2/game.vkt", std::ios::binary) << in_front;
    std::ofstream(run.documents + "/Morva/save/2/info.vkt", std::ios::binary) << taken.info;
    run.script({
        "1 t_wait splash loading", "2 t_await_gone loading",
        // The hint, the attach key; the teleport (the truck on Riverworks' node 0 at z 100,
        // facing out of its yard towards the avenue as it faced out of acme's, the trailer's
        // wheels 12 m behind it), the cab's view again, the engine started and the parking
        // brake the load set let go, on until the truck is 10 m further south (z 90) and
        // braked to a stop; once the unload hint is up (the trailer's wheels near the unload
        // point at z 95) the attach key unhitches the trailer, and the congratulation box is
        // closed by a click.
        "+0s t_wait_log Trailer hint shown: attach", "+0s t_key " + ATTACH_KEY, "+1s uset g_developer 1",
        "+0.1s cheat company 1 0", "+0.5s t_key " + CAB_VIEW_KEY, "+0.1s t_key " + ENGINE_KEY,
        "+1.5s t_key " + PARKING_BRAKE_KEY, "+0.5s t_key_down " + FORWARD_KEY, "+0s t_wait_truck_out -inf 90 inf inf",
        "+0s t_key_up " + FORWARD_KEY, "+0s t_key_down " + BACKWARD_KEY, "+2.5s t_key_up " + BACKWARD_KEY,
        "+0s t_wait_log Trailer hint shown: unload",
        "+0s t_key " + ATTACH_KEY, "+0s t_wait dialog msgbox", click("+1s", BOX_CLOSE_X, BOX_CLOSE_Y), "+1s ui !ls",
        "+0.5s save 1", "+0.5s quit"});
    const int status = run.run(true, {"-map", "/home/save/2"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    expect_clean_log(log);
    EXPECT_NE(log.find("Trying to restore game state from (/home/save/2)..."), std::string::npos) << log;
    expect_delivered(run, log, taken.game, delivered);
}

// The second run: the game saved after the delivery loads with the same bank and no job.
void load_the_delivered_game(const save_t& delivered)
{
    const std::string& delivered_save_game = delivered.game;
    game_run_t run("main_road_run");
    ASSERT_FALSE(run.folder.empty());
    std::filesystem::create_directories(run.documents + "/Morva/save/1");
    std::ofstream(run.documents + "/Morva/save/1/game.vkt", std::ios::binary) << delivered_save_game;
    std::ofstream(run.documents + "/Morva/save/1/info.vkt", std::ios::binary) << delivered.info;
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "3 save 2", "10 quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    expect_clean_log(log);
    EXPECT_NE(log.find("t_await_gone: window 'loading' is gone"), std::string::npos) << log;

    const std::string saved = run.home_file("save/2/game.vkt");
    const std::string bank = saved_unit(saved, "bank", saved_text(saved, "bank"));
    EXPECT_FALSE(bank.empty()) << saved;
    EXPECT_EQ(bank, saved_unit(delivered_save_game, "bank", saved_text(delivered_save_game, "bank")));
    for (const char* name : {"money_account", "current_job", "assigned_trailer", "assigned_trailer_connected"})
        EXPECT_EQ(saved_text(saved, name), saved_text(delivered_save_game, name)) << name;
    EXPECT_EQ(saved_text(saved, "current_job"), "null");
}

// Three runs, each starting from the save the one before leaves.
TEST(main_road_run, from_the_main_menu_a_job_taken_delivered_and_paid_is_saved_and_loaded_again)
{
    save_t taken, delivered;
    {
        SCOPED_TRACE("the career begun from the main menu takes a job at acme");
        ASSERT_NO_FATAL_FAILURE(take_a_job(&taken));
    }
    {
        SCOPED_TRACE("the job's trailer hitched and delivered at Riverworks");
        ASSERT_NO_FATAL_FAILURE(hitch_and_deliver(taken, &delivered));
    }
    SCOPED_TRACE("the game saved after the delivery loads with the same bank and no job");
    load_the_delivered_game(delivered);
}

}  // namespace
