// messages: handler registry, sending, the log file writer, the console handler and assertions
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/string.h"

using namespace morva;

namespace {

// Sends messages through the library's global functions and checks what reaches the registered
// handlers. A handler registers when constructed and unregisters when destroyed, so the scope and
// declaration order of a test's locals decide who hears a message and in which order. The recorder
// keeps text and type, and can add its id to a vector shared between recorders. The file logger
// writes into a string through a file double, which exposes its byte count, limit and line ends.
// Assertions and aborts run in a child process, because they end it.
struct recorder_t : message_handler_t {
    std::vector<std::pair<std::string, message_t::type_t>> got;
    std::vector<int>* order = nullptr;
    int id = 0;
    void process_message(const string& text, message_t::type_t type) override
    {
        got.emplace_back(text.c_str(), type);
        if (order)
            order->push_back(id);
    }
};

// A log file double: appends what is written to a text the test keeps.
class sink_file_t : public file_t {
public:
    explicit sink_file_t(std::string* out) : file_t("log"), m_out(out) {}
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override
    {
        // The logger has to write in sequence: a write starts where the log so far ends.
        EXPECT_EQ(position, m_out->size());
        m_out->append(static_cast<const char*>(buffer), count);
        return true;
    }

private:
    std::string* m_out;
};

struct test_logger_t : file_logger_t {
    test_logger_t(file_t* file, unsigned limit) : file_logger_t(file, limit) {}
};

// Lines of the log after its header, each without the time prefix.
std::vector<std::string> bodies(const std::string& log)
{
    std::vector<std::string> out;
    size_t at = log.find("\r\n");
    // A closing line end yields no empty entry: in "h\r\n1 : a\r\n" the second round has at = 8,
    // and 8 + 2 equals the size 10, so the loop stops after "a".
    while (at != std::string::npos && at + 2 < log.size()) {
        size_t start = at + 2;
        size_t end = log.find("\r\n", start);
        // Text without a final line end, such as the truncation notice, still counts as a line; at
        // then becomes npos and ends the loop.
        std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t prefix = line.find(" : ");
        out.push_back(prefix == std::string::npos ? line : line.substr(prefix + 3));
        at = end;
    }
    return out;
}

}  // namespace

TEST(messages, every_handler_receives_the_formatted_text_once)
{
    recorder_t a, b;
    message("cargo %d", 12);
    verbose("v");
    warning("w");
    error("e");
    ASSERT_EQ(a.got.size(), 4u);
    EXPECT_EQ(a.got[0].first, "cargo 12");
    EXPECT_EQ(a.got[0].second, message_t::MESSAGE);
    EXPECT_EQ(a.got[1].second, message_t::VERBOSE);
    EXPECT_EQ(a.got[2].second, message_t::WARNING);
    EXPECT_EQ(a.got[3].second, message_t::ERROR);
    EXPECT_EQ(b.got, a.got);
}

TEST(messages, long_texts_are_not_cut_when_sent)
{
    recorder_t r;
    std::string big(50000, 'q');
    message("%s!", big.c_str());
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].first, big + "!");
}

TEST(messages, registry_keeps_order_closes_gaps_and_refuses_a_ninth)
{
    std::vector<int> order;
    std::vector<std::unique_ptr<recorder_t>> handlers;
    for (int i = 0; i < 9; ++i) {
        handlers.push_back(std::make_unique<recorder_t>());
        handlers.back()->id = i;
        handlers.back()->order = &order;
    }
    // The ninth was refused, and the eight registered ones were told so.
    EXPECT_TRUE(handlers[8]->got.empty());
    ASSERT_EQ(handlers[0]->got.size(), 1u);
    EXPECT_EQ(handlers[0]->got[0].second, message_t::WARNING);
    EXPECT_NE(handlers[0]->got[0].first.find("at most 8"), std::string::npos);

    // The refusal warning went through handlers 0 to 7 and left their ids here, so the list is
    // emptied before the order is measured.
    order.clear();
    message("x");
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Unregistering the refused one does nothing; removing one closes its gap.
    message_handler_unregister(handlers[8].get());
    // Destroying the handler is what unregisters it.
    handlers[3].reset();
    order.clear();
    message("y");
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));

    // With a free slot a new handler registers again, last in order.
    recorder_t late;
    // Seven handlers are left, so this one takes the eighth place.
    late.id = 9;
    late.order = &order;
    order.clear();
    message("z");
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 9}));
    handlers.clear();
}

TEST(messages, console_prefixes_warnings_and_errors_on_standard_error)
{
    message_stdio_t console;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    message("m %d", 1);
    verbose("v");
    warning("w");
    error("e");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "m 1\r\nv\r\n");
    EXPECT_EQ(err, "*** WARNING *** : w\r\n*** ERROR *** : e\r\n");
}

