// a run of the host program with the input driver loaded: a key in the main window reaches the triggers
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/morvane/host_run.h"
#include "tests/test_paths.h"

namespace {

TEST(didrv_run, a_key_in_the_main_window_reaches_the_trigger_table_through_the_driver)
{
    host_run_t run("didrv_run");
    ASSERT_FALSE(run.folder.empty());
    // The legacy path stays silent while a device is in use: the key can only come through
    // the driver.
    int status = run.run(test_path("MORVANE_PROGRAM"), {"-log", run.log, "-load", "lib/didrv", "-exec", "../tests/lib/testmod",
                                           "-lenv", "t_script=/input.txt"});
    ASSERT_NE(status, -1);
    std::string text = run.log_text();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(text.find("Input device 'didrv' not found"), std::string::npos) << text;
    EXPECT_NE(text.find("trigger a down"), std::string::npos) << text;
}

}  // namespace
