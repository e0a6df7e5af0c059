// editor host runs: the editor over the sample map from above with its display, a map saved with the editor block by its button, a map opened where its camera was saved, and the full-screen editor back after its warning box took the focus
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/game/host_run/game_run.h"
#include "tests/morvane/host_run_image.h"
#include "tests/test_paths.h"

namespace {

constexpr char TAG[] = "3d1t0rh34d3r";
// The reference point of the Save button (view 30) and the zoom a new editor starts with.
constexpr float SAVE_X = 594.0f, SAVE_Y = 50.0f;
constexpr float START_ZOOM = 0.05f;
// The Quit button's reference point (view 70) and the Drive it button's (view 50).
constexpr float QUIT_X = 594.0f, QUIT_Y = 18.0f;
constexpr float PREVIEW_X = 428.0f, PREVIEW_Y = 18.0f;

// Where a ground point of the sample map lies in the 640 x 480 picture of a new editor: its
// top camera over the origin at the start zoom (262.5 m up, 57 degrees of view across the
// picture's width), x to the right and z downwards.
constexpr float PIXELS_PER_METRE = 320.0f / (262.5f * 0.5429557f);
unsigned picture_x(float x) { return unsigned(320.0f + x * PIXELS_PER_METRE + 0.5f); }
unsigned picture_y(float z) { return unsigned(240.0f + z * PIXELS_PER_METRE + 0.5f); }

// How many pixels of the box around (x, y) pass the test.
template <class test_t>
unsigned count_around(const host_run_image_t& image, unsigned x0, unsigned y0, unsigned x1, unsigned y1, test_t test)
{
    unsigned n = 0;
    for (unsigned y = y0; y <= y1; ++y)
        for (unsigned x = x0; x <= x1; ++x)
            n += test(image.at(x, y));
    return n;
}
bool is_white(const unsigned char* c) { return c[0] >= 245 && c[1] >= 245 && c[2] >= 245; }
// The label's letters: light grey where their edges blend with the ground.
bool is_light(const unsigned char* c)
{
    return c[0] >= 175 && c[1] >= 175 && c[2] >= 175 && std::abs(c[0] - c[2]) <= 20;
}
// The pins of nodes: magenta where no item starts, red where one does.
bool is_pin(const unsigned char* c) { return c[0] > 180 && c[1] < 120 && (c[2] > 180 || c[2] < 120); }

// The asphalt of the sample roads seen from above: dark grey.
bool is_asphalt(const unsigned char* c)
{
    const int r = c[0], g = c[1], b = c[2];
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && r + g + b < 3 * 120 && r + g + b > 3 * 15;
}

// Whether a row of the picture holds asphalt between the two columns.
bool asphalt_between(const host_run_image_t& image, unsigned y, unsigned x0, unsigned x1)
{
    unsigned found = 0;
    for (unsigned x = x0; x < x1; ++x)
        found += is_asphalt(image.at(x, y));
    return found > (x1 - x0) / 2;
}

std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A map of two nodes and no items: nothing on it asks a question when it is saved.
std::string two_node_map()
{
    // A cut plane from node 0 to node 1, both naming it, so that the save's map check
    // keeps the map as it is.
    std::string map = u32(213) + u32(2) + u32(1);
    map += u32(7);
    for (float bound : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 40.0f, 0.0f, 0.0f, 20.0f, 20.0f})
        map += f32(bound);
    map += u32(0) + std::string(1, '\0') + u32(0) + u32(1);
    const uint32_t none = 0xFFFFFFFFu;
    for (float x : {0.0f, 40.0f}) {
        map += f32(x) + f32(0.0f) + f32(0.0f) + f32(1.0f) + f32(0.0f) + f32(0.0f);
        map += x == 0.0f ? u32(none) + u32(0) + u32(1) : u32(0) + u32(none) + u32(0);
        map += std::string(1, '\xff');
    }
    return map + f32(0.0f) + f32(0.0f) + f32(0.0f);
}

// Two cut planes, each from its own two nodes, where the second plane's first node also
// names the first plane, which does not hold it, as its item behind: the save's map check
// warns about that node in one box and saves the map as it is.
std::string misjoined_map()
{
    const uint32_t none = 0xFFFFFFFFu;
    std::string map = u32(213) + u32(4) + u32(2);
    for (uint32_t first : {0u, 2u}) {
        // Each bounded along its two nodes, 20 m apart along z.
        const float z = first == 0 ? 0.0f : 20.0f;
        map += u32(7);
        for (float bound : {0.0f, 0.0f, z, z / 2, -z / 2, 40.0f, 0.0f, z, (40.0f + z) / 2, (40.0f - z) / 2})
            map += f32(bound);
        map += u32(0) + std::string(1, '\0') + u32(first) + u32(first + 1);
    }
    const struct {
        float x, z;
        uint32_t backward, forward, flags;
    } nodes[] = {
        {0.0f, 0.0f, none, 0, 1}, {40.0f, 0.0f, 0, none, 0}, {0.0f, 20.0f, 0, 1, 1}, {40.0f, 20.0f, 1, none, 0}};
    for (const auto& n : nodes) {
        map += f32(n.x) + f32(0.0f) + f32(n.z) + f32(1.0f) + f32(0.0f) + f32(0.0f);
        map += u32(n.backward) + u32(n.forward) + u32(n.flags) + std::string(1, '\xff');
    }
    return map + f32(0.0f) + f32(0.0f) + f32(0.0f);
}

