// runs of the host program itself: command-line handling, exit codes and the log
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/morvane/host_run.h"
#include "tests/morvane/host_test_support.h"
#include "tests/test_paths.h"

namespace {

// Each test runs the host program once as a child process and judges it from outside, by its exit
// code and by the text left in the log file. The log's path comes from the run folder, so SetUp
// stops the test early when that folder could not be made.
class morvane_run_test_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_run.folder.empty());
        m_log = m_run.log;
    }

    // Runs the program with the words after its name; the exit code, or -1.
    int run(std::vector<std::string> words)
    {
        int status = m_run.run(test_path("MORVANE_PROGRAM"), std::move(words));
        // WEXITSTATUS has a meaning only when WIFEXITED holds. A run ended by a signal therefore
        // gives -1, which no real exit code (0 to 255) can equal.
        if (status == -1 || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    std::string log() { return m_run.log_text(); }

    host_run_t m_run{"morvane_run"};
    std::string m_log;
};

TEST_F(morvane_run_test_t, without_exec_the_program_ends_with_a_failure_code)
{
    // Only "y" lacks the "=", so it alone must be reported; "x=1" stands in the same group of
    // words and must pass without a complaint.
    EXPECT_NE(run({"-log", m_log, "-env", "x=1", "y", "-env", "z=3"}), 0);
    std::string text = log();
    EXPECT_NE(text.find("log created on"), std::string::npos);
    EXPECT_NE(text.find("invalid env: y"), std::string::npos);
    EXPECT_EQ(text.find("invalid env: x=1"), std::string::npos);
    EXPECT_NE(text.find("[sys] process shutdown"), std::string::npos);
}

TEST_F(morvane_run_test_t, exec_of_the_test_module_runs_its_script_and_exits_cleanly)
{
    // The program works in its own folder; the module is found relative to it.
    EXPECT_EQ(run({"-log", m_log, "-exec", "../tests/lib/testmod", "-lenv", "t_script=/s1.txt"}), 0);
    std::string text = log();
    size_t exec_line = text.find("[testmod] frame 3: exec /t.cfg");
    size_t ran = text.find("t.cfg ran");
    size_t quit_line = text.find("[testmod] frame 5: quit");
    // The text goes to the test output because the child's log is the only trace of what it did.
    // The searches are checked against npos before the order is compared: npos is the largest
    // size_t, so a missing later line would satisfy EXPECT_LT.
    EXPECT_NE(exec_line, std::string::npos) << text;
    EXPECT_NE(ran, std::string::npos);
    EXPECT_NE(quit_line, std::string::npos);
    EXPECT_LT(exec_line, ran);
    EXPECT_LT(ran, quit_line);
    EXPECT_NE(text.find("[sys] process shutdown"), std::string::npos);
}

TEST_F(morvane_run_test_t, exec_with_two_libraries_is_refused)
{
    EXPECT_NE(run({"-log", m_log, "-exec", "a", "b"}), 0);
    EXPECT_NE(log().find("can exec only one DLL!"), std::string::npos);
}

TEST_F(morvane_run_test_t, env_words_with_control_characters_are_refused)
{
    EXPECT_NE(run({"-log", m_log, "-env", "a=1\x01"}), 0);
    // The searched text stops before the control character, so the test does not depend on how the
    // log shows that byte.
    EXPECT_NE(log().find("invalid env: a=1"), std::string::npos);
}

TEST_F(morvane_run_test_t, memory_commands_of_a_script_report_the_pool_the_items_and_the_system_total)
{
    EXPECT_EQ(run({"-log", m_log, "-exec", "../tests/lib/testmod", "-lenv", "t_script=/s2.txt"}), 0);
    std::string text = log();
    size_t check = text.find("[mem] integrity check passed!");
    size_t items = text.find("Items in memory manager ");
    size_t system = text.find("system memory usage : ");
    EXPECT_NE(check, std::string::npos) << text;
    EXPECT_NE(items, std::string::npos);
    EXPECT_NE(system, std::string::npos);
    // The three reports must appear in this order, which shows that the commands of the script ran
    // one after another.
    EXPECT_LT(check, items);
    EXPECT_LT(items, system);
    EXPECT_NE(text.find("[sys] process shutdown"), std::string::npos);
}

}  // namespace
