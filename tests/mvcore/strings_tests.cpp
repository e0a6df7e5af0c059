// strings: copy, append, formatting, the float text form, the binary form and the tokenizer
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/string.h"

using namespace morva;

namespace {

// A file in memory: enough of a file to read and write the binary form.
class memory_file_t : public file_t {
public:
    memory_file_t() : file_t("memory") {}
    std::vector<unsigned char> bytes;
    // Offset beyond which reads fail, used to simulate a broken file; the default is the largest
    // value and sets no limit.
    size_t fail_reads_after = ~size_t(0);

    bool io_read(void* buffer, uint32_t count, uint64_t position) override
    {
        // A read that would end past the stored bytes or the limit fails as a whole and leaves the
        // buffer untouched.
        if (position + count > bytes.size() || position + count > fail_reads_after)
            return false;
        memcpy(buffer, bytes.data() + position, count);
        return true;
    }
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override
    {
        // Grows the storage when a write ends behind it; any gap before the position is filled
        // with zeros.
        if (bytes.size() < position + count)
            bytes.resize(position + count);
        memcpy(bytes.data() + position, buffer, count);
        return true;
    }
};

}  // namespace

// Compares addresses, not texts: empty strings point at the one shared NUL_CHAR, and a capacity of
// 0 shows that a dynamic string has no buffer of its own.
TEST(strings, empty_strings_share_one_text)
{
    string null_text(nullptr);
    string_dyn_t<> dynamic;
    EXPECT_EQ(null_text.c_str(), string::NUL_CHAR);
    EXPECT_EQ(string::EMPTY.c_str(), string::NUL_CHAR);
    EXPECT_EQ(dynamic.c_str(), string::NUL_CHAR);
    EXPECT_EQ(dynamic.get_capacity(), 0u);
    EXPECT_STREQ(string::WHITESPACE.c_str(), " \t\n\r\f");
}

TEST(strings, copy_of_a_range_grows_to_exactly_the_needed_size)
{
    string_dyn_t<> s;
    // The arguments are source, target position, source start and count: three letters from index
    // 2, and with the terminator a capacity of 4.
    EXPECT_TRUE(s.copy("abcdef", 0, 2, 3));
    EXPECT_STREQ(s.c_str(), "cde");
    EXPECT_EQ(s.get_capacity(), 4u);
}

TEST(strings, copy_with_count_zero_cuts_at_the_position)
{
    string_dyn_t<> s("abcdef");
    EXPECT_TRUE(s.copy("xyz", 3, 0, 0));
    EXPECT_STREQ(s.c_str(), "abc");
}

TEST(strings, copy_appends_at_the_position_and_from_a_start_beyond_the_source)
{
    string_dyn_t<> s("abc");
    // Keeps one letter, then takes the source from index 1; ~0u stands for the rest of it.
    EXPECT_TRUE(s.copy("xyz", 1, 1, ~0u));
    EXPECT_STREQ(s.c_str(), "ayz");
    EXPECT_TRUE(s.copy("ab", 1, 5, 1));  // nothing to copy: cut at 1
    EXPECT_STREQ(s.c_str(), "a");
}

// Source and target are the same buffer, and growth replaces it. The old bytes must stay readable
// until they are copied, or the appended half would come from freed memory.
TEST(strings, appending_a_string_to_itself_survives_growth)
{
    string_dyn_t<> s("abcd");
    EXPECT_TRUE(s.append(s));
    EXPECT_STREQ(s.c_str(), "abcdabcd");
}

