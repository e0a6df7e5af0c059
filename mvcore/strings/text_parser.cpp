// text parser: lines, tokens, numbers, vectors, strings and blocks read from a text in memory
#include "mvcore/strings/text_parser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "mvcore/strings/v_chars.h"

namespace morva {

namespace {

// Longest token a number may take; a longer one is refused rather than split.
const unsigned NUMBER_TOKEN_MAX = 16;
// Longest token skip_block compares.
const unsigned BLOCK_TOKEN_MAX = 1024;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A "#" ends a token even without a blank before it: "a#b" gives "a", and the rest of the line is
// a comment.
bool is_token_end(char c) { return is_white(c) || c == '#'; }

}  // namespace

// Keeps a pointer to data, not a copy, so the buffer must outlive the parser's use of it; null
// acts as an empty text. The undo state is set before leading blanks are skipped, so an immediate
// undo returns to the first byte.
void text_parser_t::set_buffer(const void* data, unsigned size)
{
    m_size = size;
    m_start = data ? static_cast<const char*>(data) : "";
    if (!data)
        m_size = 0;
    m_pos = m_undo_pos = m_start;
    m_end = m_start + m_size;
    m_line = m_undo_line = 0;
    skip_whitespace();
}

void text_parser_t::reset()
{
    m_pos = m_undo_pos = m_start;
    m_line = m_undo_line = 0;
}

void text_parser_t::skip_whitespace()
{
    if (!at_end() && *m_pos == '#')
        skip_line();
    while (!at_end() && is_white(*m_pos)) {
        if (*m_pos == '\n')
            m_line++;
        m_pos++;
        // skip_line stops at the line feed, which this loop then passes and counts, so runs of
        // comment lines go in one call.
        if (!at_end() && *m_pos == '#')
            skip_line();
    }
}

void text_parser_t::skip_spaces()
{
    while (!at_end() && (*m_pos == ' ' || *m_pos == '\t'))
        m_pos++;
}

void text_parser_t::skip_line()
{
    while (!at_end() && *m_pos != '\n')
        m_pos++;
}

int text_parser_t::read_char()
{
    save_undo();
    if (at_end())
        return -1;
    // The cast keeps byte 0xFF at 255, apart from the -1 for the end.
    return static_cast<unsigned char>(*m_pos++);
}

// Takes up to max characters, so out needs max + 1 bytes. An empty line also gives 0; at_end tells
// it from the end of the text.
unsigned text_parser_t::one_line(char* out, unsigned max)
{
    unsigned n = 0;
    while (!at_end() && *m_pos != '\n' && n < max)
        out[n++] = *m_pos++;
    out[n] = 0;
    // Past the line feed; a line cut at max keeps its next character for the next read.
    if (!at_end() && *m_pos == '\n') {
        m_pos++;
        m_line++;
    }
    return n;
}

unsigned text_parser_t::read_one_line(char* out, unsigned max)
{
    save_undo();
    return one_line(out, max);
}

// Cuts a command line at its first "#" outside double quotes; a backslash inside quotes
// escapes the next character, so quoted values may hold "#" and '"'.
static void cut_comment(char* line)
{
    bool quoted = false;
    for (char* p = line; *p; p++) {
        // Testing p[1] keeps a trailing backslash from carrying p over the terminator.
        if (quoted && *p == '\\' && p[1]) {
            p++;
        } else if (*p == '"') {
            quoted = !quoted;
        } else if (*p == '#' && !quoted) {
            *p = 0;
            return;
        }
    }
}

// Loops until a line has text left once comments and trailing blanks are cut, so 0 means the text
// has ended. The undo point stays before the skipped lines.
unsigned text_parser_t::read_line(char* out, unsigned max)
{
    save_undo();
    out[0] = 0;
    for (;;) {
        skip_spaces();
        unsigned n = one_line(out, max);
        if (n == 0 && at_end()) {
            out[0] = 0;
            return 0;
        }
        cut_comment(out);
        while (!at_end() && (*m_pos == '\r' || *m_pos == '\n')) {
            if (*m_pos == '\n')
                m_line++;
            m_pos++;
        }
        // Trailing blanks go before the emptiness test, so a line of blanks ending in a
        // carriage return is skipped like any blank line.
        v_chop(out);
        unsigned len = static_cast<unsigned>(strlen(out));
        while (len > 0 && (out[len - 1] == ' ' || out[len - 1] == '\t'))
            out[--len] = 0;
        if (len > 0)
            return len;
        if (at_end())
            return 0;
    }
}

// Saves no undo state, so a caller can take several tokens under one undo point. out needs max + 1
// bytes. Blanks are skipped on both sides, which leaves the cursor on the next token or at the
// end.
unsigned text_parser_t::token(char* out, unsigned max, bool* cut)
{
    skip_whitespace();
    unsigned n = 0;
    while (!at_end() && !is_token_end(*m_pos) && n < max)
        out[n++] = *m_pos++;
    out[n] = 0;
    // Must be tested before blanks are skipped, while the cursor still stands right behind the
    // last character taken.
    if (cut)
        *cut = !at_end() && !is_token_end(*m_pos);
    skip_whitespace();
    return n;
}

unsigned text_parser_t::read_token(char* out, unsigned max)
{
    save_undo();
    return token(out, max);
}

// Returns -1 at the first bad token; values before it stay in out, and undo_read goes back before
// the whole group.
int text_parser_t::read_int(int* out, int count, int base)
{
    save_undo();
    if (count < 1)
        return 0;
    for (int i = 0; i < count; i++) {
        char text[NUMBER_TOKEN_MAX + 1];
        bool cut = false;
        // A token longer than a number may be is malformed, not two numbers.
        if (token(text, NUMBER_TOKEN_MAX, &cut) == 0 || cut)
            return -1;
        char* end = nullptr;
        errno = 0;
        long value = strtol(text, &end, base);
        if (end == text || *end != 0)
            return -1;
        // Saturate to the 32-bit range like a 32-bit long.
        if (value > INT_MAX)
            value = INT_MAX;
        if (value < INT_MIN)
            value = INT_MIN;
        out[i] = static_cast<int>(value);
    }
    return count;
}

bool text_parser_t::float_token(float* out)
{
    char text[NUMBER_TOKEN_MAX + 1];
    bool cut = false;
    if (token(text, NUMBER_TOKEN_MAX, &cut) == 0 || cut)
        return false;
    char* end = nullptr;
    double value = strtod(text, &end);
    if (end == text || *end != 0)
        return false;
    *out = static_cast<float>(value);
    return true;
}

int text_parser_t::read_float(float* out, int count)
{
    save_undo();
    for (int i = 0; i < count; i++)
        if (!float_token(&out[i]))
            return -1;
    return count;
}

// The brackets must be tokens of their own: "< 1 2 3 >" can give 3, but "<1 2 3>" gives -1.
int text_parser_t::read_vector(float* out, int min, int max)
{
    save_undo();
    char text[NUMBER_TOKEN_MAX + 1];
    if (token(text, NUMBER_TOKEN_MAX) == 0 || strcmp(text, "<") != 0)
        return -1;
    int n = 0;
    for (;;) {
        const char* before = m_pos;
        int line = m_line;
        unsigned len = token(text, NUMBER_TOKEN_MAX);
        if (len == 0)
            return -1;
        if (strcmp(text, ">") == 0)
            break;
        if (n >= max)
            return -1;
        // The token was read only to look for ">"; position and line go back together, or line
        // feeds after it would count twice.
        m_pos = before;
        m_line = line;
        if (!float_token(&out[n]))
            return -1;
        n++;
    }
    return n < min ? -1 : n;
}

// With delimiter 0 an opening quote picks the delimiter, else the string runs to white space.
// Returns the stored length, at most max - 1, or -1 when the text ends before the delimiter.
int text_parser_t::read_string(char* out, int max, char delimiter)
{
    save_undo();
    if (max < 1)
        return -1;
    out[0] = 0;
    if (at_end())
        return -1;
    if (delimiter == 0) {
        skip_whitespace();
        if (at_end())
            return -1;
        if (*m_pos == '"' || *m_pos == '\'') {
            delimiter = *m_pos++;
        } else {
            delimiter = ' ';
        }
    } else if (delimiter == ' ' && is_white(*m_pos)) {
        skip_whitespace();
        return 0;
    }
    // With other delimiters a backslash is plain; here the character after it is taken as is, so
    // "\n" gives "n".
    bool escapes = delimiter == ' ' || delimiter == '"';
    int n = 0;
    for (;;) {
        if (at_end())
            return -1;
        char c = *m_pos;
        if (delimiter == ' ' ? is_white(c) : c == delimiter)
            break;
        m_pos++;
        if (c == '\\' && escapes) {
            if (at_end())
                return -1;
            c = *m_pos++;
        }
        // The terminator always fits: the rest of a longer string is skipped.
        if (n < max - 1)
            out[n++] = c;
    }
    // White space is left for skip_whitespace, which counts a line feed.
    if (delimiter != ' ')
        m_pos++;
    out[n] = 0;
    skip_whitespace();
    return n;
}

// Expects the cursor past the opening brace, hence depth 1: in "a { b } }" depth goes 2, 1, 0.
// Braces count only as whole tokens, so "a{" opens no level.
bool text_parser_t::block()
{
    int depth = 1;
    char text[BLOCK_TOKEN_MAX + 1];
    while (token(text, BLOCK_TOKEN_MAX) > 0) {
        if (strcmp(text, "{") == 0) {
            depth++;
        } else if (strcmp(text, "}") == 0) {
            if (--depth == 0)
                return true;
        }
    }
    return false;
}

bool text_parser_t::skip_block()
{
    save_undo();
    return block();
}

// The size runs up to the next token, since token also passes blanks and comments after the
// closing brace; 0 means the block was not closed.
unsigned text_parser_t::measure_block()
{
    save_undo();
    const char* before = m_pos;
    bool done = block();
    unsigned advanced = done ? static_cast<unsigned>(m_pos - before) : 0;
    m_pos = before;
    return advanced;
}

// Goes back one step only: a second call returns to the same place.
void text_parser_t::undo_read()
{
    m_pos = m_undo_pos;
    m_line = m_undo_line;
}

}  // namespace morva
