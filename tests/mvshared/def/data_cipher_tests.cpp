// data cipher tests: round trips through buffers and files, plain pass-through, short and foreign headers
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/def/data_cipher.h"
#include "tests/mvshared/def/def_test_support.h"

using namespace morva;

namespace {

std::string text_of(const cipher_buf_t* buffer)
{
    // Built from the length, so zero bytes inside the text count and no terminator is relied on.
    return std::string(buffer->data, buffer->length);
}

struct buf_deleter {
    // Cipher buffers must go back through cipher_buf_free, so the default deleter of unique_ptr
    // would not do.
    void operator()(cipher_buf_t* b) const { cipher_buf_free(b); }
};
using buf_ptr = std::unique_ptr<cipher_buf_t, buf_deleter>;

}  // namespace

TEST(data_cipher, every_key_byte_round_trips_and_adds_the_header)
{
    // The text is 324 bytes, 330 with the header. Its 300 zero bytes make a long run in which an
    // unchanged stretch would show, and they prove that the length, not the first zero, ends the
    // text.
    const std::string plain = std::string("def a {\r\n\tx:\"1\"\r\n}\r\n") + std::string(300, '\0') + "tail";
    for (unsigned k = 0; k < 256; ++k) {
        cipher_key_t key{CIPHER_METHOD_OBFUSCATE, uint8_t(k)};
        buf_ptr scrambled(cipher_buf(plain.data(), unsigned(plain.size()), &key));
        ASSERT_TRUE(scrambled);
        ASSERT_EQ(scrambled->length, plain.size() + 6);
        // The header takes 6 bytes: the signature fills the first three and the key byte is the
        // last, at offset 5. The body starts at offset 6.
        EXPECT_EQ(0, memcmp(scrambled->data, CIPHER_SIGNATURE, 3));
        EXPECT_EQ(uint8_t(scrambled->data[5]), k);
        // The body is not the plain text (the keystream never leaves a long run alone).
        EXPECT_NE(std::string(scrambled->data + 6, plain.size()), plain);
        // With a null key the method and key byte are taken from the header, so the caller needs
        // nothing but the buffer.
        buf_ptr back(decipher_buf(scrambled->data, scrambled->length, nullptr));
        ASSERT_TRUE(back);
        ASSERT_EQ(text_of(back.get()), plain) << "key " << k;
    }
}

TEST(data_cipher, keys_methods_and_plain_copies)
{
    EXPECT_EQ(cipher_key_gen(CIPHER_METHOD_NONE), nullptr);
    cipher_key_t* key = cipher_key_gen(CIPHER_METHOD_OBFUSCATE);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->method, uint32_t(CIPHER_METHOD_OBFUSCATE));

    cipher_key_t plain_key{CIPHER_METHOD_NONE, 0};
    // A key whose method is NONE is refused with null, while no key at all gives a plain copy, as
    // the next lines show.
    EXPECT_EQ(cipher_buf("abc", 3, &plain_key), nullptr);
    buf_ptr copy(cipher_buf("abc", 3, nullptr));
    EXPECT_EQ(text_of(copy.get()), "abc");

    // A given key deciphers a body without header.
    buf_ptr scrambled(cipher_buf("hello", 5, key));
    // When a key is passed, the data is taken as bare body, so the 6 header bytes are skipped here
    // and the length counts the body alone.
    buf_ptr body(decipher_buf(scrambled->data + 6, 5, key));
    EXPECT_EQ(text_of(body.get()), "hello");
    // Keys from cipher_key_gen are owned by the caller and freed with cipher_key_free, unlike the
    // keys on the stack in the other tests.
    cipher_key_free(key);
}

TEST(data_cipher, headers_that_are_short_or_foreign_mean_plain_data)
{
    struct {
        // The lengths are given explicitly because the samples hold zero bytes, at which a plain
        // string literal would be cut.
        std::string data;
        unsigned header;
    } cases[] = {
        {std::string("MVX\x01\x00\x07", 6), 6},   // a header and no text
        {std::string("MVX\x01\x00", 5), 0},       // one byte short of a header
        {std::string("MV", 2), 0},                // the signature's start only
        {std::string("MVX\x02\x00\x07zz", 8), 0},  // another version
        {std::string("MVY\x01\x00\x07zz", 8), 0},  // another signature
        {std::string(""), 0},
    };
    for (const auto& c : cases) {
        // The odd starting method shows that cipher_extract overwrites the key even when it finds
        // no header: it becomes NONE and the result is 0.
        cipher_key_t key{12345, 9};
        EXPECT_EQ(cipher_extract(&key, c.data.data(), unsigned(c.data.size())), c.header);
        EXPECT_EQ(key.method, c.header ? uint32_t(CIPHER_METHOD_OBFUSCATE) : uint32_t(CIPHER_METHOD_NONE));
        // Data without a valid header comes back byte for byte. The 6-byte header alone counts as
        // enciphered, and its body is an empty buffer, not null.
        buf_ptr out(decipher_buf(c.data.data(), unsigned(c.data.size()), nullptr));
        if (c.header == 0)
            EXPECT_EQ(text_of(out.get()), c.data);
        else
            EXPECT_EQ(out->length, 0u);
    }
}

