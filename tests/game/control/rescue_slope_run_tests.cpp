// rescue host runs: the emergency call on Hillcrest's climb sets the easy career's truck down where it last stood safely and holds it there
#include <gtest/gtest.h>

#include <string>

#include "tests/game/host_run/game_run.h"

namespace {

using run_script::BEHIND_VIEW_KEY;
using run_script::ENGINE_KEY;
using run_script::FORWARD_KEY;

// Places of the sample window files (reference units): the notebook's emergency call
// button and the message box's first button (Yes).
constexpr float EMERGENCY_X = 125, EMERGENCY_Y = 86;
constexpr float YES_X = 377, YES_Y = 314;

// The truck's placement in save slot `slot` of the run; false when there is none.
bool truck_in(const game_run_t& run, int slot, morva::placement_t* at)
{
    return run_script::saved_placement(run.home_file("save/" + std::to_string(slot) + "/game.vkt"),
                                       "truck_placement", at);
}

// The truck driven up Hillcrest's climb, let go and called back by the emergency call while
// it stands on the slope: set down at its last safe place there, it stays (brakes on, no
// gear) rather than rolling back down the climb. The first throttle drives it off again.
TEST(rescue_run, a_truck_rescued_on_hillcrests_climb_stays_where_it_is_set)
{
    game_run_t run("rescue_slope_run");
    ASSERT_FALSE(run.folder.empty());
    // At the foot of the climb (4150, 12, -200), in the lane up it, facing up the climb.
    ASSERT_TRUE(run.write_easy_career(1, "(4151.6, 12, -198.4) (0.9214; 0, -0.3885, 0)"));
    using run_script::click;
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "+0.5s t_key " + BEHIND_VIEW_KEY,
                "+0.3s t_key " + ENGINE_KEY,
                // Up the climb for 8 s, then the throttle let go: the rig slows on the slope.
                "+1.5s t_key_down " + FORWARD_KEY, "+8s t_key_up " + FORWARD_KEY,
                // The emergency call: the notebook holds the world while it asks.
                "+1s ui s notebook:menu", "+0.01s t_wait menu notebook", click("+0.5s", EMERGENCY_X, EMERGENCY_Y),
                "+0.5s t_wait dialog msgbox", click("+0.5s", YES_X, YES_Y),
                // Where it was set, and 10 s later.
                "+0.5s save 2", "+10s save 3",
                // The player drives: the hold and the rescue's brake go.
                "+0s t_key_down " + FORWARD_KEY, "+4s save 4", "+0s t_key_up " + FORWARD_KEY, "+0.5s quit"});
    run.time_limit = 300;
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("t_wait: window 'msgbox' of class 'dialog' is visible"), std::string::npos) << log;

    morva::placement_t set, later, driven;
    ASSERT_TRUE(truck_in(run, 2, &set)) << log;
    ASSERT_TRUE(truck_in(run, 3, &later)) << log;
    ASSERT_TRUE(truck_in(run, 4, &driven)) << log;
    RecordProperty("set", std::to_string(set.position.x) + " " + std::to_string(set.position.y) + " " +
                              std::to_string(set.position.z));
    // On the climb, above its foot: a slope that a free truck rolls down.
    EXPECT_GT(set.position.y, 13.0f) << "not on the climb";
    EXPECT_GT(set.orientation.rotate(morva::vec3(0.0f, 1.0f, 0.0f)).y, 0.95f) << "upright";
    EXPECT_LT((later.position - set.position).length(), 1.0f)
        << "moved from (" << set.position.x << ", " << set.position.y << ", " << set.position.z << ") to ("
        << later.position.x << ", " << later.position.y << ", " << later.position.z << ")";
    EXPECT_GT((driven.position - later.position).length(), 3.0f) << "the truck drove off when the player drove";
    EXPECT_NE(run.home_file("save/2/game.vkt").find("@@ui_call_911@@"), std::string::npos);
}

}  // namespace
