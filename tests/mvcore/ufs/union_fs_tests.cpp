// union file system: priorities, mount points, path rules, merged listings
#include <algorithm>

#include "fs_test_support.h"
#include "mvcore/mvutils/ufs/dir_device.h"

using namespace morva;
using fs_test::fs_fixture_t;

namespace {

// Owns the devices the tests mount. The mount calls get plain pointers, so TearDown unmounts
// before it frees.
class union_fs_t : public fs_fixture_t {
protected:
    // A folder device over a sub-folder of the scratch folder.
    dir_device_t* folder(const std::string& name, bool read_only = false)
    {
        make_native_dir(name);
        m_devices.push_back(std::make_unique<dir_device_t>(string(native(name).c_str()), read_only));
        // The address stays good when m_devices grows, since only the unique_ptr moves and not the
        // device.
        return m_devices.back().get();
    }
    void TearDown() override
    {
        // unmount is repeated until it fails, which covers a device mounted at more than one
        // place. The root is tested for each device because a test may have called
        // fs_shutdown_roots. The devices are freed last, after the base TearDown.
        for (auto& d : m_devices)
            if (ufs_root())
                while (ufs_root()->unmount(d.get())) {
                }
        fs_fixture_t::TearDown();
        m_devices.clear();
    }
    std::vector<std::unique_ptr<dir_device_t>> m_devices;
};

std::vector<std::pair<std::string, uint32_t>> entries(const fs_dirlist_t& list)
{
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const fs_direntry_t& e : list)
        out.emplace_back(e.name.c_str(), e.type);
    return out;
}

using entry_list_t = std::vector<std::pair<std::string, uint32_t>>;

}  // namespace

TEST_F(union_fs_t, higher_priority_serves_first_and_lower_fills_in)
{
    dir_device_t* high = folder("high");
    dir_device_t* low = folder("low");
    write_native("high/a.txt", "high");
    write_native("low/a.txt", "low");
    write_native("low/b.txt", "only low");
    // a.txt lies in both folders and is served from priority 450, while b.txt is missing there and
    // the search goes on to priority 50.
    ASSERT_TRUE(ufs_mount_device(low, "", 50));
    ASSERT_TRUE(ufs_mount_device(high, "", 450));

    auto a = fs_open("/a.txt", FS_REALM_UFS);
    ASSERT_TRUE(a);
    EXPECT_EQ(fs_test::read_all(*a), "high");
    EXPECT_EQ(a->get_fs_realm(), FS_REALM_UFS);
    auto b = fs_open("/b.txt", FS_REALM_UFS);
    ASSERT_TRUE(b);
    EXPECT_EQ(fs_test::read_all(*b), "only low");
}

TEST_F(union_fs_t, among_equal_priorities_the_later_mount_wins)
{
    dir_device_t* first = folder("first");
    dir_device_t* second = folder("second");
    write_native("first/a.txt", "first");
    write_native("second/a.txt", "second");
    ufs_mount_device(first, "", 100);
    // With priority 100 on both sides only the mount order can decide, and the newer device is
    // asked first.
    ufs_mount_device(second, "", 100);
    auto a = fs_open("/a.txt", FS_REALM_UFS);
    ASSERT_TRUE(a);
    EXPECT_EQ(fs_test::read_all(*a), "second");
}

TEST_F(union_fs_t, file_path_is_the_path_below_the_mount_point)
{
    dir_device_t* home = folder("home");
    write_native("home/save/x.txt", "x");
    ufs_mount_device(home, "/home", 650);
    auto f = fs_open("/home/save/x.txt", FS_REALM_UFS);
    ASSERT_TRUE(f);
    // The mount point is cut off, so the file knows its path inside the device;
    // get_system_location gives the native path instead.
    EXPECT_STREQ(f->get_path().c_str(), "/save/x.txt");
    string_dyn_t<> location;
    f->get_system_location(&location);
    EXPECT_EQ(std::string(location.c_str()), native("home/save/x.txt"));
}