class data_cipher_files : public def_fs_fixture_t {};

TEST_F(data_cipher_files, enciphered_and_plain_files_read_back_as_the_same_text)
{
    const std::string text = "def truck {\r\n\tspeed:\"5\"\r\n}\r\n";
    write_native("plain.def", text);
    write_native("secret.def", text);
    cipher_key_t key{CIPHER_METHOD_OBFUSCATE, 0xC3};
    // The file is enciphered in place, so the same path now holds 34 bytes: the 28 of the text and
    // the 6 of the header.
    ASSERT_TRUE(cipher_file("/secret.def", &key));
    std::string raw = read_native("secret.def");
    EXPECT_EQ(raw.size(), text.size() + 6);
    EXPECT_EQ(raw.find("truck"), std::string::npos);

    // The caller need not know which kind a file is: decipher_file looks at the header and passes
    // plain text through.
    buf_ptr a(decipher_file("/plain.def"));
    buf_ptr b(decipher_file("/secret.def"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(text_of(a.get()), text);
    EXPECT_EQ(text_of(b.get()), text);
    // The index is one past the text. The terminator is extra and not counted in length.
    EXPECT_EQ(b->data[b->length], 0);  // terminated for reading in place

    EXPECT_TRUE(cipher_file("/plain.def", nullptr));  // no key: nothing changes
    EXPECT_EQ(read_native("plain.def"), text);
}

TEST_F(data_cipher_files, missing_files_are_reported_and_give_nothing)
{
    EXPECT_EQ(decipher_file("/missing.def"), nullptr);
    EXPECT_TRUE(m_messages.has("[cipher_read_file] cannot open : /missing.def"));
    cipher_key_t key{CIPHER_METHOD_OBFUSCATE, 1};
    // Enciphering needs the old content first, so a missing file fails before anything is created
    // under its name.
    EXPECT_FALSE(cipher_file("/missing.def", &key));
    EXPECT_FALSE(native_exists("missing.def"));
}

namespace {

// The scratch folder seen through a device with one fault: new files that refuse every
// write (a full disk), files that cannot be created, or no renaming.
class failing_device_t : public dir_device_t {
public:
    enum fault_t { WRITES_FAIL, CREATE_FAILS, RENAME_FAILS };
    failing_device_t(const std::string& root, fault_t fault) : dir_device_t(string(root.c_str()), false), m_fault(fault)
    {
    }
    file_t* create_new(const string& path) override
    {
        if (m_fault == CREATE_FAILS)
            return nullptr;
        // The base class really creates the file in the scratch folder, so a caller that fails to
        // clean up leaves something the test can count.
        file_t* file = dir_device_t::create_new(path);
        if (m_fault != WRITES_FAIL || !file)
            return file;
        delete file;  // the new file exists, empty; what is written to it goes nowhere
        return new full_file_t(path);
    }
    bool rename(const string& from, const string& to) override
    {
        // The fault is checked first, so the base class is not asked to rename and both names stay
        // as they were.
        return m_fault != RENAME_FAILS && dir_device_t::rename(from, to);
    }

private:
    class full_file_t : public file_t {
    public:
        explicit full_file_t(const string& path) : file_t(path) {}
        // Refuses before storing a byte, so the writer learns of the failure from the result
        // alone.
        bool io_write(const void*, uint32_t, uint64_t) override { return false; }
    };
    fault_t m_fault;
};

}  // namespace

TEST_F(data_cipher_files, a_failed_write_keeps_the_old_file_and_leaves_no_temporary)
{
    const std::string text = "def truck {\r\n\tspeed:\"5\"\r\n}\r\n";
    struct {
        failing_device_t::fault_t fault;
        const char* message;
    } cases[] = {
        {failing_device_t::WRITES_FAIL, "[cipher_file] failed to write /truck.def"},
        {failing_device_t::CREATE_FAILS, "[cipher_file] failed to open file /truck.def for writing"},
        {failing_device_t::RENAME_FAILS, "[cipher_file] failed to write /truck.def"},
    };
    for (const auto& c : cases) {
        write_native("truck.def", text);
        // The normal device holds the same mount point, so it is taken off before the failing one
        // takes its place over the same folder.
        ufs_unmount_device(m_device.get());
        failing_device_t failing(m_dir, c.fault);
        ASSERT_TRUE(ufs_mount_device(&failing, "/", 100));
        // Two of the cases expect the same message, so one left from the earlier round could
        // satisfy the check by mistake.
        m_messages.entries.clear();
        cipher_key_t key{CIPHER_METHOD_OBFUSCATE, 0x5A};
        EXPECT_FALSE(cipher_file("/truck.def", &key)) << c.message;
        EXPECT_TRUE(m_messages.has(c.message)) << m_messages.all();
        EXPECT_EQ(read_native("truck.def"), text) << c.message;
        // The distance to the end iterator counts the folder's entries. One means that truck.def
        // is alone there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1) << "no temporary file: " << c.message;
        // The failing device ends with this round, so it must be unmounted first. The normal one
        // goes back because the next round and TearDown both unmount it.
        ufs_unmount_device(&failing);
        ASSERT_TRUE(ufs_mount_device(m_device.get(), "/", 100));
    }
}
