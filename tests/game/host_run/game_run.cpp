// host runs of the game: the home folders, the environment, the launcher's words and the frame script
#include "tests/game/host_run/game_run.h"
#include "tests/game/host_run/saved_number.h"
#include "tests/game/management/saved_career.h"
#include "tests/test_paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// Prepares and starts one run of the game in folders of its own, then helps a test judge what came
// out. A test builds a game_run_t, writes a frame script and, where needed, a career under the
// run's documents, and then calls run, which hands the launcher's words and a changed environment
// to host_run_t. The script must be on disk before run, which passes just its path. Afterwards the
// helpers read saved files as text, classify the pixels of screenshots and parse the log line of
// the frame times plug-in.
extern char** environ;

namespace {

// The test's environment with the run's own folders, the dummy sound output and, without
// a display, no display at all.
std::vector<std::string> run_environment(const game_run_t& run, bool display)
{
    // Each name carries its "=", so the prefix test below drops HOME=... but would keep a variable
    // such as HOMEPATH=....
    const char* replaced[] = {"HOME=", "XDG_DOCUMENTS_DIR=", "XDG_CONFIG_HOME=", "TMPDIR=", "SDL_AUDIODRIVER=",
                              "SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "MORVA_TEST_FRAME_RATE="};
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        bool keep = true;
        for (const char* name : replaced)
            keep = keep && strncmp(*entry, name, strlen(name)) != 0;
        if (keep)
            env.push_back(*entry);
    }
    // Every name set from here on was filtered out above, so the run's environment holds no second
    // entry with the test's own value.
    env.push_back("HOME=" + run.folder);
    env.push_back("XDG_DOCUMENTS_DIR=" + run.documents);
    env.push_back("XDG_CONFIG_HOME=" + run.folder + "/.config");
    env.push_back("TMPDIR=" + run.folder);
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("MORVA_TEST_FRAME_RATE=" + std::to_string(run.frame_rate));
    // Read from the test's own environment, which stays unchanged. WAYLAND_DISPLAY is dropped and
    // not put back, and without display, or with DISPLAY unset, the run gets neither.
    const char* shown = getenv("DISPLAY");
    if (display && shown)
        env.push_back(std::string("DISPLAY=") + shown);
    return env;
}

}  // namespace

game_run_t::game_run_t(const char* prefix) : host_run_t(prefix)
{
    // A hang's limit, not a speed goal: a run waits for states, and a sanitizer build on a
    // busy machine starts, runs and shuts down slowly.
    time_limit = 600;
    // With no folder, documents and script_path stay empty, and nothing is created at
    // "/Documents".
    if (folder.empty())
        return;
    documents = folder + "/Documents";
    script_path = folder + "/script.txt";
    std::filesystem::create_directories(documents);
}

// Replaces the whole script: a second call overwrites the lines of the first. Each entry is one
// "<frame> <command>" line without its line end, which is added here.
void game_run_t::script(const std::vector<std::string>& lines) const
{
    std::ofstream out(script_path, std::ios::binary);
    for (const std::string& line : lines)
        out << line << "\n";
}

// The script path travels as the cvar t_script, which the game_script plug-in named after "-load"
// reads. The extra words come last, after "-exec lib/game". The environment is a local passed by
// address, so it lives just until host_run_t::run returns.
int game_run_t::run(bool display, const std::vector<std::string>& extra)
{
    std::vector<std::string> words = {"-log", log,
                                      "-lenv", full_screen ? "r_fullscreen=1" : "r_fullscreen=0", "r_mode=" + mode,
                                      "t_script=" + script_path,
                                      "-load", "../tests/lib/game_script", "lib/dsdrv", "lib/loaders", "lib/ogldrv",
                                      "lib/didrv", "-exec", "lib/game"};
    words.insert(words.end(), extra.begin(), extra.end());
    const std::vector<std::string> env = run_environment(*this, display);
    return host_run_t::run(test_path("MORVANE_PROGRAM"), words, &env);
}

int game_run_t::run_screenshot_on_the_road()
{
    // The career is saved in slot 1 on disk, and "-map" names the same slot by the game's own
    // path, so the two must change together.
    script({"1 t_wait splash loading", "2 t_await_gone loading", "30 screenshot", "40 quit"});
    write_career_on_the_road();
    return run(true, {"-map", "/home/save/1"});
}