TEST(editor_run, the_editor_shows_its_lists_and_the_sample_road_from_above)
{
    game_run_t run("editor_run");
    ASSERT_FALSE(run.folder.empty());
    run.script({"1 t_wait_log " + run_script::MAP_LOADED, "2 t_wait editorui_hud hud", "32 screenshot", "40 quit"});
    const int status = run.run(true, {"-edit", "sample"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Map successfully loaded ...."), std::string::npos) << log;
    for (const char* fault : {"Error loading map", "Unsupported item type !", "view id"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    ASSERT_EQ(image.width, 640u);
    // The tool list's names: light text on the left panel.
    unsigned light = 0;
    for (unsigned y = 30; y < 220; ++y)
        for (unsigned x = 2; x < 100; ++x) {
            const unsigned char* c = image.at(x, y);
            light += c[0] > 200 && c[1] > 200 && c[2] > 200;
        }
    EXPECT_GT(light, 60u);
    // The camera stands over the start of the first road, which runs east: asphalt right
    // of the middle, none far left of it.
    EXPECT_TRUE(asphalt_between(image, 240, 340, 500));
    EXPECT_FALSE(asphalt_between(image, 240, 150, 250));
}

// A rectangle dragged from (30, 13) to (66, 44) on the ground holds two nodes, the tree's
// (40, 18) and Testville's centre (60, 20). While the button is still held the picture
// shows the node pins, Testville's name above its centre and the white rectangle. Nothing
// changed, so Quit ends the program without asking to save.
TEST(editor_run, a_dragged_rectangle_shows_over_the_pins_and_the_city_label_and_quit_asks_nothing)
{
    game_run_t run("editor_drag_run");
    ASSERT_FALSE(run.folder.empty());
    const std::string drag = "32 t_drag " + std::to_string(picture_x(30.0f)) + " " + std::to_string(picture_y(13.0f)) +
                             " " + std::to_string(picture_x(66.0f)) + " " + std::to_string(picture_y(44.0f));
    run.script({"1 t_wait_log " + run_script::MAP_LOADED, "2 t_wait editorui_hud hud", drag, "34 screenshot",
                run_script::click("92", QUIT_X, QUIT_Y), "372 quit"});
    const int status = run.run(true, {"-edit", "sample"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_EQ(log.find("t_drag:"), std::string::npos) << log;
    EXPECT_EQ(log.find("ui_pins buffer overflow"), std::string::npos) << log;
    EXPECT_EQ(log.find("generate_geometry_pins"), std::string::npos) << log;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    ASSERT_EQ(image.width, 640u);
    // The pins of the first road's start and of the garden wall's corner.
    const struct {
        float x, z;
    } pinned[] = {{0.0f, 0.0f}, {-40.0f, -12.0f}};
    for (const auto& at : pinned) {
        const unsigned x = picture_x(at.x), y = picture_y(at.z);
        EXPECT_GT(count_around(image, x - 4, y - 4, x + 4, y + 4, is_pin), 3u) << "no pin at x " << at.x;
    }
    // The tree's node inside the rectangle is selected: its pin is white.
    const unsigned tx = picture_x(40.0f), ty = picture_y(18.0f);
    EXPECT_GT(count_around(image, tx - 2, ty - 2, tx + 2, ty + 2, is_white), 4u);
    // The rectangle's bottom and left edges at the ground's height, away from its corners
    // and beyond the roadside's terrain (35.5 m from the road's middle), which the rest of
    // the rectangle runs under.
    const unsigned bottom = picture_y(44.0f), left = picture_x(30.0f);
    EXPECT_GT(count_around(image, left + 10, bottom - 1, left + 40, bottom + 1, is_white), 25u);
    EXPECT_GT(count_around(image, left - 1, bottom - 12, left + 1, bottom - 2, is_white), 8u);
    // Testville's name: white letters 50 units (31 pixels) above its centre, starting 27
    // units left of it.
    const unsigned cx = picture_x(60.0f), cy = picture_y(20.0f);
    EXPECT_GT(count_around(image, cx - 18, cy - 36, cx + 40, cy - 20, is_light), 20u);
    // Quit asked nothing: the program ended long before the script's own quit.
    EXPECT_EQ(log.find("Do you want to save"), std::string::npos) << log;
}

TEST(editor_run, the_save_button_writes_the_map_with_the_editor_block_and_keeps_a_backup)
{
    game_run_t run("editor_save_run");
    ASSERT_FALSE(run.folder.empty());
    const std::string map = two_node_map();
    write_bytes(run.documents + "/Morva/map/flat.mbd", map);
    run.script({"1 t_wait_log " + run_script::MAP_LOADED, "2 t_wait editorui_hud hud",
                run_script::click("32", SAVE_X, SAVE_Y), "62 quit"});
    const int status = run.run(true, {"-edit", "flat"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Map successfuly saved ...."), std::string::npos) << log;
    const float height = START_ZOOM * 10250.0f - 250.0f;
    EXPECT_EQ(run.home_file("map/flat.mbd"),
              map + std::string(TAG, 12) + f32(0.0f) + f32(height) + f32(0.0f) + f32(START_ZOOM));
    EXPECT_EQ(run.home_file("map/flat.bak"), map);
}

TEST(editor_run, a_map_opens_with_the_camera_where_it_was_saved)
{
    game_run_t run("editor_open_run");
    ASSERT_FALSE(run.folder.empty());
    // The sample map with an editor block over the junction 120 m east of the start.
    const std::string sample = read_bytes(std::string(test_path("MORVA_GEN_DIR")) + "/map/sample.mbd");
    ASSERT_FALSE(sample.empty());
    write_bytes(run.documents + "/Morva/map/sample.mbd",
                sample + std::string(TAG, 12) + f32(120.0f) + f32(5000.0f) + f32(0.0f) + f32(START_ZOOM));
    run.script({"1 t_wait_log " + run_script::MAP_LOADED, "2 t_wait editorui_hud hud", "32 screenshot", "40 quit"});
    const int status = run.run(true, {"-edit", "sample"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    // Now the road that ends at the junction lies left of the middle.
    EXPECT_TRUE(asphalt_between(image, 240, 150, 250));
}

// Lines that name no fault of the map or the data: the editor's start marker and ground
// grid give their effect every attribute it reads, and a previewed map without companies
// is no fault of the career that drives on it.
TEST(editor_run, the_editor_and_a_preview_of_a_map_without_companies_log_no_false_fault)
{
    game_run_t run("editor_quiet_run");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 300;
    write_bytes(run.documents + "/Morva/map/flat.mbd", two_node_map());
    run.script({"60 preview flat", "150 quit"});
    const int status = run.run(true, {"-edit", "flat"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Trying to restore game state from (/def/economy/initial_saves/easy)"), std::string::npos)
        << log;
    for (const char* line : {"did not provided vertex attribute", "Unable to find the kdop_link",
                             "Failed to clone the the attribute", "No view to project"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

// "Drive it" on a map that had no road: its first road, drawn with New Item, carries the
// start (the default start at the origin lies off it, where a truck would fall for ever),
// and the preview's truck stands on that road, at rest, with no pointer drawn over it.
TEST(editor_run, drive_it_on_a_map_with_one_new_road_starts_the_truck_on_that_road)
{
    game_run_t run("editor_drive_run");
    ASSERT_FALSE(run.folder.empty());
    run.time_limit = 400;
    write_bytes(run.documents + "/Morva/map/flat.mbd", two_node_map());
    // The road from (-50, 0, 60) to (70, 0, 60), east along z 60, well away from the origin.
    const unsigned y = picture_y(60.0f), x0 = picture_x(-50.0f), x1 = picture_x(70.0f);
    const std::string from = std::to_string(x0) + " " + std::to_string(y), to = std::to_string(x1) + " " + std::to_string(y);
    // Set-1 codes: e the New Item tool (held for a frame or more), Esc no tool.
    run.script({"1 t_wait_log " + run_script::MAP_LOADED, "2 t_wait editorui_hud hud", "+0.2s t_key_down 0x12",
                "+0.3s t_key_up 0x12", "+0.2s t_move " + from, "+0.3s t_click " + from, "+0.3s t_move " + to,
                "+0.3s t_click " + to, "+0.3s t_key 0x01", run_script::click("+0.5s", SAVE_X, SAVE_Y),
                run_script::click("+1s", PREVIEW_X, PREVIEW_Y), "+0s t_wait_log Trying to restore game state",
                "+1s t_await_gone loading", "+1s screenshot", "+2s save 2", "+2s save 3", "+0.5s quit"});
    const int status = run.run(true, {"-edit", "flat"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Map successfuly saved ...."), std::string::npos) << log;

    // The saved map's start position (just before the editor block) is the road's middle.
    const std::string saved = run.home_file("map/flat.mbd");
    const size_t tag = saved.rfind(std::string(TAG, 12));
    ASSERT_NE(tag, std::string::npos) << log;
    ASSERT_GE(tag, 12u);
    float start[3];
    std::memcpy(start, saved.data() + tag - 12, sizeof start);
    EXPECT_NEAR(start[0], 10.0f, 3.0f);
    EXPECT_NEAR(start[2], 60.0f, 1.0f);

    // The truck stands in the road's lane, and stays there.
    morva::placement_t at, later;
    ASSERT_TRUE(run_script::saved_placement(run.home_file("save/2/game.vkt"), "truck_placement", &at)) << log;
    ASSERT_TRUE(run_script::saved_placement(run.home_file("save/3/game.vkt"), "truck_placement", &later)) << log;
    EXPECT_NEAR(at.position.z, 60.0f, 4.0f) << at.position.x << " " << at.position.y;
    EXPECT_GT(at.position.x, -50.0f);
    EXPECT_LT(at.position.x, 70.0f);
    EXPECT_GT(at.position.y, -1.0f) << "fallen below the road";
    EXPECT_LT(at.position.y, 2.0f);
    EXPECT_GT(std::fabs(at.orientation.rotate(morva::vec3(0.0f, 0.0f, -1.0f)).x), 0.9f) << "facing along the road";
    EXPECT_LT((later.position - at.position).length(), 0.5f) << "at rest";

    // The game is driven without the editor's pointer: none stays where Drive it was clicked.
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    EXPECT_FALSE(game_run_pointer_at(image, run_script::pixel_x(PREVIEW_X), run_script::pixel_y(PREVIEW_Y)));
}

// A person at the X display while a run goes on: once a top-level window of the title is
// on screen, it is given the input focus, then closed through its title bar.
class window_closer_t {
public:
    explicit window_closer_t(const char* title) : thread([this, title] { watch(title); }) {}
    ~window_closer_t()
    {
        stop = true;
        thread.join();
    }

    std::atomic<bool> found{false}, focused{false};

private:
    static Window find(Display* display, const char* title)
    {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, result = 0;
        unsigned count = 0;
        if (!XQueryTree(display, root, &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !result; ++i) {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                XFetchName(display, children[i], &name) && name && strcmp(name, title) == 0)
                result = children[i];
            if (name)
                XFree(name);
        }
        if (children)
            XFree(children);
        return result;
    }

    // A window of the run may go between the listing of the windows and the look at one of
    // them: the error that answers is no reason to end the test program, as Xlib would.
    static int ignore_error(Display*, XErrorEvent*) { return 0; }

    void watch(const char* title)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        XSetErrorHandler(ignore_error);
        while (!stop) {
            const Window window = find(display, title);
            if (!window) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            found = true;
            // The focus given and asked back until the server says the box has it.
            for (int tries = 0; tries < 200 && !stop && !focused; ++tries) {
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                XSync(display, False);
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(display, &focus, &revert);
                focused = focus == window;
                if (!focused)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            XEvent close{};
            close.xclient.type = ClientMessage;
            close.xclient.window = window;
            close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            close.xclient.format = 32;
            close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            close.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &close);
            XSync(display, False);
            break;
        }
        XCloseDisplay(display);
    }

    std::atomic<bool> stop{false};
    std::thread thread;
};

TEST(editor_run, in_full_screen_the_editor_comes_back_after_its_warning_box_took_the_focus)
{
    // Saving a map with a node joined to an item that does not hold it warns in a box.
    // Without a window manager nobody would give a frozen game its focus again: it has to
    // stay up.
    game_run_t run("editor_box_run");
    ASSERT_FALSE(run.folder.empty());
    run.full_screen = true;
    write_bytes(run.documents + "/Morva/map/misjoined.mbd", misjoined_map());
    run.script({"1 t_wait_log " + run_script::MAP_LOADED, "2 t_wait editorui_hud hud",
                run_script::click("32", SAVE_X, SAVE_Y), "62 screenshot", "72 quit"});
    int status = -1;
    bool found = false, focused = false;
    {
        window_closer_t closer("Editor");
        status = run.run(true, {"-edit", "misjoined"});
        found = closer.found;
        focused = closer.focused;
    }
    const std::string log = run.log_text();
    ASSERT_TRUE(found) << "no warning box\n" << log;
    EXPECT_TRUE(focused);
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("Map successfuly saved ...."), std::string::npos) << log;
    // A frozen game draws no frame: the screenshot after the box shows the window is back.
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    // The frame after the box is the editor's: the tool list's light names on the left.
    unsigned light = 0;
    for (unsigned y = 30; y < 220; ++y)
        for (unsigned x = 2; x < 100; ++x) {
            const unsigned char* c = image.at(x, y);
            light += c[0] > 200 && c[1] > 200 && c[2] > 200;
        }
    EXPECT_GT(light, 60u);
}

}  // namespace
