// log file writer on disk: header, counted bytes, the size limit
#include "fs_test_support.h"

using namespace morva;
using fs_test::fs_fixture_t;

namespace {

// Writes real log files in a scratch folder and checks two things that can differ: the running
// byte count the logger reports and the text that lands on disk. Messages are sent through the
// global functions while a logger lives in an inner block, and the file is read after the block
// has destroyed it. The count is a fixed estimate per header and message, so it is not compared
// with the file's size.
class file_logger_test_t : public fs_fixture_t {
protected:
    // Lines of the log as written, split at CR LF.
    std::vector<std::string> log_lines(const std::string& name)
    {
        std::string content = read_native(name);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t at; (at = content.find("\r\n", start)) != std::string::npos; start = at + 2)
            lines.push_back(content.substr(start, at - start));
        // A tail without CR LF still counts as a line. The truncation notice is such a tail, since
        // it is the last text in the file.
        if (start < content.size())
            lines.push_back(content.substr(start));
        return lines;
    }
    // The text after the time prefix "%X : ".
    static std::string body(const std::string& line)
    {
        // Just the first separator is cut at, so a message that contains " : " itself stays whole.
        size_t at = line.find(" : ");
        return at == std::string::npos ? line : line.substr(at + 3);
    }
};

}  // namespace

TEST_F(file_logger_test_t, counts_70_for_the_header_and_10_plus_the_text_per_message)
{
    // The old text must be gone: the three lines expected below leave no room for it.
    write_native("old.log", "previous run");
    {
        file_logger_t log(native("old.log").c_str(), 0);
        EXPECT_EQ(log.get_written(), 70u);
        message("hello %d", 42);
        // "hello 42" has 8 characters, so 70 + 10 + 8 = 88.
        EXPECT_EQ(log.get_written(), 70u + 10 + 8);
        verbose("not written");
        EXPECT_EQ(log.get_written(), 88u);
        error("e");
        // One character more costs 11: 88 + 10 + 1 = 99.
        EXPECT_EQ(log.get_written(), 99u);
    }
    auto lines = log_lines("old.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("******** : log created on : ", 0), 0u);
    EXPECT_EQ(body(lines[1]), "hello 42");
    EXPECT_EQ(body(lines[2]), "e");
}

TEST_F(file_logger_test_t, truncation_line_once_and_later_messages_dropped)
{
    {
        file_logger_t log(native("limited.log").c_str(), 100);
        message("%s", std::string(19, 'a').c_str());  // 70 + 29 = 99: written normally
        EXPECT_EQ(log.get_written(), 99u);
        message("bbbbb");  // 114: written, then the truncation line
        EXPECT_EQ(log.get_written(), 114u);
        message("dropped");
        warning("dropped too");
        // Neither the notice nor the dropped messages are counted: the value stays at 99 + 10 + 5
        // = 114.
        EXPECT_EQ(log.get_written(), 114u);
    }
    const std::string content = read_native("limited.log");
    EXPECT_EQ(content.find("dropped"), std::string::npos);
    const std::string notice = "****** The log file exceeded its limit size, truncated.";
    ASSERT_GE(content.size(), notice.size());
    EXPECT_EQ(content.substr(content.size() - notice.size()), notice);
    // The first place where the notice is found is also the end of the file, so it was written
    // once.
    EXPECT_EQ(content.find(notice), content.size() - notice.size());
    auto lines = log_lines("limited.log");
    // The header, the two messages and the notice.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(body(lines[1]), std::string(19, 'a'));
    EXPECT_EQ(body(lines[2]), "bbbbb");
}

TEST_F(file_logger_test_t, limit_0_never_truncates)
{
    {
        file_logger_t log(native("big.log").c_str(), 0);
        for (int i = 0; i < 50; ++i)
            message("%s", std::string(100, 'x').c_str());
        // 70 + 50 * (10 + 100) = 5570.
        EXPECT_EQ(log.get_written(), 70u + 50 * 110);
    }
    EXPECT_EQ(log_lines("big.log").size(), 51u);
}

TEST_F(file_logger_test_t, empty_path_or_uncreatable_file_leaves_a_silent_logger)
{
    file_logger_t empty(string::EMPTY, 0);
    EXPECT_EQ(empty.get_written(), 0u);
    // A folder already has this name, so no file can be created there.
    make_native_dir("taken");
    file_logger_t blocked(native("taken").c_str(), 0);
    EXPECT_EQ(blocked.get_written(), 0u);
    message("goes nowhere");
    EXPECT_EQ(blocked.get_written(), 0u);
    EXPECT_EQ(empty.get_written(), 0u);
}
