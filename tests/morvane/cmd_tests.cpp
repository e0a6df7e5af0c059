// command tests: registry, immediate and queued execution with resume states, command files, built-ins
#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cmd/cmd_queue.h"
#include "mvshared/cvar/cvar.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

// The words are copied, so a test can compare them after the command has returned.
struct call_t {
    int32_t state;
    std::vector<std::string> words;
};
// The handler is a plain function without access to the fixture, so its log and its next result
// live at file level. SetUp resets both, or one test's calls would count in the next.
std::vector<call_t> calls;
int32_t next_result = CMD_DONE;

// Logs the call and returns what the test has set beforehand. The logged state tells a first call,
// -1, from a resumed one, which gets the value returned last time.
int32_t record(const cmd_fn_param_t& param)
{
    call_t call{param.state, {}};
    for (unsigned i = 0; i < param.args.count(); ++i)
        call.words.push_back(param.args[i].c_str());
    calls.push_back(call);
    return next_result;
}

// The expected messages below spell this number out as 7, so they change along with it.
constexpr uint32_t QUEUE_ID = 7;

class cmd_test_t : public host_test_t {
protected:
    void SetUp() override
    {
        host_test_t::SetUp();
        calls.clear();
        next_result = CMD_DONE;
        _cmd_register_command(&m_now, CMD_IMMEDIATE);
        _cmd_register_command(&m_later, QUEUE_ID);
        ASSERT_TRUE(cmd_register_queue(&m_queue, QUEUE_ID));
    }
    // The queue and both commands are members, so they leave the registries before the fixture is
    // destroyed. The registry test has already removed "t_now" by then.
    void TearDown() override
    {
        cmd_unregister_queue(&m_queue);
        cmd_unregister_command(&m_now);
        cmd_unregister_command(&m_later);
        host_test_t::TearDown();
    }
    cmd_t m_now{"t_now", record};
    cmd_t m_later{"t_later", record};
    cmd_queue_t m_queue;
};

TEST_F(cmd_test_t, registry_keeps_the_first_record_of_a_name)
{
    cmd_t second("t_now", record);
    _cmd_register_command(&second, CMD_IMMEDIATE);
    EXPECT_EQ(cmd_get("t_now"), &m_now);
    // Names are matched with their case.
    EXPECT_EQ(cmd_get("T_NOW"), nullptr);
    cmd_unregister_command(&second);  // removes the registered record of that name
    EXPECT_EQ(cmd_get("t_now"), nullptr);
}

TEST_F(cmd_test_t, queued_handler_returning_a_state_is_resumed_and_blocks_the_lines_behind)
{
    next_result = 5;
    // t_later was registered with the queue's id, so it is queued even though the call says
    // CMD_IMMEDIATE. t_now is an immediate command, and here the id given to the call queues it.
    EXPECT_TRUE(_cmd_execute("t_later first", CMD_IMMEDIATE));
    EXPECT_TRUE(_cmd_execute("t_now second", QUEUE_ID));
    EXPECT_TRUE(calls.empty());

    // The first pass calls t_later with -1 and gets 5 back, which is not an end, so the line stays
    // in front and t_now waits.
    cmd_process_queue(QUEUE_ID);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state, -1);

    next_result = CMD_DONE;
    // The second pass resumes t_later with 5. It is now done, so the same pass goes on to t_now:
    // one call before and two now make three.
    cmd_process_queue(QUEUE_ID);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].state, 5);
    EXPECT_EQ(calls[1].words[1], "first");
    EXPECT_EQ(calls[2].state, -1);
    EXPECT_EQ(calls[2].words[1], "second");
    EXPECT_TRUE(m_queue.is_empty());
}

