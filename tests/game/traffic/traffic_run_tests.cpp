// traffic host runs: the easy career at noon, the world run for 600 frames after the countdown, the physics counted and a screenshot taken; from its start at the Testville depot and from the road to Riverton, AI vehicles spawn in view of both
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"

namespace {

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

// The script's lines after the career's start: noon, the countdown waited out (a slow
// machine draws few frames a second, so the frames count again once the loading window is
// gone), 600 frames of the running world, the physics listed, a screenshot, quit.
const std::vector<std::string> RUN_LINES = {"3 g_set_time 12", "5 t_await_gone loading", "605 phys_info",
                                            "606 screenshot", "610 quit"};

struct traffic_run_result_t {
    int status = -1;
    std::string log;
    int dynamic_actors = -1;
};

traffic_run_result_t run_world(game_run_t& run, const std::vector<std::string>& first,
                               const std::vector<std::string>& extra)
{
    traffic_run_result_t result;
    run.time_limit = 300;
    std::vector<std::string> lines = first;
    lines.insert(lines.end(), RUN_LINES.begin(), RUN_LINES.end());
    run.script(lines);
    result.status = run.run(true, extra);
    result.log = run.log_text();
    const size_t gone = result.log.find("t_await_gone: window 'loading' is gone");
    const size_t info = result.log.find("frame 605: phys_info");
    if (gone != std::string::npos && info != std::string::npos && gone < info)
        result.dynamic_actors = dynamic_actors_after(result.log, info);
    return result;
}

// The run ended cleanly, the physics reported no fault and the screenshot was taken.
void expect_clean_run(const traffic_run_result_t& result)
{
    EXPECT_TRUE(host_run_clean(result.status)) << result.status << "\n" << result.log;
    const size_t phys = result.log.find("[phys");
    EXPECT_EQ(phys, std::string::npos) << result.log.substr(phys == std::string::npos ? 0 : phys, 160);
    EXPECT_NE(result.log.find("frame 606: screenshot"), std::string::npos) << result.log;
    // The vehicles' shadow and headlight quads give their effects every attribute they read.
    const size_t missing = result.log.find("did not provided vertex attribute");
    EXPECT_EQ(missing, std::string::npos) << result.log.substr(missing == std::string::npos ? 0 : missing, 160);
    // The truck's body and four wheels and the trailer's body and two wheels make 8.
    EXPECT_GE(result.dynamic_actors, 8) << result.log;
}

TEST(traffic_run, ai_vehicles_spawn_in_view_of_the_easy_careers_depot_start_and_on_the_road_to_riverton)
{
    game_run_t run("traffic_run");
    ASSERT_FALSE(run.folder.empty());
    // Roads join traffic once their segments are built, in view; a vehicle spawns on a road
    // piece whose first node lies 200 m to 750 m from the camera. The easy career starts at
    // the Testville depot facing north, where the road north of the yard is in view, its
    // pieces beginning 260 m and 550 m away.
    {
        SCOPED_TRACE("the easy initial save");
        const traffic_run_result_t depot = run_world(run, {"1 map /def/economy/initial_saves/easy"}, {});
        expect_clean_run(depot);
        testing::Test::RecordProperty("dynamic_actors_at_the_depot", depot.dynamic_actors);
        EXPECT_GT(depot.dynamic_actors, 8) << depot.log;
    }
    // Facing east on the road to Riverton, 232 m before its second piece, that piece is in
    // view.
    SCOPED_TRACE("the easy career on the road to Riverton");
    ASSERT_TRUE(run.write_easy_career(1, "(400, 0.5, 2) (0.7071068; 0, -0.7071068, 0)"));
    const traffic_run_result_t road = run_world(run, {}, {"-map", "/home/save/1"});
    expect_clean_run(road);
    // The AI vehicles spawned in the 600 frames add their bodies.
    testing::Test::RecordProperty("dynamic_actors_on_the_road", road.dynamic_actors);
    EXPECT_GT(road.dynamic_actors, 8) << road.log;
}

}  // namespace
