// road host runs: a saved career on the sample map started in the real host, the ground beside the road ahead and the terrain builders' notices; the truck driven off the open road at speed and back
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// Whether the pixel is green-dominant, as the grass beside the roads is.
bool is_green(const unsigned char* c)
{
    return c[1] > c[0] + 8 && c[1] > c[2] + 8;
}

// Whether the pixel is the light neutral grey of white paint in daylight (the asphalt
// around it is a dark grey).
bool is_paint(const unsigned char* c)
{
    const int low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    return low >= 120 && high - low <= 20;
}

TEST(road_run, the_ground_beside_the_road_ahead_is_grass_and_no_terrain_notice_is_left)
{
    game_run_t run("road_run");
    ASSERT_FALSE(run.folder.empty());
    const int status = run.run_screenshot_on_the_road();
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* notice : {"Road terrain strips are not built yet", "Terrain-only roads are not built yet",
                               "Road markings are not built yet", "Road railings are not built yet",
                               "Road cracks are not built yet",
                               "Wrong sign model id !", "Unable to find unit", "Road signs are not built yet",
                               "Prefab signs and traffic lights are not built yet", "/model/sign/", "/model/light/",
                               "/material/decal/"})
        EXPECT_EQ(log.find(notice), std::string::npos) << notice << "\n" << log;
    ASSERT_NE(log.find("frame 30: screenshot"), std::string::npos) << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    // The truck stands on Testville's main road facing the junction: below the horizon and
    // above the cabin's dashboard, to either side of the road, the grass of its terrain
    // strips covers the ground: left of the road's edge (beside the cab's pillar), and right
    // in the verge between the road's edge and the sidewalk.
    EXPECT_GT(run_picture::share(image, is_green, 235, 272, 20, 100), 0.8) << "the grass left of the road";
    EXPECT_GT(run_picture::share(image, is_green, 264, 272, 492, 504), 0.8) << "the grass right of the road";
    // The direction sign stands right of the road ahead, above the ground: its dark green
    // boards with Route 1's yellow shield on the top one.
    unsigned board = 0, shield = 0;
    for (unsigned y = image.height / 4; y < image.height * 2 / 5; ++y)
        for (unsigned x = image.width * 7 / 10; x < image.width * 43 / 50; ++x) {
            const unsigned char* c = image.at(x, y);
            board += c[1] > c[0] + 30 && c[1] > c[2] + 10 && c[1] < 150;
            shield += c[0] > 150 && c[1] > 120 && c[2] < 90;
        }
    EXPECT_GT(board, 200u) << "the direction sign's boards";
    EXPECT_GT(shield, 10u) << "Route 1's shield on the sign";
    // The centre line runs ahead from the cabin's dashboard towards the horizon, a little
    // left of the truck's middle: every row of the road between them crosses its paint.
    for (unsigned y = image.height / 2; y < image.height * 11 / 20; y += 8) {
        bool paint = false;
        for (unsigned x = image.width * 2 / 5; x < image.width * 7 / 10 && !paint; ++x)
            paint = is_paint(image.at(x, y));
        EXPECT_TRUE(paint) << "no centre line in row " << y;
    }
}

// The body of the saved unit of the name ("<class> : <name> {" to its closing brace) and its
// class; empty when it is not there.
std::string saved_unit(const std::string& file, const std::string& name, std::string* unit_class = nullptr)
{
    const std::string head = " : " + name + " {\n";
    const size_t at = file.find(head);
    if (at == std::string::npos)
        return std::string();
    const size_t line = file.rfind('\n', at);
    if (unit_class)
        *unit_class = file.substr(line == std::string::npos ? 0 : line + 1, at - (line == std::string::npos ? 0 : line + 1));
    const size_t end = file.find("\n}", at);
    return file.substr(at + head.size() - 1, end == std::string::npos ? std::string::npos : end - at - head.size() + 2);
}

