// OpenGL driver: the shared cursor of the text shader languages: blanks, comments, lines, words, numbers and the located report
#include "drivers/ogldrv/ogl_lang_scan.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "mvcore/messages.h"

namespace morva {

namespace {

// The cast keeps bytes above 127 from reaching isalnum as negative values, which it does not
// accept.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Numbers longer than this are cut for conversion; no real program writes one.
constexpr size_t NUMBER_TEXT_MAX = 63;

// strtoll and strtof need a terminated string, while a token is only a stretch of the program's
// text, so its characters are copied out first.
void copy_number(char (&buffer)[NUMBER_TEXT_MAX + 1], const char* text, size_t length)
{
    if (length > NUMBER_TEXT_MAX)
        length = NUMBER_TEXT_MAX;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}

}  // namespace

ogl_lang_token_t ogl_lang_cursor_t::start_token()
{
    // Goes first, so that the line and position belong to the token and not to the blanks or
    // comments before it.
    skip_blanks();
    ogl_lang_token_t token;
    token.line = line();
    token.text = pos();
    return token;
}

bool ogl_lang_cursor_t::skip_text(const char* word)
{
    if (!starts_with(word))
        return false;
    advance(std::strlen(word));
    return true;
}

bool ogl_lang_cursor_t::starts_with(const char* word) const
{
    size_t length = std::strlen(word);
    if (m_text.remaining() < length)
        return false;
    // Only a prefix is compared: "rgb" also matches at "rgba", so a caller that needs a whole word
    // has to check its length as well.
    return strncasecmp(pos(), word, length) == 0;
}

size_t ogl_lang_cursor_t::word_length() const
{
    if (at_end() || !(std::isalpha(static_cast<unsigned char>(peek())) || peek() == '_'))
        return 0;
    size_t n = 1;
    while (is_word_char(peek(n)))
        n++;
    return n;
}

size_t ogl_lang_cursor_t::number_length(bool leading_dot, bool* is_real) const
{
    *is_real = false;
    size_t n = 0;
    if (peek() == '+' || peek() == '-')
        n = 1;
    // For "-12.5" n is 1, digits stops at 3 and end at 5, so the length is 5 and the number is
    // real. Exponents are not read: "1e5" gives length 1 and leaves "e5".
    size_t digits = n;
    while (is_digit(peek(digits)))
        digits++;
    if (digits > n) {
        if (peek(digits) != '.')
            return digits;
        size_t end = digits + 1;
        while (is_digit(peek(end)))
            end++;
        *is_real = true;
        return end;
    }
    // With leading_dot "-.5" gives 3; a sign or a dot with no digit after it is no number.
    if (!leading_dot || peek(n) != '.' || !is_digit(peek(n + 1)))
        return 0;
    size_t end = n + 1;
    while (is_digit(peek(end)))
        end++;
    *is_real = true;
    return end;
}

bool ogl_lang_cursor_t::take(ogl_lang_token_t& token, int32_t kind, int32_t value, size_t length)
{
    token.kind = kind;
    token.value = value;
    token.length = uint32_t(length);
    advance(length);
    return true;
}

bool ogl_lang_cursor_t::take_number(ogl_lang_token_t& token, size_t length, bool is_real, int32_t integer_kind,
                                    int32_t real_kind)
{
    if (is_real) {
        token.real = ogl_lang_real(token.text, length);
        return take(token, real_kind, 0, length);
    }
    // The real is made from the converted integer, so "010" gives 8 in both fields, while "010.0"
    // is read as the real 10.
    int32_t value = ogl_lang_integer(token.text, length);
    token.real = float(value);
    return take(token, integer_kind, value, length);
}

bool ogl_lang_cursor_t::take_mark(ogl_lang_token_t& token, const char* marks, const int32_t* kinds)
{
    // strchr also finds the terminating zero of marks when peek gives 0, hence the second test
    // below.
    const char* found = std::strchr(marks, peek());
    if (!found || !*found)
        return false;
    return take(token, kinds[found - marks], 0, 1);
}

const ogl_lang_word_t* ogl_lang_find(const ogl_lang_word_t* table, size_t count, const char* text, size_t length)
{
    // The lengths must agree too, so "rg" does not find "rgb"; of duplicate entries the first
    // wins.
    for (size_t i = 0; i < count; ++i)
        if (std::strlen(table[i].text) == length && strncasecmp(table[i].text, text, length) == 0)
            return &table[i];
    return nullptr;
}

int32_t ogl_lang_integer(const char* text, size_t length)
{
    char buffer[NUMBER_TEXT_MAX + 1];
    copy_number(buffer, text, length);
    // strtoll saturates to its own range first, so even an overlong number ends at the right
    // limit: "3000000000" gives 2147483647.
    long long value = std::strtoll(buffer, nullptr, 0);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

float ogl_lang_real(const char* text, size_t length)
{
    char buffer[NUMBER_TEXT_MAX + 1];
    copy_number(buffer, text, length);
    return std::strtof(buffer, nullptr);
}

void ogl_lang_report(const char* prefix, const char* what, const char* name, const ogl_lang_token_t& token)
{
    // The token's text is not terminated where the token ends, so its length bounds what is
    // printed.
    error("%s %s in (%s) at line %d - token [%.*s]", prefix, what, name ? name : "", int(token.line),
          int(token.length), token.text);
}

}  // namespace morva
