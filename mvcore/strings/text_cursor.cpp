// bounded text cursor: reads words, numbers, quoted strings and marks from a byte view, knowing line and column
#include "mvcore/strings/text_cursor.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace morva {

namespace {

// Reads a byte range of known length piece by piece, without needing a terminator. The readers
// skip blanks and comments, measure a candidate with peek, and call advance only once it is
// accepted. Views handed out point into the source text, so they last only as long as it does. A
// refused read_int or read_double leaves the cursor past the blanks, while the 32-bit and float
// readers put back a saved copy of the whole cursor.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_char(char c) { return is_letter(c) || is_digit(c); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Numbers longer than this are refused: no data file writes one.
constexpr size_t NUMBER_TEXT_MAX = 63;

}  // namespace

bool text_view_t::equals(const char* word) const
{
    size_t n = std::strlen(word);
    return n == length && std::memcmp(data, word, n) == 0;
}

bool text_view_t::equals_nocase(const char* word) const
{
    size_t n = std::strlen(word);
    return n == length && strncasecmp(data, word, n) == 0;
}

bool text_copy(char* buffer, size_t size, const char* text, size_t length)
{
    if (size == 0)
        return false;
    // One byte is kept for the terminator: "hello" into size 4 gives "hel" and false. Size 0 would
    // make size - 1 wrap.
    size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return n == length;
}

bool text_view_t::copy_to(char* buffer, size_t size) const
{
    return text_copy(buffer, size, data, length);
}

void text_cursor_t::advance(size_t count)
{
    for (; count && m_pos < m_end; --count, ++m_pos)
        if (*m_pos == '\n') {
            m_line++;
            // Columns count from here, so stepping m_pos directly is right only where no line feed
            // can be passed.
            m_line_start = m_pos + 1;
        }
}

bool text_cursor_t::is_comment_start() const
{
    char c = peek();
    if ((m_comments & TEXT_COMMENT_HASH) && c == '#')
        return true;
    if ((m_comments & TEXT_COMMENT_SEMI) && c == ';')
        return true;
    if ((m_comments & TEXT_COMMENT_SLASH) && c == '/' && peek(1) == '/')
        return true;
    return false;
}

void text_cursor_t::skip_blanks()
{
    while (m_pos < m_end) {
        char c = *m_pos;
        if (is_blank(c)) {
            advance(1);
        } else if (is_comment_start()) {
            // Stops before the line feed, so the next round passes it through advance and counts
            // the line.
            while (m_pos < m_end && *m_pos != '\n')
                m_pos++;
        } else if ((m_comments & TEXT_COMMENT_BLOCK) && c == '/' && peek(1) == '*') {
            advance(2);
            while (m_pos < m_end && !(*m_pos == '*' && peek(1) == '/'))
                advance(1);
            advance(2);
        } else {
            break;
        }
    }
}

void text_cursor_t::skip_spaces()
{
    while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\t'))
        m_pos++;
}

void text_cursor_t::skip_line()
{
    while (m_pos < m_end && *m_pos != '\n')
        m_pos++;
    advance(1);
}

bool text_cursor_t::at_line_end() const
{
    return at_end() || peek() == '\n' || peek() == '\r' || is_comment_start();
}

bool text_cursor_t::take_mark(char mark)
{
    skip_blanks();
    if (at_end() || *m_pos != mark)
        return false;
    advance(1);
    return true;
}

bool text_cursor_t::take_keyword(const char* word)
{
    skip_blanks();
    size_t n = std::strlen(word);
    // The size test keeps memcmp within the text. At the text's end peek(n) is 0, so a keyword may
    // come last; "end" does not match "endif".
    if (remaining() < n || std::memcmp(m_pos, word, n) != 0 || is_word_char(peek(n)))
        return false;
    advance(n);
    return true;
}

bool text_cursor_t::read_word(text_view_t& word, const char* extra)
{
    skip_blanks();
    if (at_end() || !is_letter(*m_pos))
        return false;
    size_t n = 1;
    // The test of c against 0 must come first: strchr also finds the terminator of extra, and the
    // loop would not stop at the end.
    for (char c = peek(n); c && (is_word_char(c) || (extra && std::strchr(extra, c))); c = peek(++n)) {
    }
    word.data = m_pos;
    word.length = n;
    advance(n);
    return true;
}

bool text_cursor_t::read_token(text_view_t& token)
{
    skip_blanks();
    if (at_end())
        return false;
    size_t n = 0;
    // Comment marks do not end a token here: "a#b" is one token.
    while (n < remaining() && !is_blank(m_pos[n]))
        n++;
    token.data = m_pos;
    token.length = n;
    advance(n);
    return true;
}

