// developer resource conversion: dependency lists, the out-of-date test, the converter run
#include "archive_support.h"

#include "mvcore/mvutils/ufs/cvfs_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/mvutils/ufs/res_deps.h"
#include "mvcore/mvutils/ufs/run_process.h"
#include "mvcore/mvutils/ufs/std_mount.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/time.h>
#include <ctime>

namespace {

using namespace morva;
using namespace archive_test;

// Exercises child processes, and the conversion that a read through the union sets off when a
// resource is out of date. In the fixture the sources lie in base, the converted files in rsrc and
// the dependency lists in .dep. The stub converter adds a line to convert.log, so counting lines
// counts conversions. File ages are set from one start time, so that no test waits for the clock.
// mount_development has to run before those reads, since it makes the folders and mounts the
// devices.
TEST(run_process_tests, child_output_on_both_streams_and_exit_code)
{
    run_process_t p;
    // -1 means there is no exit code: it is the result before a run, and also after one that could
    // not start or was stopped.
    EXPECT_EQ(p.get_result(), -1);
    ASSERT_TRUE(p.set_command("/bin/sh"));
    ASSERT_TRUE(p.add_parameter("-c"));
    // Each stream gets its own text and the code is not 0, so swapped streams or a lost code would
    // show.
    ASSERT_TRUE(p.add_parameter("printf 'out text'; printf 'err text' >&2; exit 3"));
    ASSERT_TRUE(p.run());
    EXPECT_EQ(p.get_result(), 3);
    EXPECT_EQ(std::string(p.get_stdout().c_str()), "out text");
    EXPECT_EQ(std::string(p.get_stderr().c_str()), "err text");
}

TEST(run_process_tests, arguments_reach_the_child_unchanged_and_no_shell_runs)
{
    run_process_t p;
    p.set_command("/bin/echo");
    // A shell would split this at the semicolon and replace $HOME; here it comes back whole, with
    // only echo's newline added.
    p.add_parameter("a b; echo $HOME \"q\"");
    ASSERT_TRUE(p.run());
    EXPECT_EQ(p.get_result(), 0);
    EXPECT_EQ(std::string(p.get_stdout().c_str()), "a b; echo $HOME \"q\"\n");
}

TEST(run_process_tests, missing_program_and_time_limit_fail)
{
    message_capture_t log;
    run_process_t missing;
    missing.set_command("/nonexistent/program");
    EXPECT_FALSE(missing.run());
    EXPECT_EQ(missing.get_result(), -1);

    run_process_t slow;
    slow.set_command("/bin/sleep");
    slow.add_parameter("10");
    // Far less than the 10 seconds the child sleeps, so it is the limit that ends the run.
    slow.set_time_limit(200);
    EXPECT_FALSE(slow.run());
    EXPECT_EQ(slow.get_result(), -1);
    EXPECT_TRUE(log.has("ran longer than 200 ms and was stopped")) << log.all();
}

class conversion_tests : public archive_fixture_t {
protected:
    // The development folders with a source and the mode's devices.
    void mount_development()
    {
        // The develop mode does not make .dep itself and fails to mount without it.
        make_native_dir(".dep");
        make_native_dir("rsrc");
        write_native("base/model/truck.src", "truck v1");
        ASSERT_TRUE(m_mounts.mount_directories(STD_MOUNT_DEVELOP)) << m_log.all();
    }
    // Sets a native file's modification time, in whole seconds from the test's start.
    void age(const std::string& name, int seconds)
    {
        struct timeval times[2];
        times[0].tv_sec = m_start + seconds;
        times[0].tv_usec = 0;
        // utimes takes the access time first and the modification time second; both get the same
        // value.
        times[1] = times[0];
        ASSERT_EQ(utimes(native(name).c_str(), times), 0);
    }
    // Counts the lines of the converter's log. While there is no log the first getline fails and
    // the count is 0.
    int conversions() const
    {
        std::ifstream in(native("convert.log"));
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }

