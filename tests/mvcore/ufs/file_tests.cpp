// files: position and error rules, forwarding and obfuscating files, the memory cursor
#include <cstring>

#include "fs_test_support.h"
#include "mem_file.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/file_proxy.h"
#include "mvcore/mvutils/ufs/mbio.h"

using namespace morva;
using fs_test::fs_fixture_t;
using fs_test::mem_file_t;

// Separates the rules that files share from those of particular kinds. The rules for position,
// error, seeking and end of file run on an in-memory file whose failures can be switched on, so no
// disk is involved. The wrappers are then checked by looking at the file beneath them, and the
// memory cursor by comparing addresses inside a local block. The last test returns to the disk,
// where several file objects share one native file.
TEST(file_t_rules, a_new_file_has_position_error_and_realm_zero)
{
    mem_file_t f("abc");
    EXPECT_EQ(f.get_position(), 0u);
    EXPECT_EQ(f.get_error(), FS_ERROR_NONE);
    EXPECT_EQ(f.get_fs_realm(), FS_REALM_NONE);
    EXPECT_STREQ(f.get_path().c_str(), "/mem");
}

TEST(file_t_rules, failed_read_keeps_the_position_and_sets_error_2)
{
    mem_file_t f("abcdef");
    char buffer[8] = {};
    ASSERT_TRUE(f.read(buffer, 4));
    EXPECT_EQ(f.get_position(), 4u);
    // Two bytes are left of the three asked for. The read fails as a whole and does not deliver a
    // shorter piece, so the position stays at 4.
    EXPECT_FALSE(f.read(buffer, 3));
    EXPECT_EQ(f.get_error(), FS_ERROR_FAILED);
    EXPECT_EQ(f.get_position(), 4u);
    ASSERT_TRUE(f.read(buffer, 2));
    // The error describes the latest operation: a success clears it.
    EXPECT_EQ(f.get_error(), FS_ERROR_NONE);
    EXPECT_EQ(std::string(buffer, 2), "ef");
}

TEST(file_t_rules, block_transfers_leave_the_position)
{
    mem_file_t f("abcdef");
    char buffer[3] = {};
    ASSERT_TRUE(f.block_read(buffer, 3, 2));
    EXPECT_EQ(std::string(buffer, 3), "cde");
    EXPECT_EQ(f.get_position(), 0u);
    // Bytes 5 to 7 are wanted but the data ends after byte 5.
    EXPECT_FALSE(f.block_read(buffer, 3, 5));
    EXPECT_EQ(f.get_error(), FS_ERROR_FAILED);
    // Writing at offset 6, exactly at the end, extends the data.
    ASSERT_TRUE(f.block_write("XY", 2, 6));
    EXPECT_EQ(f.data, "abcdefXY");
    EXPECT_EQ(f.get_position(), 0u);
}

TEST(file_t_rules, seek_origins)
{
    mem_file_t f("0123456789");
    EXPECT_TRUE(f.seek(0, FS_SEEK_SET));
    EXPECT_EQ(f.get_position(), 0u);
    EXPECT_TRUE(f.seek(4, FS_SEEK_SET));
    EXPECT_TRUE(f.seek(-1, FS_SEEK_CUR));
    EXPECT_EQ(f.get_position(), 3u);
    // Offsets from the end are added to the size: 10 - 2 = 8, and below 10 + 5 = 15.
    EXPECT_TRUE(f.seek(-2, FS_SEEK_END));
    EXPECT_EQ(f.get_position(), 8u);
    // The end is no limit.
    EXPECT_TRUE(f.seek(5, FS_SEEK_END));
    EXPECT_EQ(f.get_position(), 15u);
    char c;
    EXPECT_FALSE(f.read(&c, 1));
    // An unknown origin fails with error 3 and leaves the position.
    EXPECT_FALSE(f.seek(5, fs_whence_t(7)));
    EXPECT_EQ(f.get_error(), FS_ERROR_BAD_ORIGIN);
    // Neither the failed read nor the refused seek moved the position from 15.
    EXPECT_EQ(f.get_position(), 15u);
}

