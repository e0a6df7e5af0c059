// traffic host runs: the easy career at noon with every AI vehicle painted magenta, the world run for ten seconds of the game's clock after the countdown, the physics counted and screenshots taken; from its start at the Testville depot AI vehicles join the physics, and on the road to Riverton their paint shows on the road
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/test_paths.h"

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

// A mod archive of the run's home whose colour table paints every AI vehicle magenta
// (red 255, green 0, blue 255), a colour nothing else of the sample map shows.
bool write_magenta_mod(const game_run_t& run)
{
    const std::string source = run.folder + "/magenta";
    std::filesystem::create_directories(source + "/def");
    std::ofstream colours(source + "/def/car_colors.def", std::ios::binary);
    colours << "def colors {\n";
    for (int k = 0; k < 39; ++k)
        colours << "  color" << k << ":\"4294902015\"\n";
    colours << "}\n";
    colours.close();
    std::filesystem::create_directories(run.documents + "/Morva/mod");
    const host_run_t& tools = run;
    return host_run_clean(
        tools.run(test_path("QVZ_PROGRAM"), {"pack", source, run.documents + "/Morva/mod/magenta.qvz"}));
}

// The magenta paint in any light: red and blue alike and well above green.
bool magenta(const unsigned char* p)
{
    return p[0] >= p[1] + 40 && p[2] >= p[1] + 40 && std::abs(p[0] - p[2]) <= 40;
}

constexpr int SHOTS = 8;

// The script's lines after the career's start: noon once the world is loaded, the
// countdown waited out, ten seconds of the running world on the game's clock, the physics
// listed, then a screenshot every two seconds, quit.
std::vector<std::string> run_lines()
{
    std::vector<std::string> lines = {"2 t_wait_log " + run_script::MAP_LOADED, "3 g_set_time 12",
                                      "4 t_wait splash loading", "5 t_await_gone loading", "+10s phys_info"};
    for (int i = 0; i < SHOTS; ++i)
        lines.push_back(i ? "+2s screenshot" : "+0s screenshot");
    lines.push_back("+0.5s quit");
    return lines;
}

struct traffic_run_result_t {
    int status = -1;
    std::string log;
    int dynamic_actors = -1;
    // The screenshots taken, and the most magenta pixels in any of them below the sky (the
    // upper third, where the heads-up display's panels stand too).
    int shots = 0;
    unsigned paint = 0;
};

traffic_run_result_t run_world(game_run_t& run, const std::vector<std::string>& first,
                               const std::vector<std::string>& extra)
{
    traffic_run_result_t result;
    std::vector<std::string> lines = first;
    const std::vector<std::string> rest = run_lines();
    lines.insert(lines.end(), rest.begin(), rest.end());
    run.script(lines);
    result.status = run.run(true, extra);
    result.log = run.log_text();
    const size_t gone = result.log.find("t_await_gone: window 'loading' is gone");
    const size_t info = result.log.find(": phys_info");
    if (gone != std::string::npos && info != std::string::npos && gone < info)
        result.dynamic_actors = dynamic_actors_after(result.log, info);
    // The screenshots the log names; the home's "/home" is "<documents>/Morva".
    const std::string written = "Screenshot written: '/home/";
    for (size_t at = result.log.find(written); at != std::string::npos; at = result.log.find(written, at + 1)) {
        ++result.shots;
        const size_t name = at + written.size();
        const std::string path = run.documents + "/Morva/" + result.log.substr(name, result.log.find('\'', name) - name);
        host_run_image_t image;
        if (host_run_read_png(path, &image))
            result.paint = std::max(result.paint, run_picture::count(image, magenta, image.height / 3, image.height));
    }
    return result;
}

// The run ended cleanly with the mod's colours, the physics reported no fault and the
// screenshots were taken.
void expect_clean_run(const traffic_run_result_t& result)
{
    EXPECT_TRUE(host_run_clean(result.status)) << result.status << "\n" << result.log;
    EXPECT_NE(result.log.find("overrides '/def/car_colors.def'"), std::string::npos) << result.log;
    const size_t phys = result.log.find("[phys");
    EXPECT_EQ(phys, std::string::npos) << result.log.substr(phys == std::string::npos ? 0 : phys, 160);
    EXPECT_EQ(result.shots, SHOTS) << result.log;
    // The vehicles' shadow and headlight quads give their effects every attribute they read.
    const size_t missing = result.log.find("did not provided vertex attribute");
    EXPECT_EQ(missing, std::string::npos) << result.log.substr(missing == std::string::npos ? 0 : missing, 160);
    // The truck's body and four wheels and the trailer's body and two wheels make 8.
    EXPECT_GE(result.dynamic_actors, 8) << result.log;
}

TEST(traffic_run, ai_vehicles_spawn_around_the_easy_careers_depot_start_and_drive_in_view_on_the_road_to_riverton)
{
    game_run_t run("traffic_run");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(write_magenta_mod(run));
    // Roads join traffic once their segments are built, in view; a vehicle spawns on a road
    // piece whose first node lies 200 m to 750 m from the camera. The easy career starts at
    // the Testville depot facing north, the road north of the yard in view behind the shed,
    // its pieces beginning 260 m and 550 m away: its vehicles add their bodies.
    {
        SCOPED_TRACE("the easy initial save");
        const traffic_run_result_t depot = run_world(run, {"1 map /def/economy/initial_saves/easy"}, {});
        expect_clean_run(depot);
        testing::Test::RecordProperty("dynamic_actors_at_the_depot", depot.dynamic_actors);
        EXPECT_GT(depot.dynamic_actors, 8) << depot.log;
    }
    // Facing east on the road to Riverton, 232 m before its second piece, that piece is in
    // view: vehicles spawned there come along the road ahead, their paint in the picture
    // (a lorry a few hundred metres away shows some 50 pixels, one close by over a thousand).
    SCOPED_TRACE("the easy career on the road to Riverton");
    ASSERT_TRUE(run.write_easy_career(1, "(400, 0.5, 2) (0.7071068; 0, -0.7071068, 0)"));
    const traffic_run_result_t road = run_world(run, {}, {"-map", "/home/save/1"});
    expect_clean_run(road);
    testing::Test::RecordProperty("dynamic_actors_on_the_road", road.dynamic_actors);
    testing::Test::RecordProperty("vehicle_paint_pixels_on_the_road", int(road.paint));
    EXPECT_GT(road.dynamic_actors, 8) << road.log;
    EXPECT_GT(road.paint, 100u) << "no AI vehicle's paint on the road ahead\n" << road.log;
}

}  // namespace
