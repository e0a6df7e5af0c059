// a run of the host program whose main window is closed through its close request
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/morvane/host_run.h"
#include "tests/test_paths.h"

namespace {

// Runs the host program with a script that closes its main window, then checks the wait status and
// the log: a normal exit with code 0, the script's close command and the shutdown message.
TEST(morvane_window_run, closing_the_main_window_ends_the_program_through_quit)
{
    host_run_t run("morvane_close");
    ASSERT_FALSE(run.folder.empty());
    int status = run.run(test_path("MORVANE_PROGRAM"), {"-log", run.log, "-exec", "../tests/lib/testmod", "-lenv",
                                           "t_script=/close.txt"});
    // Ruled out first, because -1 is not a wait status that WIFEXITED and WEXITSTATUS could take
    // apart.
    ASSERT_NE(status, -1);
    std::string text = run.log_text();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("main window 320x240"), std::string::npos) << text;
    EXPECT_NE(text.find("frame 4: t_close"), std::string::npos);
    EXPECT_EQ(text.find("the close request was not answered"), std::string::npos) << text;
    EXPECT_NE(text.find("[sys] process shutdown"), std::string::npos);
}

}  // namespace