bool text_cursor_t::read_quoted(text_view_t& text)
{
    skip_blanks();
    if (peek() != '"')
        return false;
    size_t n = 1;
    for (;;) {
        char c = peek(n);
        // peek gives 0 both for a zero byte and past the end, so n is checked against remaining to
        // tell them apart.
        if (n >= remaining() || c == '\n' || c == '\r')
            return false;
        if (c == '\\' && n + 1 < remaining()) {
            n += 2;
            continue;
        }
        if (c == '"')
            break;
        n++;
    }
    text.data = m_pos + 1;
    // For "ab" in quotes n is 3: the view holds 2 bytes and the cursor moves 4.
    text.length = n - 1;
    advance(n + 1);
    return true;
}

bool text_cursor_t::read_int(int64_t& value)
{
    skip_blanks();
    size_t n = 0;
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
        negative = peek() == '-';
        n = 1;
    }
    uint64_t magnitude = 0;
    size_t digits = 0;
    if (peek(n) == '0' && (peek(n + 1) == 'x' || peek(n + 1) == 'X') && is_hex_digit(peek(n + 2))) {
        n += 2;
        for (char c = peek(n); is_hex_digit(c); c = peek(++n), ++digits) {
            // A bit set in the top four would be lost by the next multiplication by 16.
            if (magnitude >> 60)
                return false;
            magnitude = magnitude * 16 + uint64_t(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
    } else {
        for (char c = peek(n); is_digit(c); c = peek(++n), ++digits) {
            uint64_t next = magnitude * 10 + uint64_t(c - '0');
            // At exactly UINT64_MAX / 10 a last digit above 5 wraps to a small number, which next
            // < magnitude catches.
            if (magnitude > UINT64_MAX / 10 || next < magnitude)
                return false;
            magnitude = next;
        }
    }
    // Refuses "12ab" and "12.5" whole instead of reading 12; "0x" without a hex digit takes the
    // decimal branch and fails here at its "x".
    if (digits == 0 || is_word_char(peek(n)) || peek(n) == '.')
        return false;
    // The negative side reaches one further, so -9223372036854775808 is accepted.
    if (negative ? magnitude > uint64_t(INT64_MAX) + 1 : magnitude > uint64_t(INT64_MAX))
        return false;
    value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    advance(n);
    return true;
}

bool text_cursor_t::read_int32(int32_t& value)
{
    text_cursor_t saved = *this;
    int64_t v;
    if (!read_int(v) || v < INT32_MIN || v > INT32_MAX) {
        *this = saved;
        return false;
    }
    value = int32_t(v);
    return true;
}

bool text_cursor_t::read_uint32(uint32_t& value)
{
    text_cursor_t saved = *this;
    int64_t v;
    if (!read_int(v) || v < 0 || v > int64_t(UINT32_MAX)) {
        *this = saved;
        return false;
    }
    value = uint32_t(v);
    return true;
}

bool text_cursor_t::read_double(double& value)
{
    skip_blanks();
    size_t n = 0;
    if (peek() == '+' || peek() == '-')
        n = 1;
    size_t digits = 0;
    while (is_digit(peek(n))) {
        n++;
        digits++;
    }
    if (peek(n) == '.') {
        n++;
        while (is_digit(peek(n))) {
            n++;
            digits++;
        }
    }
    if (digits == 0)
        return false;
    if (peek(n) == 'e' || peek(n) == 'E') {
        size_t e = n + 1;
        if (peek(e) == '+' || peek(e) == '-')
            e++;
        // An exponent counts only with a digit; for "3e" n stays at the "e", which the letter test
        // below refuses.
        if (is_digit(peek(e))) {
            while (is_digit(peek(e)))
                e++;
            n = e;
        }
    }
    if (n > NUMBER_TEXT_MAX || is_letter(peek(n)))
        return false;
    char buffer[NUMBER_TEXT_MAX + 1];
    std::memcpy(buffer, m_pos, n);
    buffer[n] = 0;
    double v = std::strtod(buffer, nullptr);
    if (!std::isfinite(v))
        return false;
    value = v;
    advance(n);
    return true;
}

bool text_cursor_t::read_float(float& value)
{
    text_cursor_t saved = *this;
    double v;
    // The limit is the largest finite float, so the conversion below cannot give infinity.
    if (!read_double(v) || std::fabs(v) > 3.4028234663852886e38) {
        *this = saved;
        return false;
    }
    value = float(v);
    return true;
}

bool text_unescape(const text_view_t& text, char* buffer, size_t size)
{
    if (size == 0)
        return false;
    size_t out = 0;
    for (size_t i = 0; i < text.length; ++i) {
        char c = text.data[i];
        if (c == '\\' && i + 1 < text.length) {
            char e = text.data[i + 1];
            if (e == '"' || e == '\\' || e == 'n' || e == 't') {
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                i++;
            }
        }
        // Leaves room for the terminator: two bytes of output need size 3.
        if (out + 1 >= size) {
            buffer[out] = 0;
            return false;
        }
        buffer[out++] = c;
    }
    buffer[out] = 0;
    return true;
}

}  // namespace morva