TEST(strings, copy_range_and_ownership_transfer)
{
    string_dyn_t<> s;
    // Both ends are included, so 1 to 3 gives three letters; an end beyond the text is cut to its
    // last letter.
    EXPECT_TRUE(s.copy_range("abcdef", 1, 3));
    EXPECT_STREQ(s.c_str(), "bcd");
    EXPECT_TRUE(s.copy_range("abcdef", 4, ~0u));
    EXPECT_STREQ(s.c_str(), "ef");

    string_dyn_t<> target("old");
    const char* buffer = s.c_str();
    s.move_to(&target);
    // The same address shows that the buffer itself changed hands and wasn't copied; the source
    // falls back to the shared empty text.
    EXPECT_EQ(target.c_str(), buffer);
    EXPECT_EQ(s.c_str(), string::NUL_CHAR);
    EXPECT_EQ(s.get_capacity(), 0u);

    string_dyn_t<> copied(target);  // copies: two buffers
    EXPECT_NE(copied.c_str(), target.c_str());
    EXPECT_TRUE(copied == target);
    string_dyn_t<> moved(static_cast<string_dyn_t<>&&>(copied));
    EXPECT_STREQ(moved.c_str(), "ef");
    EXPECT_EQ(copied.c_str(), string::NUL_CHAR);
}

TEST(strings, capacity_never_shrinks)
{
    string_dyn_t<> s("a long text to start with");
    unsigned capacity = s.get_capacity();
    s = "short";
    EXPECT_EQ(s.get_capacity(), capacity);
    EXPECT_STREQ(s.c_str(), "short");
}

// Seven letters and the terminator fit. The result is false, yet the cut text is kept.
TEST(strings, fixed_string_cuts_and_fails)
{
    string_fixed_t<8> s;
    EXPECT_FALSE(s.copy("0123456789"));
    EXPECT_STREQ(s.c_str(), "0123456");
}

TEST(strings, append_char_to_a_full_fixed_string_fails_unchanged)
{
    string_fixed_t<4> s("abc");
    EXPECT_FALSE(s.append('d'));
    EXPECT_STREQ(s.c_str(), "abc");
    // Appending a terminator needs no room, so it succeeds even on a full string.
    EXPECT_TRUE(s.append('\0'));

    string_dyn_t<> d;
    EXPECT_TRUE(d.append('x'));
    EXPECT_TRUE(d.append('y'));
    EXPECT_STREQ(d.c_str(), "xy");
    EXPECT_EQ(d.get_capacity(), 3u);
}

TEST(strings, printf_into_a_small_fixed_string_keeps_what_fits)
{
    string_fixed_t<16> s;
    // The output would have 100 characters; 15 and the terminator are kept.
    EXPECT_FALSE(s.printf("%0100d", 7));
    EXPECT_EQ(strlen(s.c_str()), 15u);

    string_dyn_t<> d;
    EXPECT_TRUE(d.printf("%s-%d", "n", 42));
    EXPECT_STREQ(d.c_str(), "n-42");
    EXPECT_EQ(d.get_capacity(), 5u);
}

TEST(strings, remove_and_replace)
{
    string_dyn_t<> s("abcdef");
    // The end is excluded here, unlike in copy_range: 1 to 3 removes only b and c.
    s.remove(1, 3);
    EXPECT_STREQ(s.c_str(), "adef");
    s.remove(2, 100);
    EXPECT_STREQ(s.c_str(), "ad");

    string_dyn_t<> path;
    EXPECT_TRUE(path.replace("a\\b\\c", '\\', '/'));
    EXPECT_STREQ(path.c_str(), "a/b/c");
    // The third argument is the index to start from, so the slash at 1 stays and the one at 3
    // changes.
    EXPECT_STREQ(path.replace('/', '.', 2).c_str(), "a/b.c");

    string_dyn_t<> out;
    EXPECT_TRUE(string_dyn_t<>("one, two, three").replace(&out, ", ", "+"));
    EXPECT_STREQ(out.c_str(), "one+two+three");
    // The search goes on behind each match, so four letters hold two matches, not three.
    EXPECT_TRUE(string_dyn_t<>("aaaa").replace(&out, "aa", "b"));
    EXPECT_STREQ(out.c_str(), "bb");
    // An empty search text matches nothing and the source is copied unchanged.
    EXPECT_TRUE(string_dyn_t<>("keep").replace(&out, "", "x"));
    EXPECT_STREQ(out.c_str(), "keep");
}

