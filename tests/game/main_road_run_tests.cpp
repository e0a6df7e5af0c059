// main road host run: the game from its main menu to a career begun on the new game page, its truck standing at the headquarters with every part
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/game/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// The run's window is 640 x 480 pixels over the interface's 1024 x 768 reference units (y up).
std::string click_at(unsigned frame, float x, float y)
{
    return std::to_string(frame) + " t_click " + std::to_string(int(x * 640.0f / 1024.0f + 0.5f)) + " " +
           std::to_string(int((768.0f - y) * 480.0f / 768.0f + 0.5f));
}

// Places of the sample window files: the main menu's "New game" button, the new game page's
// "Easy" button, Testville's dot on its map (220, 620, 700, 437; Testville at 620, 520 of
// 2041 x 1342), the name field and "Start".
constexpr float NEW_GAME_X = 155, NEW_GAME_Y = 546;
constexpr float EASY_X = 95, EASY_Y = 586;
constexpr float TESTVILLE_X = 220.0f + 620.0f / 2041.0f * 400.0f, TESTVILLE_Y = 700.0f - 520.0f / 1342.0f * 263.0f;
constexpr float NAME_X = 770, NAME_Y = 492;
constexpr float START_X = 929, START_Y = 46;

// Testville's garage node on the sample map (x, z), where the career's truck starts.
constexpr float GARAGE_X = 120.0f, GARAGE_Z = 62.0f;

// The number after the label in the first line at or after the offset that has it, or -1.
int number_after(const std::string& log, const char* label, size_t from)
{
    const size_t at = log.find(label, from);
    if (at == std::string::npos)
        return -1;
    return std::atoi(log.c_str() + at + std::strlen(label));
}

// Component i (0 to 2) of the position of the placement the save file's attribute holds:
// "name: (x, y, z) (w; x, y, z)", numbers written plain or as "&" and their bits in hex.
// NaN when the attribute is not there.
float saved_position(const std::string& file, const char* name, int i)
{
    const size_t at = file.find(std::string(" ") + name + ": (");
    if (at == std::string::npos)
        return NAN;
    const char* p = file.c_str() + at + std::strlen(name) + 4;
    for (int k = 0;; ++k) {
        float value = 0.0f;
        char* end = nullptr;
        if (*p == '&') {
            const uint32_t bits = uint32_t(std::strtoul(p + 1, &end, 16));
            std::memcpy(&value, &bits, sizeof value);
        } else {
            value = std::strtof(p, &end);
        }
        if (end == p)
            return NAN;
        if (k == i)
            return value;
        p = end + std::strspn(end, ", ");
    }
}

TEST(main_road_run, an_easy_career_begun_from_the_main_menu_stands_at_the_headquarters)
{
    game_run_t run("main_road_run");
    ASSERT_FALSE(run.folder.empty());
    // Frames count again once each wait is over, so a slow machine takes no more frames
    // than it can draw. The career's loading window shows through the world's loading and
    // its start countdown; the world's part comes once it is gone.
    run.time_limit = 300;
    run.script({"1 t_wait menu main main_menu_hdl", "100 screenshot", click_at(110, NEW_GAME_X, NEW_GAME_Y),
                "111 t_wait menu new_game new_game_hdl", click_at(140, EASY_X, EASY_Y),
                click_at(150, TESTVILLE_X, TESTVILLE_Y), click_at(160, NAME_X, NAME_Y), "170 t_key 0xCF",
                "171 t_key 14 40", "172 t_text Ann Lee", click_at(180, START_X, START_Y),
                "181 t_wait splash loading", "182 t_await_gone loading", "190 phys_info", "191 save 1",
                "200 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;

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
    const size_t started = log.find("map /def/economy/initial_saves/easy");
    for (const char* fault : {"Unable to find the link to hq", "[game] The world could not be started",
                              "Unable to restore game state", "missing counter part", "[Actor]"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    // The career's physics reports nothing: its truck has every part.
    const size_t phys = log.find("[phys", started);
    EXPECT_EQ(phys, std::string::npos) << log.substr(phys == std::string::npos ? 0 : phys, 120);

    // In the world: the truck's body and four wheels and the trailer's body and two wheels.
    const size_t gone = log.find("t_await_gone: window 'loading' is gone");
    const size_t info = log.find("frame 190: phys_info");
    ASSERT_NE(gone, std::string::npos) << log;
    ASSERT_NE(info, std::string::npos) << log;
    EXPECT_LT(gone, info);
    EXPECT_GE(number_after(log, "Actors dynamic count ", info), 8) << log;

    // The career saved once in the world: the player named, the truck in Testville's garage
    // and the trailer in line with it.
    const std::string saved = run.home_file("save/1/game.vkt");
    EXPECT_NE(saved.find(" name: \"Ann Lee\""), std::string::npos) << saved;
    const float truck_x = saved_position(saved, "truck_placement", 0);
    const float truck_z = saved_position(saved, "truck_placement", 2);
    EXPECT_LT(std::hypot(truck_x - GARAGE_X, truck_z - GARAGE_Z), 1.0f) << saved;
    EXPECT_NEAR(saved_position(saved, "trailer_placement", 0), truck_x, 0.1f) << saved;
    EXPECT_NE(log.find(": quit"), std::string::npos) << log;
}

}  // namespace