TEST(file_t_rules, eof_only_at_equality)
{
    mem_file_t f("abc");
    EXPECT_FALSE(f.eof());
    f.seek(3, FS_SEEK_SET);
    EXPECT_TRUE(f.eof());
    // Position 4 lies beyond the size of 3 and is not reported as the end, so a loop that waits
    // for eof does not stop once the position has jumped over it.
    f.seek(4, FS_SEEK_SET);
    EXPECT_FALSE(f.eof());
}

TEST(file_t_rules, stat_failure_gives_zero_size_and_error_2)
{
    mem_file_t f("abc");
    f.stat_fails = true;
    EXPECT_EQ(f.size(), 0u);
    EXPECT_EQ(f.get_error(), FS_ERROR_FAILED);
    EXPECT_TRUE(f.eof());  // the size counts as 0
    f.stat_fails = false;
    EXPECT_EQ(f.size(), 3u);
    EXPECT_EQ(f.get_error(), FS_ERROR_NONE);
}

TEST(file_t_rules, printf_writes_the_text_without_terminator)
{
    mem_file_t f("");
    f.printf("%s=%d", "n", 42);
    EXPECT_EQ(f.data, "n=42");
    EXPECT_EQ(f.get_position(), 4u);
    f.printf("%s", "");
    // An empty text leaves position and data as they were.
    EXPECT_EQ(f.get_position(), 4u);
    EXPECT_EQ(f.data, "n=42");
    f.write_fails = true;
    f.printf("more");
    EXPECT_EQ(f.get_error(), FS_ERROR_FAILED);
    // The position moves just after a successful write, so it still matches the data that is
    // really there.
    EXPECT_EQ(f.get_position(), 4u);
}

TEST(file_t_rules, base_file_supports_no_requests)
{
    file_t f("/x");
    char buffer[1];
    EXPECT_EQ(f.begin_read(buffer, 1, 0), nullptr);
    EXPECT_EQ(f.get_error(), FS_ERROR_UNSUPPORTED);
    // The base class has no transfers of its own, so a plain read fails too.
    EXPECT_FALSE(f.read(buffer, 1));
    // The start value shows that the base class leaves the output string alone and does not clear
    // it.
    string_dyn_t<> location("kept");
    f.get_system_location(&location);
    EXPECT_STREQ(location.c_str(), "kept");
}

