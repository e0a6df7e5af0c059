// text parser: command-script lines, tokens, numbers, vectors, strings and blocks
#include "mvcore/strings/text_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using morva::text_parser_t;

namespace {

// Keeps its own copy of the text next to the parser, so the buffer lives as long as the parser
// that reads it, even when the test passes a temporary string.
struct parser_fixture_t {
    std::string text;
    text_parser_t parser;
    explicit parser_fixture_t(const std::string& t) : text(t) { parser.set_buffer(text.data(), static_cast<unsigned>(text.size())); }
};

std::vector<std::string> lines_of(const std::string& text)
{
    parser_fixture_t f(text);
    std::vector<std::string> lines;
    // One more than the 1024 passed to read_line, which leaves room for the terminator.
    char line[1025];
    // A result of 0 can serve as the end mark because read_line skips blank and comment lines
    // instead of returning them as empty.
    while (f.parser.read_line(line, 1024) > 0)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(text_parser, command_script_lines)
{
    std::string script = "# settings\n\n   exec a.cfg   # run it\necho hi";
    parser_fixture_t f(script);
    char line[1025];
    // The comment line, the empty line and the three leading blanks are skipped, and the blanks
    // before "#" are trimmed, which leaves the 10 characters of "exec a.cfg".
    EXPECT_EQ(f.parser.read_line(line, 1024), 10u);
    EXPECT_STREQ(line, "exec a.cfg");
    EXPECT_EQ(f.parser.read_line(line, 1024), 7u);
    // The last line needs no line feed to be returned.
    EXPECT_STREQ(line, "echo hi");
    EXPECT_EQ(f.parser.read_line(line, 1024), 0u);
    EXPECT_TRUE(f.parser.finished_reading());
}

TEST(text_parser, line_endings_and_blank_lines)
{
    struct case_t {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"bind a\r\nbind b\r\n", {"bind a", "bind b"}},
        // A line of blanks before CR LF is a blank line, not the end of the script.
        {"one\r\n \t \r\ntwo\r\n", {"one", "two"}},
        {"one\n \t \ntwo\n", {"one", "two"}},
        {"\n\n\n", {}},
        {"#only a comment", {}},
        // "#" inside double quotes belongs to the value; an escaped quote does not end it.
        {"uset name \"a#b\" # note\n", {"uset name \"a#b\""}},
        {"uset name \"say \\\"#1\\\"\" #x\n", {"uset name \"say \\\"#1\\\"\""}},
    };
    // In the quoted cases the expected lines still contain their quotes and backslashes: read_line
    // finds where a line ends but does not unescape it.
    for (const case_t& c : cases)
        EXPECT_EQ(lines_of(c.text), c.lines) << c.text;
}

TEST(text_parser, line_numbers_count_line_feeds)
{
    parser_fixture_t f("\n\na\n\nb\n");
    // Numbers start at 0, and the two leading line feeds are already passed before the first read,
    // hence 2.
    EXPECT_EQ(f.parser.report_current_line(), 2);
    char line[64];
    f.parser.read_line(line, 63);
    // Reading "a" also passes its own line feed and the blank line after it, 2 + 2 = 4. The one
    // after "b" then makes 5.
    EXPECT_EQ(f.parser.report_current_line(), 4);
    f.parser.read_line(line, 63);
    EXPECT_EQ(f.parser.report_current_line(), 5);
}

TEST(text_parser, cut_line_keeps_the_character_that_did_not_fit)
{
    parser_fixture_t f("abcdef\nxy");
    char out[8];
    // The limit of 4 does not count the terminator, so out needs at least 5 characters.
    // read_string differs: its limit includes the terminator.
    EXPECT_EQ(f.parser.read_one_line(out, 4), 4u);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(f.parser.read_one_line(out, 4), 2u);
    EXPECT_STREQ(out, "ef");
    // The cut after "abcd" counted no line; the line feed after "ef" did.
    EXPECT_EQ(f.parser.report_current_line(), 1);
    EXPECT_EQ(f.parser.read_one_line(out, 4), 2u);
    EXPECT_STREQ(out, "xy");
    EXPECT_TRUE(f.parser.finished_reading());
}

TEST(text_parser, tokens_and_undo)
{
    parser_fixture_t f("abcdef  ghi#c\n  jk");
    char out[16];
    EXPECT_EQ(f.parser.read_token(out, 4), 4u);
    EXPECT_STREQ(out, "abcd");
    // A token longer than the limit goes on in the next call, with no character lost.
    EXPECT_EQ(f.parser.read_token(out, 15), 2u);
    EXPECT_STREQ(out, "ef");
    // The "#" ends the token although no blank stands before it.
    EXPECT_EQ(f.parser.read_token(out, 15), 3u);
    EXPECT_STREQ(out, "ghi");
    // Reading "ghi" also skipped the comment and the line feed behind it, so the parser already
    // stands on the second line.
    EXPECT_EQ(f.parser.report_current_line(), 1);
    EXPECT_EQ(f.parser.read_token(out, 15), 2u);
    EXPECT_STREQ(out, "jk");
    f.parser.undo_read();
    // The undo leaves the line number matching the restored position, so "jk" can be read again
    // with the same result.
    EXPECT_EQ(f.parser.report_current_line(), 1);
    EXPECT_EQ(f.parser.read_token(out, 15), 2u);
    EXPECT_STREQ(out, "jk");
    EXPECT_EQ(f.parser.read_token(out, 15), 0u);
}

TEST(text_parser, integers_and_reals)
{
    {
        parser_fixture_t f("12 0x1f 010 -4");
        int v[4] = {};
        // Base 0 takes the base from the prefix: 0x1f is 1 * 16 + 15 = 31, and 010 is octal, so 8.
        EXPECT_EQ(f.parser.read_int(v, 4, 0), 4);
        EXPECT_EQ(v[0], 12);
        EXPECT_EQ(v[1], 31);
        EXPECT_EQ(v[2], 8);
        EXPECT_EQ(v[3], -4);
    }
    {
        parser_fixture_t f("5 x7");
        int v[2] = {};
        // Asking for no numbers succeeds and consumes nothing, since the next call still reads the
        // 5.
        EXPECT_EQ(f.parser.read_int(v, 0, 10), 0);
        // The bad second item fails the whole call, but the 5 read before it has already been
        // stored.
        EXPECT_EQ(f.parser.read_int(v, 2, 10), -1);
        EXPECT_EQ(v[0], 5);
        // Goes back over the whole failed call, not just its last item: one number can be read
        // again, which "x7" would not allow.
        f.parser.undo_read();
        EXPECT_EQ(f.parser.read_int(v, 1, 10), 1);
    }
    {
        // A 16-digit number is read whole; a longer one is malformed, not two numbers.
        parser_fixture_t f("1234567890123456 12345678901234567 ");
        float v = 0;
        EXPECT_EQ(f.parser.read_float(&v, 1), 1);
        EXPECT_FLOAT_EQ(v, 1234567890123456.0f);
        EXPECT_EQ(f.parser.read_float(&v, 1), -1);
    }
    {
        parser_fixture_t f("1.5 2e3 abc");
        float v[3] = {};
        // As with integers, the values before the malformed item stay in the array.
        EXPECT_EQ(f.parser.read_float(v, 3), -1);
        EXPECT_FLOAT_EQ(v[0], 1.5f);
        EXPECT_FLOAT_EQ(v[1], 2000.0f);
    }
}

TEST(text_parser, vectors)
{
    // Both limits are inclusive, and max must not exceed the four floats of v. The brackets have
    // to stand apart from the numbers: "<1 2 3>" fails although its count is right. The other
    // failures are too few numbers, too many, a word among them, and no closing bracket.
    struct case_t {
        const char* text;
        int min, max, result;
    } cases[] = {
        {"< 1 2.5 3 >", 3, 4, 3},
        {"<1 2 3>", 3, 4, -1},
        {"< 1 2 >", 3, 4, -1},
        {"< 1 2 3 4 5 >", 3, 4, -1},
        {"< 1 x 3 >", 1, 4, -1},
        {"< 1 2 3", 1, 4, -1},
    };
    for (const case_t& c : cases) {
        parser_fixture_t f(c.text);
        float v[4] = {};
        EXPECT_EQ(f.parser.read_vector(v, c.min, c.max), c.result) << c.text;
        if (c.result == 3) {
            EXPECT_FLOAT_EQ(v[1], 2.5f);
        }
    }
}

TEST(text_parser, strings)
{
    char out[32];
    {
        parser_fixture_t f("  \"a b\\\"c\" word next");
        // The escaped quote counts as one character, so a, blank, b, quote and c make 5.
        EXPECT_EQ(f.parser.read_string(out, 32, 0), 5);
        EXPECT_STREQ(out, "a b\"c");
        EXPECT_EQ(f.parser.read_string(out, 32, 0), 4);
        EXPECT_STREQ(out, "word");
        // A bare word that ends the text has no delimiter.
        EXPECT_EQ(f.parser.read_string(out, 32, 0), -1);
    }
    {
        parser_fixture_t f("'it\\s' x");
        // A backslash before a character other than the quote stays in the result: i, t, backslash
        // and s make 4.
        EXPECT_EQ(f.parser.read_string(out, 32, 0), 4);
        EXPECT_STREQ(out, "it\\s");
    }
    {
        parser_fixture_t f("\"open");
        // A quoted string without its closing quote is an error, not a string that runs to the
        // end.
        EXPECT_EQ(f.parser.read_string(out, 32, 0), -1);
    }
    {
        // Always terminated within max; the rest of the string is skipped.
        parser_fixture_t f("\"abcdefgh\" next ");
        char small[4];
        EXPECT_EQ(f.parser.read_string(small, 4, 0), 3);
        EXPECT_STREQ(small, "abc");
        EXPECT_EQ(f.parser.read_string(out, 32, 0), 4);
        EXPECT_STREQ(out, "next");
    }
    {
        // A space delimiter at whitespace gives the empty string.
        parser_fixture_t f("a  b ");
        EXPECT_EQ(f.parser.read_char(), 'a');
        EXPECT_EQ(f.parser.read_string(out, 32, ' '), 0);
        // The two blanks after "a" give one empty string, not two; this call already reaches "b".
        EXPECT_EQ(f.parser.read_string(out, 32, ' '), 1);
        EXPECT_STREQ(out, "b");
    }
}

TEST(text_parser, blocks)
{
    std::string text = "{ a { b } c } d";
    parser_fixture_t f(text);
    // The opening brace has to be read first, since measure_block and skip_block both start inside
    // the block.
    EXPECT_EQ(f.parser.read_char(), '{');
    const char* after_brace = f.parser.report_parse_ptr();
    unsigned size = f.parser.measure_block();
    // Measuring leaves the position alone, so skip_block can start from the same place and the two
    // distances can be compared.
    EXPECT_EQ(f.parser.report_parse_ptr(), after_brace);
    EXPECT_TRUE(f.parser.skip_block());
    // The measured size covers the nested block, the closing brace and the blank after it, because
    // skipping ends right at "d".
    EXPECT_EQ(static_cast<unsigned>(f.parser.report_parse_ptr() - after_brace), size);
    EXPECT_EQ(*f.parser.report_parse_ptr(), 'd');

    parser_fixture_t open("a { b }");
    // The one closing brace belongs to the inner block, so the outer block has no end. Measuring
    // reports this as 0 and skipping as false.
    EXPECT_EQ(open.parser.measure_block(), 0u);
    EXPECT_FALSE(open.parser.skip_block());
}

TEST(text_parser, empty_parser)
{
    text_parser_t parser;
    char out[4];
    EXPECT_TRUE(parser.finished_reading());
    // Without a buffer the readers return their normal end results: -1 from read_char and
    // read_string, 0 from read_line and read_token.
    EXPECT_EQ(parser.read_char(), -1);
    EXPECT_EQ(parser.read_line(out, 3), 0u);
    EXPECT_EQ(parser.read_token(out, 3), 0u);
    EXPECT_EQ(parser.read_string(out, 4, 0), -1);
}
