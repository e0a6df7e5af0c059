// system file devices: native folders, listings, refusals, the list-only device
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>
#include <vector>

#include "fs_test_support.h"
#include "mvcore/mvutils/ufs/dir_device.h"

using namespace morva;
using fs_test::fs_fixture_t;

namespace {

using entry_list_t = std::vector<std::pair<std::string, uint32_t>>;

// Compares what native folder devices return with what the scratch folder really holds, so most
// tests prepare the disk directly, call a device and look at the disk again. Listings pass through
// one helper that turns them into sorted pairs of name and type. Other tests cover path building,
// refusals, completed requests, closed files and the location prefix of reports. The FIFO test
// runs its openings in a child process, because a blocking open could not be interrupted from
// within the same thread.
entry_list_t sorted_entries(const fs_dirlist_t& list)
{
    entry_list_t out;
    for (const fs_direntry_t& e : list)
        out.emplace_back(e.name.c_str(), e.type);
    // The order of a native folder listing is not fixed, so sorting is what makes it comparable
    // with a literal list.
    std::sort(out.begin(), out.end());
    return out;
}

// Adds nothing to the fixture but gives these tests a suite name of their own.
class dir_device_test_t : public fs_fixture_t {};

}  // namespace

TEST_F(dir_device_test_t, create_makes_the_parent_folders)
{
    dir_device_t device(string(m_dir.c_str()), false);
    ASSERT_TRUE(device.is_valid());
    auto_ptr_t<file_t> f(device.create("/a/b/c.txt"));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->write("x", 1));
    // The bytes are read while the file object is still open, so the write must already have
    // reached the native file.
    EXPECT_EQ(read_native("a/b/c.txt"), "x");
    // A parent that is a file stops the creation.
    EXPECT_FALSE(device.create("/a/b/c.txt/d.txt"));
}

TEST_F(dir_device_test_t, create_parent_directory_and_mkdir_make_every_level)
{
    dir_device_t device(string(m_dir.c_str()), false);
    EXPECT_TRUE(device.create_parent_directory("/top.txt"));
    // A path without the leading slash is taken the same way. The parent of both forms is the
    // root, which exists, so there is nothing to make.
    EXPECT_TRUE(device.create_parent_directory("top.txt"));
    // The last component counts as the file's name, so the levels needed here are save and save/1.
    EXPECT_TRUE(device.create_parent_directory("/save/1/game.vkt"));
    EXPECT_TRUE(fs_directory_exists(native("save/1").c_str(), FS_REALM_SYSTEM));
    EXPECT_TRUE(device.mkdir("/x/y/z"));
    EXPECT_TRUE(device.mkdir("/x/y/z"));  // already there
    EXPECT_TRUE(native_exists("x/y/z"));
    // The empty path names the device's root, which is already there, and that is a success as for
    // any existing folder.
    EXPECT_TRUE(device.mkdir(""));
    EXPECT_TRUE(device.rmdir("/x/y/z"));
    EXPECT_FALSE(native_exists("x/y/z"));
    // Unlike mkdir on an existing folder, rmdir on a missing one is a failure.
    EXPECT_FALSE(device.rmdir("/x/y/z"));
}

TEST_F(dir_device_test_t, root_that_is_no_folder_makes_an_invalid_device)
{
    // A missing path and an ordinary file are separate cases: the second exists, so a mere
    // existence check would let it pass.
    write_native("plain", "");
    EXPECT_FALSE(dir_device_t(string(native("missing").c_str()), false).is_valid());
    EXPECT_FALSE(dir_device_t(string(native("plain").c_str()), false).is_valid());
    EXPECT_TRUE(dir_device_t(string::EMPTY, false).is_valid());
}