// The value of the key in a unit's body ("\n key: value"), empty when it is not there.
std::string saved_value(const std::string& body, const std::string& key)
{
    const std::string head = "\n " + key + ": ";
    const size_t at = body.find(head);
    if (at == std::string::npos)
        return std::string();
    const size_t end = body.find('\n', at + head.size());
    return body.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
}

// A saved number, written plain or as "&" and its bits in hex; 0 when missing (a part that
// has not worn writes no wear).
float saved_number(const std::string& text)
{
    if (!text.empty() && text[0] == '&') {
        const uint32_t bits = uint32_t(strtoul(text.c_str() + 1, nullptr, 16));
        float value;
        memcpy(&value, &bits, sizeof value);
        return value;
    }
    return text.empty() ? 0.0f : strtof(text.c_str(), nullptr);
}

// The wear of the player's truck's accessory of the class in a saved career (its lines end in
// "\r\n"), or -1 when the truck has none.
float truck_part_wear(std::string economy, const std::string& part_class)
{
    economy.erase(std::remove(economy.begin(), economy.end(), '\r'), economy.end());
    const size_t player = economy.find("\nplayer : ");
    if (player == std::string::npos)
        return -1.0f;
    const size_t name = player + strlen("\nplayer : ");
    const std::string player_unit = saved_unit(economy, economy.substr(name, economy.find(' ', name) - name));
    const std::string truck = saved_unit(economy, saved_value(player_unit, "assigned_truck"));
    const int parts = atoi(saved_value(truck, "accessories").c_str());
    for (int i = 0; i < parts; ++i) {
        std::string found_class;
        const std::string part =
            saved_unit(economy, saved_value(truck, "accessories[" + std::to_string(i) + "]"), &found_class);
        if (found_class == part_class)
            return saved_number(saved_value(part, "wear"));
    }
    return -1.0f;
}

// Where the player's truck stood in a saved career.
bool saved_truck_at(const game_run_t& run, int slot, morva::vec3* at)
{
    morva::placement_t placement;
    if (!run_script::saved_placement(run.home_file("save/" + std::to_string(slot) + "/game.vkt"), "truck_placement",
                                     &placement))
        return false;
    *at = placement.position;
    return true;
}