TEST_F(union_fs_t, mount_point_matches_only_at_a_component_boundary)
{
    dir_device_t* home = folder("home");
    // This file is the bait: a plain prefix test would cut "/home" from "/homework" and find
    // "work" in the device.
    write_native("home/work", "below home");
    write_native("home/a.txt", "a");
    ufs_mount_device(home, "/home", 650);
    EXPECT_FALSE(fs_file_exists("/homework", FS_REALM_UFS));
    EXPECT_FALSE(fs_open("/homework", FS_REALM_UFS));
    EXPECT_TRUE(m_messages.has("[fs] file open failed! (/homework:0)"));
    EXPECT_TRUE(fs_file_exists("/home/a.txt", FS_REALM_UFS));
    EXPECT_TRUE(fs_directory_exists("/home", FS_REALM_UFS));
}

TEST_F(union_fs_t, unsafe_union_paths_are_refused_before_any_device)
{
    dir_device_t* home = folder("home");
    ufs_mount_device(home, "/home", 650);
    ufs_mount_device(folder("root"), "", 10);
    // With these files the dotted paths would lead somewhere if resolved, "/home/../x" to root/x
    // and "/home/./a/b" to home/a/b, so a refusal can't be mistaken for a missing file.
    write_native("root/x", "outside");
    write_native("home/a/b", "b");
    for (const char* path : {"/home/../x", "/home/./a/b", "/home/a/./b", "/home\\a\\b", "/home/a/b\n", "/home/a/.."}) {
        SCOPED_TRACE(path);
        // Cleared for each path, so the last entry belongs to one of the three calls below.
        m_messages.entries.clear();
        EXPECT_FALSE(fs_open(path, FS_REALM_UFS));
        EXPECT_FALSE(fs_file_exists(path, FS_REALM_UFS));
        EXPECT_FALSE(fs_create(path, FS_REALM_UFS));
        ASSERT_FALSE(m_messages.entries.empty());
        EXPECT_EQ(m_messages.entries.back().type, message_t::ERROR);
    }
    // Runs of '/' and a trailing '/' are folded, not refused.
    EXPECT_TRUE(fs_file_exists("//home///a//b", FS_REALM_UFS));
    EXPECT_TRUE(fs_directory_exists("/home/a/", FS_REALM_UFS));
}

