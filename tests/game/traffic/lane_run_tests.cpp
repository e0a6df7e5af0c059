// lane host run: the easy career's truck and trailer set in the lanes at the foot of Hillcrest's climb, where the curve below meets it, stand 5 s and drive 50 m: in either lane facing along it the police's wrong-way meter stays 0, facing against it the meter rises
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/game/host_run/game_run.h"

namespace {

using run_script::ENGINE_KEY;
using run_script::FORWARD_KEY;

// The truck's placements, "(x, y, z) (w; x, y, z)", in the lanes of the sample map's roads
// at the foot of Hillcrest's climb: each over the middle of its lane, 0.5 m above the road
// (the rig settles onto it), aimed, pitched with the slope, at the middle of the same lane
// some metres ahead, so that held straight on for the drive it stays in its lane (the climb
// bends a little to the right going up, the curve below it to the left).
struct spot_t {
    const char* what;
    const char* placement;
    // Whether the truck faces along its lane.
    bool along;
};

const std::vector<spot_t>& spots()
{
    static const std::vector<spot_t> list = {
        // In the uphill lane 40 m up the climb, turned round to face downhill.
        {"against the uphill lane on the climb", "(4182.58, 16.87, -222.79) (0.43734; -0.02579, 0.89736, 0.05292)",
         false},
        // In the uphill lane of the curve 25 m before the foot, aimed 40 m ahead: it drives
        // from the curve up onto the climb.
        {"the uphill lane from the curve onto the climb", "(4132.59, 10.72, -181.85) (0.90623; 0.03544, -0.42097, 0.01646)",
         true},
        // In the downhill lane 40 m up the climb, aimed 70 m ahead: it drives down the climb
        // and onto the curve.
        {"the downhill lane from the climb onto the curve", "(4179.86, 16.87, -226.33) (0.4254; -0.0196, 0.90384, 0.04164)",
         true},
    };
    return list;
}

// One program start visits the spots in turn, each a save of its own loaded with "map": the
// engine started, 5 s of the game's time standing (the truck held until the throttle), a save;
// then the throttle for 8 s of the game's time (50 m and more even up the climb, hauling the
// trailer), a save. The wrong-way meter of each save, and how far the truck went.
TEST(lane_run, a_truck_in_either_lane_at_the_foot_of_hillcrests_climb_is_never_counted_wrong_way_and_one_against_it_is)
{
    game_run_t run("lane_run");
    ASSERT_FALSE(run.folder.empty());
    std::vector<std::string> lines = {"1 t_wait splash loading", "2 t_await_gone loading"};
    for (unsigned i = 0; i < spots().size(); ++i) {
        ASSERT_TRUE(run.write_easy_career(int(i) + 1, spots()[i].placement));
        if (i > 0)
            lines.insert(lines.end(), {"+0.1s map /home/save/" + std::to_string(i + 1), "+0.01s t_await_gone loading"});
        const std::string stood = std::to_string(10 * (i + 1)), drove = std::to_string(10 * (i + 1) + 1);
        lines.insert(lines.end(), {"+0.3s t_key " + ENGINE_KEY, "+5s save " + stood, "+0s t_key_down " + FORWARD_KEY,
                                   "+8s save " + drove, "+0s t_key_up " + FORWARD_KEY});
    }
    lines.push_back("+0.5s quit");
    run.script(lines);
    run.time_limit = 600;
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    ASSERT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (unsigned i = 0; i < spots().size(); ++i) {
        const spot_t& spot = spots()[i];
        SCOPED_TRACE(spot.what);
        float meters[2] = {-1.0f, -1.0f};
        morva::placement_t at[2];
        for (int k = 0; k < 2; ++k) {
            const std::string saved = run.home_file("save/" + std::to_string(10 * (i + 1) + k) + "/game.vkt");
            ASSERT_TRUE(run_script::saved_real(saved, "police_offences_meter[2]", &meters[k])) << k << "\n" << log;
            ASSERT_TRUE(run_script::saved_placement(saved, "truck_placement", &at[k])) << k;
            RecordProperty("spot_" + std::to_string(i + 1) + (k ? "_drove" : "_stood"),
                           std::to_string(at[k].position.x) + " " + std::to_string(at[k].position.y) + " " +
                               std::to_string(at[k].position.z) + " meter " + std::to_string(meters[k]));
        }
        EXPECT_GT((at[1].position - at[0].position).length(), 50.0f) << "the drive";
        if (spot.along) {
            EXPECT_EQ(meters[0], 0.0f) << "standing";
            EXPECT_EQ(meters[1], 0.0f) << "driving";
        } else {
            EXPECT_GT(meters[0], 5.0f) << "standing";
            EXPECT_GT(meters[1], meters[0]) << "driving";
        }
    }
}

}  // namespace