TEST_F(dir_device_test_t, listing_drops_dot_entries_svn_and_unknown_kinds)
{
    write_native("d/a", "");
    make_native_dir("d/b");
    make_native_dir("d/.svn");
    // A FIFO is neither a regular file nor a folder, which makes it the unknown kind that the
    // listing has to drop.
    ASSERT_EQ(mkfifo(native("d/pipe").c_str(), 0600), 0);
    dir_device_t device(string(m_dir.c_str()), true);

    auto_ptr_t<fs_dirlist_t> bare(device.read_dir("/d", false));
    ASSERT_TRUE(bare);
    EXPECT_EQ(sorted_entries(*bare), (entry_list_t{{"a", FS_TYPE_FILE}, {"b", FS_TYPE_DIRECTORY}}));
    auto_ptr_t<fs_dirlist_t> full(device.read_dir("/d", true));
    // With the second argument true, names carry the path that was asked for: "a" becomes "/d/a",
    // not the native path.
    EXPECT_EQ(sorted_entries(*full), (entry_list_t{{"/d/a", FS_TYPE_FILE}, {"/d/b", FS_TYPE_DIRECTORY}}));
    // A folder that cannot be listed gives an empty listing.
    auto_ptr_t<fs_dirlist_t> none(device.read_dir("/missing", false));
    // The listing object is there even for a missing folder, so a caller can loop over it without
    // a null check.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
    // Something that is neither file nor folder does not exist as a file.
    EXPECT_FALSE(fs_file_exists(native("d/pipe").c_str(), FS_REALM_SYSTEM));
}

TEST_F(dir_device_test_t, listing_marks_links_with_the_kind_of_what_they_point_to)
{
    write_native("d/file", "");
    make_native_dir("d/folder");
    std::filesystem::create_symlink(native("d/file"), native("d/to_file"));
    std::filesystem::create_directory_symlink(native("d/folder"), native("d/to_folder"));
    dir_device_t device(string(m_dir.c_str()), true);
    auto_ptr_t<fs_dirlist_t> listing(device.read_dir("/d", false));
    ASSERT_TRUE(listing);
    std::vector<std::tuple<std::string, uint32_t, bool>> seen;
    for (const fs_direntry_t& e : *listing)
        seen.emplace_back(e.name.c_str(), e.type, e.link);
    // Tuples compare by name first and the names differ, so the order is fixed.
    std::sort(seen.begin(), seen.end());
    // The type alone cannot tell a link from the real thing: "to_file" has the type of "file", and
    // just the third field differs.
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, uint32_t, bool>>{{"file", FS_TYPE_FILE, false},
                                                                          {"folder", FS_TYPE_DIRECTORY, false},
                                                                          {"to_file", FS_TYPE_FILE, true},
                                                                          {"to_folder", FS_TYPE_DIRECTORY, true}}));
}

TEST_F(dir_device_test_t, list_only_device_lists_and_stats_relative_to_its_root)
{
    write_native("base/def/x.def", "");
    make_native_dir("base/def/sub");
    dir_list_device_t device(string(native("base").c_str()));
    EXPECT_TRUE(device.is_read_only());

    auto_ptr_t<fs_dirlist_t> full(device.read_dir("/def", true));
    ASSERT_TRUE(full);
    // The names start at the device's root, so the native folder "base" does not appear in them.
    EXPECT_EQ(sorted_entries(*full), (entry_list_t{{"/def/sub", FS_TYPE_DIRECTORY}, {"/def/x.def", FS_TYPE_FILE}}));
    auto_ptr_t<fs_dirlist_t> bare(device.read_dir("/def", false));
    EXPECT_EQ(sorted_entries(*bare), (entry_list_t{{"sub", FS_TYPE_DIRECTORY}, {"x.def", FS_TYPE_FILE}}));

    fs_stat_t st{};
    EXPECT_TRUE(device.stat("/def/x.def", &st));
    EXPECT_EQ(st.type, FS_TYPE_FILE);
    // Nothing else is served.
    EXPECT_FALSE(device.open("/def/x.def"));
    EXPECT_FALSE(device.create("/def/y.def"));
    // A null result is not enough: the refused creation must not leave an empty file behind
    // either.
    EXPECT_FALSE(native_exists("base/def/y.def"));
}

