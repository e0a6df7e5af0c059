// career item host runs: the easy career on the sample map with map and economy agreeing, and the company's marker in the picture
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"
#include "tests/test_paths.h"

namespace {

void write_text(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(career_item_run, the_easy_career_on_the_sample_map_finds_every_company_and_parking_of_its_economy)
{
    game_run_t run("career_items_easy");
    ASSERT_FALSE(run.folder.empty());
    // The career begun once the logos have given way to the main menu; the picture 30
    // frames after its loading window (shown through the start's countdown) is gone.
    run.script({"1 t_wait menu main main_menu_hdl", "2 map /def/economy/initial_saves/easy testville",
                "3 t_wait splash loading", "4 t_await_gone loading", "34 screenshot", "40 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Map successfully loaded ...."), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to find the link to hq"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to find the kdop_link"), std::string::npos) << log;
    EXPECT_EQ(log.find("missing counter part"), std::string::npos) << log;
    EXPECT_FALSE(run.home_file("screenshot/kivr_00000.png").empty()) << log;
}

// The sample map without acme's company item, made by mapgen and packed into a mod
// archive of the run's home, where it lies under "/map/".
bool write_map_without_acme(const game_run_t& run)
{
    std::ifstream in(test_path("MORVA_MAP_SOURCE"));
    std::ostringstream kept;
    std::string line;
    bool dropped = false;
    while (std::getline(in, line)) {
        if (line.rfind("item company_item acme_testville", 0) == 0) {
            dropped = true;
            continue;
        }
        kept << line << "\n";
    }
    if (!dropped)
        return false;
    const std::string source = run.folder + "/bare.mts";
    write_text(source, kept.str());
    const std::string mod = run.folder + "/mod";
    std::filesystem::create_directories(mod + "/map");
    const host_run_t& tools = run;
    if (!host_run_clean(tools.run(test_path("MAPGEN_PROGRAM"), {source, mod + "/map/sample_bare.mbd",
                                                               test_path("MORVA_DATA_DIR"), test_path("MORVA_GEN_DIR")})))
        return false;
    std::filesystem::create_directories(run.documents + "/Morva/mod");
    return host_run_clean(tools.run(test_path("QVZ_PROGRAM"), {"pack", mod, run.documents + "/Morva/mod/bare.qvz"}));
}

TEST(career_item_run, the_company_marker_shows_before_the_truck_reaches_the_company)
{
    host_run_image_t shots[2];
    std::string logs[2];
    for (int slot = 1; slot <= 2; ++slot) {
        game_run_t run("career_items_marker");
        ASSERT_FALSE(run.folder.empty());
        if (slot == 2) {
            ASSERT_TRUE(write_map_without_acme(run));
        }
        // The truck on the depot spur 15 m before acme's reporting point, facing it.
        ASSERT_TRUE(run.write_easy_career(slot, "(120.0731, 0, 52.068024) (0.04761736; 0, -0.99886565, 0)",
                                          slot == 1 ? "/map/sample.mbd" : "/map/sample_bare.mbd"));
        // Both pictures a second of the game's clock after the loading window (shown through
        // the start's countdown) is gone, so that what moves stands alike in both.
        run.script({"1 t_wait splash loading", "2 t_await_gone loading", "+1s screenshot", "+0.5s quit"});
        const int status = run.run(true, {"-map", "/home/save/" + std::to_string(slot)});
        logs[slot - 1] = run.log_text();
        EXPECT_TRUE(host_run_clean(status)) << status << "\n" << logs[slot - 1];
        EXPECT_NE(logs[slot - 1].find("Map successfully loaded ...."), std::string::npos) << logs[slot - 1];
        ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &shots[slot - 1]))
            << logs[slot - 1];
    }
    // Only the map with the company draws its marker: the pictures differ, and only in a
    // small part of the picture around where it stands.
    ASSERT_EQ(shots[0].width, shots[1].width);
    ASSERT_EQ(shots[0].height, shots[1].height);
    unsigned differing = 0;
    for (unsigned y = 0; y < shots[0].height; ++y)
        for (unsigned x = 0; x < shots[0].width; ++x) {
            const unsigned char* a = shots[0].at(x, y);
            const unsigned char* b = shots[1].at(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24)
                ++differing;
        }
    RecordProperty("differing_pixels", int(differing));
    EXPECT_GT(differing, 10u) << logs[0];
    EXPECT_LT(differing, shots[0].width * shots[0].height / 10) << "the rest of the picture is the same";
}

}  // namespace