TEST(messages, debug_logger_is_silent_without_a_debugger)
{
    // The silence holds only while the test process itself runs outside a debugger.
    debug_logger_t debugger;
    testing::internal::CaptureStderr();
    error("for a debugger");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(file_logger, header_lines_and_verbose_messages)
{
    std::string log;
    {
        // The inner scope destroys the logger before the log is examined; a limit of 0 means no
        // limit.
        test_logger_t logger(new sink_file_t(&log), 0);
        EXPECT_EQ(logger.get_written(), 70u);
        message("first %d", 1);
        verbose("never written");
        error("second");
        // The count starts at 70 for the header and grows by 10 plus the text length per message:
        // "first 1" has 7 characters and "second" 6, giving 103. The verbose message adds nothing.
        EXPECT_EQ(logger.get_written(), 70u + 10 + 7 + 10 + 6);
    }
    EXPECT_EQ(log.rfind("******** : log created on : ", 0), 0u);
    EXPECT_EQ(bodies(log), (std::vector<std::string>{"first 1", "second"}));
    // Every line carries a time prefix "<time> : ".
    size_t line = log.find("\r\n") + 2;
    EXPECT_NE(log.find(" : first 1\r\n", line), std::string::npos);
    // Messages after the logger is gone reach nothing.
    message("after");
    EXPECT_EQ(log.find("after"), std::string::npos);
}

TEST(file_logger, limit_truncates_once)
{
    std::string log;
    test_logger_t logger(new sink_file_t(&log), 100);
    message("%s", std::string(19, 'a').c_str());
    // 70 for the header plus 10 + 19 makes 99, one short of the limit.
    EXPECT_EQ(logger.get_written(), 99u);
    EXPECT_EQ(log.find("truncated"), std::string::npos);
    message("bbbbb");
    // 99 + 10 + 5 = 114 passes the limit. The message that crosses it is still written whole, then
    // the notice ends the log; later messages are neither written nor counted.
    EXPECT_EQ(logger.get_written(), 114u);
    const std::string notice = "****** The log file exceeded its limit size, truncated.";
    ASSERT_GE(log.size(), notice.size());
    EXPECT_EQ(log.substr(log.size() - notice.size()), notice);
    EXPECT_NE(log.find("bbbbb\r\n"), std::string::npos);
    size_t before = log.size();
    message("dropped");
    EXPECT_EQ(log.size(), before);
    EXPECT_EQ(logger.get_written(), 114u);
}

TEST(file_logger, limit_zero_never_truncates)
{
    std::string log;
    test_logger_t logger(new sink_file_t(&log), 0);
    std::string text(1000, 'z');
    for (int i = 0; i < 20; ++i)
        message("%s", text.c_str());
    EXPECT_EQ(logger.get_written(), 70u + 20 * 1010);
    EXPECT_EQ(log.find("truncated"), std::string::npos);
    EXPECT_EQ(bodies(log).size(), 20u);
}

TEST(file_logger, a_cut_message_keeps_its_line_end)
{
    std::string log;
    test_logger_t logger(new sink_file_t(&log), 0);
    size_t header = log.size();
    message("%s", std::string(20000, 'x').c_str());
    std::string line = log.substr(header);
    EXPECT_EQ(line.size(), 10233u + 2);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_EQ(line.find('\r'), line.size() - 2);
    // The count takes the full text, 70 + 10 + 20000 = 20080, although the line in the log was cut
    // to 10235 bytes, so it is not the size of the file.
    EXPECT_EQ(logger.get_written(), 70u + 10 + 20000);
}

TEST(file_logger, without_a_file_stays_registered_and_silent)
{
    recorder_t before;
    // The recorders on both sides show that dispatch goes on past a logger with no file.
    test_logger_t logger(nullptr, 0);
    recorder_t after;
    message("x");
    EXPECT_EQ(logger.get_written(), 0u);
    EXPECT_EQ(before.got.size(), 1u);
    EXPECT_EQ(after.got.size(), 1u);
}

TEST(messages, c_library_wrappers)
{
    EXPECT_STREQ(v_strerror(ENOENT), strerror(ENOENT));
    errno = EINVAL;
    EXPECT_EQ(*v_errno_addr(), EINVAL);
    // The address is that of errno, so a write through the pointer changes errno itself.
    EXPECT_EQ(v_errno_addr(), &errno);
}

class messages_death : public testing::Test {
protected:
    // In this style the child starts the test binary afresh and runs up to the fatal statement,
    // which stays reliable when other threads exist.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(messages_death, assertion_reports_its_text_and_stops)
{
    // The console is built inside the statement so that the child reports to standard error, the
    // stream the pattern is matched against. The pattern is a regular expression, hence the
    // escaped stars, dots and brackets.
    EXPECT_DEATH(
        {
            message_stdio_t console;
            v_assert_fail("x > 0", "f.cpp", 12, "fn");
        },
        "\\*\\*\\* ERROR \\*\\*\\* : f\\.cpp\\(12\\): fn: Assertion `x > 0' failed\\.");
}

TEST_F(messages_death, abort_reports_its_message_and_stops)
{
    EXPECT_DEATH(
        {
            message_stdio_t console;
            v_abort_fail("out of cargo", "g.cpp", 7, "unknown fn");
        },
        "g\\.cpp\\(7\\): unknown fn: out of cargo");
}

TEST_F(messages_death, assert_macro_names_the_expression)
{
    int loads = 0;
    // loads is 0 here, so the expression is false; the report quotes its source text, not its
    // value.
    EXPECT_DEATH(
        {
            message_stdio_t console;
            V_ASSERT(loads == 1);
        },
        "Assertion `loads == 1' failed");
    V_ASSERT(loads == 0);  // a true expression passes
}

TEST_F(messages_death, debug_break_without_a_debugger_ends_the_process)
{
    // An empty pattern matches whatever was printed, so the test rests on the process ending.
    EXPECT_DEATH(v_debug_break(), "");
}