TEST(ufs_normalize_path, gives_one_form_or_refuses)
{
    // The root comes out as the empty string, the form the tests also use to mount at the root.
    // Only a whole component "." or ".." is refused, so ".hidden" and "..b" pass. A backslash, a
    // control character and a non-empty path without a leading slash are refused too.
    const struct {
        const char* in;
        const char* out;  // null: refused
    } cases[] = {
        {"/a/b", "/a/b"},   {"//a///b/", "/a/b"}, {"/", ""},        {"", ""},       {"a/b", nullptr},
        {"/a/../b", nullptr}, {"/a/./b", nullptr}, {"/..", nullptr}, {"/a\\b", nullptr}, {"/a\x01", nullptr},
        {"/a/.hidden", "/a/.hidden"}, {"/a/..b", "/a/..b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        string_dyn_t<> out;
        ASSERT_EQ(ufs_normalize_path(&out, c.in), c.out != nullptr);
        if (c.out) {
            EXPECT_STREQ(out.c_str(), c.out);
        }
    }
}

TEST_F(union_fs_t, relative_path_is_refused_in_realm_1_and_native_in_realm_2)
{
    dir_device_t* root = folder("root");
    write_native("root/a.txt", "union");
    ufs_mount_device(root, "", 10);
    EXPECT_FALSE(fs_open("a.txt", FS_REALM_UFS));
    // Exactly one message: the path is refused once, and no second error about a failed open
    // follows.
    ASSERT_EQ(m_messages.entries.size(), 1u);
    EXPECT_EQ(m_messages.entries[0].text,
              "[fs] fs_open called with invalid path \"a.txt\" (expected absolute path, starting with slash)");
    EXPECT_EQ(m_messages.entries[0].type, message_t::ERROR);

    write_native("cwd/a.txt", "native");
    // chdir acts on the whole process, so the test leaves the scratch folder again at its end.
    ASSERT_EQ(chdir(native("cwd").c_str()), 0);
    auto f = fs_open("a.txt", FS_REALM_SYSTEM);
    ASSERT_TRUE(f);
    EXPECT_EQ(fs_test::read_all(*f), "native");
    EXPECT_EQ(f->get_fs_realm(), FS_REALM_SYSTEM);
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(union_fs_t, bad_realm_and_missing_roots_are_reported)
{
    // The message carries the number of the realm asked for, here 3, and below 1 once the roots
    // are gone.
    EXPECT_FALSE(fs_open("/a", fs_realm_t(3)));
    EXPECT_TRUE(m_messages.has("[fs] unable to retrive device pointer of specified type (3)"));
    // Once the roots are shut down, calls have to return false or null instead of reaching for a
    // root.
    fs_shutdown_roots();
    EXPECT_FALSE(fs_create("/a", FS_REALM_UFS));
    EXPECT_TRUE(m_messages.has("[fs] unable to retrive device pointer of specified type (1)"));
    EXPECT_FALSE(fs_file_exists("/a", FS_REALM_UFS));
    EXPECT_FALSE(fs_read_dir("/", false, FS_REALM_UFS));
}

TEST_F(union_fs_t, no_device_answering_reports_the_path_and_mode)
{
    ufs_mount_device(folder("home"), "/home", 650);
    // Nothing covers /data, as the one device sits at /home. The number after the colon tells the
    // mode: 0 for open, 1 for create, 2 for append.
    EXPECT_FALSE(fs_open("/data/a.txt", FS_REALM_UFS));
    EXPECT_TRUE(m_messages.has("[fs] file open failed! (/data/a.txt:0)"));
    EXPECT_FALSE(fs_create("/data/a.txt", FS_REALM_UFS));
    EXPECT_TRUE(m_messages.has("[fs] file open failed! (/data/a.txt:1)"));
    EXPECT_FALSE(fs_append("/data/a.txt", FS_REALM_UFS));
    EXPECT_TRUE(m_messages.has("[fs] file open failed! (/data/a.txt:2)"));
}

TEST_F(union_fs_t, writes_pass_over_read_only_devices_in_priority_order)
{
    dir_device_t* locked = folder("locked", true);
    dir_device_t* writable = folder("writable");
    dir_device_t* lowest = folder("lowest");
    write_native("locked/a.txt", "keep");
    // Writes ask in falling priority: 900 is read-only and passed over, 100 takes the file, and 1
    // is not reached.
    ufs_mount_device(lowest, "", 1);
    ufs_mount_device(writable, "", 100);
    ufs_mount_device(locked, "", 900);

    auto f = fs_create("/a.txt", FS_REALM_UFS);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->write("new", 3));
    // Closed before the folder is read natively, so the check doesn't depend on data the open file
    // may still hold.
    f.reset();
    EXPECT_EQ(read_native("locked/a.txt"), "keep");
    EXPECT_EQ(read_native("writable/a.txt"), "new");
    EXPECT_FALSE(native_exists("lowest/a.txt"));
    // Reading still asks the read-only device first.
    auto r = fs_open("/a.txt", FS_REALM_UFS);
    ASSERT_TRUE(r);
    EXPECT_EQ(fs_test::read_all(*r), "keep");
    // So do removal and folders: never the read-only device.
    EXPECT_TRUE(fs_remove("/a.txt", FS_REALM_UFS));
    // Removal succeeds on the writable copy alone, so the path still exists in the union
    // afterwards, served by the read-only device.
    EXPECT_TRUE(native_exists("locked/a.txt"));
    EXPECT_FALSE(native_exists("writable/a.txt"));
    EXPECT_TRUE(fs_mkdir("/d", FS_REALM_UFS));
    EXPECT_FALSE(native_exists("locked/d"));
    EXPECT_TRUE(native_exists("writable/d"));
}

TEST_F(union_fs_t, priority_window_limits_the_search)
{
    dir_device_t* high = folder("high");
    dir_device_t* low = folder("low");
    write_native("high/a.txt", "high");
    write_native("low/a.txt", "low");
    ufs_mount_device(high, "", 450);
    ufs_mount_device(low, "", 50);
    // The window 0 to 100 leaves out priority 450, so the lower file is served although a higher
    // one exists.
    auto_ptr_t<file_t> f(ufs_root()->open_in("/a.txt", {0, 100}));
    ASSERT_TRUE(f);
    EXPECT_EQ(fs_test::read_all(*f), "low");
    EXPECT_FALSE(ufs_root()->stat_in("/a.txt", nullptr, {500, 1000}));
}

TEST_F(union_fs_t, append_keeps_content_and_starts_at_the_end)
{
    ufs_mount_device(folder("home"), "/home", 650);
    write_native("home/log.txt", "abc");
    auto f = fs_append("/home/log.txt", FS_REALM_UFS);
    ASSERT_TRUE(f);
    // "abc" is 3 bytes long, so writing starts at offset 3 without a seek.
    EXPECT_EQ(f->get_position(), 3u);
    ASSERT_TRUE(f->write("de", 2));
    f.reset();
    EXPECT_EQ(read_native("home/log.txt"), "abcde");
    // Appending to a missing file creates it, folders included.
    auto g = fs_append("/home/new/log.txt", FS_REALM_UFS);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->get_position(), 0u);
}