// Writes slot 1 as two files: info.vkt, which points to the economy file, and game.vkt with the
// units. player_lines goes in just before the player unit's closing brace and units after that
// unit, inside the file's outer braces. Both are inserted as they are, so each must consist of
// whole lines ending in a line end, or the brace that follows lands on the last line.
void game_run_t::write_career_on_the_road(const std::string& player_lines, const std::string& units) const
{
    const std::string save = documents + "/Morva/save/1";
    std::filesystem::create_directories(save);
    std::ofstream(save + "/info.vkt", std::ios::binary)
        << "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"\"\n"
           " map_path: \"/map/sample.mbd\"\n economy_path: \"/home/save/1/game.vkt\"\n time: 720\n file_time: 0\n}\n}\n";
    // The truck turned a quarter to the right from its resting direction (-z) faces +x.
    std::ofstream(save + "/game.vkt", std::ios::binary)
        << "VktNunit\n{\neconomy : _nameless.0000.0001 {\n bank: _nameless.0000.0002\n"
           " player: _nameless.0000.0003\n game_log: _nameless.0000.0004\n game_time: 720\n difficulty_level: 1\n}\n"
           "bank : _nameless.0000.0002 {\n money_account: 1000\n}\n"
           "game_log : _nameless.0000.0004 {\n}\n"
           "vehicle : _nameless.0000.0006 {\n permanent_vehicle_data: truck.boxtruck\n fuel: 1\n look: default\n"
           " empty_look: default\n variant: default\n empty_variant: default\n}\n"
           "player : _nameless.0000.0003 {\n trucks: 1\n trucks[0]: _nameless.0000.0006\n"
           " assigned_truck: _nameless.0000.0006\n truck_placement: (8, 0, 0) (0.70710677; 0, -0.70710677, 0)\n"
        << player_lines << "}\n"
        << units << "}\n";
}

bool game_run_t::write_easy_career(int slot, const std::string& truck_placement, const std::string& map_path) const
{
    // The economy is built from the game's own easy start with the truck placed anew. An empty
    // result returns false before any folder or file of the slot is made.
    const std::string economy = morva_test::saved_career_economy(
        host_run_read_file(test_path("MORVA_DATA_DIR") + std::string("/def/economy/initial_saves/easy/game.vkt")),
        truck_placement);
    if (economy.empty())
        return false;
    // Hides the run's folder member for the rest of the method. For slot 2 it is "/Morva/save/2"
    // under documents, which the game knows as "/home/save/2".
    const std::string folder = "/Morva/save/" + std::to_string(slot);
    std::filesystem::create_directories(documents + folder);
    std::ofstream(documents + folder + "/game.vkt", std::ios::binary) << economy;
    std::ofstream(documents + folder + "/info.vkt", std::ios::binary)
        << "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"\"\n map_path: \"" << map_path
        << "\"\n economy_path: \"/home/save/" << slot << "/game.vkt\"\n time: 480\n file_time: 0\n}\n}\n";
    return true;
}

// The name is relative to what the game calls /home, for example "save/1/game.vkt".
std::string game_run_t::home_file(const std::string& name) const
{
    return host_run_read_file(documents + "/Morva/" + name);
}

