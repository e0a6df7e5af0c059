// host runs with the image loaders: the host program loads the plug-in and lists the textures it made
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mvcore/image/hbmp.h"
#include "tests/loaders/image_fixtures.h"
#include "tests/test_paths.h"

using namespace morva;
using namespace image_fixtures;

// Runs the host program as a child process on three images written to a temporary folder, then
// reads its log. The child loads the loaders plug-in and a probe module that obtains the images
// and one absent file and lists the items. The test waits for the child to end before it opens the
// log, and checks each item's line for type and size.
extern char** environ;

namespace {

// The host program itself loads the plug-in and lists what it made of the files.
TEST(image_loader_host_run, the_item_listing_shows_each_texture_with_its_type_and_size)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/image_loader_run_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    auto write = [&](const char* name, const bytes_t& data) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    };
    write("probe.png", make_png({2, 2, PNG_COLOR_TYPE_RGB, 8, bytes_t(12, 3), {}, {}}));
    write("probe.tga", make_tga(4, 2, 0x20, bytes_t(24, 1)));
    write("probe.dds", make_dds("DXT1", 4, 4, 1, 8));
    const std::string log_path = folder + "/run.log";
    std::vector<std::string> words = {test_path("MORVANE_PROGRAM"), "-log", log_path, "-lenv", "t_images=" + folder,
                                      "-load", "lib/loaders", "-exec", "../tests/lib/loaderprobe"};
    // Holds pointers into the strings of words, so words must stay unchanged until the child is
    // spawned.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // posix_spawn finds the end of the arguments by this null.
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    // The child has ended after this, so the log read below will not grow any more.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(log_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // One line per item: name, unit type, item size (header and pixels).
    auto line_of = [&](const std::string& name) {
        // The space after the name keeps a longer name from matching; an absent name gives an
        // empty line.
        size_t at = log.find(name + " ");
        if (at == std::string::npos)
            return std::string();
        size_t end = log.find('\n', at);
        return log.substr(at, end - at);
    };
    // Pixel bytes without the header: 2 * 2 * 3 = 12, 4 * 2 * 3 = 24, one DXT1 block of 8, and 4
    // for the one-pixel placeholder of the absent file.
    struct case_t {
        const char* name;
        const char* type;
        size_t pixels;
    } cases[] = {{"/probe.png", "png", 12}, {"/probe.tga", "targa", 24}, {"/probe.dds", "dds", 8},
                 {"/missing.png", "png", 4}};
    for (const case_t& c : cases) {
        const std::string line = line_of(c.name);
        EXPECT_NE(line.find(std::string(" ") + c.type + " "), std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(line.find(" " + std::to_string(sizeof(hbmp_t) + c.pixels) + " "), std::string::npos)
            << line;
    }
    EXPECT_NE(log.find("[png] Can not load '/missing.png'"), std::string::npos) << log;
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

}  // namespace
