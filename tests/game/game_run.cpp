// host runs of the game: the home folders, the environment, the launcher's words and the frame script
#include "tests/game/game_run.h"
#include "tests/test_paths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// Starts the game as a separate process whose home, settings and temporary files all lie in one
// folder, so a run neither reads nor changes those of the user. The constructor lays out the
// paths, script writes the frame script, and run passes its path along with the launcher's words
// and a rebuilt environment. The script must therefore be written before run, and home_file is of
// use after it.
extern char** environ;

namespace {

// The test's environment with the run's own folders, the dummy sound output and, without
// a display, no display at all.
std::vector<std::string> run_environment(const game_run_t& run, bool display)
{
    // Each name ends with "=", so "HOME=" drops that variable alone and not a longer name that
    // begins the same way.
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
    // DISPLAY was dropped above and comes back only when the caller wants it and the test itself
    // has one.
    const char* shown = getenv("DISPLAY");
    if (display && shown)
        env.push_back(std::string("DISPLAY=") + shown);
    return env;
}

}  // namespace

game_run_t::game_run_t(const char* prefix) : host_run_t(prefix)
{
    time_limit = 120;
    // Without a folder the paths below would start at the root, as "/Documents", so they stay
    // empty.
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
    std::vector<std::string> words = {"-log", log,
                                      "-lenv", "r_fullscreen=0", "r_mode=640x480x32x0", "t_script=" + script_path,
                                      "-load", "../tests/lib/game_script", "lib/dsdrv", "lib/loaders", "lib/ogldrv",
                                      "lib/didrv", "-exec", "lib/game"};
    words.insert(words.end(), extra.begin(), extra.end());
    const std::vector<std::string> env = run_environment(*this, display);
    return host_run_t::run(test_path("MORVANE_PROGRAM"), words, &env);
}

std::string game_run_t::home_file(const std::string& name) const
{
    return host_run_read_file(documents + "/Morva/" + name);
}
