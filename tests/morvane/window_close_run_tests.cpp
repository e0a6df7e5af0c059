// a run of the host program whose main window is closed through its close request
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

TEST(morvane_window_run, closing_the_main_window_ends_the_program_through_quit)
{
    char pattern[] = "/tmp/morvane_close_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string log = folder + "/run.log";
    std::vector<std::string> words = {MORVANE_PROGRAM, "-log", log, "-exec", "../tests/lib/testmod",
                                      "-lenv", "t_script=/close.txt"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, MORVANE_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
    EXPECT_NE(text.str().find("main window 320x240"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("frame 4: t_close"), std::string::npos);
    EXPECT_EQ(text.str().find("the close request was not answered"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("[sys] process shutdown"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
