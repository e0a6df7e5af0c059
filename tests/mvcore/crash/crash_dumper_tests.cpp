// crash dumper: reports of real faults written by child processes, default names, memory status
#include "mvcore/crash/crash_dumper.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace morva;

namespace {

// Opens each report, so counting it counts the reports in a file.
const char DASHES[] = "\n-----------------------------------------\n";

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// search in the caller.
std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches would be counted
    // too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The message log of these tests: every message appended to a file as it arrives.
class file_message_log_t : public message_handler_t {
public:
    // Append mode keeps the lines of earlier children, which the test with two crashes depends on.
    explicit file_message_log_t(const std::string& path)
        : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644))
    {
    }
    ~file_message_log_t() override { close(fd_); }
    void process_message(const string& text, message_t::type_t) override
    {
        std::string line = std::string(text.c_str()) + "\r\n";
        // Written straight to the descriptor with no buffer in the program, so the line has left
        // the process before the crash that follows. A failed write ends the child.
        if (write(fd_, line.data(), line.size()) < 0)
            abort();
    }

private:
    int fd_;
};

volatile int quotient;

// The sanitizer is turned off so that the processor's own fault reaches the dumper instead of a
// sanitizer report. The volatile operands keep the compiler from working out the division
// beforehand.
__attribute__((no_sanitize("undefined"))) void divide(int a, int b)
{
    volatile int x = a, y = b;
    quotient = x / y;
}

// Runs code at the very start of an executable page whose preceding page is unmapped:
// an illegal instruction there faults with no readable bytes before it.
void illegal_instruction_after_a_hole()
{
    const long page = sysconf(_SC_PAGESIZE);
    auto* mem = static_cast<unsigned char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // The child leaves without a report, so the checks on the report's text fail in the parent.
    if (mem == MAP_FAILED)
        _exit(3);
    // Two pages are mapped and the code goes to the start of the second. Unmapping the first
    // afterwards leaves the hole directly before the instruction.
    unsigned char* code = mem + page;
    code[0] = 0x0F;  // ud2
    code[1] = 0x0B;
    munmap(mem, page);
    reinterpret_cast<void (*)()>(code)();
}

class crash_dumper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/crash_dumper_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        crash_log_ = dir_ + "/test.crash";
        message_log_ = dir_ + "/messages.log";
    }
    void TearDown() override
    {
        // Not every test creates both files, so failures of unlink are ignored. rmdir works only
        // on an empty directory, so a test that makes other files must delete them itself.
        unlink(crash_log_.c_str());
        unlink(message_log_.c_str());
        rmdir(dir_.c_str());
    }

    // What a host does first: the log, then the dumper with its file name.
    void start_child() const
    {
        // Never deleted: the handler has to be alive at the moment of the crash, and the process
        // ends with it. Call this only inside a death test statement, so that the parent keeps its
        // own handlers.
        new file_message_log_t(message_log_);
        dumper_init();
        dumper_set_file_name(crash_log_.c_str());
    }

    std::string dir_, crash_log_, message_log_;
};

}  // namespace

