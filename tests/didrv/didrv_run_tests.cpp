// a run of the host program with the input driver loaded: a key in the main window reaches the triggers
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

TEST(didrv_run, a_key_in_the_main_window_reaches_the_trigger_table_through_the_driver)
{
    char pattern[] = "/tmp/didrv_run_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string log = folder + "/run.log";
    // The legacy path stays silent while a device is in use: the key can only come through
    // the driver.
    std::vector<std::string> words = {MORVANE_PROGRAM, "-log", log, "-load", "lib/didrv", "-exec",
                                      "../tests/lib/testmod", "-lenv", "t_script=/input.txt"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, MORVANE_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(log, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(text.find("Input device 'didrv' not found"), std::string::npos) << text;
    EXPECT_NE(text.find("trigger a down"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

}  // namespace