// A player on the long straight country road east of Testville at the truck's top speed, about
// 80 km/h, steers right for 0.6 s, off the road onto the verge, steers back once the truck is
// 2 m past the road's edge until it heads back, and brakes: the verge is wide enough
// to do so before a boundary wall, and the truck comes back without a scratch (the walls once
// stood 6 m from the road, and scraping along one wore the hood through and broke the engine
// within seconds).
TEST(road_run, a_truck_that_leaves_the_open_road_at_speed_and_steers_back_meets_no_wall)
{
    game_run_t run("road_verge_run");
    ASSERT_FALSE(run.folder.empty());
    // The truck alone, in the eastbound lane (2.25 m right of the middle, +z) at the start of
    // the second straight piece to Riverton, which runs on straight for 1,000 m.
    ASSERT_TRUE(run.write_easy_career(1, "(650, 0.5, 2.25) (0.7071068; 0, -0.7071068, 0)"));
    const std::string saved = run.documents + "/Morva/save/1/game.vkt";
    std::string economy = host_run_read_file(saved);
    const std::string trailer = " assigned_trailer: _nameless.0000.0008\n assigned_trailer_connected: true\n";
    const size_t hitched = economy.find(trailer);
    ASSERT_NE(hitched, std::string::npos) << "the easy career is not the one this expects";
    economy.erase(hitched, trailer.size());
    std::ofstream(saved, std::ios::binary) << economy;

    // Full throttle; saves 2 and 3 a second apart at speed, then d (right) for 0.6 s: the
    // truck drifts off the road onto the verge. The steer back goes by where the truck is,
    // not by the clock (on the bumpy verge the truck's way after a fixed steer differs from
    // run to run, and a fixed steer back once sent it across the road into the far wall):
    // once the truck is 2 m past the road's edge (5.5 m right of the middle, z 7.5), a (left)
    // is held until it comes back past z 7 (held longer, the truck heads back across the road
    // at 20 degrees and more), then the player brakes. Saves 4 to 10 on the way.
    const std::string RIGHT_KEY = "0x20", LEFT_KEY = "0x1E";
    run.script({"1 t_await_gone loading", "+0.5s t_key " + run_script::ENGINE_KEY,
                "+1s t_key_down " + run_script::FORWARD_KEY, "+22s save 2", "+1s save 3",
                "+0s t_key_down " + RIGHT_KEY, "+0.6s t_key_up " + RIGHT_KEY,
                "+0s t_wait_truck_out -inf -inf inf 7.5", "+0s save 4", "+0s t_key_down " + LEFT_KEY,
                "+0s t_wait_truck_out -inf 7 inf inf", "+0s t_key_up " + LEFT_KEY, "+0s save 5",
                "+0s t_key_up " + run_script::FORWARD_KEY, "+0s t_key_down " + run_script::BACKWARD_KEY,
                "+1s save 6", "+1s save 7", "+2s save 8", "+2s save 9",
                "+0s t_key_up " + run_script::BACKWARD_KEY, "+1s save 10", "+1s quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    ASSERT_TRUE(host_run_clean(status)) << status << "\n" << log;

    morva::vec3 before, at_speed;
    ASSERT_TRUE(saved_truck_at(run, 2, &before)) << log;
    ASSERT_TRUE(saved_truck_at(run, 3, &at_speed)) << log;
    const float metres_a_second = (at_speed - before).length();
    testing::Test::RecordProperty("speed_kmh", std::to_string(metres_a_second * 3.6f));
    EXPECT_GT(metres_a_second * 3.6f, 70.0f) << "the truck was not at speed";
    EXPECT_LT(std::abs(at_speed.z - 2.25f), 1.0f) << "the truck left its lane before the steer";
    // Off the road: its middle more than 1 m past the road's edge (5.5 m right of the middle).
    float farthest = 0.0f;
    std::string path;
    for (int slot = 4; slot <= 10; ++slot) {
        morva::vec3 at;
        ASSERT_TRUE(saved_truck_at(run, slot, &at)) << slot << "\n" << log;
        farthest = std::max(farthest, at.z);
        path += " (" + std::to_string(at.x) + ", " + std::to_string(at.z) + ")";
    }
    testing::Test::RecordProperty("truck_path", path);
    EXPECT_GT(farthest, 6.5f) << "the truck did not leave the road:" << path;
    // Both waits ended on the truck's place, not on their time limit.
    EXPECT_EQ(log.find("t_wait_truck_out: the truck stayed"), std::string::npos) << path << "\n" << log;
    EXPECT_EQ(log.find("t_wait_truck_out: no save was read"), std::string::npos) << path << "\n" << log;

    const std::string last = run.home_file("save/10/game.vkt");
    const float hood = truck_part_wear(last, "vehicle_hood_accessory");
    const float engine = truck_part_wear(last, "vehicle_engine_accessory");
    testing::Test::RecordProperty("hood_wear", std::to_string(hood));
    testing::Test::RecordProperty("engine_wear", std::to_string(engine));
    std::printf("speed %.1f km/h, the truck's way (x, z):%s, hood wear %.3f, engine wear %.3f\n",
                double(metres_a_second * 3.6f), path.c_str(), double(hood), double(engine));
    ASSERT_GE(hood, 0.0f) << "no hood on the saved truck\n" << last;
    ASSERT_GE(engine, 0.0f) << "no engine on the saved truck\n" << last;
    EXPECT_LT(hood, 0.1f) << path;
    EXPECT_LT(engine, 0.1f) << path;
}

}  // namespace
