// host runs of the game: folders, environment, the launcher's words, starting and waiting with a time limit
#include "tests/game/game_run.h"
#include "tests/test_paths.h"

#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (std::string& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

game_run_t::game_run_t(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    if (!mkdtemp(pattern.data()))
        return;
    folder = pattern;
    documents = folder + "/Documents";
    log = folder + "/run.log";
    script_path = folder + "/script.txt";
    std::filesystem::create_directories(documents);
}

game_run_t::~game_run_t()
{
    if (!folder.empty())
        std::filesystem::remove_all(folder);
}

void game_run_t::script(const std::vector<std::string>& lines) const
{
    std::ofstream out(script_path, std::ios::binary);
    for (const std::string& line : lines)
        out << line << "\n";
}

int game_run_t::run(bool display, const std::vector<std::string>& extra)
{
    std::vector<std::string> words = {test_path("MORVANE_PROGRAM"), "-log", log,
                                      "-lenv", "r_fullscreen=0", "r_mode=640x480x32x0", "t_script=" + script_path,
                                      "-load", "../tests/lib/game_script", "lib/dsdrv", "lib/loaders", "lib/ogldrv",
                                      "lib/didrv", "-exec", "lib/game"};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<std::string> env = run_environment(*this, display);
    std::vector<char*> argv = pointers(words);
    std::vector<char*> envp = pointers(env);
    pid_t pid = 0;
    if (posix_spawn(&pid, test_path("MORVANE_PROGRAM"), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string game_run_t::log_text() const
{
    return read_all(log);
}

std::string game_run_t::home_file(const std::string& name) const
{
    return read_all(documents + "/Morva/" + name);
}

bool game_run_clean(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool game_run_read_png(const std::string& path, game_run_image_t* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out->width = image.width;
    out->height = image.height;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}