TEST_F(union_fs_t, merged_listing_drops_duplicates_but_keeps_file_and_folder_of_one_name)
{
    dir_device_t* high = folder("high");
    dir_device_t* low = folder("low");
    make_native_dir("high/def");
    make_native_dir("low/def");
    write_native("high/a.txt", "");
    write_native("low/a.txt", "");
    write_native("high/x", "");
    make_native_dir("low/x");
    write_native("low/b.txt", "");
    ufs_mount_device(high, "", 450);
    ufs_mount_device(low, "", 50);

    auto list = fs_read_dir("/", false, FS_REALM_UFS);
    ASSERT_TRUE(list);
    entry_list_t got = entries(*list);
    auto count = [&](const std::string& name, uint32_t type) {
        return std::count(got.begin(), got.end(), std::make_pair(name, type));
    };
    EXPECT_EQ(count("def", FS_TYPE_DIRECTORY), 1);
    EXPECT_EQ(count("a.txt", FS_TYPE_FILE), 1);
    EXPECT_EQ(count("x", FS_TYPE_FILE), 1);
    EXPECT_EQ(count("x", FS_TYPE_DIRECTORY), 1);
    EXPECT_EQ(count("b.txt", FS_TYPE_FILE), 1);
    // Name and type together form the key: seven entries lie in the two folders, and dropping the
    // second def and the second a.txt leaves five.
    EXPECT_EQ(got.size(), 5u);
    // The higher device's entries come first.
    auto pos = [&](const std::string& name, uint32_t type) {
        return std::find(got.begin(), got.end(), std::make_pair(name, type)) - got.begin();
    };
    EXPECT_LT(pos("x", FS_TYPE_FILE), pos("b.txt", FS_TYPE_FILE));
}

TEST_F(union_fs_t, full_names_carry_the_mount_point)
{
    dir_device_t* home = folder("home");
    write_native("home/save/1.vkt", "");
    ufs_mount_device(home, "/home", 650);
    auto list = fs_read_dir("/home/save", true, FS_REALM_UFS);
    ASSERT_TRUE(list);
    // Full names join the mount point, the path below it and the entry name, so they are union
    // paths again.
    EXPECT_EQ(entries(*list), (entry_list_t{{"/home/save/1.vkt", FS_TYPE_FILE}}));
    auto root = fs_read_dir("/home", true, FS_REALM_UFS);
    // One level is listed: the folder save appears, the file inside it does not.
    EXPECT_EQ(entries(*root), (entry_list_t{{"/home/save", FS_TYPE_DIRECTORY}}));
}