TEST(file_proxy, forwards_to_the_wrapped_file_and_owns_it)
{
    auto_ptr_t<file_t> inner(new mem_file_t("abcdef"));
    inner->set_fs_realm(FS_REALM_UFS);
    file_proxy_t proxy(inner);
    // The constructor takes the pointer out of the caller's holder, which is what keeps the file
    // from being deleted twice.
    EXPECT_FALSE(inner);
    EXPECT_STREQ(proxy.get_path().c_str(), "/mem");
    EXPECT_EQ(proxy.get_fs_realm(), FS_REALM_UFS);
    char buffer[3];
    ASSERT_TRUE(proxy.read(buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(proxy.size(), 6u);
    EXPECT_FALSE(proxy.read(buffer, 4));
    EXPECT_EQ(proxy.get_error(), FS_ERROR_FAILED);
    // The failed read of 4 with 3 bytes left follows the same rule as on a bare file: the position
    // stays.
    EXPECT_EQ(proxy.get_position(), 3u);
}

TEST(cfile, round_trips_and_never_changes_the_callers_buffer)
{
    auto_ptr_t<file_t> inner(new mem_file_t(""));
    // The raw pointer has to be taken before the wrapper empties the holder. It stays valid as
    // long as the wrapper lives.
    mem_file_t* raw = static_cast<mem_file_t*>(inner.get());
    cfile_t c(inner);
    const char text[] = "secret";
    char copy[sizeof text];
    memcpy(copy, text, sizeof text);
    ASSERT_TRUE(c.write(copy, 6));
    EXPECT_STREQ(copy, "secret");
    // Six bytes without the terminator: the stored length equals the length written.
    ASSERT_EQ(raw->data.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<uint8_t>(raw->data[i]), static_cast<uint8_t>(text[i] ^ cfile_t::OBFUSCATION_BYTE));
    char back[6];
    ASSERT_TRUE(c.block_read(back, 6, 0));
    // The same XOR restores the text, because x ^ k ^ k is x again.
    EXPECT_EQ(std::string(back, 6), "secret");
}

TEST(mbio, transfers_stay_inside_the_block)
{
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    mbio_t m;
    EXPECT_EQ(m.open(block, 8), 0);
    uint8_t out[8] = {};
    // The result is the address in the block where the transfer began, not the destination buffer.
    EXPECT_EQ(m.read(out, 3), block);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(m.tell(), block + 3);
    // Passing the end is refused whole: nothing copied, cursor unchanged.
    EXPECT_EQ(m.read(out, 6), nullptr);
    // From offset 3 a transfer of 6 would end at 9, past the block's 8 bytes.
    EXPECT_EQ(m.tell(), block + 3);
    EXPECT_EQ(m.write("abcdef", 6), nullptr);
    EXPECT_EQ(block[3], 4);
    // The form with just a count returns the address and moves the cursor, under the same limit: 3
    // + 6 is too far.
    EXPECT_EQ(m.write(uint32_t(6)), nullptr);
    EXPECT_EQ(m.write("ab", 2), block + 3);
    EXPECT_EQ(block[4], 'b');
    // 5 + 3 = 8 reaches the end exactly, which is still allowed.
    EXPECT_EQ(m.read(uint32_t(3)), block + 5);
    EXPECT_EQ(m.tell(), block + 8);
    // At the end even an empty read gives null.
    EXPECT_EQ(m.read(out, 0), nullptr);
    m.seek(2, 0);
    EXPECT_EQ(m.tell(), block + 2);
    m.seek(1, 1);
    EXPECT_EQ(m.tell(), block + 3);
    m.seek(4, 2);
    EXPECT_EQ(m.tell(), block + 3);
    m.set(block + 1);
    EXPECT_EQ(m.tell(), block + 1);
}

TEST(mbio, align_rounds_up_to_a_power_of_two)
{
    // The block itself starts on a multiple of 16, so rounding the address and rounding the offset
    // give the same result.
    alignas(16) uint8_t block[64];
    mbio_t m;
    m.open(block, 64);
    m.align(16);
    EXPECT_EQ(m.tell(), block);
    m.seek(1, 0);
    m.align(16);
    EXPECT_EQ(m.tell(), block + 16);
    m.seek(17, 0);
    m.align(4);
    // From 17 the next multiple of 4 is 20; an already aligned cursor, as in the first case, does
    // not move.
    EXPECT_EQ(m.tell(), block + 20);
}

class file_on_disk_t : public fs_fixture_t {};

TEST_F(file_on_disk_t, create_truncates_and_two_files_keep_their_own_positions)
{
    write_native("a.txt", "old content");
    auto w = fs_create(native("a.txt").c_str(), FS_REALM_SYSTEM);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), 0u);
    // The text is read back below while this writer is still open, so it must be visible without a
    // close.
    w->printf("%s\r\n", "line");
    auto r1 = fs_open(native("a.txt").c_str(), FS_REALM_SYSTEM);
    auto r2 = fs_open(native("a.txt").c_str(), FS_REALM_SYSTEM);
    ASSERT_TRUE(r1 && r2);
    char c;
    ASSERT_TRUE(r1->read(&c, 1));
    EXPECT_EQ(r1->get_position(), 1u);
    EXPECT_EQ(r2->get_position(), 0u);
    // The helper seeks to the start first and moves the position of r2 alone.
    EXPECT_EQ(fs_test::read_all(*r2), "line\r\n");
    // A file opened for reading refuses writes.
    EXPECT_FALSE(r1->write("x", 1));
    EXPECT_EQ(r1->get_error(), FS_ERROR_FAILED);
}
