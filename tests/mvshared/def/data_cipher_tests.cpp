// data cipher tests: round trips through buffers and files, plain pass-through, short and foreign headers
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mvshared/def/data_cipher.h"
#include "tests/mvshared/def/def_test_support.h"

using namespace morva;

namespace {

std::string text_of(const cipher_buf_t* buffer)
{
    return std::string(buffer->data, buffer->length);
}

struct buf_deleter {
    void operator()(cipher_buf_t* b) const { cipher_buf_free(b); }
};
using buf_ptr = std::unique_ptr<cipher_buf_t, buf_deleter>;

}  // namespace

TEST(data_cipher, every_key_byte_round_trips_and_adds_the_header)
{
    const std::string plain = std::string("def a {\r\n\tx:\"1\"\r\n}\r\n") + std::string(300, '\0') + "tail";
    for (unsigned k = 0; k < 256; ++k) {
        cipher_key_t key{CIPHER_METHOD_OBFUSCATE, uint8_t(k)};
        buf_ptr scrambled(cipher_buf(plain.data(), unsigned(plain.size()), &key));
        ASSERT_TRUE(scrambled);
        ASSERT_EQ(scrambled->length, plain.size() + 6);
        EXPECT_EQ(0, memcmp(scrambled->data, CIPHER_SIGNATURE, 3));
        EXPECT_EQ(uint8_t(scrambled->data[5]), k);
        // The body is not the plain text (the keystream never leaves a long run alone).
        EXPECT_NE(std::string(scrambled->data + 6, plain.size()), plain);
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
    EXPECT_EQ(cipher_buf("abc", 3, &plain_key), nullptr);
    buf_ptr copy(cipher_buf("abc", 3, nullptr));
    EXPECT_EQ(text_of(copy.get()), "abc");

    // A given key deciphers a body without header.
    buf_ptr scrambled(cipher_buf("hello", 5, key));
    buf_ptr body(decipher_buf(scrambled->data + 6, 5, key));
    EXPECT_EQ(text_of(body.get()), "hello");
    cipher_key_free(key);
}

TEST(data_cipher, headers_that_are_short_or_foreign_mean_plain_data)
{
    struct {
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
        cipher_key_t key{12345, 9};
        EXPECT_EQ(cipher_extract(&key, c.data.data(), unsigned(c.data.size())), c.header);
        EXPECT_EQ(key.method, c.header ? uint32_t(CIPHER_METHOD_OBFUSCATE) : uint32_t(CIPHER_METHOD_NONE));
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
    ASSERT_TRUE(cipher_file("/secret.def", &key));
    std::string raw = read_native("secret.def");
    EXPECT_EQ(raw.size(), text.size() + 6);
    EXPECT_EQ(raw.find("truck"), std::string::npos);

    buf_ptr a(decipher_file("/plain.def"));
    buf_ptr b(decipher_file("/secret.def"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(text_of(a.get()), text);
    EXPECT_EQ(text_of(b.get()), text);
    EXPECT_EQ(b->data[b->length], 0);  // terminated for reading in place

    EXPECT_TRUE(cipher_file("/plain.def", nullptr));  // no key: nothing changes
    EXPECT_EQ(read_native("plain.def"), text);
}

TEST_F(data_cipher_files, missing_files_are_reported_and_give_nothing)
{
    EXPECT_EQ(decipher_file("/missing.def"), nullptr);
    EXPECT_TRUE(m_messages.has("[cipher_read_file] cannot open : /missing.def"));
    cipher_key_t key{CIPHER_METHOD_OBFUSCATE, 1};
    EXPECT_FALSE(cipher_file("/missing.def", &key));
    EXPECT_FALSE(native_exists("missing.def"));
}
