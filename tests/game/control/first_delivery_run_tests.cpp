// first delivery host runs: careers begun at each sample garage and the single delivery take acme's job to Riverworks, drive it there on the player's keys along the roads, unload and are paid
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/control/sample_map_routes.h"
#include "tests/game/host_run/game_run.h"

namespace {

using run_script::saved_real;
using run_script::saved_text;
using run_script::saved_unit;
namespace routes = sample_routes;

// The runs draw into a window of 160 x 120 pixels: a delivery draws thousands of frames on
// the software rasteriser, whose time grows with the pixels (the same drive took three times
// the CPU time in 640 x 480). The notebook's rows and buttons and the traffic lights' lamps
// are found there all the same.
constexpr unsigned WIDTH = 160, HEIGHT = 120;
const char* const MODE = "160x120x32x0";

// Places of the sample window files (reference units): the middle of the first row of the
// job offer page's cargo list (machinery, which only Riverworks takes) and of its
// destination list, its Accept button, the notebook's Close button and the message box's.
constexpr float CARGO_X = 380, CARGO_Y = 632;
constexpr float DEST_X = 430, DEST_Y = 356;
constexpr float ACCEPT_X = 895, ACCEPT_Y = 98;
constexpr float NOTEBOOK_CLOSE_X = 910, NOTEBOOK_CLOSE_Y = 38;
constexpr float BOX_CLOSE_X = 512, BOX_CLOSE_Y = 317;

using run_script::ACTIVATE_KEY;
using run_script::ATTACH_KEY;
using run_script::ENGINE_KEY;
using run_script::LIGHTS_KEY;

// The speeds of the drives (km/h): in the depot's yard, backing, up to a light, into
// Riverworks' yard and on the roads. AI traffic keeps to 40 to 48 km/h and sees nothing
// behind it: a truck that caught one up would run into it.
constexpr int YARD = 12, BACKING = 6, UP_TO_A_LIGHT = 20, INTO_A_YARD = 25, ROAD = 38;

// The most a part may wear on a delivery (its trailer's wear takes that share of the pay).
constexpr float WEAR_MAX = 0.05f;

std::string click(const char* when, float x, float y)
{
    return run_script::click(when, x, y, WIDTH, HEIGHT);
}

// A drive of the script: on through the points at the speed (km/h), given up after the
// seconds; "stop" and "back" as the command takes them; from the time the script gives (once
// the line before it has run).
std::string drive(int kmh, int seconds, const char* points, const char* how = "", const char* when = "+0s")
{
    return std::string(when) + " t_drive " + std::to_string(kmh) + " " + std::to_string(seconds) + " " + points +
           (how[0] ? std::string(" ") + how : std::string());
}

// A second and a half after the engine's key the engine runs. Every run turns the lights on
// with it, as a player does before a long drive: the game's clock runs faster than the
// wall's, and driving without lights once it is dark is an offence.
const char* const ENGINE_STARTED = "+1.5s";

std::string wait_green(const char* lamps)
{
    return std::string("+0s t_wait_green ") + lamps;
}

// The lines that begin a career at a city's garage from the main menu, as the new game page
// does, and start its engine and lights.
std::vector<std::string> career_at(const char* difficulty, const char* city)
{
    return {"1 t_wait menu main main_menu_hdl",
            std::string("+0.1s map /def/economy/initial_saves/") + difficulty + " " + city + " Ann",
            "+0s t_wait splash loading", "+0s t_await_gone loading", "+0.5s t_key " + ENGINE_KEY,
            "+0.2s t_key " + LIGHTS_KEY};
}

// Standing at acme's reporting point: once acme's hint is up the activate key opens the
// notebook on its job offers; machinery to Riverworks is taken (save 2) and the notebook
// closed. The job's trailer stands on the yard's trailer spot: the truck turns round in the
// yard, backs up to it and hitches it with the attach key once its hint is up.
std::vector<std::string> take_acmes_job()
{
    return {"+0s t_wait_log Service hint shown: job_offer", "+0s t_key " + ACTIVATE_KEY,
            "+0s t_wait notebook job_offer", click("+1s", CARGO_X, CARGO_Y), click("+1s", DEST_X, DEST_Y),
            click("+1s", ACCEPT_X, ACCEPT_Y), "+1.5s save 2", click("+0.5s", NOTEBOOK_CLOSE_X, NOTEBOOK_CLOSE_Y),
            drive(YARD, 60, routes::ACME_TURN_ROUND, "stop", "+1s"),
            drive(BACKING, 60, routes::BACK_TO_THE_TRAILER, "stop back"),
            "+0s t_wait_log Trailer hint shown: attach", "+0s t_key " + ATTACH_KEY};
}

// With the job's trailer hitched: down the spur to its light (from the time given), through
// the junction towards Riverton and into Riverworks' yard; once the unload hint is up (save
// 3) the attach key unhitches the trailer at the unload point, which delivers the cargo, and
// the message box saying so is closed.
std::vector<std::string> deliver_at_riverworks(const char* when = "+0s")
{
    return {drive(UP_TO_A_LIGHT, 90, routes::ACME_TO_THE_SPUR_LIGHT, "stop", when), wait_green(routes::SPUR_LIGHT),
            drive(ROAD, 360, routes::SPUR_TO_RIVERTON), drive(INTO_A_YARD, 120, routes::INTO_RIVERWORKS, "stop"),
            "+0s t_wait_log Trailer hint shown: unload", "+0s save 3", "+1s t_key " + ATTACH_KEY,
            "+0s t_wait dialog msgbox", click("+1s", BOX_CLOSE_X, BOX_CLOSE_Y)};
}

// From the road from Riverton at the junction east of Testville, its light waited for, into
// the spur and up to acme's reporting point.
std::vector<std::string> from_the_junction_to_acme()
{
    return {wait_green(routes::RIVERTON_ROAD_LIGHT), drive(ROAD, 120, routes::JUNCTION_TO_ACME, "stop")};
}

// What a run left: its exit status, the log, the CPU time of the program and the wall time.
struct run_result_t {
    int status = -1;
    std::string log;
    double cpu_seconds = 0, wall_seconds = 0;
};

double children_cpu_seconds()
{
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Runs the program in the small window with the script and the launcher's extra words; the
// CPU and wall time are recorded with the case and printed.
run_result_t run_delivery(game_run_t& run, const std::vector<std::string>& lines,
                          const std::vector<std::string>& extra = {})
{
    run_result_t result;
    run.mode = MODE;
    run.script(lines);
    const double cpu = children_cpu_seconds();
    const auto wall = std::chrono::steady_clock::now();
    result.status = run.run(true, extra);
    result.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    result.cpu_seconds = children_cpu_seconds() - cpu;
    result.log = run.log_text();
    testing::Test::RecordProperty("cpu_seconds", int(result.cpu_seconds));
    testing::Test::RecordProperty("wall_seconds", int(result.wall_seconds));
    std::printf("The run took %.0f s of CPU time and %.0f s on the wall clock.\n", result.cpu_seconds,
                result.wall_seconds);
    return result;
}

// The lines of the log that tell how the drives went: the drives, the waits at lights and
// the police.
std::string drive_lines(const std::string& log)
{
    std::string lines;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        if ((line.find("t_drive: ") != std::string::npos || line.find("t_wait_green: ") != std::string::npos ||
             line.find("[police]") != std::string::npos) &&
            line.find("[game_script]") == std::string::npos)
            lines += line + "\n";
        at = end + 1;
    }
    return lines;
}

// Every drive reached its end and every light was waited for: none gave up or knocked
// against anything, and no patrol car came after the truck.
void expect_clean_drives(const run_result_t& result)
{
    const std::string drives = drive_lines(result.log);
    for (const char* fault : {"t_drive: gave up", "t_wait_green: gave up", "t_drive: a knock",
                              "The police car chases the truck", "The police stopped the truck"})
        EXPECT_EQ(drives.find(fault), std::string::npos) << fault << "\n" << drives;
    for (const char* fault : {"[phys", "Unable to restore game state", "Unable to find"})
        EXPECT_EQ(result.log.find(fault), std::string::npos) << fault;
}

// The police meter of driving on without the rest the driver needs.
constexpr int NO_REST_METER = 1;

// A save's police meters are all 0 (but the one of driving without rest, when `rested` is
// false) and no part of its vehicles wore above WEAR_MAX.
void expect_no_offence_and_no_wear(const std::string& saved, bool rested)
{
    for (int i = 0; i < 8; ++i) {
        if (i == NO_REST_METER && !rested)
            continue;
        const std::string name = "police_offences_meter[" + std::to_string(i) + "]";
        float meter = -1.0f;
        EXPECT_TRUE(saved_real(saved, name, &meter)) << name;
        EXPECT_EQ(meter, 0.0f) << name;
    }
    for (const char* name : {"wear", "trailer_wear"}) {
        float wear = 0.0f;
        for (size_t from = 0; saved_real(saved, name, &wear, from);
             from = saved.find(std::string(" ") + name + ": ", from) + 1)
            EXPECT_LE(wear, WEAR_MAX) << name;
    }
}

// The whole dollars that follow the label in the text (a save, a box's text), written with
// thousands commas; -1 when the label is not there.
long long money_after(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return -1;
    std::string digits;
    for (const char* p = text.c_str() + at + label.size(); std::isdigit(static_cast<unsigned char>(*p)) || *p == ',';
         ++p)
        if (*p != ',')
            digits += *p;
    return digits.empty() ? -1 : std::atoll(digits.c_str());
}

// The job taken (save 2) goes from acme to Riverworks' unload point for a reward; on arrival
// (save 3) the trailer is still hitched, the police has nothing against the truck and
// nothing wore; after the delivery (save 4, with `paid`) the job is done, the event log holds
// its reward and the damage penalty, small as the trailer's wear, and the bank rose by the
// one less the other.
void expect_delivered(const game_run_t& run, bool paid, bool rested = true, long long* job_reward = nullptr)
{
    const std::string job_save = run.home_file("save/2/game.vkt");
    const std::string job = saved_unit(job_save, "player_job", saved_text(job_save, "current_job"));
    ASSERT_FALSE(job.empty()) << job_save;
    EXPECT_EQ(saved_text(job, "target_company"), "company.volatile.riverworks") << job;
    const long long reward = std::atoll(saved_text(job, "reward").c_str());
    EXPECT_GT(reward, 0) << job;
    if (job_reward)
        *job_reward = reward;

    const std::string arrived = run.home_file("save/3/game.vkt");
    ASSERT_FALSE(arrived.empty());
    EXPECT_EQ(saved_text(arrived, "assigned_trailer_connected"), "true");
    EXPECT_EQ(saved_text(arrived, "current_job"), saved_text(job_save, "current_job"));
    expect_no_offence_and_no_wear(arrived, rested);
    if (!paid)
        return;

    const std::string delivered = run.home_file("save/4/game.vkt");
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(saved_text(delivered, "current_job"), "null");
    expect_no_offence_and_no_wear(delivered, rested);
    EXPECT_EQ(money_after(delivered, "@@ui_job_reward@@ $"), reward) << delivered;
    const long long penalty = money_after(delivered, "@@ui_damage_penalty@@ $");
    EXPECT_GE(penalty, 0) << delivered;
    EXPECT_LE(double(penalty), double(reward) * WEAR_MAX);
    const long long before = std::atoll(saved_text(job_save, "money_account").c_str());
    EXPECT_EQ(std::atoll(saved_text(delivered, "money_account").c_str()), before + reward - penalty);
    testing::Test::RecordProperty("reward", int(reward));
    testing::Test::RecordProperty("damage_penalty", int(penalty));
}

// The easy career as "./run -map /def/economy/initial_saves/easy" starts it, at Testville's
// garage on the spur below acme's yard with its own trailer hitched: on up to acme's
// reporting point, the job taken (the career's trailer goes to the job, on the yard's
// trailer spot), the truck turned round in the yard, backed up to the trailer and hitched,
// out down the spur and through the junction to Riverworks, unloaded and paid.
TEST(first_delivery_run, the_easy_career_from_testvilles_garage_takes_acmes_job_to_riverworks_and_is_paid)
{
    game_run_t run("first_delivery");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 900;
    std::vector<std::string> lines = {"1 t_wait splash loading", "2 t_await_gone loading",
                                      "+0.5s t_key " + ENGINE_KEY, "+0.2s t_key " + LIGHTS_KEY,
                                      drive(15, 60, routes::GARAGE_TO_ACME, "stop", ENGINE_STARTED)};
    for (const auto& part : {take_acmes_job(), deliver_at_riverworks()})
        lines.insert(lines.end(), part.begin(), part.end());
    lines.insert(lines.end(), {"+1s save 4", "+0.5s quit"});
    const run_result_t result = run_delivery(run, lines, {"-map", "/def/economy/initial_saves/easy"});
    EXPECT_TRUE(host_run_clean(result.status)) << result.status << "\n" << drive_lines(result.log);
    expect_clean_drives(result);
    expect_delivered(run, true);
}

// The long drives of the careers begun at Riverton's and Hillcrest's garages (about 5 and 7 km
// with the trailer's way) take the game's clock through most of a day (a game minute to the
// second): the driver comes to Riverworks on duty past its 12 hours, which the police count
// as driving without rest until he sleeps. A player rests on the way (the notebook's advance
// time, in the sleeper cab); these runs leave that meter out.
//
// The easy career begun at the city's garage drives the way to the junction east of
// Testville, waits for its light, goes up the spur to acme, takes its job as at Testville and
// brings it to Riverworks.
void career_fetches_acmes_job_and_delivers_it(const char* city, const std::vector<std::string>& way_to_testville)
{
    game_run_t run("first_delivery");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 1500;
    std::vector<std::string> lines = career_at("easy", city);
    for (const auto& part :
         {way_to_testville, from_the_junction_to_acme(), take_acmes_job(), deliver_at_riverworks()})
        lines.insert(lines.end(), part.begin(), part.end());
    lines.insert(lines.end(), {"+1s save 4", "+0.5s quit"});
    const run_result_t result = run_delivery(run, lines);
    EXPECT_TRUE(host_run_clean(result.status)) << result.status << "\n" << drive_lines(result.log);
    expect_clean_drives(result);
    expect_delivered(run, true, false);
}

// From Riverton's garage, the rig facing east on the avenue: on over the bridge,
// round on the country road beyond it and back through Riverton to Testville.
TEST(first_delivery_run, a_career_begun_at_rivertons_garage_fetches_acmes_job_and_delivers_it_at_riverworks)
{
    career_fetches_acmes_job_and_delivers_it(
        "riverton", {drive(ROAD, 120, routes::RIVERTON_GARAGE_TO_THE_TURN, "", ENGINE_STARTED),
                     drive(ROAD, 120, routes::TURN_ROUND_PAST_THE_BRIDGE),
                     drive(ROAD, 120, routes::HILLCREST_ROAD_TO_THE_BRIDGE),
                     drive(ROAD, 360, routes::BRIDGE_TO_TESTVILLE, "stop")});
}

// From Hillcrest's garage, the rig facing down the climb: down it, along the country road
// with a stop at the scales, on to Riverton and through it to Testville.
TEST(first_delivery_run, a_career_begun_at_hillcrests_garage_fetches_acmes_job_and_delivers_it_at_riverworks)
{
    career_fetches_acmes_job_and_delivers_it(
        "hillcrest", {drive(ROAD, 240, routes::HILLCREST_GARAGE_TO_THE_BEND, "", ENGINE_STARTED),
                      drive(ROAD, 120, routes::TO_THE_SCALES_WESTBOUND, "stop"),
                      drive(ROAD, 240, routes::HILLCREST_ROAD_TO_THE_BRIDGE, "", "+5s"),
                      drive(ROAD, 360, routes::BRIDGE_TO_TESTVILLE, "stop")});
}

// The single delivery from Testville to Riverton: the truck starts hitched to the job's
// trailer on acme's trailer spot (save 2), drives it to Riverworks and unloads; the message
// box that says the cargo is delivered and what it pays, the run's only box, ends the game,
// back to the main menu.
TEST(first_delivery_run, the_single_delivery_from_testville_to_riverton_is_driven_to_its_end)
{
    game_run_t run("first_delivery");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 900;
    std::vector<std::string> lines = {
        "1 t_wait menu main main_menu_hdl",
        "+0.1s map /def/economy/initial_saves/easy boxtruck 0x8b0b0b default testville riverton machinery",
        "+0s t_wait splash loading", "+0s t_await_gone loading", "+0s save 2", "+0.5s t_key " + ENGINE_KEY,
        "+0.2s t_key " + LIGHTS_KEY};
    for (const std::string& line : deliver_at_riverworks(ENGINE_STARTED))
        lines.push_back(line);
    lines.insert(lines.end(), {"+0s t_wait menu main main_menu_hdl", "+0.5s quit"});
    const run_result_t result = run_delivery(run, lines);
    EXPECT_TRUE(host_run_clean(result.status)) << result.status << "\n" << drive_lines(result.log);
    expect_clean_drives(result);
    EXPECT_NE(result.log.find("Trying to create the single delivery game..."), std::string::npos);
    long long reward = 0;
    expect_delivered(run, false, true, &reward);
    // The box (each box's title and text are logged as it is asked for) says the cargo is
    // delivered, pays the job's reward and takes a damage penalty small as the trailer's wear.
    const std::string congratulation = "[game] Message box 'Congratulations': ";
    const size_t asked = result.log.find(congratulation);
    ASSERT_NE(asked, std::string::npos) << drive_lines(result.log);
    const size_t other = result.log.find("[game] Message box '");
    EXPECT_EQ(other, asked) << "a box before the delivery's: " << result.log.substr(other, 160);
    EXPECT_EQ(result.log.find("[game] Message box '", asked + 1), std::string::npos) << "a box after the delivery's";
    const size_t text_at = asked + congratulation.size();
    const std::string text = result.log.substr(text_at, result.log.find('\n', text_at) - text_at);
    EXPECT_EQ(text.rfind("The cargo is delivered.", 0), 0u) << text;
    EXPECT_EQ(money_after(text, "Reward: $"), reward) << text;
    const long long penalty = money_after(text, "Damage penalty: $");
    EXPECT_GE(penalty, 0) << text;
    EXPECT_LE(double(penalty), double(reward) * WEAR_MAX) << text;
    testing::Test::RecordProperty("reward", int(reward));
    testing::Test::RecordProperty("damage_penalty", int(penalty));
    // That box showed and closed, and the game went back to the main menu.
    const size_t boxed = result.log.find("t_wait: window 'msgbox' of class 'dialog' is visible", asked);
    ASSERT_NE(boxed, std::string::npos) << drive_lines(result.log);
    EXPECT_NE(result.log.find("t_wait: window 'main' of class 'menu' is visible", boxed), std::string::npos);
}

}  // namespace
