// application process tests: the start-up command file "/autoexec.cfg" read from the union file system
#include <gtest/gtest.h>

#include "host_api/host_api_exports.h"
#include "mvshared/app/common_proc.h"
#include "mvshared/cvar/cvar.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

// Writes a command file into the mounted temporary folder, runs it through a common_proc_t and
// checks two traces: the variables the commands set and the messages the host recorded. SetUp
// names the process first, because the report of a missing file carries that name in brackets.
class autoexec_test_t : public host_test_t {
protected:
    void SetUp() override
    {
        host_test_t::SetUp();
        proc.set_name("app");
    }

    static std::string text_of(const char* name)
    {
        cvar_t* cvar = cvar_get(name);
        return cvar ? cvar->get_text() : "<none>";
    }

    common_proc_t proc{50};
};

TEST_F(autoexec_test_t, runs_each_line_of_the_mounted_file_as_a_command)
{
    // The temporary folder is mounted at the union's root.
    write_file("autoexec.cfg",
               "uset ax_first 1\r\n\r\necho from the file\r\nuset ax_second \"two words\"\nuset ax_third 3");
    // The text mixes "\r\n", a blank line and a bare "\n", and its last line has no line end; all
    // four commands must still run.
    proc.run_autoexec();
    EXPECT_EQ(text_of("ax_first"), "1");
    EXPECT_EQ(text_of("ax_second"), "two words");
    EXPECT_EQ(text_of("ax_third"), "3");
    EXPECT_TRUE(m_messages.has("from the file", message_t::MESSAGE)) << m_messages.all();
    EXPECT_FALSE(m_messages.has("autoexec")) << m_messages.all();
}

TEST_F(autoexec_test_t, a_missing_file_is_reported_with_the_process_name)
{
    proc.run_autoexec();
    EXPECT_TRUE(m_messages.has("[app] Failed to open /autoexec.cfg")) << m_messages.all();
    EXPECT_EQ(m_messages.count_of("Failed to open /autoexec.cfg"), 1u);
}

TEST_F(autoexec_test_t, an_empty_file_runs_nothing_and_reports_nothing)
{
    write_file("autoexec.cfg", "");
    proc.run_autoexec();
    EXPECT_FALSE(m_messages.has("autoexec")) << m_messages.all();
}

}  // namespace