TEST_F(cmd_test_t, immediate_command_is_called_once_whatever_it_returns)
{
    next_result = 5;
    EXPECT_TRUE(_cmd_execute("t_now x", CMD_IMMEDIATE));
    EXPECT_EQ(calls.size(), 1u);
    next_result = CMD_FAILED;
    EXPECT_FALSE(_cmd_execute("t_now x", CMD_IMMEDIATE));
    // A blank line succeeds without calling anything, so the count stays at 2.
    EXPECT_TRUE(_cmd_execute("   ", CMD_IMMEDIATE));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(cmd_test_t, unknown_commands_and_queues_are_reported)
{
    EXPECT_FALSE(_cmd_execute("no_such_thing 1", CMD_IMMEDIATE));
    EXPECT_TRUE(m_messages.has("[cmd] 'no_such_thing 1' - unknown command"));
    EXPECT_FALSE(_cmd_execute("t_now", 99));
    EXPECT_TRUE(m_messages.has("Unknown queue id: 99"));
    cmd_process_queue(99);
    EXPECT_TRUE(m_messages.has("Unknown command queue id: 99"));
    cmd_queue_t other;
    // An id serves one queue, and below, a queue takes one id: both refusals leave the first
    // registration in force.
    EXPECT_FALSE(cmd_register_queue(&other, QUEUE_ID));
    EXPECT_TRUE(m_messages.has("Message Queue id: 7 already used!"));
    EXPECT_FALSE(cmd_register_queue(&m_queue, 8));
    EXPECT_TRUE(m_messages.has("Message Queue 7 already registered!"));
}

TEST_F(cmd_test_t, words_are_split_with_quotes_and_cvar_expansion)
{
    cvar_t mode = {"t_mode", "1024x768", CVAR_TEXT, nullptr, 1, 0};
    _cvar_register_variable(&mode, false);
    EXPECT_TRUE(_cmd_execute("t_now $t_mode \"a b\" c", CMD_IMMEDIATE));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].words, (std::vector<std::string>{"t_now", "1024x768", "a b", "c"}));
    // mode is a local, so it must be unregistered before the test returns.
    cvar_unregister_variable(&mode);
}

TEST_F(cmd_test_t, a_cvar_name_prints_or_sets_the_cvar)
{
    cvar_t mode = {"t_mode", "640x480", CVAR_TEXT, nullptr, 1, 0};
    _cvar_register_variable(&mode, false);
    EXPECT_TRUE(_cmd_execute("t_mode", CMD_IMMEDIATE));
    EXPECT_TRUE(m_messages.has("\"t_mode\" is:\"640x480\" default:\"640x480\"", message_t::MESSAGE));
    // Only the first word after the name becomes the value; the second is ignored.
    EXPECT_TRUE(_cmd_execute("t_mode 800x600 1024x768", CMD_IMMEDIATE));
    EXPECT_STREQ(mode.get_text(), "800x600");
    cvar_unregister_variable(&mode);
}

TEST_F(cmd_test_t, exec_runs_files_and_stops_at_the_first_missing_one)
{
    write_file("b.cfg", "t_now from_b # a comment\n\n   t_now \"quoted # kept\"\n");
    // The missing file ends the command before /b.cfg is run, yet the call still returns true. The
    // failure shows only in the message.
    EXPECT_TRUE(_cmd_execute("exec /missing.cfg /b.cfg", CMD_IMMEDIATE));
    EXPECT_TRUE(m_messages.has("failed to open /missing.cfg"));
    EXPECT_TRUE(calls.empty());

    EXPECT_TRUE(_cmd_execute("exec /b.cfg", CMD_IMMEDIATE));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].words, (std::vector<std::string>{"t_now", "from_b"}));
    EXPECT_EQ(calls[1].words, (std::vector<std::string>{"t_now", "quoted # kept"}));
}

TEST_F(cmd_test_t, command_blocks_skip_comments_outside_quotes)
{
    // The escaped quote does not close the string, so the first # belongs to the word and the
    // second starts the comment. The text also covers a \r\n ending, an empty line, a line with
    // only a comment and a last line without a line break.
    std::string block = "  t_now \"a \\\" # b\" # comment\r\n\n\t# only a comment\nt_now last";
    _cmd_execute_block(block.c_str(), -1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].words, (std::vector<std::string>{"t_now", "a \" # b"}));
    EXPECT_EQ(calls[1].words, (std::vector<std::string>{"t_now", "last"}));
}

TEST_F(cmd_test_t, exec_refuses_files_nested_too_deep)
{
    write_file("self.cfg", "t_now\nexec /self.cfg\n");
    EXPECT_TRUE(_cmd_execute("exec /self.cfg", CMD_IMMEDIATE));
    // The file calls t_now once before it runs itself again, so 16 calls mean that 16 levels ran
    // and the next one was refused.
    EXPECT_EQ(calls.size(), 16u);
    EXPECT_TRUE(m_messages.has("nested deeper than 16"));
}

TEST_F(cmd_test_t, echo_prints_word_one)
{
    EXPECT_TRUE(_cmd_execute("echo hello world", CMD_IMMEDIATE));
    EXPECT_TRUE(_cmd_execute("echo \"hello world\"", CMD_IMMEDIATE));
    std::vector<std::string> printed;
    // Entries that begin with "echo" are left out, so only the printed text is compared. Without
    // quotes "world" is a second word and is not printed.
    for (const auto& entry : m_messages.entries)
        if (entry.text.rfind("echo", 0) != 0)
            printed.push_back(entry.text);
    EXPECT_EQ(printed, (std::vector<std::string>{"hello", "hello world"}));
}

}  // namespace