TEST_F(dir_device_test_t, fifo_and_folder_are_refused_for_reading_without_blocking)
{
    make_native_dir("folder");
    ASSERT_EQ(mkfifo(native("pipe").c_str(), 0600), 0);
    // The opening runs in a child so that a hang fails the test instead of stalling it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fs_init_roots();
        // The chain stops at the first call that returns a file, so the exit code tells that
        // something was opened but not which path.
        bool refused = !fs_open(native("pipe").c_str(), FS_REALM_SYSTEM) &&
                       !fs_create(native("pipe").c_str(), FS_REALM_SYSTEM) &&
                       !fs_append(native("pipe").c_str(), FS_REALM_SYSTEM) &&
                       !fs_open(native("folder").c_str(), FS_REALM_SYSTEM) &&
                       !fs_create(native("folder").c_str(), FS_REALM_SYSTEM) && !fs_open("/dev/null", FS_REALM_SYSTEM);
        // Leaving through _exit skips exit handlers and the flushing of inherited output buffers,
        // which belong to the parent's test run.
        _exit(refused ? 0 : 1);
    }
    // The loop below polls up to 6000 times with 10 ms between polls, which is 60 seconds, and
    // ends early once the child has been collected.
    int status = 0;
    // A minute is a hang on any machine, however busy.
    for (int i = 0; i < 6000 && waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop already collected the child, this call returns -1 and not 0, so the branch is
    // entered just for a child that is still running.
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        // The blocking wait collects the killed child, so no zombie stays behind in the test
        // process.
        waitpid(child, &status, 0);
        FAIL() << "opening a FIFO blocked";
    }
    // A child ended by a signal has no meaningful exit code, so a normal exit is required before
    // the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refusals did not touch the FIFO or the folder.
    struct stat st;
    ASSERT_EQ(::stat(native("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(dir_device_test_t, native_paths_join_with_one_separator_and_are_refused_when_too_long)
{
    dir_device_t device(string(m_dir.c_str()), false);
    string_dyn_t<> out;
    ASSERT_TRUE(device.get_system_path(&out, "/a.txt"));
    EXPECT_EQ(std::string(out.c_str()), native("a.txt"));
    // The same output string is used again for each call; its earlier content must be replaced,
    // not extended.
    ASSERT_TRUE(device.get_system_path(&out, "a.txt"));
    EXPECT_EQ(std::string(out.c_str()), native("a.txt"));
    ASSERT_TRUE(device.get_system_path(&out, ""));
    // For the empty path no separator is added, so the result is exactly the root.
    EXPECT_EQ(std::string(out.c_str()), m_dir);
    // A root that already ends in a slash must not give a doubled one.
    dir_device_t slashed(string((m_dir + "/").c_str()), false);
    ASSERT_TRUE(slashed.get_system_path(&out, "/a.txt"));
    EXPECT_EQ(std::string(out.c_str()), native("a.txt"));

    // A long path is refused, not cut: a cut one would name another file.
    const std::string dir_name(FS_NATIVE_PATH_MAX - m_dir.size() - 2, 'd');
    // The root, a separator and this name make FS_NATIVE_PATH_MAX - 1 characters. Adding "/x.txt"
    // gives FS_NATIVE_PATH_MAX + 5, which is over the limit.
    make_native_dir(dir_name);
    const std::string cut_file = "/" + dir_name;  // what cutting "/<dir>/x.txt" would open
    fs_native_path_t fixed;
    EXPECT_FALSE(device.get_system_path(&fixed, string(("/" + dir_name + "/x.txt").c_str())));
    EXPECT_FALSE(device.create(string((cut_file + "/x.txt").c_str())));
    EXPECT_FALSE(device.mkdir(string((cut_file + "/sub").c_str())));
    // An empty folder shows that neither refused call made anything in it.
    EXPECT_TRUE(std::filesystem::is_empty(native(dir_name)));
    // Cut to FS_NATIVE_PATH_MAX - 1 characters, this path would name the existing folder and the
    // call would succeed, so failure shows that nothing was cut.
    EXPECT_FALSE(device.stat(string((cut_file + "/x.txt").c_str()), nullptr));
}

TEST_F(dir_device_test_t, stat_gives_size_type_and_file_time)
{
    write_native("a.txt", "12345");
    dir_device_t device(string(m_dir.c_str()), false);
    fs_stat_t st{};
    ASSERT_TRUE(device.stat("/a.txt", &st));
    EXPECT_EQ(st.type, FS_TYPE_FILE);
    EXPECT_EQ(st.size, 5u);
    // 100 ns units since 1601: now lies beyond 2020 (132223104000000000).
    EXPECT_GT(st.time, 132223104000000000ull);
    fs_stat_t dir{};
    // The empty path stats the root folder itself.
    ASSERT_TRUE(device.stat("", &dir));
    EXPECT_EQ(dir.type, FS_TYPE_DIRECTORY);
    EXPECT_FALSE(device.stat("/missing", &dir));

    auto_ptr_t<file_t> f(device.open("/a.txt"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), 5u);
    // The open file and the device must report the same time for the same file, so the two values
    // can be compared directly.
    EXPECT_EQ(f->time(), st.time);
    fs_stat_t fst{};
    ASSERT_TRUE(f->stat(&fst));
    EXPECT_EQ(fst.type, FS_TYPE_FILE);
}

TEST_F(dir_device_test_t, requests_complete_at_once)
{
    write_native("a.txt", "abcdef");
    dir_device_t device(string(m_dir.c_str()), false);
    // Opening for append keeps the existing six bytes, and the file can be read as well as
    // written.
    auto_ptr_t<file_t> f(device.append("/a.txt"));
    ASSERT_TRUE(f);
    // Four zeroed bytes for a read of three leave a terminator for the string comparison.
    char buffer[4] = {};
    auto_ptr_t<file_request_t> r(f->begin_read(buffer, 3, 2));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->is_done());
    EXPECT_EQ(r->get_result(), 3u);
    EXPECT_STREQ(buffer, "cde");
    // A request carries its own offset, so the file's position stays at 0.
    EXPECT_EQ(f->get_position(), 0u);
    // At offset 5 one byte is left of the three asked for; the request object still comes back and
    // its result carries the failure.
    auto_ptr_t<file_request_t> past(f->begin_read(buffer, 3, 5));
    EXPECT_EQ(past->get_result(), file_request_t::RESULT_FAILED);
    EXPECT_EQ(f->get_error(), FS_ERROR_FAILED);
    // Offset 6 is the end of the file, so the write makes it longer, from 6 to 8 bytes.
    auto_ptr_t<file_request_t> w(f->begin_write("XY", 2, 6));
    EXPECT_EQ(w->get_result(), 2u);
    EXPECT_EQ(read_native("a.txt"), "abcdefXY");
}

TEST_F(dir_device_test_t, a_file_closed_early_reports_the_close_and_takes_no_more_transfers)
{
    dir_device_t device(string(m_dir.c_str()), false);
    auto_ptr_t<file_t> f(device.create("/closed.txt"));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->write("abc", 3));
    EXPECT_TRUE(f->close());
    // The file object still exists here, so it is close, not destruction, that must have put the
    // bytes in place.
    EXPECT_EQ(read_native("closed.txt"), "abc");
    EXPECT_FALSE(f->write("d", 1));
    char c = 0;
    EXPECT_FALSE(f->block_read(&c, 1, 0));
    EXPECT_TRUE(f->close()) << "a second close has nothing left to close";
}

TEST_F(dir_device_test_t, remove_deletes_files_only)
{
    write_native("a.txt", "");
    make_native_dir("d");
    dir_device_t device(string(m_dir.c_str()), false);
    EXPECT_TRUE(device.remove("/a.txt"));
    EXPECT_FALSE(native_exists("a.txt"));
    EXPECT_FALSE(device.remove("/a.txt"));
    // A folder is refused even when empty; rmdir is the call for folders.
    EXPECT_FALSE(device.remove("/d"));
}

TEST_F(dir_device_test_t, file_reports_name_the_native_location)
{
    write_native("a.txt", "");
    auto f = fs_open(native("a.txt").c_str(), FS_REALM_SYSTEM);
    ASSERT_TRUE(f);
    file_error(f.get(), "bad %s %d", "record", 7);
    // Without a file the prefix is "[NULL]", so a report can be sent when the opening itself
    // failed.
    file_warning(nullptr, "gone");
    file_message(f.get(), "fine");
    ASSERT_EQ(m_messages.entries.size(), 3u);
    EXPECT_EQ(m_messages.entries[0].text, "[" + native("a.txt") + "] bad record 7");
    EXPECT_EQ(m_messages.entries[0].type, message_t::ERROR);
    EXPECT_EQ(m_messages.entries[1].text, "[NULL] gone");
    EXPECT_EQ(m_messages.entries[1].type, message_t::WARNING);
    EXPECT_EQ(m_messages.entries[2].type, message_t::MESSAGE);
}

TEST_F(dir_device_test_t, system_root_change_moves_realm_2)
{
    write_native("a.txt", "a");
    // After the change, "a.txt" and "/a.txt" both resolve below the scratch folder.
    sysfs_change_root(string(m_dir.c_str()));
    EXPECT_TRUE(fs_file_exists("a.txt", FS_REALM_SYSTEM));
    EXPECT_TRUE(fs_file_exists("/a.txt", FS_REALM_SYSTEM));
    sysfs_change_root(string::EMPTY);
    // The full native path resolves again once the root has been put back.
    EXPECT_TRUE(fs_file_exists(native("a.txt").c_str(), FS_REALM_SYSTEM));
}