TEST_F(crash_dumper, failed_assertion_logs_then_reports_an_access_violation)
{
    // The empty pattern accepts any error output. The evidence is in the two files, which the
    // parent reads after the child has died.
    EXPECT_DEATH(
        {
            start_child();
            V_ASSERT(1 + 1 == 3);
        },
        "");
    const std::string messages = read_file(message_log_);
    EXPECT_NE(messages.find("Assertion `1 + 1 == 3' failed."), std::string::npos) << messages;

    // The message was on disk before the report was started.
    struct stat ms, cs;
    ASSERT_EQ(stat(message_log_.c_str(), &ms), 0);
    ASSERT_EQ(stat(crash_log_.c_str(), &cs), 0);
    // Seconds and nanoseconds are joined into one number to compare the last change of each file.
    // Equal times are accepted, since both writes can fall within one step of the file system's
    // clock.
    EXPECT_LE(ms.st_mtim.tv_sec * 1000000000ll + ms.st_mtim.tv_nsec, cs.st_mtim.tv_sec * 1000000000ll + cs.st_mtim.tv_nsec);

    const std::string report = read_file(crash_log_);
    // rfind with position 0 can match only at the very start, so this checks that the file begins
    // with the separator.
    EXPECT_EQ(report.rfind(DASHES, 0), 0u) << report;
    EXPECT_NE(report.find("Crash log created on: "), std::string::npos);
    // A failed assertion ends in an invalid memory access, so it is reported under the code of an
    // access violation.
    EXPECT_NE(report.find("Exception code: C0000005 ACCESS_VIOLATION\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Fault address:  "), std::string::npos);
    EXPECT_NE(report.find("\nRegisters:\nRAX:"), std::string::npos);
    EXPECT_NE(report.find("CS:RIP: "), std::string::npos);
    EXPECT_NE(report.find("RIP bytecode:"), std::string::npos);
    EXPECT_NE(report.find("\nCall stack:\n"), std::string::npos);
    // The stack names the function that failed.
    EXPECT_NE(report.find("v_assert_fail"), std::string::npos) << report;
}

TEST_F(crash_dumper, a_second_crash_appends_a_second_report)
{
    // Each pass is a new child process using the same two files. The second report must be added
    // after the first, not replace it.
    for (int run = 0; run < 2; ++run)
        EXPECT_DEATH(
            {
                start_child();
                V_ABORT("giving up");
            },
            "");
    const std::string report = read_file(crash_log_);
    EXPECT_EQ(report.rfind(DASHES, 0), 0u);
    EXPECT_EQ(count_of(report, DASHES), 2u) << report;
    EXPECT_EQ(count_of(report, "Crash log created on: "), 2u);
    EXPECT_EQ(count_of(read_file(message_log_), "giving up"), 2u);
}

TEST_F(crash_dumper, faults_are_named_by_their_code)
{
    EXPECT_DEATH(
        {
            start_child();
            divide(1, 0);
        },
        "");
    EXPECT_NE(read_file(crash_log_).find("Exception code: C0000094 INT_DIVIDE_BY_ZERO\n"), std::string::npos);

    // Reports are appended, so the previous one is deleted to make sure that the text found below
    // comes from the new crash.
    unlink(crash_log_.c_str());
    EXPECT_DEATH(
        {
            start_child();
            illegal_instruction_after_a_hole();
        },
        "");
    const std::string report = read_file(crash_log_);
    EXPECT_NE(report.find("Exception code: C000001D ILLEGAL_INSTRUCTION\n"), std::string::npos) << report;
    // Nothing before the instruction could be read; the instruction itself could.
    EXPECT_NE(report.find("RIP preamble: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"), std::string::npos)
        << report;
    // The two bytes of ud2 as they were written to the page, which shows that the dump starts at
    // the faulting instruction.
    EXPECT_NE(report.find("RIP bytecode: 0F 0B"), std::string::npos);

    // A code outside the table takes the system's text for the signal.
    unlink(crash_log_.c_str());
    EXPECT_DEATH(
        {
            start_child();
            abort();
        },
        "");
    EXPECT_NE(read_file(crash_log_).find("Exception code: 40000015 Aborted\n"), std::string::npos)
        << read_file(crash_log_);
}

