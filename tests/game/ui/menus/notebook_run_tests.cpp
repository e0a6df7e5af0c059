// notebook host runs: a career beside acme's depot takes a job in the notebook and finds it in the event log, and a script's click lands on its place over the running world on either input path
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"

namespace {

// The run's window is 640 x 480 pixels over the interface's 1024 x 768 reference units (y up).
unsigned pixel_x(float x)
{
    return unsigned(x * 640.0f / 1024.0f + 0.5f);
}

unsigned pixel_y(float y)
{
    return unsigned((768.0f - y) * 480.0f / 768.0f + 0.5f);
}

std::string click_at(unsigned frame, float x, float y)
{
    return std::to_string(frame) + " t_click " + std::to_string(pixel_x(x)) + " " + std::to_string(pixel_y(y));
}

// Places of the sample window files, in reference units: the middle of the first row
// (rows are 24 units high) of the job offer page's cargo list (240..520 across, top 644)
// and destination list (240..620, top 368), its Accept button, the notebook's event log
// button, and the event log page's list (240..976 across, top 660).
constexpr float ROW = 24;
constexpr float CARGO_X = 380, CARGO_Y = 644 - ROW / 2;
constexpr float DEST_X = 430, DEST_Y = 368 - ROW / 2;
constexpr float ACCEPT_X = 895, ACCEPT_Y = 98;
constexpr float EVENT_LOG_X = 125, EVENT_LOG_Y = 428;
constexpr float LOG_LEFT = 240, LOG_RIGHT = 976, LOG_TOP = 660;

// The truck's placement in the careers of the runs: inside acme's yard in Testville, 4.2 m
// from acme's node 0 (117.75, 0, 66) and far from the headquarters' (117.75, 0, 40), so that
// acme's depot is where it stands.
constexpr const char* BESIDE_ACME = "(120, 0, 69.5) (0; 0, 1, 0)";

bool differ(const unsigned char* p, const unsigned char* q)
{
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
}

// Pixels of an event log row (0 the first) that differ from the colour at the row's right
// end, where no text reaches: the row's text.
unsigned text_pixels_in_row(const host_run_image_t& image, unsigned row)
{
    const unsigned top = pixel_y(LOG_TOP - float(row) * ROW) + 2, bottom = pixel_y(LOG_TOP - float(row + 1) * ROW) - 2;
    const unsigned left = pixel_x(LOG_LEFT) + 4, right = pixel_x(LOG_RIGHT) - 24;
    unsigned count = 0;
    for (unsigned y = top; y < bottom; ++y) {
        const unsigned char* ground = image.at(right, y);
        for (unsigned x = left; x < right; ++x)
            count += differ(image.at(x, y), ground) ? 1 : 0;
    }
    return count;
}

// The state column ("av": inactive and hidden) of a window of the first window list after the
// position in the log; empty when the list does not name it.
std::string window_state_after(const std::string& log, size_t from, const char* name, const char* window_class)
{
    const size_t end = log.find("window list:", from);
    if (end == std::string::npos)
        return "";
    const std::string prefix = "[__ui::process] ";
    for (size_t at = log.find(prefix, from); at < end; at = log.find(prefix, at + 1)) {
        char n[64] = {}, c[64] = {}, state[8] = {};
        if (sscanf(log.c_str() + at + prefix.size(), "%63s %63s %7s", n, c, state) == 3 && n == std::string(name) &&
            c == std::string(window_class))
            return state;
    }
    return "";
}

TEST(notebook_run, a_job_taken_in_the_notebook_beside_acme_heads_the_event_log)
{
    game_run_t run("notebook_run");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.write_easy_career(1, BESIDE_ACME));
    // The loading window shows through the world's loading and its start countdown; the
    // script waits for it to go, however slowly the frames come, then leaves the truck a
    // while to stand and register acme's depot.
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "200 ui s notebook:menu",
                "201 ui s job_offer:notebook", "202 t_wait menu notebook", "203 t_wait notebook job_offer",
                click_at(230, CARGO_X, CARGO_Y), click_at(240, DEST_X, DEST_Y), click_at(250, ACCEPT_X, ACCEPT_Y),
                "280 ui !ls", "281 save 2", "300 ui s notebook:menu", "301 t_wait menu notebook",
                click_at(305, EVENT_LOG_X, EVENT_LOG_Y), "311 t_wait notebook event_log", "340 screenshot", "350 quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Map successfully loaded ...."), std::string::npos) << log;
    EXPECT_NE(log.find("t_wait: window 'notebook' of class 'menu' is visible"), std::string::npos) << log;
    EXPECT_NE(log.find("t_wait: window 'job_offer' of class 'notebook' is visible"), std::string::npos) << log;

    // Accept's close found no page on the stack and hid the whole notebook with its page.
    const size_t listed = log.find("frame 280: ui !ls");
    ASSERT_NE(listed, std::string::npos) << log;
    EXPECT_EQ(window_state_after(log, listed, "notebook", "menu"), "av") << log.substr(listed);
    EXPECT_EQ(window_state_after(log, listed, "job_offer", "notebook"), "av") << log.substr(listed);
    // The job is the career's: its line is in the event log of the save taken after it.
    const std::string saved = run.home_file("save/2/game.vkt");
    EXPECT_NE(saved.find("@@ui_new_job@@"), std::string::npos) << saved;

    // The notebook shown again with the pointer resting on its panel: the event log button
    // still answers the click.
    EXPECT_NE(log.find("t_wait: window 'event_log' of class 'notebook' is visible"), std::string::npos) << log;
    for (const char* fault : {"is not a unit type name", "[job_offer]", "[notebook]"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    // Every window the game inserts has its file, the bug report's among them.
    const size_t failed = log.find("Failed to load ui script '");
    EXPECT_EQ(failed, std::string::npos) << log.substr(failed == std::string::npos ? 0 : failed, 80);

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    const unsigned first = text_pixels_in_row(image, 0), last = text_pixels_in_row(image, 22);
    RecordProperty("first_row_text_pixels", int(first));
    RecordProperty("last_row_text_pixels", int(last));
    EXPECT_GT(first, 40u) << last;
    EXPECT_LT(last, 10u) << first;
    // The pointer rests where the last click went, on the event log button.
    EXPECT_TRUE(game_run_pointer_at(image, pixel_x(EVENT_LOG_X), pixel_y(EVENT_LOG_Y)));
}

TEST(notebook_run, on_the_window_messages_input_path_a_click_lands_on_its_place_over_the_running_world)
{
    // The input without the input driver: the host reads the mouse from the window's
    // messages and moves the system's cursor back to the middle of the window as it strays.
    game_run_t run("notebook_run_os");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.write_easy_career(1, BESIDE_ACME));
    // The pointer goes far from the middle first, so that the host re-centres the system's
    // cursor, then clicks the event log button.
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "100 ui s notebook:menu",
                "101 t_wait menu notebook", "110 t_move 600 40", click_at(130, EVENT_LOG_X, EVENT_LOG_Y),
                "141 t_wait notebook event_log", "170 screenshot", "180 quit"});
    const int status = run.run(true, {"-lenv", "i_device=os", "-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("t_wait: window 'event_log' of class 'notebook' is visible"), std::string::npos) << log;
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    ASSERT_EQ(image.width, 640u);
    EXPECT_TRUE(game_run_pointer_at(image, pixel_x(EVENT_LOG_X), pixel_y(EVENT_LOG_Y)));
}

}  // namespace
