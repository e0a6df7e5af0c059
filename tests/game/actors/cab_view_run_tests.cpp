// cab view host run: the easy career switched to the interior view draws the cabin's dashboard over the world, without a glass or interior error
#include <gtest/gtest.h>

#include <string>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// Set-1 code of the game's "camera1" key (1): the interior view.
const char* const KEY_CAMERA_1 = "0x02";

bool has(const std::string& log, const char* text)
{
    return log.find(text) != std::string::npos;
}

TEST(cab_view_run, the_interior_view_of_the_easy_career_draws_the_dashboard_without_glass_or_interior_errors)
{
    game_run_t run("cab_view");
    ASSERT_FALSE(run.folder.empty());
    // The truck on acme's depot spur; the key once the loading window (shown through the
    // start's countdown) is gone, the picture a second of the game's clock later.
    ASSERT_TRUE(run.write_easy_career(1, "(120, 0, 49.5) (0; 0, 1, 0)"));
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", std::string("3 t_key ") + KEY_CAMERA_1,
                "+1s screenshot", "+0.5s quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* fault : {"[glass]", "[interior]", "does not match the duration of visual animation",
                              "/vehicle/interior/", "load_unit_tree() - Failed", "[Actor]"})
        EXPECT_FALSE(has(log, fault)) << fault << "\n" << log;

    host_run_image_t shot;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &shot)) << log;
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 480u);
    // Not a picture of one colour.
    const unsigned char* first = shot.at(0, 0);
    unsigned differing = 0;
    for (unsigned y = 0; y < shot.height; y += 4)
        for (unsigned x = 0; x < shot.width; x += 4) {
            const unsigned char* p = shot.at(x, y);
            differing += (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]) ? 1 : 0;
        }
    EXPECT_GT(differing, 100u);

    // The dashboard fills the lower third of the picture, its near-white dial faces in it
    // (the road, the grass and the lane lines there are darker), while the sky still shows
    // through the windscreen above it.
    unsigned dial_faces = 0;
    for (unsigned y = shot.height * 2 / 3; y < shot.height; ++y)
        for (unsigned x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            dial_faces += (p[0] >= 200 && p[1] >= 200 && p[2] >= 200) ? 1 : 0;
        }
    RecordProperty("dial_face_pixels", int(dial_faces));
    EXPECT_GT(dial_faces, 2000u);
    unsigned sky = 0;
    for (unsigned x = shot.width * 2 / 5; x < shot.width * 3 / 5; ++x) {
        const unsigned char* p = shot.at(x, shot.height / 6);
        sky += (p[2] > p[0] + 40) ? 1 : 0;
    }
    EXPECT_EQ(sky, shot.width / 5);
}

}  // namespace
