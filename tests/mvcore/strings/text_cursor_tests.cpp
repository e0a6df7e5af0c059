// bounded text cursor: words, numbers, quoted strings, marks, comments, lines and columns
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mvcore/strings/text_cursor.h"

using namespace morva;

namespace {

// Hands the cursor a pointer and a length into s, so callers keep s in a named variable that
// outlives the cursor.
text_cursor_t cursor_of(const std::string& s, uint32_t comments = TEXT_COMMENT_HASH | TEXT_COMMENT_SLASH)
{
    return text_cursor_t(s.data(), s.size(), comments);
}

}  // namespace

TEST(text_cursor, reads_words_marks_and_keywords_with_lines_and_columns)
{
    std::string s = "piece box {\n  # note\n  wheel.f0 = 1 // tail\n}";
    text_cursor_t c = cursor_of(s);
    text_view_t w;
    ASSERT_TRUE(c.take_keyword("piece"));
    ASSERT_TRUE(c.read_word(w));
    EXPECT_TRUE(w.equals("box"));
    EXPECT_TRUE(c.take_mark('{'));
    // The extra "." counts as a word character here; without it the word would end at "wheel".
    ASSERT_TRUE(c.read_word(w, "."));
    EXPECT_TRUE(w.equals("wheel.f0"));
    EXPECT_EQ(c.line(), 3u);
    // Lines and columns count from 1: the word fills columns 3 to 10, and the cursor stands behind
    // it.
    EXPECT_EQ(c.column(), 11u);
    // A mark that doesn't match leaves the cursor where it is, so the next call can still take
    // '='.
    EXPECT_FALSE(c.take_mark('{'));
    EXPECT_TRUE(c.take_mark('='));
    int32_t v = 0;
    EXPECT_TRUE(c.read_int32(v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(c.take_mark('}'));
    c.skip_blanks();
    EXPECT_TRUE(c.at_end());
    EXPECT_FALSE(c.read_word(w));
    EXPECT_FALSE(c.take_mark('}'));
}

TEST(text_cursor, keyword_needs_a_word_boundary)
{
    std::string s = "pieces";
    text_cursor_t c = cursor_of(s);
    EXPECT_FALSE(c.take_keyword("piece"));
    EXPECT_EQ(c.offset(), 0u);
}

// A failed read leaves the offset unchanged, so a caller can try another reader on the same text:
// "1.5" fails as an integer and then reads as a real. Hexadecimal is accepted for integers only,
// and 99999999999999999999 overflows 64 bits but is still a valid real.
TEST(text_cursor, numbers_are_read_whole_or_not_at_all)
{
    struct case_t {
        const char* text;
        bool int_ok;
        int64_t int_value;
        bool real_ok;
        double real_value;
    } cases[] = {
        {"42", true, 42, true, 42.0},
        {"-7", true, -7, true, -7.0},
        {"0x1F", true, 31, false, 0.0},
        {"1.5", false, 0, true, 1.5},
        {".25", false, 0, true, 0.25},
        {"-3e2", false, 0, true, -300.0},
        {"12abc", false, 0, false, 0.0},
        {"abc", false, 0, false, 0.0},
        {"-", false, 0, false, 0.0},
        {"99999999999999999999", false, 0, true, 1e20},
        {"-9223372036854775808", true, INT64_MIN, true, -9223372036854775808.0},
    };
    for (const case_t& k : cases) {
        std::string s = k.text;
        text_cursor_t c = cursor_of(s);
        int64_t i = 0;
        EXPECT_EQ(c.read_int(i), k.int_ok) << k.text;
        if (k.int_ok) {
            EXPECT_EQ(i, k.int_value) << k.text;
        } else {
            EXPECT_EQ(c.offset(), 0u) << k.text;
        }
        // A fresh cursor, since a successful read_int has moved the first one.
        text_cursor_t d = cursor_of(s);
        double r = 0;
        EXPECT_EQ(d.read_double(r), k.real_ok) << k.text;
        if (k.real_ok) {
            EXPECT_DOUBLE_EQ(r, k.real_value) << k.text;
        }
    }
    // One more than the largest 32-bit value: it is refused instead of wrapping to 0.
    std::string big = "4294967296";
    text_cursor_t c = cursor_of(big);
    uint32_t u = 0;
    EXPECT_FALSE(c.read_uint32(u));
    EXPECT_EQ(c.offset(), 0u);
    std::string neg = "-1";
    text_cursor_t n = cursor_of(neg);
    // Refused as well, not turned into 4294967295.
    EXPECT_FALSE(n.read_uint32(u));
}

TEST(text_cursor, quoted_strings_stop_at_their_line_and_unescape_into_bounded_buffers)
{
    std::string s = "\"a \\\"b\\\" \\\\ c\" \"open\nnext\"";
    text_cursor_t c = cursor_of(s);
    text_view_t q;
    ASSERT_TRUE(c.read_quoted(q));
    char buffer[32];
    EXPECT_TRUE(text_unescape(q, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "a \"b\" \\ c");
    char small[4];
    EXPECT_FALSE(text_unescape(q, small, sizeof small));
    // Room for three characters and the terminator; an escaped quote takes one of them.
    EXPECT_STREQ(small, "a \"");
    size_t before = c.offset();
    EXPECT_FALSE(c.read_quoted(q));
    c.skip_blanks();
    // The second string is broken by a line end, so reading it fails. Skipping the one blank
    // brings the cursor to its opening quote, which shows that the failure didn't consume it.
    EXPECT_EQ(c.offset(), before + 1);
}

TEST(text_cursor, never_reads_past_the_end_of_its_view)
{
    // The view ends inside each construct: the bytes after it must never be taken.
    const char text[] = "\"abc\"  0x12 /* x */ 1.5e3 word";
    // Cuts the text at each length in turn, from nothing to the whole, while the remaining bytes
    // still follow in memory.
    for (size_t len = 0; len <= std::strlen(text); ++len) {
        text_cursor_t c(text, len, TEXT_COMMENT_BLOCK | TEXT_COMMENT_SLASH);
        text_view_t v;
        int64_t i;
        double d;
        // Each pass should read a token or step one byte, so 64 passes are ample; the guard ends
        // the loop if a reader succeeds without moving.
        for (int guard = 0; guard < 64 && !c.at_end(); ++guard) {
            if (!c.read_quoted(v) && !c.read_int(i) && !c.read_double(d) && !c.read_word(v))
                c.advance(1);
            ASSERT_LE(c.offset(), len);
        }
        ASSERT_LE(c.offset(), len);
    }
}

TEST(text_cursor, line_based_readers_stay_on_their_line)
{
    std::string s = "look default ; rest\nnext";
    text_cursor_t c = cursor_of(s, TEXT_COMMENT_SEMI);
    text_view_t w;
    ASSERT_TRUE(c.read_word(w));
    c.skip_spaces();
    ASSERT_TRUE(c.read_word(w));
    c.skip_spaces();
    // The cursor stands at the ';', and a comment start counts as the end of the line.
    EXPECT_TRUE(c.at_line_end());
    c.skip_line();
    EXPECT_EQ(c.line(), 2u);
    EXPECT_EQ(c.column(), 1u);
    ASSERT_TRUE(c.read_word(w));
    EXPECT_TRUE(w.equals_nocase("NEXT"));
}

TEST(text_cursor, copies_into_fixed_buffers_are_cut_and_terminated)
{
    // Filled with x so that a missing terminator would show up in the comparison.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(text_copy(small, "ab", 2));
    EXPECT_STREQ(small, "ab");
    EXPECT_FALSE(text_copy(small, "abcdef", 6));  // three bytes and the terminator
    EXPECT_STREQ(small, "abc");
    EXPECT_TRUE(text_copy(small, "abc", 0));
    EXPECT_STREQ(small, "");
    // Returns false and writes nothing, not even a terminator, so the empty text from the call
    // before remains.
    EXPECT_FALSE(text_copy(small, 0, "abc", 3));  // no room at all: left alone
    EXPECT_STREQ(small, "");
}