    std_mount_t m_mounts;
    // Read once per test, so files aged by separate calls compare exactly: two files aged 0 have
    // equal times.
    time_t m_start = time(nullptr);
};

TEST_F(conversion_tests, out_of_date_resource_converts_once_and_serves_the_fresh_file)
{
    mount_development();
    EXPECT_EQ(read_union("/model/truck.out"), "truck v1");
    EXPECT_EQ(conversions(), 1);
    EXPECT_EQ(read_native("convert.log"), "/model/truck.out\n");  // the union path, alone
    // The second read finds the converted file current, so the log stays at one line.
    EXPECT_EQ(read_union("/model/truck.out"), "truck v1");
    EXPECT_EQ(conversions(), 1);

    // A newer source converts again.
    write_native("base/model/truck.src", "truck v2");
    // 100 seconds after the start puts the source past the converted file even when both were
    // written within the same second.
    age("base/model/truck.src", 100);
    EXPECT_EQ(read_union("/model/truck.out"), "truck v2");
    EXPECT_EQ(conversions(), 2);
}

TEST_F(conversion_tests, out_of_date_reasons)
{
    mount_development();
    string_dyn_t<> reason;
    // Each step below removes the reason before it: first there is no converted file, then no
    // list, then a listed source is missing, and at the end a source is newer.
    EXPECT_TRUE(resource_is_out_of_date("/model/none.out", &reason));
    EXPECT_EQ(std::string(reason.c_str()), "The resource is not converted.");

    write_native("rsrc/model/a.out", "a");
    EXPECT_TRUE(resource_is_out_of_date("/model/a.out", &reason));
    EXPECT_EQ(std::string(reason.c_str()), "Failed to read dependency list.");

    write_native(".dep/model/a.out.dep", "/model/gone.src\r\n");
    EXPECT_TRUE(resource_is_out_of_date("/model/a.out", &reason));
    EXPECT_EQ(std::string(reason.c_str()), "Dependency '/model/gone.src' does not exist.");

    // A line holding a path, a space and a number names the path; equal times are current.
    write_native(".dep/model/a.out.dep", "  /model/truck.src 12\r\n\r\n");
    age("rsrc/model/a.out", 0);
    age("base/model/truck.src", 0);
    EXPECT_FALSE(resource_is_out_of_date("/model/a.out", &reason));
    EXPECT_EQ(std::string(reason.c_str()), "");
    // The resource stays at 0 and the source moves to 10, so only the age has changed since the
    // check above.
    age("base/model/truck.src", 10);
    EXPECT_TRUE(resource_is_out_of_date("/model/a.out", &reason));
    EXPECT_EQ(std::string(reason.c_str()), "Dependency '/model/truck.src' is newer.");
}

TEST_F(conversion_tests, dependency_lists_write_and_read_back)
{
    make_native_dir(".dep");
    fs_device_t* deps = ufs_mount(FS_DEVICE_DIRECTORY, ".dep", "", false, 0);
    ASSERT_NE(deps, nullptr);
    res_deps_t list;
    // Both misuses are reported but neither is refused: the list ends with two entries in the
    // order of the calls.
    list.add("/model/skin.src");
    EXPECT_TRUE(m_log.has("Attempt to set dependency without setting the primary source first."));
    list.add_primary_source("/model/truck.src");
    EXPECT_TRUE(m_log.has("Attempt to set multiple primary sources."));
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(std::string(list.get(0).c_str()), "/model/skin.src");
    ASSERT_TRUE(list.write("/model/truck.out"));
    // The list is one path per line, each ended by a carriage return and a line feed, in a file
    // named after the resource with .dep added.
    EXPECT_EQ(read_native(".dep/model/truck.out.dep"), "/model/skin.src\r\n/model/truck.src\r\n");

    res_deps_t back;
    ASSERT_TRUE(back.read("/model/truck.out"));
    ASSERT_EQ(back.count(), 2u);
    EXPECT_EQ(std::string(back.get(1).c_str()), "/model/truck.src");
    EXPECT_FALSE(back.read("/model/other.out"));
    EXPECT_TRUE(res_deps_t::remove_file("/model/truck.out"));
    EXPECT_FALSE(native_exists(".dep/model/truck.out.dep"));
    ufs_unmount(deps);
}

// Keeps each notification as one string, with + before the path for a start and - for an end, so
// one comparison checks both the calls and their order.
struct recording_callback_t : cvfs_callback_t {
    std::vector<std::string> calls;
    void notify(const string& path, bool starting) override
    {
        calls.push_back(std::string(starting ? "+" : "-") + path.c_str());
    }
};

TEST_F(conversion_tests, failed_conversion_reports_and_falls_through)
{
    mount_development();
    recording_callback_t callback;
    cvfs_callback_t* previous = cvfs_device_t::set_notification(&callback);
    EXPECT_EQ(read_union("/model/missing.out"), "<missing>");  // no source: the stub fails
    // The callback lives in this function, so the previous one has to be put back before it goes
    // out of scope.
    cvfs_device_t::set_notification(previous);
    EXPECT_TRUE(m_log.has("Failed to convert the file '/model/missing.out' (error 3).")) << m_log.all();
    // The end is notified even though the conversion failed.
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"+/model/missing.out", "-/model/missing.out"}));
}

}  // namespace
