// file utilities: copying, text files as lines, matching files by extension, files written whole
#include <algorithm>
#include <filesystem>

#include "fs_test_support.h"
#include "mem_file.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/file_proxy.h"
#include "mvcore/mvutils/ufs/fs_utils.h"

using namespace morva;
using fs_test::fs_fixture_t;
using fs_test::mem_file_t;

// Follows the file utilities from single calls on in-memory files up to complete operations on a
// mounted folder. The in-memory files record the size of each transfer and can be told to fail,
// which shows how copying is cut into pieces and how errors are reported. The disk tests share a
// fixture that mounts the scratch folder "game" as the union's root. The last group covers files
// written whole: new content goes to a temporary first, is finished, and replaces the target as
// the last step, so a failure before that leaves the old file.
TEST(fs_copy, moves_pieces_of_4096_and_keeps_bytes_beyond_the_copied_length)
{
    std::string content(10000, '\0');
    // The pattern repeats after 256 bytes, so any shift that is not a multiple of 256 shows in the
    // comparison.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    mem_file_t src(content, "/src");
    mem_file_t dest(std::string(12000, 'z'), "/dest");
    // Both files start away from 0 to show that the copy goes from the start of each, whatever
    // their positions were.
    src.seek(5, FS_SEEK_SET);
    dest.seek(9, FS_SEEK_SET);
    ASSERT_TRUE(fs_copy(&dest, &src));
    // 4096 + 4096 + 1808 = 10000; the last piece is just the rest.
    EXPECT_EQ(src.reads, (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(dest.writes, (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(dest.data.size(), 12000u);
    EXPECT_EQ(dest.data.substr(0, 10000), content);
    // The destination is not shortened: of its 12000 bytes, the 2000 after the copied 10000 stay.
    EXPECT_EQ(dest.data.substr(10000), std::string(2000, 'z'));
    EXPECT_EQ(src.get_position(), 0u);
    EXPECT_EQ(dest.get_position(), 0u);
}

TEST(fs_copy, empty_source_reads_and_writes_nothing)
{
    mem_file_t src("", "/src");
    mem_file_t dest("keep", "/dest");
    dest.seek(2, FS_SEEK_SET);
    ASSERT_TRUE(fs_copy(&dest, &src));
    EXPECT_TRUE(src.reads.empty());
    EXPECT_TRUE(dest.writes.empty());
    EXPECT_EQ(dest.data, "keep");
    // The position goes back to 0 even when there was nothing to copy.
    EXPECT_EQ(dest.get_position(), 0u);
}

TEST(fs_copy, failures_are_reported_with_the_path)
{
    fs_test::message_capture_t messages;
    mem_file_t src("abc", "/src");
    mem_file_t dest("", "/dest");
    src.read_fails = true;
    EXPECT_FALSE(fs_copy(&dest, &src));
    EXPECT_TRUE(messages.has("[ufs_copy] error reading source file /src"));
    // The read has to work again, or the copy would stop at the source and the write error would
    // not be reached.
    src.read_fails = false;
    dest.write_fails = true;
    EXPECT_FALSE(fs_copy(&dest, &src));
    EXPECT_TRUE(messages.has("[ufs_copy] error writing dest file /dest"));
}

TEST(fs_text_file, any_run_of_line_breaks_is_one_separator)
{
    // A run of breaks at the start, middle or end makes no empty line:
    // "\r\nfirst\nsecond\r\r\nthird" gives three lines. The case with a zero byte passes its
    // length of 13 explicitly, since a plain literal would end at the zero; reading stops there,
    // so "three" is lost.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\n\r\nb", {"a", "b"}},
        {"\n\r\n\r", {}},
        {"", {}},
        {"\r\nfirst\nsecond\r\r\nthird", {"first", "second", "third"}},
        {std::string("one\ntwo\0three", 13), {"one", "two"}},
        {"no end", {"no end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mem_file_t f(c.text);
        auto_ptr_t<fs_text_lines_t> lines(fs_read_text_file(f));
        // An empty file still gives a list, with no lines in it; null is kept for a failed read.
        ASSERT_TRUE(lines);
        std::vector<std::string> got;
        for (const auto& line : *lines)
            got.emplace_back(line.c_str());
        EXPECT_EQ(got, c.lines);
    }
}

TEST(fs_text_file, unreadable_file_gives_null)
{
    mem_file_t f("abc");
    f.read_fails = true;
    EXPECT_EQ(fs_read_text_file(f), nullptr);
}

TEST(fs_text_file, written_lines_end_in_a_single_line_feed)
{
    fs_text_lines_t lines;
    lines.append(string_dyn_t<>("alpha"));
    lines.append(string_dyn_t<>(""));
    lines.append(string_dyn_t<>("gamma"));
    mem_file_t f("");
    fs_write_text_file(f, lines);
    // The empty line is written as a lone line feed. Reading this text back would give just
    // "alpha" and "gamma", because a run of breaks is one separator.
    EXPECT_EQ(f.data, "alpha\n\ngamma\n");
}

namespace {

// Makes native and union paths meet: "/a.txt" in the union is "game/a.txt" in the scratch folder,
// so a test can prepare a file one way and check it the other.
class fs_utils_on_disk_t : public fs_fixture_t {
protected:
    // The base goes first, since the scratch folder must exist and the roots must be started
    // before a device can be mounted.
    void SetUp() override
    {
        fs_fixture_t::SetUp();
        make_native_dir("game");
        m_device = std::make_unique<dir_device_t>(string(native("game").c_str()), false);
        ufs_mount_device(m_device.get(), "", 100);
    }
    // The device leaves the union before the roots shut down, and is destroyed last, when nothing
    // refers to it any more.
    void TearDown() override
    {
        ufs_unmount_device(m_device.get());
        fs_fixture_t::TearDown();
        m_device.reset();
    }
    std::vector<std::string> names(const fs_dirlist_t& list)
    {
        std::vector<std::string> out;
        for (const fs_direntry_t& e : list) {
            // Checked here so that each listing passed to this helper is also known to hold no
            // folders.
            EXPECT_EQ(e.type, FS_TYPE_FILE);
            out.emplace_back(e.name.c_str());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::unique_ptr<dir_device_t> m_device;
};

}  // namespace

TEST_F(fs_utils_on_disk_t, match_files_compares_the_extension_exactly)
{
    write_native("game/def/x.def", "");
    write_native("game/def/y.DEF", "");
    write_native("game/def/notes.txt", "");
    write_native("game/def/sub/z.def", "");
    write_native("game/def/sub/deeper/w.def", "");
    make_native_dir("game/def/empty.def");

    auto flat = fs_match_files("/def", FS_REALM_UFS, ".def", false);
    ASSERT_TRUE(flat);
    // "y.DEF" differs in case, and "empty.def" has the right ending but is a folder, so one name
    // is left.
    EXPECT_EQ(names(*flat), (std::vector<std::string>{"/def/x.def"}));
    auto deep = fs_match_files("/def", FS_REALM_UFS, ".def", true);
    // Files two levels down are found as well, each with its path from the folder asked for.
    EXPECT_EQ(names(*deep), (std::vector<std::string>{"/def/sub/deeper/w.def", "/def/sub/z.def", "/def/x.def"}));
    auto all = fs_match_files("/def", FS_REALM_UFS, "", false);
    // An empty extension filters nothing out: x.def, y.DEF and notes.txt count, the two folders do
    // not.
    EXPECT_EQ(all->count(), 3u);
    auto none = fs_match_files("/missing", FS_REALM_UFS, ".def", true);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
    // Native folders work the same way.
    auto native_list = fs_match_files(native("game/def").c_str(), FS_REALM_SYSTEM, ".def", false);
    // The names begin with the folder as it was given, here a full native path.
    EXPECT_EQ(names(*native_list), (std::vector<std::string>{native("game/def/x.def")}));
}

TEST_F(fs_utils_on_disk_t, ufs_copy_creates_the_copy)
{
    write_native("game/a.txt", "content");
    EXPECT_TRUE(ufs_copy("/copies/b.txt", "/a.txt"));
    // The folder "copies" did not exist before, so the copy had to make it.
    EXPECT_EQ(read_native("game/copies/b.txt"), "content");
    EXPECT_FALSE(ufs_copy("/c.txt", "/missing.txt"));
    EXPECT_TRUE(m_messages.has("[ufs_copy] Cannot open /missing.txt."));
    // A folder with the target's name makes the creation fail after the source was opened, which
    // gives the second message.
    make_native_dir("game/dir.txt");
    EXPECT_FALSE(ufs_copy("/dir.txt", "/a.txt"));
    EXPECT_TRUE(m_messages.has("[ufs_copy] Cannot create copy of /a.txt."));
}

TEST_F(fs_utils_on_disk_t, text_file_round_trip_on_disk)
{
    write_native("game/t.txt", "one\r\ntwo\r\n");
    auto in = fs_open("/t.txt", FS_REALM_UFS);
    ASSERT_TRUE(in);
    auto_ptr_t<fs_text_lines_t> lines(fs_read_text_file(*in));
    ASSERT_TRUE(lines);
    auto out = fs_create("/u.txt", FS_REALM_UFS);
    ASSERT_TRUE(out);
    fs_write_text_file(*out, *lines);
    // The writer is released before the native file is read, so that the comparison sees the
    // finished file.
    out.reset();
    EXPECT_EQ(read_native("game/u.txt"), "one\ntwo\n");
}

// Files written whole: links planted around the target, whose bytes must never change,
// and a device that fails one step of the write.
namespace {

// The folder's names, sorted, links included (the union's listing hides dangling ones).
std::vector<std::string> entries_of(const std::string& folder)
{
    // Links are listed by their own names without being followed, so a forgotten temporary shows
    // up whatever it is.
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Adds a writer that works in small pieces, so a failure can be placed in the middle of the
// content.
class whole_file_t : public fs_utils_on_disk_t {
protected:
    // Writes the text to the union path whole, in pieces of three bytes.
    static bool write_text(const char* path, const std::string& text)
    {
        // The content comes from a callback; its false result is what tells the whole write to
        // give up.
        return fs_write_whole(string(path), FS_REALM_UFS, [&](file_t& file) {
            for (size_t at = 0; at < text.size(); at += 3)
                if (!file.write(text.data() + at, static_cast<uint32_t>(std::min<size_t>(3, text.size() - at))))
                    return false;
            return true;
        });
    }
    // Looks at the entry itself and not at what it points to, so a dangling link counts as a link
    // too.
    bool is_link(const std::string& name) const { return std::filesystem::is_symlink(native(name)); }
};

}  // namespace

TEST_F(whole_file_t, links_planted_beside_the_target_are_never_written_through)
{
    // The link stands either at the target or at the name with ".tmp" added, and points to a file,
    // a folder or nothing. Both ways of writing are tried, because a copy must be as careful as
    // new content.
    const struct {
        const char* what;
        const char* link;     // below game/
        const char* points;   // below the scratch folder
        bool copy;            // the file is written as a copy of game/source.txt
    } cases[] = {
        {"a link at the old temporary name", "map.mbd.tmp", "outside/precious.txt", false},
        {"a dangling link at the old temporary name", "map.mbd.tmp", "outside/none.txt", false},
        {"a link at the target", "map.mbd", "outside/precious.txt", false},
        {"a link at the target to a folder", "map.mbd", "outside/folder", false},
        {"a link at a copy's target (a backup)", "map.mbd", "outside/precious.txt", true},
        {"a dangling link at a copy's target", "map.mbd", "outside/none.txt", true},
        {"a link at a copy's old temporary name", "map.mbd.tmp", "outside/precious.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh tree. Removing a tree removes the links in it, not what
        // they point to.
        std::filesystem::remove_all(native("game"));
        std::filesystem::remove_all(native("outside"));
        make_native_dir("game");
        write_native("outside/precious.txt", "precious bytes");
        make_native_dir("outside/folder");
        write_native("game/source.txt", "the old map");
        // With the link beside the target, an ordinary earlier file stands at the target and has
        // to be replaced. In the other cases the link takes that place itself.
        if (std::string(c.link) != "map.mbd")
            write_native("game/map.mbd", "saved before");
        std::filesystem::create_symlink(native(c.points), native(std::string("game/") + c.link));
        const std::string expected = c.copy ? "the old map" : "the new map";
        if (c.copy)
            EXPECT_TRUE(ufs_copy("/map.mbd", "/source.txt"));
        else
            EXPECT_TRUE(write_text("/map.mbd", expected));
        EXPECT_EQ(read_native("outside/precious.txt"), "precious bytes");
        EXPECT_FALSE(native_exists("outside/none.txt")) << "nothing is made through a dangling link";
        EXPECT_TRUE(std::filesystem::is_directory(native("outside/folder")));
        EXPECT_TRUE(std::filesystem::is_empty(native("outside/folder")));
        // Without this check, a file written through the link would read back correctly and still
        // pass the comparison below.
        EXPECT_FALSE(is_link("game/map.mbd")) << "a link at the target is replaced by the file";
        EXPECT_EQ(read_native("game/map.mbd"), expected);
    }
}

TEST_F(whole_file_t, the_new_file_keeps_the_old_ones_permission_bits_and_leaves_no_temporary)
{
    write_native("game/sub/a.txt", "old");
    // 0640 is not what a common umask gives a new file (0644 with 022), so finding it again shows
    // that the bits were carried over.
    chmod(native("game/sub/a.txt").c_str(), 0640);
    ASSERT_TRUE(write_text("/sub/a.txt", "new content"));
    EXPECT_EQ(read_native("game/sub/a.txt"), "new content");
    struct stat info;
    ASSERT_EQ(stat(native("game/sub/a.txt").c_str(), &info), 0);
    // The mask removes the file type and keeps the permission and special bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries_of(native("game/sub")), (std::vector<std::string>{"a.txt"}));
    // A missing folder is made, as a created file's is.
    ASSERT_TRUE(write_text("/new/b.txt", "b"));
    EXPECT_EQ(read_native("game/new/b.txt"), "b");
}

namespace {

// A file of the seam device: each write counts against the device's budget.
class counted_file_t : public file_proxy_t {
public:
    // The base takes over the file. The device is just pointed to and has to outlive the file.
    counted_file_t(auto_ptr_t<file_t>& file, struct seam_device_t* device) : file_proxy_t(file), m_device(device) {}
    // Defined further down, after the device's members are known; here the device is merely
    // declared.
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override;
    bool sync() override;

private:
    struct seam_device_t* m_device;
};

// The scratch folder through a device that fails the Nth write, the flush or the rename
// of the files it creates, as a full or broken disk would.
struct seam_device_t : public dir_device_t {
    seam_device_t(const std::string& root) : dir_device_t(string(root.c_str()), false) {}
    // New files are the ones that get wrapped; a failed creation stays null, so the caller sees
    // the same refusal as from the plain device.
    file_t* create_new(const string& path) override
    {
        auto_ptr_t<file_t> file(dir_device_t::create_new(path));
        return file ? new counted_file_t(file, this) : nullptr;
    }
    bool rename(const string& from, const string& to) override
    {
        // When the failure is switched on, the native rename is not attempted, so the old file
        // stays in place.
        return !fail_rename && dir_device_t::rename(from, to);
    }
    // Counts the writes of all wrapped files together and is not reset by itself, so a test sets
    // it to 0 before each attempt.
    int writes = 0;
    int fail_write = 0;  // 1-based; 0 fails none
    bool fail_sync = false;
    bool fail_rename = false;
};

bool counted_file_t::io_write(const void* buffer, uint32_t count, uint64_t position)
{
    // The count is raised before the comparison, so the first write is number 1 and a budget of 0
    // matches none. The failing write does not reach the file beneath.
    if (++m_device->writes == m_device->fail_write)
        return false;
    return file_proxy_t::io_write(buffer, count, position);
}

bool counted_file_t::sync()
{
    // A failure set here comes before the real flush, after all content has been written.
    return !m_device->fail_sync && file_proxy_t::sync();
}

}  // namespace

TEST_F(whole_file_t, a_write_failing_at_any_step_leaves_the_old_file_and_no_temporary)
{
    make_native_dir("seam");
    seam_device_t device(native("seam"));
    // Mounted below its own folder, so "/seam/x.txt" reaches this device and not the fixture's.
    ASSERT_TRUE(ufs_mount_device(&device, "/seam", 200));
    const std::string text = "twelve bytes";  // four writes of three bytes
    struct step_t {
        int fail_write;
        bool fail_sync;
        bool fail_rename;
        const char* reported;
    };
    // Six steps in the order the write takes them: each of the four pieces, the flush, the rename.
    // Each kind has its own message, which shows that the failure happened where it was meant to.
    std::vector<step_t> steps;
    for (int n = 1; n <= 4; ++n)
        steps.push_back({n, false, false, "[fs] '/seam/x.txt' could not be written whole; it stays as it was."});
    steps.push_back({0, true, false, "[fs] '/seam/x.txt' could not be flushed to the storage; it stays as it was."});
    steps.push_back({0, false, true, "[fs] '/seam/x.txt' could not be replaced; it stays as it was."});
    for (const step_t& step : steps) {
        // The four write steps share one message, so the number is added to tell them apart in a
        // failure report.
        SCOPED_TRACE(step.reported + std::to_string(step.fail_write));
        write_native("seam/x.txt", "old");
        // Messages of the step before would otherwise satisfy the check below.
        m_messages.entries.clear();
        device.writes = 0;
        device.fail_write = step.fail_write;
        device.fail_sync = step.fail_sync;
        device.fail_rename = step.fail_rename;
        EXPECT_FALSE(write_text("/seam/x.txt", text));
        EXPECT_TRUE(m_messages.has(step.reported));
        EXPECT_EQ(read_native("seam/x.txt"), "old");
        // One entry means that the temporary was removed on this way out too.
        EXPECT_EQ(entries_of(native("seam")), (std::vector<std::string>{"x.txt"}));
    }
    device.fail_write = 0;
    device.fail_sync = device.fail_rename = false;
    // The same device and target succeed once the failures are off, so the refusals above came
    // from them.
    EXPECT_TRUE(write_text("/seam/x.txt", text));
    EXPECT_EQ(read_native("seam/x.txt"), text);
    // The device is a local object and must leave the union before the test returns.
    ufs_unmount_device(&device);
}

TEST_F(whole_file_t, files_that_belong_together_are_all_finished_before_any_replaces_its_target)
{
    write_native("game/a.txt", "old a");
    write_native("game/b.txt", "old b");
    {
        // The block matters: its end destroys both objects, and that is when an uncommitted one
        // removes its temporary.
        fs_whole_file_t a, b;
        ASSERT_TRUE(a.open(string("/a.txt"), FS_REALM_UFS));
        ASSERT_TRUE(b.open(string("/b.txt"), FS_REALM_UFS));
        ASSERT_TRUE(a.file()->write("new a", 5));
        ASSERT_TRUE(b.file()->write("new b", 5));
        // Finishing both first means that a failure in either can still be answered by giving up
        // both, with neither target touched.
        ASSERT_TRUE(a.finish());
        ASSERT_TRUE(b.finish());
        // A finished file is complete but not yet in place; commit is the step that replaces the
        // target.
        EXPECT_EQ(read_native("game/a.txt"), "old a");
        ASSERT_TRUE(a.commit());
        // b is given up: its temporary goes, its target stays.
    }
    EXPECT_EQ(read_native("game/a.txt"), "new a");
    EXPECT_EQ(read_native("game/b.txt"), "old b");
    // No temporary is left, neither of the committed file nor of the one given up.
    EXPECT_EQ(entries_of(native("game")), (std::vector<std::string>{"a.txt", "b.txt"}));
}