// A link planted where the report goes would take the report to the file it points to:
// the report is not written, the crashing program says why on its error output, and the
// file pointed to keeps its bytes. A dangling link makes no file either.
TEST_F(crash_dumper, a_link_at_the_report_file_is_never_written_through)
{
    const std::string target = dir_ + "/player.txt";
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the child starts.
    std::ofstream(target, std::ios::binary) << "the player's file";
    ASSERT_EQ(symlink(target.c_str(), crash_log_.c_str()), 0);
    EXPECT_DEATH(
        {
            start_child();
            V_ABORT("giving up");
        },
        "is a link: the crash report is not written");
    EXPECT_EQ(read_file(target), "the player's file");
    struct stat st;
    // lstat looks at the link itself, where stat would follow it to the target. The link must
    // still be there and must not have been replaced by a report.
    ASSERT_EQ(lstat(crash_log_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Deleting the target leaves the link dangling for the second half, where opening through it
    // could create a new file.
    unlink(target.c_str());

    EXPECT_DEATH(
        {
            start_child();
            V_ABORT("giving up");
        },
        "is a link: the crash report is not written");
    EXPECT_NE(access(target.c_str(), F_OK), 0);
}

namespace {

// _exit may be called from a signal handler, unlike exit, and the code 42 tells this ending apart
// from death by the signal.
void exit_42(int) { _exit(42); }

}  // namespace

TEST_F(crash_dumper, the_previous_handler_runs_after_the_report_and_is_restored_by_shutdown)
{
    EXPECT_EXIT(
        {
            signal(SIGSEGV, exit_42);
            start_child();
            V_ASSERT(false);
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_NE(read_file(crash_log_).find("ACCESS_VIOLATION"), std::string::npos);

    unlink(crash_log_.c_str());
    EXPECT_EXIT(
        {
            signal(SIGSEGV, exit_42);
            start_child();
            dumper_shutdown();
            V_ASSERT(false);
        },
        ::testing::ExitedWithCode(42), "");
    // After the shutdown the assertion still ends in exit_42, but no report may exist. The earlier
    // one was deleted above, so the check is about this run.
    EXPECT_NE(access(crash_log_.c_str(), F_OK), 0);
}

TEST(crash_dumper_names, default_name_replaces_the_file_extension_only)
{
    struct case_t {
        const char* exe;
        const char* crash;
    };
    // Only a dot in the last path component starts an extension: the one in game.v2 is kept. A
    // trailing dot counts as an empty extension, so "morvane." does not get two dots.
    const case_t cases[] = {
        {"/opt/game/morvane", "/opt/game/morvane.crash"},
        {"/opt/game/morvane.bin", "/opt/game/morvane.crash"},
        {"/opt/game.v2/morvane", "/opt/game.v2/morvane.crash"},
        {"morvane.", "morvane.crash"},
    };
    for (const auto& c : cases) {
        char out[260];
        dumper_default_file_name(c.exe, out, sizeof(out));
        EXPECT_STREQ(out, c.crash);
    }
    // The path has 301 characters and cannot fit in 260. The result is then a fixed name without a
    // directory, not a path cut short.
    std::string long_path = "/" + std::string(300, 'a');
    char out[260];
    dumper_default_file_name(long_path.c_str(), out, sizeof(out));
    EXPECT_STREQ(out, "morvane.crash");
}

TEST(mem_info, clamps_large_counts_and_reports_consistent_figures)
{
    // Counts that need more than 32 bits stop at the largest unsigned value. A plain conversion
    // would turn 0x100000000 into 0. Values that fit, up to 0xFFFFFFFE here, pass unchanged.
    EXPECT_EQ(mem_clamp(0x100000000ull), 0xFFFFFFFFu);
    EXPECT_EQ(mem_clamp(0x1FFFFFFFFull), 0xFFFFFFFFu);
    EXPECT_EQ(mem_clamp(0xFFFFFFFEull), 0xFFFFFFFEu);
    unsigned tp = 0, fp = 0, tv = 0, fv = 0;
    // The figures depend on the machine, so only their relations are checked: totals are above
    // zero and free amounts do not exceed them.
    mem_info(&tp, &fp, &tv, &fv);
    EXPECT_GT(tp, 0u);
    EXPECT_LE(fp, tp);
    EXPECT_GT(tv, 0u);
    EXPECT_LE(fv, tv);
    // Each output may be null, so a caller can ask for just the figures it needs.
    mem_info(nullptr, nullptr, nullptr, &fv);
}
