// trailer host run: the easy career started at its headquarters from the frame script, its truck towing the sample trailer through the countdown, seconds of the running world and a reload of the save; the physics counted and a screenshot taken
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "mvcore/math/placement.h"
#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

using morva::placement_t;
using morva::quat_t;
using morva::vec3;

// The number after "Actors dynamic count " in the first physics listing after the offset,
// or -1 when there is none.
int dynamic_actors_after(const std::string& log, size_t from)
{
    const char* label = "Actors dynamic count ";
    const size_t at = log.find(label, from);
    if (at == std::string::npos)
        return -1;
    return std::atoi(log.c_str() + at + std::char_traits<char>::length(label));
}

using run_script::saved_placement;

// The career's clock in the save, in seconds of the running world: its minutes and its
// ticks of 1/30 s, thirty ticks a minute. It stands still through the start countdown.
// Negative when the save has no clock.
double saved_clock(const std::string& file)
{
    const size_t minutes = file.find(" game_time: ");
    const size_t ticks = file.find(" game_time_ticks: ");
    if (minutes == std::string::npos || ticks == std::string::npos)
        return -1.0;
    return std::strtod(file.c_str() + minutes + 12, nullptr) + std::strtod(file.c_str() + ticks + 18, nullptr) / 30.0;
}

// The heading of a placement's forward axis (-z), in degrees about the vertical; pitch
// and roll do not count.
float heading(const placement_t& at)
{
    const vec3 forward = at.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    return std::atan2(forward.x, -forward.z) * 57.29578f;
}

// The save holds the player's trailer hitched, standing behind the truck, their headings
// at most the degrees apart.
void expect_hitched_in_line(const std::string& saved, const char* which, float degrees)
{
    SCOPED_TRACE(which);
    EXPECT_NE(saved.find(" assigned_trailer_connected: true"), std::string::npos) << saved;
    placement_t truck, trailer;
    ASSERT_TRUE(saved_placement(saved, "truck_placement", &truck)) << saved;
    ASSERT_TRUE(saved_placement(saved, "trailer_placement", &trailer)) << saved;
    float apart = std::fabs(heading(truck) - heading(trailer));
    if (apart > 180.0f)
        apart = 360.0f - apart;
    EXPECT_LT(apart, degrees) << saved;
    // The trailer's body lies metres behind the truck's, within as many degrees of the
    // truck's axis.
    const vec3 back = truck.orientation.rotate(vec3(0.0f, 0.0f, 1.0f));
    const vec3 offset = trailer.position - truck.position;
    const float behind = offset.x * back.x + offset.z * back.z;
    const float aside = std::fabs(offset.x * back.z - offset.z * back.x);
    EXPECT_GT(behind, 4.0f) << saved;
    EXPECT_LT(std::atan2(aside, behind) * 57.29578f, degrees) << saved;
}

// Nothing in the log says the career, its truck or its trailer failed.
void expect_no_start_fault(const std::string& log)
{
    for (const char* fault : {"Wrong trailer model!", "[Actor]", "Unable to restore game state", "Unable to find the link",
                              "Unable to start in hq"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    // The physics reports nothing: the career's truck has all its parts.
    const size_t phys = log.find("[phys");
    EXPECT_EQ(phys, std::string::npos) << log.substr(phys == std::string::npos ? 0 : phys, 120);
}

// Seen from behind (camera2) at the Testville garage, truck and trailer stand in the middle
// of the picture: the truck's paint there, around the garage's hint that covers its lower
// part; the sky fills the rows above the horizon (the road's far end, 235 pixels down), and
// the road and the grass beside it lie on both sides of the trailer below the hint.
void expect_yard_from_behind(const host_run_image_t& image)
{
    const unsigned paint = run_picture::count(image, run_picture::truck_paint, 150, 330, 240, 400);
    testing::Test::RecordProperty("truck_paint_pixels", int(paint));
    EXPECT_GT(paint, 2000u) << "the truck's paint where it stands";
    const unsigned sky = run_picture::count(image, run_picture::sky, 50, 170);
    EXPECT_GT(sky, 640u * 120u * 9u / 10u) << "the sky above the horizon";
    const unsigned ground = run_picture::count(image, run_picture::ground, 296, 326, 190, 270) +
                            run_picture::count(image, run_picture::ground, 296, 326, 370, 450);
    EXPECT_GT(ground, 2u * 80u * 30u * 9u / 10u) << "the yard's ground beside the trailer";
}

TEST(trailer_run, the_easy_career_keeps_its_trailer_hitched_in_line_once_the_world_runs_and_after_a_reload)
{
    game_run_t run("trailer_run");
    ASSERT_FALSE(run.folder.empty());
    // A slow machine draws few frames a second: the script waits for the loading window
    // (shown through the start countdown) to go rather than for a count of frames.
    // A save as soon as the world is restored shows how the career starts; one five seconds
    // of the game's clock after the countdown, how it goes on. The picture is taken from
    // behind the truck (the "camera2" key, 2).
    run.script({"1 map /def/economy/initial_saves/easy testville", "2 t_wait_log " + run_script::MAP_LOADED,
                "3 save 2", "5 t_await_gone loading", "38 t_key 0x03", "40 phys_info", "41 screenshot",
                "+5s save 3", "+0.5s quit"});
    int status = run.run(true);
    std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;

    EXPECT_NE(log.find("Trying to restore game state from (/def/economy/initial_saves/easy)..."), std::string::npos)
        << log;
    const size_t gone = log.find("t_await_gone: window 'loading' is gone");
    const size_t info = log.find("frame 40: phys_info");
    const size_t later = log.find(": save 3");
    ASSERT_NE(gone, std::string::npos) << log;
    ASSERT_NE(info, std::string::npos) << log;
    ASSERT_NE(later, std::string::npos) << log;
    EXPECT_LT(gone, info);
    // The truck's body and four wheels, the trailer's body and two wheels; nothing of either
    // refused.
    EXPECT_GE(dynamic_actors_after(log, info), 8) << log;
    expect_no_start_fault(log);

    // Through the countdown and after it, the trailer stays on the truck's hook. The truck
    // starts turned at the headquarters, so the trailer must be turned with it.
    const std::string starting = run.home_file("save/2/game.vkt");
    const std::string running = run.home_file("save/3/game.vkt");
    expect_hitched_in_line(starting, "during the countdown", 1.0f);
    // The truck settles on its springs when the physics starts; the yard holds its wheels, so
    // it stays in line.
    expect_hitched_in_line(running, "after the countdown", 3.0f);
    EXPECT_GE(saved_clock(running) - saved_clock(starting), 2.0) << "the world ran too short a time";

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    expect_yard_from_behind(image);

    // The saved career loaded again: the trailer comes back hitched where it was saved and
    // stays so while the world runs.
    run.script({"2 t_wait_log " + run_script::MAP_LOADED, "3 save 4", "5 t_await_gone loading", "+5s save 5",
                "+0.5s quit"});
    status = run.run(true, {"-map", "/home/save/3"});
    log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Trying to restore game state from (/home/save/3)..."), std::string::npos) << log;
    expect_no_start_fault(log);
    const std::string reloaded = run.home_file("save/4/game.vkt");
    const std::string rerunning = run.home_file("save/5/game.vkt");
    expect_hitched_in_line(reloaded, "reloaded, during the countdown", 3.0f);
    expect_hitched_in_line(rerunning, "reloaded, after the countdown", 3.0f);
    EXPECT_GE(saved_clock(rerunning) - saved_clock(reloaded), 2.0) << "the world ran too short a time";
}

}  // namespace