namespace run_script {

namespace {

// Places of the sample window files: the main menu's "New game" button, Testville's dot on
// the new game page's map (220, 620, 700, 437; Testville at 286.75, 716.5 of 2041 x 1342), the
// name field and "Start".
constexpr float NEW_GAME_X = 155, NEW_GAME_Y = 546;
// The dot's share of the 2041 x 1342 map is scaled to the 400 x 263 area on the page: x is 220 +
// 56.2 = 276.2. The map's y counts down from its top edge and the page's y counts up, hence 700 -
// 140.4 = 559.6.
constexpr float TESTVILLE_X = 220.0f + 286.75f / 2041.0f * 400.0f,
                TESTVILLE_Y = 700.0f - 716.5f / 1342.0f * 263.0f;
constexpr float NAME_X = 770, NAME_Y = 492;
constexpr float START_X = 929, START_Y = 46;

}  // namespace

// Window files are laid out 1024 wide; adding 0.5 rounds to the nearest pixel. At a width of 1280,
// x 155 gives 193.75 and so pixel 194.
unsigned pixel_x(float x, unsigned width)
{
    return unsigned(x * float(width) / 1024.0f + 0.5f);
}

// Window y runs up from the bottom of a 768 high page, pixel rows run down from the top. At a
// height of 720, y 546 gives (768 - 546) * 720 / 768 = 208.1, so row 208.
unsigned pixel_y(float y, unsigned height)
{
    return unsigned((768.0f - y) * float(height) / 768.0f + 0.5f);
}

std::string click(const std::string& when, float x, float y, unsigned width, unsigned height)
{
    return when + " t_click " + std::to_string(pixel_x(x, width)) + " " + std::to_string(pixel_y(y, height));
}

// The steps depend on their order: the End key puts the cursor behind the old name before the
// backspaces, and the new name is typed after them. An old name of more than 40 characters would
// keep its beginning.
std::vector<std::string> new_career(place_t difficulty, const std::string& name)
{
    // The End key and 40 backspaces clear the field.
    return {"1 t_wait menu main main_menu_hdl", click("110", NEW_GAME_X, NEW_GAME_Y),
            "111 t_wait menu new_game new_game_hdl", click("140", difficulty.x, difficulty.y),
            click("150", TESTVILLE_X, TESTVILLE_Y), click("160", NAME_X, NAME_Y), "170 t_key 0xCF", "171 t_key 14 40",
            "172 t_text " + name, click("180", START_X, START_Y), "181 t_wait splash loading",
            "182 t_await_gone loading"};
}

// Takes the first field of that name in the text, so pass one unit's text when several units have
// it. The seven numbers are read in file order, three of the position and four of the rotation;
// out is written just when all seven were found.
bool saved_placement(const std::string& file, const char* name, morva::placement_t* out)
{
    const size_t at = file.find(std::string(" ") + name + ": (");
    if (at == std::string::npos)
        return false;
    // Skips the leading space, the name and ": (", which is the name's length plus 4.
    const char* p = file.c_str() + at + strlen(name) + 4;
    float values[7] = {};
    for (float& value : values) {
        const char* end = run_save::read_number(p, &value);
        if (end == p)
            return false;
        // Steps over whatever stands between two numbers, such as ", " or "; " within a group and
        // ") (" between position and rotation.
        p = end + strspn(end, ",;() ");
    }
    *out = morva::placement_t(morva::vec3(values[0], values[1], values[2]),
                              morva::quat_t(values[3], values[4], values[5], values[6]));
    return true;
}

// The search starts at from, so a caller can pass the place of a unit's header to read that unit's
// field and not an earlier one of the same name. The leading space keeps "fuel" from matching the
// end of a longer name.
bool saved_real(const std::string& file, const std::string& name, float* out, size_t from)
{
    const size_t at = file.find(" " + name + ": ", from);
    if (at == std::string::npos)
        return false;
    const char* p = file.c_str() + at + name.size() + 3;
    return run_save::read_number(p, out) != p;
}

// Returns the rest of the line after the name, quotes included. An empty string means either a
// missing field or an empty value.
std::string saved_text(const std::string& file, const std::string& name)
{
    const size_t at = file.find("\n " + name + ": ");
    if (at == std::string::npos)
        return "";
    const size_t from = at + name.size() + 4;
    std::string value = file.substr(from, file.find('\n', from) - from);
    // A file with CR LF line ends leaves the CR at the end of the value.
    if (!value.empty() && value.back() == '\r')
        value.pop_back();
    return value;
}

// Returns the unit from its header line up to its closing brace, which is left out. Fields are
// indented by a space, so the first brace at the start of a line is the unit's own. The line ends
// are kept, so saved_text and saved_real work on the result.
std::string saved_unit(const std::string& file, const std::string& type, const std::string& name)
{
    const size_t at = file.find("\n" + type + " : " + name + " {");
    if (at == std::string::npos)
        return "";
    return file.substr(at + 1, file.find("\n}", at) - at);
}

}  // namespace run_script