TEST_F(union_fs_t, listing_without_devices_is_empty_not_null)
{
    auto list = fs_read_dir("/", false, FS_REALM_UFS);
    ASSERT_TRUE(list);
    // An empty list means that nothing was found, while null is the answer when the roots are
    // gone, as in bad_realm_and_missing_roots_are_reported.
    EXPECT_EQ(list->count(), 0u);
    ufs_mount_device(folder("home"), "/home", 650);
    auto other = fs_read_dir("/nowhere", true, FS_REALM_UFS);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->count(), 0u);
}

TEST_F(union_fs_t, unmounting_an_unknown_device_reports_and_changes_nothing)
{
    dir_device_t* home = folder("home");
    dir_device_t* stranger = folder("stranger");
    write_native("home/a.txt", "a");
    ufs_mount_device(home, "", 10);
    ufs_unmount_device(stranger);
    EXPECT_TRUE(m_messages.has("Error unmounting device: device not found!"));
    EXPECT_TRUE(fs_file_exists("/a.txt", FS_REALM_UFS));
    ufs_unmount_device(home);
    EXPECT_FALSE(fs_file_exists("/a.txt", FS_REALM_UFS));
}

TEST_F(union_fs_t, rename_replaces_the_target_within_one_device)
{
    dir_device_t* home = folder("home");
    dir_device_t* other = folder("other");
    write_native("home/config.cfg", "old");
    write_native("home/config.cfg.tmp", "new");
    // The target's mode is set to 0600 and expected again after the rename. A plain POSIX rename
    // would bring the mode of the .tmp file along, so the target's mode has to be carried over.
    ASSERT_EQ(chmod(native("home/config.cfg").c_str(), 0600), 0);
    ufs_mount_device(home, "/home", 650);
    ufs_mount_device(other, "/other", 600);

    EXPECT_TRUE(fs_rename("/home/config.cfg.tmp", "/home/config.cfg", FS_REALM_UFS));
    EXPECT_EQ(read_native("home/config.cfg"), "new");
    EXPECT_FALSE(native_exists("home/config.cfg.tmp"));
    struct stat st;
    ASSERT_EQ(::stat(native("home/config.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Not across devices, not on a read-only device, not a missing file.
    EXPECT_FALSE(fs_rename("/home/config.cfg", "/other/config.cfg", FS_REALM_UFS));
    EXPECT_TRUE(native_exists("home/config.cfg"));
    EXPECT_FALSE(fs_rename("/home/missing", "/home/x", FS_REALM_UFS));
    // This device is not mounted, so it may live on the stack, and its paths are those inside the
    // device, without "/home".
    dir_device_t locked(string(native("home").c_str()), true);
    EXPECT_FALSE(locked.rename("/config.cfg", "/renamed.cfg"));
    EXPECT_FALSE(native_exists("home/renamed.cfg"));
}

TEST_F(union_fs_t, bad_mount_point_is_refused)
{
    EXPECT_FALSE(ufs_mount_device(folder("home"), "home/../x", 1));
    EXPECT_FALSE(ufs_mount_device(folder("home"), "/a/../b", 1));
    EXPECT_FALSE(ufs_mount_device(nullptr, "/x", 1));
    // Each refusal logs one message, the null device included.
    EXPECT_EQ(m_messages.entries.size(), 3u);
    // A trailing '/' is folded: "/home/" mounts at "/home".
    write_native("home/a.txt", "a");
    ASSERT_TRUE(ufs_mount_device(folder("home"), "/home/", 1));
    EXPECT_TRUE(fs_file_exists("/home/a.txt", FS_REALM_UFS));
}
