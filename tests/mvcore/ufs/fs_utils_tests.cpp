// file utilities: copying, text files as lines, matching files by extension
#include <algorithm>

#include "fs_test_support.h"
#include "mem_file.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs_utils.h"

using namespace morva;
using fs_test::fs_fixture_t;
using fs_test::mem_file_t;

TEST(fs_copy, moves_pieces_of_4096_and_keeps_bytes_beyond_the_copied_length)
{
    std::string content(10000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    mem_file_t src(content, "/src");
    mem_file_t dest(std::string(12000, 'z'), "/dest");
    src.seek(5, FS_SEEK_SET);
    dest.seek(9, FS_SEEK_SET);
    ASSERT_TRUE(fs_copy(&dest, &src));
    EXPECT_EQ(src.reads, (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(dest.writes, (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(dest.data.size(), 12000u);
    EXPECT_EQ(dest.data.substr(0, 10000), content);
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
    src.read_fails = false;
    dest.write_fails = true;
    EXPECT_FALSE(fs_copy(&dest, &src));
    EXPECT_TRUE(messages.has("[ufs_copy] error writing dest file /dest"));
}

TEST(fs_text_file, any_run_of_line_breaks_is_one_separator)
{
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
    EXPECT_EQ(f.data, "alpha\n\ngamma\n");
}

namespace {

class fs_utils_on_disk_t : public fs_fixture_t {
protected:
    void SetUp() override
    {
        fs_fixture_t::SetUp();
        make_native_dir("game");
        m_device = std::make_unique<dir_device_t>(string(native("game").c_str()), false);
        ufs_mount_device(m_device.get(), "", 100);
    }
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
    EXPECT_EQ(names(*flat), (std::vector<std::string>{"/def/x.def"}));
    auto deep = fs_match_files("/def", FS_REALM_UFS, ".def", true);
    EXPECT_EQ(names(*deep), (std::vector<std::string>{"/def/sub/deeper/w.def", "/def/sub/z.def", "/def/x.def"}));
    auto all = fs_match_files("/def", FS_REALM_UFS, "", false);
    EXPECT_EQ(all->count(), 3u);
    auto none = fs_match_files("/missing", FS_REALM_UFS, ".def", true);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
    // Native folders work the same way.
    auto native_list = fs_match_files(native("game/def").c_str(), FS_REALM_SYSTEM, ".def", false);
    EXPECT_EQ(names(*native_list), (std::vector<std::string>{native("game/def/x.def")}));
}

TEST_F(fs_utils_on_disk_t, ufs_copy_creates_the_copy)
{
    write_native("game/a.txt", "content");
    EXPECT_TRUE(ufs_copy("/copies/b.txt", "/a.txt"));
    EXPECT_EQ(read_native("game/copies/b.txt"), "content");
    EXPECT_FALSE(ufs_copy("/c.txt", "/missing.txt"));
    EXPECT_TRUE(m_messages.has("[ufs_copy] Cannot open /missing.txt."));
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
    out.reset();
    EXPECT_EQ(read_native("game/u.txt"), "one\ntwo\n");
}
