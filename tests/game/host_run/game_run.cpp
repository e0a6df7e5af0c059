// host runs of the game: the home folders, the environment, the launcher's words and the frame script
#include "tests/game/host_run/game_run.h"
#include "tests/test_paths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

// The test's environment with the run's own folders, the dummy sound output and, without
// a display, no display at all.
std::vector<std::string> run_environment(const game_run_t& run, bool display)
{
    const char* replaced[] = {"HOME=", "XDG_DOCUMENTS_DIR=", "XDG_CONFIG_HOME=", "TMPDIR=", "SDL_AUDIODRIVER=",
                              "SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="};
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        bool keep = true;
        for (const char* name : replaced)
            keep = keep && strncmp(*entry, name, strlen(name)) != 0;
        if (keep)
            env.push_back(*entry);
    }
    env.push_back("HOME=" + run.folder);
    env.push_back("XDG_DOCUMENTS_DIR=" + run.documents);
    env.push_back("XDG_CONFIG_HOME=" + run.folder + "/.config");
    env.push_back("TMPDIR=" + run.folder);
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("SDL_VIDEODRIVER=x11");
    const char* shown = getenv("DISPLAY");
    if (display && shown)
        env.push_back(std::string("DISPLAY=") + shown);
    return env;
}

}  // namespace

game_run_t::game_run_t(const char* prefix) : host_run_t(prefix)
{
    time_limit = 120;
    if (folder.empty())
        return;
    documents = folder + "/Documents";
    script_path = folder + "/script.txt";
    std::filesystem::create_directories(documents);
}

void game_run_t::script(const std::vector<std::string>& lines) const
{
    std::ofstream out(script_path, std::ios::binary);
    for (const std::string& line : lines)
        out << line << "\n";
}

int game_run_t::run(bool display, const std::vector<std::string>& extra)
{
    // No anisotropic filtering: in software rendering it takes minutes over some frames that
    // look along the sample map's long straight roads.
    std::vector<std::string> words = {"-log", log,
                                      "-lenv", "r_fullscreen=0", "r_mode=640x480x32x0", "r_anisotropy_factor=0",
                                      "t_script=" + script_path,
                                      "-load", "../tests/lib/game_script", "lib/dsdrv", "lib/loaders", "lib/ogldrv",
                                      "lib/didrv", "-exec", "lib/game"};
    words.insert(words.end(), extra.begin(), extra.end());
    const std::vector<std::string> env = run_environment(*this, display);
    return host_run_t::run(test_path("MORVANE_PROGRAM"), words, &env);
}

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
    std::string economy = host_run_read_file(test_path("MORVA_DATA_DIR") +
                                             std::string("/def/economy/initial_saves/easy/game.vkt"));
    const std::string was_new = " new_game: true\n";
    const std::string player = "player : _nameless.0000.0003 {\n";
    if (economy.find(was_new) == std::string::npos || economy.find(player) == std::string::npos)
        return false;
    economy.replace(economy.find(was_new), was_new.size(), " new_game: false\n");
    economy.insert(economy.find(player) + player.size(), " truck_placement: " + truck_placement + "\n");
    const std::string folder = "/Morva/save/" + std::to_string(slot);
    std::filesystem::create_directories(documents + folder);
    std::ofstream(documents + folder + "/game.vkt", std::ios::binary) << economy;
    std::ofstream(documents + folder + "/info.vkt", std::ios::binary)
        << "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"\"\n map_path: \"" << map_path
        << "\"\n economy_path: \"/home/save/" << slot << "/game.vkt\"\n time: 480\n file_time: 0\n}\n}\n";
    return true;
}

std::string game_run_t::home_file(const std::string& name) const
{
    return host_run_read_file(documents + "/Morva/" + name);
}

bool game_run_pointer_at(const host_run_image_t& image, unsigned x, unsigned y)
{
    auto light = [](const unsigned char* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; };
    auto dark = [](const unsigned char* p) { return p[0] < 70 && p[1] < 70 && p[2] < 70; };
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
        if (!first_dark || first_dark > 3 || !light_after)
            return false;
    }
    return true;
}