namespace run_picture {

// Red must lead green and blue by 40, and those two must lie close together: (160, 40, 45) passes,
// while the orange (200, 120, 60) fails because green and blue differ by 60.
bool truck_paint(const unsigned char* pixel)
{
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    return r >= g + 40 && r >= b + 40 && std::abs(g - b) <= 16;
}

bool sky(const unsigned char* pixel)
{
    return pixel[2] >= pixel[0] + 30;
}

// Accepts dark, nearly grey pixels as asphalt and clearly green ones as grass. The kinds may
// overlap: (80, 82, 86) is asphalt here and also passes shed_wall, so their counts cannot simply
// be added up.
bool ground(const unsigned char* pixel)
{
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    const bool asphalt = high - low <= 12 && high >= 15 && high <= 110;
    const bool grass = g >= r + 12 && g >= b + 8;
    return asphalt || grass;
}

bool shed_wall(const unsigned char* pixel)
{
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    return r >= 60 && r <= 150 && std::abs(r - g) <= 8 && b >= r && b <= r + 16;
}

// The top and left edges are counted, the bottom and right ones are not. A right of 0 means the
// full width, and edges beyond the image are cut back to it so that no pixel outside is read.
unsigned count(const host_run_image_t& image, bool (*kind)(const unsigned char*), unsigned top, unsigned bottom,
               unsigned left, unsigned right)
{
    if (right == 0 || right > image.width)
        right = image.width;
    bottom = bottom > image.height ? image.height : bottom;
    unsigned n = 0;
    for (unsigned y = top; y < bottom; ++y)
        for (unsigned x = left; x < right; ++x)
            n += kind(image.at(x, y)) ? 1 : 0;
    return n;
}

double share(const host_run_image_t& image, bool (*kind)(const unsigned char*), unsigned top, unsigned bottom,
             unsigned left, unsigned right)
{
    // The same clipping as in count, so that the area is that of the pixels looked at. In a 1280 x
    // 720 image, rows 600 to 1000 with right 0 make 120 * 1280 pixels.
    if (right == 0 || right > image.width)
        right = image.width;
    bottom = bottom > image.height ? image.height : bottom;
    // The comparisons keep the unsigned differences from wrapping when the edges are reversed;
    // such an empty area gives a share of 0.
    const double area = double(bottom > top ? bottom - top : 0) * double(right > left ? right - left : 0);
    return area > 0.0 ? count(image, kind, top, bottom, left, right) / area : 0.0;
}

}  // namespace run_picture

// Reads the line end_stretch logs in frame_times.cpp, so both formats must change together. The ":
// " after the label keeps "drive" from matching "drive 2", and the first stretch with the label
// counts. When it returns false, times may be partly filled.
bool game_run_read_frame_times(const std::string& log, const std::string& label, game_run_frame_times_t* times)
{
    const std::string head = "frame times " + label + ": ";
    const size_t at = log.find(head);
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at + head.size(), "%u frames, wall mean %lf max %lf, cpu mean %lf max %lf",
                       &times->frames, &times->wall_mean, &times->wall_max, &times->cpu_mean, &times->cpu_max) == 5;
}

// Recognises the pointer by its middle: a light pixel with a dark line around it and light again
// beyond, looked for in four directions.
bool game_run_pointer_at(const host_run_image_t& image, unsigned x, unsigned y)
{
    auto light = [](const unsigned char* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; };
    auto dark = [](const unsigned char* p) { return p[0] < 70 && p[1] < 70 && p[2] < 70; };
    // The margin of 6 covers the 5 pixels read in each direction below.
    if (x < 6 || y < 6 || x + 6 > image.width || y + 6 > image.height || !light(image.at(x, y)))
        return false;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
        int first_dark = 0, light_after = 0;
        for (int d = 1; d <= 5 && !light_after; ++d) {
            const unsigned char* p = image.at(unsigned(int(x) + step[0] * d), unsigned(int(y) + step[1] * d));
            if (!first_dark && dark(p))
                first_dark = d;
            else if (first_dark && light(p))
                light_after = d;
        }
        // The dark line must begin within 3 pixels and light must follow by the fifth. Light,
        // dark, light at distances 1, 2 and 3 passes; dark first met at 4 fails.
        if (!first_dark || first_dark > 3 || !light_after)
            return false;
    }
    return true;
}
