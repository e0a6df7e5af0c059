// tokens: values, letter case, limits and the round trip
#include <gtest/gtest.h>

#include "mvcore/strings/token.h"

using namespace morva;

namespace {

// EXPECT is used because ASSERT needs a function returning void.
std::string text_of(token_t value)
{
    string_dyn_t<> out;
    EXPECT_TRUE(token_to_string(&out, value));
    return out.c_str();
}

}  // namespace

TEST(tokens, values_follow_the_base_38_digits)
{
    // The first character is the lowest digit: 0 to 9 count 1 to 10, letters 11 to 36 and the
    // underscore 37, so "ab" is 11 + 12 * 38 = 467. Digit 0 stands for no character, which makes
    // the empty text 0.
    const struct {
        const char* text;
        token_t value;
    } cases[] = {{"", 0}, {"a", 11}, {"ab", 11 + 12 * 38}, {"0", 1}, {"_", 37}, {"AB", 467}, {"z9", 36 + 10 * 38}};
    for (const auto& c : cases) {
        token_t value = 12345;
        EXPECT_TRUE(string_to_token(&value, c.text)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_TRUE(is_valid_token(c.text)) << c.text;
    }
}

TEST(tokens, capitals_are_read_and_printed_in_small_letters)
{
    token_t value = 0;
    ASSERT_TRUE(string_to_token(&value, "Truck_Ab9"));
    EXPECT_EQ(text_of(value), "truck_ab9");
    EXPECT_EQ(text_of(0), "");
}

TEST(tokens, invalid_texts_fail_and_leave_the_output_alone)
{
    // Twelve characters are the limit: 38^12 still lies below 2^63, while a thirteenth digit could
    // overflow 64 bits.
    for (const char* text : {"abcdefghijklm", "a.b", "a b", "a-b", "\xe4"}) {
        token_t value = 99;
        EXPECT_FALSE(string_to_token(&value, text)) << text;
        EXPECT_EQ(value, 99u) << text;
        EXPECT_FALSE(is_valid_token(text)) << text;
    }
    token_t value = 0;
    EXPECT_TRUE(string_to_token(&value, "abcdefghijkl"));
    EXPECT_TRUE(is_valid_token("ABCDEFGHIJKL"));
}

TEST(tokens, round_trip_of_every_character_and_length)
{
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz_";
    for (unsigned length = 1; length <= 12; ++length) {
        for (unsigned start = 0; start < 37; ++start) {
            std::string text;
            // Since 7 and 37 share no factor, the characters within a text all differ, and the 37
            // starts put each character at each position.
            for (unsigned i = 0; i < length; ++i)
                text += digits[(start + i * 7) % 37];
            token_t value = 0;
            ASSERT_TRUE(string_to_token(&value, text.c_str())) << text;
            EXPECT_EQ(text_of(value), text);
        }
    }
}

TEST(tokens, printing_ignores_the_top_bit)
{
    token_t value = 0;
    // Twelve digits leave bit 63 unused, so setting it must not change the text.
    ASSERT_TRUE(string_to_token(&value, "cab"));
    EXPECT_EQ(text_of(value | (token_t(1) << 63)), "cab");
}
