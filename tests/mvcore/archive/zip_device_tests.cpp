// zip archive device: refusals, skipped records, the folder tree, lookups and reads
#include "archive_support.h"

#include "mvcore/auto_ptr.h"
#include "mvcore/checksum/checksum.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/mvutils/ufs/mem_file.h"
#include "mvcore/mvutils/ufs/zip_device.h"

#include <cstdio>

namespace {

using namespace morva;
using namespace archive_test;

// A device over an archive image held by the test.
struct image_device_t {
    // The memory file is given a pointer into this string. Declared before the device, the string
    // is built first and destroyed last, so its bytes are there as long as the device is.
    std::string image;
    auto_ptr_t<zip_device_t> device;

    explicit image_device_t(const std::string& bytes) : image(bytes)
    {
        auto_ptr_t<file_t> file(new mem_file_t(image.data(), static_cast<uint32_t>(image.size())));
        device.reset(new zip_device_t(file));
    }
};

// Keeps the order of the list and adds a slash to folder names, so one comparison covers order,
// name and kind.
std::vector<std::string> names(fs_dirlist_t* list)
{
    std::vector<std::string> out;
    for (const fs_direntry_t& e : *list)
        out.push_back(std::string(e.name.c_str()) + (e.type == FS_TYPE_DIRECTORY ? "/" : ""));
    return out;
}

// Reads an entry straight from the device, without the union, and answers with the same marker
// texts as read_union.
std::string read_entry(zip_device_t& device, const char* path)
{
    auto_ptr_t<file_t> file(device.open(path));
    if (!file)
        return "<missing>";
    std::string content(file->size(), '\0');
    if (!content.empty() && !file->read(content.data(), static_cast<uint32_t>(content.size())))
        return "<read failed>";
    return content;
}

TEST(zip_device_tests, empty_archive_is_too_short)
{
    message_capture_t log;
    image_device_t d(make_zip({}));
    // Without records an archive is just its end record, which takes 22 bytes.
    ASSERT_EQ(d.image.size(), 22u);
    EXPECT_FALSE(d.device->is_valid());
    EXPECT_TRUE(log.has("[zipfs] Too short file '<mem-addr-file>'."));
}

TEST(zip_device_tests, trailing_comment_is_refused)
{
    message_capture_t log;
    std::string bytes = make_zip({file_record("a.txt", "a")});
    // The last two bytes of the end record hold the comment length, low byte first. 3 matches the
    // text added below, so the archive is well formed and is refused for having a comment at all.
    bytes[bytes.size() - 2] = 3;  // comment length
    // The last 22 bytes of the image now start three bytes into the end record, so they no longer
    // begin with its signature.
    bytes += "abc";
    image_device_t d(bytes);
    EXPECT_FALSE(d.device->is_valid());
    EXPECT_TRUE(log.has("[zipfs] Invalid end signature in file '<mem-addr-file>'."));
}

TEST(zip_device_tests, deflated_record_is_skipped_and_left_out_of_the_checksum)
{
    message_capture_t log;
    zip_record_t deflated = file_record("def/b.txt", "bbb");
    // 8 is deflate in the zip format. Only this record is dropped: the device stays valid and
    // serves the files before and after it.
    deflated.method = 8;
    image_device_t d(make_zip({file_record("def/a.txt", "aaa"), deflated, file_record("c.txt", "c")}));
    ASSERT_TRUE(d.device->is_valid());
    EXPECT_TRUE(log.has(
        "[zipfs] Unsupported compression method used: 8 for record #1 - def/b.txt, from file '<mem-addr-file>'."));
    EXPECT_EQ(read_entry(*d.device, "/def/b.txt"), "<missing>");
    EXPECT_EQ(read_entry(*d.device, "/def/a.txt"), "aaa");
    // The archive's checksum is the exclusive or of the CRC-32 of each file it serves, so the
    // skipped bbb has no part in it.
    const uint32_t expected = crc32("aaa", 3) ^ crc32("c", 1);
    EXPECT_EQ(d.device->get_checksum(), expected);
    char line[128];
    // The # flag puts 0x before the hexadecimal digits.
    std::snprintf(line, sizeof line, "[zipfs] <mem-addr-file> successfully mounted [crc_%#x]", expected);
    EXPECT_TRUE(log.has(line, message_t::MESSAGE)) << log.all();
}

TEST(zip_device_tests, implicit_folders_list_in_archive_order)
{
    // No record names the folder def; it exists only because two paths run through it.
    image_device_t d(make_zip({file_record("def/b.txt", "b"), file_record("def/a.txt", "a"),
                               file_record("top.txt", "t")}));
    ASSERT_TRUE(d.device->is_valid());
    fs_stat_t st;
    ASSERT_TRUE(d.device->stat("/def", &st));
    EXPECT_EQ(st.type, FS_TYPE_DIRECTORY);
    // An empty path names the root, which is a folder too.
    ASSERT_TRUE(d.device->stat("", &st));
    EXPECT_EQ(st.type, FS_TYPE_DIRECTORY);
    ASSERT_TRUE(d.device->stat("/def/a.txt", &st));
    EXPECT_EQ(st.type, FS_TYPE_FILE);
    EXPECT_EQ(st.size, 1u);
    EXPECT_FALSE(d.device->stat("/def/c.txt", &st));

    // The second argument asks for full paths: with false the entry is b.txt, with true it is
    // /def/b.txt. b.txt comes first because it is first in the archive.
    auto_ptr_t<fs_dirlist_t> list(d.device->read_dir("/def", false));
    ASSERT_TRUE(list);
    EXPECT_EQ(names(list.get()), (std::vector<std::string>{"b.txt", "a.txt"}));
    auto_ptr_t<fs_dirlist_t> root(d.device->read_dir("", true));
    ASSERT_TRUE(root);
    EXPECT_EQ(names(root.get()), (std::vector<std::string>{"/def/", "/top.txt"}));
    auto_ptr_t<fs_dirlist_t> full(d.device->read_dir("/def", true));
    EXPECT_EQ(names(full.get()), (std::vector<std::string>{"/def/b.txt", "/def/a.txt"}));
}

TEST(zip_device_tests, first_of_duplicate_paths_wins_and_explicit_folders_change_nothing)
{
    // This record comes after the files that already implied the folder, and it must neither
    // replace that folder nor add an entry.
    zip_record_t folder;
    folder.name = "def";
    folder.folder = true;
    image_device_t d(make_zip({file_record("def/a.txt", "first"), file_record("def/a.txt", "second"), folder}));
    ASSERT_TRUE(d.device->is_valid());
    EXPECT_EQ(read_entry(*d.device, "/def/a.txt"), "first");
    auto_ptr_t<fs_dirlist_t> list(d.device->read_dir("/def", false));
    // One name is listed, though two records carry it.
    EXPECT_EQ(names(list.get()), (std::vector<std::string>{"a.txt"}));
}

TEST(zip_device_tests, path_past_a_file_resolves_to_the_file)
{
    image_device_t d(make_zip({file_record("def/a.txt", "alpha")}));
    // The lookup ends at the file and ignores what follows it, so /more is not an error.
    EXPECT_EQ(read_entry(*d.device, "/def/a.txt/more"), "alpha");
    EXPECT_EQ(read_entry(*d.device, "/def/A.txt"), "<missing>");  // case-sensitive
    EXPECT_EQ(read_entry(*d.device, "/def"), "<missing>");        // a folder does not open
}

TEST(zip_device_tests, read_past_the_end_fails_and_keeps_the_position)
{
    // More archive data follows big.bin, so a read over its end would find bytes to return. The
    // limit has to be the size of the entry, not the end of the archive.
    image_device_t d(make_zip({file_record("big.bin", std::string(100, 'x')), file_record("next", "yyyy")}));
    auto_ptr_t<file_t> file(d.device->open("/big.bin"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->seek(95, FS_SEEK_SET));
    char buffer[10];
    // 95 + 10 passes the size of 100, and the whole read is refused instead of giving the 5 bytes
    // that remain. The position stays at 95, so the read of exactly 5 below succeeds and reaches
    // the end.
    EXPECT_FALSE(file->read(buffer, 10));
    EXPECT_EQ(file->get_error(), FS_ERROR_FAILED);
    EXPECT_EQ(file->get_position(), 95u);
    EXPECT_TRUE(file->read(buffer, 5));
    EXPECT_TRUE(file->eof());
}

TEST(zip_device_tests, listing_a_file_reports_and_a_missing_path_is_silent)
{
    message_capture_t log;
    image_device_t d(make_zip({file_record("def/a.txt", "a")}));
    EXPECT_EQ(d.device->read_dir("/def/a.txt", false), nullptr);
    EXPECT_TRUE(log.has("[zipfs] error reading a non-directory entry (/def/a.txt)"));
    // Counted after the first message, so the comparison covers only the missing path.
    const size_t before = log.entries.size();
    EXPECT_EQ(d.device->read_dir("/nothing", false), nullptr);
    EXPECT_EQ(log.entries.size(), before);
    // An archive device is read-only: create, remove and mkdir refuse, whether or not the path
    // exists.
    EXPECT_EQ(d.device->create("/def/a.txt"), nullptr);
    EXPECT_FALSE(d.device->remove("/def/a.txt"));
    EXPECT_FALSE(d.device->mkdir("/x"));
}

TEST(zip_device_tests, records_that_break_the_archive_are_dropped_or_refused)
{
    {
        // A record whose path runs through an earlier file is dropped with an error.
        message_capture_t log;
        // Record 0 makes a a file, while a/b.txt would need a to be a folder. Records are numbered
        // from 0, so the message names #1.
        image_device_t d(make_zip({file_record("a", "file"), file_record("a/b.txt", "b"), file_record("c", "c")}));
        ASSERT_TRUE(d.device->is_valid());
        EXPECT_TRUE(log.has("[zipfs] Record #1 - a/b.txt runs through the file 'a'")) << log.all();
        EXPECT_EQ(read_entry(*d.device, "/a"), "file");
        EXPECT_EQ(read_entry(*d.device, "/c"), "c");
    }
    {
        // A local header offset beyond the archive data drops the record.
        std::string bytes = make_zip({file_record("a", "aaaa"), file_record("b", "bb")});
        // These four bytes begin a central directory record. find stops at the first one, which
        // belongs to record 0.
        const size_t central = bytes.find("PK\x01\x02");
        // The field is stored low byte first, so the two bytes make 0x7070, or 28784, far beyond
        // the end of this small archive.
        bytes[central + 42] = '\x70';  // relative offset of the first record's local header
        bytes[central + 43] = '\x70';
        message_capture_t log;
        image_device_t d(bytes);
        ASSERT_TRUE(d.device->is_valid());
        EXPECT_TRUE(log.has("[zipfs] Record #0 - a lies outside the archive data")) << log.all();
        EXPECT_EQ(read_entry(*d.device, "/a"), "<missing>");
        EXPECT_EQ(read_entry(*d.device, "/b"), "bb");
    }
    {
        // An entry count larger than the records present fails the mount.
        std::string bytes = make_zip({file_record("a", "a")});
        // Size - 12 is byte 10 of the 22-byte end record. With the count at 2 and one record
        // present, reading the second fails, and numbering from 0 makes that #1.
        bytes[bytes.size() - 12] = 2;  // total number of entries
        message_capture_t log;
        image_device_t d(bytes);
        EXPECT_FALSE(d.device->is_valid());
        EXPECT_TRUE(log.has("[zipfs] Error reading central directory record #1 from file '<mem-addr-file>'."));
    }
    {
        // A central directory offset beyond the end record.
        std::string bytes = make_zip({file_record("a", "a")});
        // The offset takes bytes 16 to 19 of the end record, low byte first. This is byte 18, so
        // 0x7f adds 0x7f0000, or more than 8 million, to the offset.
        bytes[bytes.size() - 4] = '\x7f';
        message_capture_t log;
        image_device_t d(bytes);
        EXPECT_FALSE(d.device->is_valid());
        EXPECT_TRUE(log.has("[zipfs] Invalid central directory offset in file '<mem-addr-file>'."));
    }
}

// Mounting into the union needs the scratch folder and the started file system roots of the
// fixture; the tests above work on a device alone.
class zip_mount_tests : public archive_fixture_t {};

TEST_F(zip_mount_tests, archive_mounts_into_the_union_and_names_itself_in_the_log)
{
    write_zip("base.qvz", {file_record("def/a.txt", "base a")});
    fs_device_t* device = ufs_mount(FS_DEVICE_ZIP, "base.qvz", "", true, 50);
    ASSERT_NE(device, nullptr);
    char line[128];
    // With a single file the archive's checksum is just the CRC-32 of its 6 bytes.
    std::snprintf(line, sizeof line, "[zipfs] base.qvz successfully mounted [crc_%#x]", crc32("base a", 6));
    EXPECT_TRUE(m_log.has(line, message_t::MESSAGE)) << m_log.all();
    EXPECT_EQ(read_union("/def/a.txt"), "base a");
    ufs_unmount(device);
    EXPECT_EQ(read_union("/def/a.txt"), "<missing>");
}

TEST_F(zip_mount_tests, memory_image_mounts_as_romfs)
{
    // The mount is given a pointer into this string, which stays alive and unchanged until the
    // device is unmounted.
    const std::string image = make_zip({file_record("system/x.txt", "rom")});
    fs_device_t* device = ufs_mount_romfs(image.data(), static_cast<uint32_t>(image.size()), "/rom", 10);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(read_union("/rom/system/x.txt"), "rom");
    ufs_unmount(device);

    // An archive without records is too short for the device, and the caller gets null instead of
    // a device that is not valid.
    const std::string empty = make_zip({});
    EXPECT_EQ(ufs_mount_romfs(empty.data(), static_cast<uint32_t>(empty.size()), "", 10), nullptr);
    EXPECT_TRUE(m_log.has("UFS: romfs device not valid!"));
}

}  // namespace
