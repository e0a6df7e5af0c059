// heads-up display host runs: a career loaded beside acme's depot shows the services panel, and its keys ask the notebook for the job offers
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"

namespace {

// Set-1 codes of the game's "notebook" (n) and "activate" (enter) keys.
const char* const KEY_N = "0x31";
const char* const KEY_ENTER = "0x1C";

// The services panel (720) of "/ui/ghud.vkt": 362 to 662 across and 300 to 380 up of the
// 1024 x 768 reference units, in pixels of the run's 640 x 480 window (rows from the top).
constexpr unsigned PANEL_LEFT = 362 * 640 / 1024, PANEL_RIGHT = 662 * 640 / 1024;
constexpr unsigned PANEL_TOP = (768 - 380) * 480 / 768, PANEL_BOTTOM = (768 - 300) * 480 / 768;

struct hud_run_result_t {
    int status = -1;
    std::string log;
    host_run_image_t shot;
    bool shot_read = false;
};

// Loads the career with the truck at the position, takes a picture once the loading window
// (shown through the start's countdown) is gone and, beside a company, its hint is up;
// then presses the notebook key and, once the notebook shows, the activate key and quits.
hud_run_result_t run_at(const std::string& position, bool beside_company)
{
    hud_run_result_t result;
    game_run_t run("hud_run");
    if (run.folder.empty())
        return result;
    // The truck in acme's yard at the position, facing into the yard, its trailer behind.
    if (!run.write_easy_career(1, position + " (0; 0, 1, 0)"))
        return result;
    // Away from the company no hint comes: the picture is taken two seconds of the game's
    // clock after the loading, when a hint would long be up beside it.
    std::vector<std::string> lines = {"1 t_wait splash loading", "2 t_wait_log Service hint shown: job_offer",
                                      "3 t_await_gone loading", "4 screenshot"};
    if (!beside_company)
        lines = {"1 t_wait splash loading", "2 t_await_gone loading", "+2s screenshot"};
    lines.insert(lines.end(), {std::string("+0.3s t_key ") + KEY_N, "+0s t_wait menu notebook",
                               std::string("+0s t_key ") + KEY_ENTER, "+0.5s quit"});
    run.script(lines);
    result.status = run.run(true, {"-map", "/home/save/1"});
    result.log = run.log_text();
    result.shot_read = host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &result.shot);
    return result;
}

bool differ(const unsigned char* p, const unsigned char* q)
{
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
}

// Pixels of the services panel's rectangle whose colours differ between the pictures.
unsigned differing_in_panel(const host_run_image_t& a, const host_run_image_t& b)
{
    unsigned differing = 0;
    for (unsigned y = PANEL_TOP; y < PANEL_BOTTOM; ++y)
        for (unsigned x = PANEL_LEFT; x < PANEL_RIGHT; ++x)
            differing += differ(a.at(x, y), b.at(x, y)) ? 1 : 0;
    return differing;
}

// The services panel's face, "/material/ui/hud/panel.mat": the colour (0x10, 0x18, 0x20)
// laid at alpha 0xC0 over what lies behind it.
constexpr int FACE[3] = {0x10, 0x18, 0x20};
constexpr double FACE_ALPHA = 0xC0 / 255.0;

// Whether the pixel inside the panel's edge is the face laid over the pixel just outside it
// (the scene behind both), within 6 per channel.
bool face_over(const unsigned char* inside, const unsigned char* outside)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(inside[k] - ((1.0 - FACE_ALPHA) * outside[k] + FACE_ALPHA * FACE[k])) > 6.0)
            return false;
    return true;
}

// The share of places along the panel's outline (3 pixels inside against 3 outside) where
// the inside is the panel's face over the scene outside: near 1 where the panel stands,
// low where the scene runs on across its edges.
double outline_share(const host_run_image_t& image)
{
    constexpr unsigned M = 3;
    unsigned faces = 0, places = 0;
    for (unsigned y = PANEL_TOP + M; y < PANEL_BOTTOM - M; ++y, places += 2)
        faces += (face_over(image.at(PANEL_LEFT + M, y), image.at(PANEL_LEFT - M, y)) ? 1 : 0) +
                 (face_over(image.at(PANEL_RIGHT - M, y), image.at(PANEL_RIGHT + M, y)) ? 1 : 0);
    for (unsigned x = PANEL_LEFT + M; x < PANEL_RIGHT - M; ++x, places += 2)
        faces += (face_over(image.at(x, PANEL_TOP + M), image.at(x, PANEL_TOP - M)) ? 1 : 0) +
                 (face_over(image.at(x, PANEL_BOTTOM - M), image.at(x, PANEL_BOTTOM + M)) ? 1 : 0);
    return double(faces) / places;
}

bool has(const std::string& log, const char* line)
{
    return log.find(line) != std::string::npos;
}

const char* const NOTEBOOK_WINDOW = "[hud] The notebook window file did not load: the notebook stays closed.";
const char* const JOB_OFFER_PAGE = "[hud] The notebook window file did not load: its page \"job_offer\" stays closed.";
const char* const MISSING_VIEW = "[hud] The window file /ui/ghud.vkt has no view";

TEST(hud_run, beside_acme_the_services_panel_shows_and_its_keys_ask_the_notebook_for_the_job_offers)
{
    // 4.2 m from acme's node 0 (117.75, 0, 66) and 29.6 m from the headquarters' (117.75, 0, 40);
    // the other run 20 m back on the depot spur, outside the circles of both.
    const hud_run_result_t near = run_at("(120, 0, 69.5)", true);
    const hud_run_result_t far = run_at("(120, 0, 49.5)", false);
    for (const hud_run_result_t* run : {&near, &far}) {
        EXPECT_TRUE(host_run_clean(run->status)) << run->status << "\n" << run->log;
        EXPECT_TRUE(has(run->log, "Map successfully loaded ....")) << run->log;
        EXPECT_FALSE(has(run->log, MISSING_VIEW)) << run->log;
        // The notebook key reaches the game's notebook: nothing is missing.
        EXPECT_FALSE(has(run->log, NOTEBOOK_WINDOW)) << run->log;
        EXPECT_FALSE(has(run->log, "Failed to load ui script '/ui/notebook")) << run->log;
        ASSERT_TRUE(run->shot_read) << run->log;
    }
    // The notebook holds the world once shown, so the activate key after it asks for no page
    // of an absent notebook either.
    EXPECT_FALSE(has(near.log, JOB_OFFER_PAGE)) << near.log;
    EXPECT_FALSE(has(far.log, "[hud] The notebook window file did not load: its page")) << far.log;

    ASSERT_EQ(near.shot.width, 640u);
    ASSERT_EQ(far.shot.width, 640u);
    ASSERT_EQ(near.shot.height, far.shot.height);
    const unsigned differing = differing_in_panel(near.shot, far.shot);
    const unsigned area = (PANEL_RIGHT - PANEL_LEFT) * (PANEL_BOTTOM - PANEL_TOP);
    RecordProperty("differing_panel_pixels", int(differing));
    EXPECT_GT(differing, area / 10) << near.log;
    // What differs is the panel itself: its face lies over the scene along its outline only
    // beside the company.
    const double near_outline = outline_share(near.shot), far_outline = outline_share(far.shot);
    RecordProperty("near_outline_percent", int(near_outline * 100));
    RecordProperty("far_outline_percent", int(far_outline * 100));
    EXPECT_GT(near_outline, 0.9) << far_outline;
    EXPECT_LT(far_outline, 0.5) << near_outline;
}

}  // namespace
