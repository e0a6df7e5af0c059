// trailer host run: the easy career started from the frame script, its truck towing the sample trailer, the physics counted and a screenshot taken
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/game/game_run.h"
#include "tests/morvane/host_run_image.h"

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

// Component i (0 to 2) of the position of the placement the save file's attribute holds:
// "name: (x, y, z) (w; x, y, z)", numbers written plain or as "&" and their bits in hex.
// NaN when the attribute is not there.
float saved_position(const std::string& file, const char* name, int i)
{
    const size_t at = file.find(std::string(" ") + name + ": (");
    if (at == std::string::npos)
        return NAN;
    const char* p = file.c_str() + at + strlen(name) + 4;
    for (int k = 0;; ++k) {
        float value = 0.0f;
        char* end = nullptr;
        if (*p == '&') {
            const uint32_t bits = uint32_t(strtoul(p + 1, &end, 16));
            memcpy(&value, &bits, sizeof value);
        } else {
            value = strtof(p, &end);
        }
        if (end == p)
            return NAN;
        if (k == i)
            return value;
        p = end + strspn(end, ", ");
    }
}

TEST(trailer_run, the_easy_career_starts_with_its_trailer_hitched_and_draws_the_world)
{
    game_run_t run("trailer_run");
    ASSERT_FALSE(run.folder.empty());
    // A slow machine draws few frames a second: the script waits for the loading window
    // (shown through the start countdown) to go rather than for a count of frames.
    run.time_limit = 300;
    // A save at once shows how the career starts: the trailer hitched, behind the truck.
    run.script({"1 map /def/economy/initial_saves/easy", "3 save 2", "5 t_await_gone loading", "40 phys_info",
                "41 screenshot", "50 quit"});
    const int status = run.run(true);
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;

    EXPECT_NE(log.find("Trying to restore game state from (/def/economy/initial_saves/easy)..."), std::string::npos)
        << log;
    const size_t gone = log.find("t_await_gone: window 'loading' is gone");
    const size_t info = log.find("frame 40: phys_info");
    ASSERT_NE(gone, std::string::npos) << log;
    ASSERT_NE(info, std::string::npos) << log;
    EXPECT_LT(gone, info);
    // The truck's body and four wheels, the trailer's body and two wheels; nothing of either
    // refused.
    EXPECT_GE(dynamic_actors_after(log, info), 8) << log;
    for (const char* fault : {"Wrong trailer model!", "[Actor]", "Unable to restore game state"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    // The physics reports nothing: the career's truck has all its parts.
    const size_t phys = log.find("[phys");
    EXPECT_EQ(phys, std::string::npos) << log.substr(phys == std::string::npos ? 0 : phys, 120);

    const std::string saved = run.home_file("save/2/game.vkt");
    EXPECT_NE(saved.find(" assigned_trailer_connected: true"), std::string::npos) << saved;
    // The truck faces -z at the start; its trailer stands behind it, in line.
    const float truck_z = saved_position(saved, "truck_placement", 2);
    const float trailer_z = saved_position(saved, "trailer_placement", 2);
    EXPECT_GT(trailer_z - truck_z, 4.0f) << saved;
    EXPECT_NEAR(saved_position(saved, "trailer_placement", 0), saved_position(saved, "truck_placement", 0), 0.1f);

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    bool varied = false;
    for (size_t i = 3; i < image.rgb.size() && !varied; i += 3)
        varied = image.rgb[i] != image.rgb[0] || image.rgb[i + 1] != image.rgb[1] || image.rgb[i + 2] != image.rgb[2];
    EXPECT_TRUE(varied) << "the screenshot is of one colour";
}

}  // namespace