// "&" introduces the bits of the float in hexadecimal, and "$" the same bytes in reverse order:
// 1.0f is 3f800000 or 0000803f. Plain decimals may end in one f. An empty text or a lone "$" reads
// as 0.
TEST(strings, float_text_forms)
{
    string_dyn_t<> text;
    EXPECT_TRUE(float_to_string(&text, 1.0f));
    EXPECT_STREQ(text.c_str(), "&3f800000");

    struct {
        const char* text;
        bool ok;
        float value;
    } cases[] = {
        {"&3f800000", true, 1.0f}, {"$0000803f", true, 1.0f}, {"2.5f", true, 2.5f}, {"2.5", true, 2.5f},
        {"", true, 0.0f},          {"2.5ff", false, 0},       {"&3f80000g", false, 0}, {"$", true, 0.0f},
        {"1.5x", false, 0},
    };
    for (const auto& c : cases) {
        // Starts at -7 to show that a failed conversion leaves the output alone.
        float out = -7.0f;
        EXPECT_EQ(string_to_float(&out, c.text), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : -7.0f) << c.text;
    }

    float back = 0;
    string_dyn_t<> third;
    // One third has no exact decimal form; the hexadecimal form brings back the identical bits.
    float_to_string(&third, 1.0f / 3.0f);
    ASSERT_TRUE(string_to_float(&back, third));
    EXPECT_EQ(memcmp(&back, &(const float&)(1.0f / 3.0f), 4), 0);
}

TEST(strings, binary_form_round_trip)
{
    memory_file_t file;
    ASSERT_TRUE(string("truck").write(file));
    // An eight-byte length, lowest byte first, then the letters without a terminator.
    const unsigned char expected[] = {5, 0, 0, 0, 0, 0, 0, 0, 't', 'r', 'u', 'c', 'k'};
    ASSERT_EQ(file.bytes.size(), sizeof(expected));
    EXPECT_EQ(memcmp(file.bytes.data(), expected, sizeof(expected)), 0);

    memory_file_t in;
    in.bytes = file.bytes;
    string_dyn_t<> word;
    EXPECT_TRUE(word.read(in));
    EXPECT_STREQ(word.c_str(), "truck");
}

TEST(strings, binary_form_read_failures)
{
    memory_file_t file;
    string("truck").write(file);

    memory_file_t too_short;  // no full length
    too_short.bytes.assign(file.bytes.begin(), file.bytes.begin() + 5);
    string_dyn_t<> s("old");
    EXPECT_FALSE(s.read(too_short));

    memory_file_t cut;  // the text ends after two letters
    cut.bytes = file.bytes;
    // Eight bytes of length and two letters; what was read before the failure is kept and
    // terminated.
    cut.fail_reads_after = 10;
    EXPECT_FALSE(s.read(cut));
    EXPECT_STREQ(s.c_str(), "tr");

    memory_file_t whole;
    whole.bytes = file.bytes;
    string_fixed_t<5> small("x");  // five letters need six bytes
    // Too long a text is refused before the old one is touched, unlike the cut read above.
    EXPECT_FALSE(small.read(whole));
    EXPECT_STREQ(small.c_str(), "x");
}

TEST(strings, tokenizer_skips_runs_of_delimiters)
{
    // Leading, doubled and trailing delimiters yield no empty tokens, so has_more is false once
    // only the last dot remains.
    string_tokenizer_t tokens("..a..bc.", ".");
    string_dyn_t<> token;
    EXPECT_TRUE(tokens.has_more());
    EXPECT_TRUE(tokens.next(&token));
    EXPECT_STREQ(token.c_str(), "a");
    EXPECT_TRUE(tokens.next(&token));
    EXPECT_STREQ(token.c_str(), "bc");
    EXPECT_FALSE(tokens.has_more());
    EXPECT_FALSE(tokens.next(&token));

    string_tokenizer_t none(nullptr, nullptr);
    EXPECT_FALSE(none.has_more());
}

TEST(strings_death, index_at_the_capacity_stops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The valid indices are 0 to 3. The expected text is matched against the standard error of the
    // child process, so the statement creates a console for the message first.
    EXPECT_DEATH(
        {
            morva::message_stdio_t console;
            string_fixed_t<4> s;
            s[4] = 'x';
        },
        "mstring_t bounds check failed");
}
