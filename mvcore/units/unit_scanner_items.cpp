// unit text scanner: the expected items, from braces and names to numbers, vectors and quaternions
#include <cstdlib>
#include <cstring>

#include "mvcore/messages.h"
#include "mvcore/units/unit_scanner.h"
#include "mvcore/units/unit_scanner_source.h"

namespace morva {

using namespace unit_scan;

// Takes the eight characters of "vktnunit" as a whole word: a following identifier character, as
// in "vktnunit2", refuses it. The position moves on success alone, so the report can still show
// the word that was found.
bool unit_scanner_t::scan_file_magic()
{
    if (!skip_blanks() || !expect_more())
        return false;
    size_t n = static_cast<size_t>(m_top->end - m_top->pos);
    if (!keyword_at(m_top->pos, n, "vktnunit") || (n > 8 && is_ident(m_top->pos[8]))) {
        report_expecting("file magic value");
        return false;
    }
    m_top->pos += 8;
    return true;
}

bool unit_scanner_t::scan_open() { return expect_mark('{', "'{'"); }

bool unit_scanner_t::scan_colon() { return expect_mark(':', "':'"); }

// Takes the longest run of characters that accept passes and moves behind it. It neither skips
// blanks nor refuses an empty run, so callers check the first character beforehand. The view
// points into the source's data.
template <bool (*accept)(char)>
text_view_t unit_scanner_t::read_word()
{
    const char* p = m_top->pos;
    const char* q = p;
    const char* e = m_top->end;
    while (q < e && accept(*q))
        q++;
    m_top->pos = q;
    text_view_t word;
    word.data = p;
    word.length = static_cast<size_t>(q - p);
    return word;
}

static bool copy_view(mstring_t* out, const text_view_t& view)
{
    return out->copy(string(view.data), 0, 0, static_cast<unsigned>(view.length));
}

// A closing brace counts as success with an empty view, so callers must test the length to tell
// the end of a block from a name.
bool unit_scanner_t::scan_type_name(text_view_t* out)
{
    *out = text_view_t();
    name_start_t start = name_start("unit type name or closing bracket");
    if (start != NAME_FOUND)
        return start == NAME_CLOSED;
    const char* p = m_top->pos;
    while (m_top->pos < m_top->end && is_ident(*m_top->pos))
        m_top->pos++;
    // One "::" joins the name when a letter follows it. "ui::window" is taken whole, while
    // "a::b::c" stops after "a::b" and a single ":" stays for the next scan.
    if (peek() == ':' && peek(1) == ':' && is_letter(peek(2))) {
        m_top->pos += 2;
        while (m_top->pos < m_top->end && is_ident(*m_top->pos))
            m_top->pos++;
    }
    out->data = p;
    out->length = static_cast<size_t>(m_top->pos - p);
    return true;
}

// Empties out first, so a failed scan leaves no old name behind, and copies the view at once,
// before another scan can free the data under it.
bool unit_scanner_t::scan_type_name(mstring_t* out)
{
    text_view_t name;
    out->copy(string::EMPTY);
    return scan_type_name(&name) && copy_view(out, name);
}

bool unit_scanner_t::scan_attribute_name(text_view_t* out)
{
    *out = text_view_t();
    name_start_t start = name_start("attribute name or closing bracket");
    if (start != NAME_FOUND)
        return start == NAME_CLOSED;
    *out = read_word<is_ident>();
    return true;
}

bool unit_scanner_t::scan_attribute_name(mstring_t* out)
{
    text_view_t name;
    out->copy(string::EMPTY);
    return scan_attribute_name(&name) && copy_view(out, name);
}

// A quoted text at the position, escapes decoded. A bad escape reports what.
bool unit_scanner_t::read_quoted(mstring_t* out, const char* what)
{
    // The position stays on the opening quote until the text is complete or the data ends, so a
    // bad escape is reported at the line where the scanner stands. out stays empty unless the
    // whole text is good.
    out->copy(string::EMPTY);
    const char* start = m_top->pos;
    const char* e = m_top->end;
    const char* p = start + 1;
    // Most texts have no escape: copy them in one step.
    const char* q = p;
    while (q < e && *q != '"' && *q != '\\')
        q++;
    // The run must stop at the closing quote, not at a backslash, and hold no zero byte. Otherwise
    // the loop below starts again from the first character, to decode the escapes or report the
    // zero.
    if (q < e && *q == '"' && !memchr(p, 0, static_cast<size_t>(q - p))) {
        m_top->pos = q + 1;
        return out->copy(string(p), 0, 0, static_cast<unsigned>(q - p));
    }
    // Decoded characters gather in piece and move to text in blocks of 255, which leaves room for
    // the terminating zero.
    string_dyn_t<> text;
    char piece[256];
    unsigned n = 0;
    while (p < e && *p != '"') {
        char c = *p++;
        if (c == '\\') {
            // A backslash as the last byte of the data gives x = 0, which matches no escape and
            // ends in the report below.
            char x = p < e ? *p : 0;
            if (x == '"' || x == '\\') {
                c = x;
                p++;
            } else if (x == 'n') {
                c = '\n';
                p++;
            } else if (x == 'r') {
                c = '\r';
                // Here p stands on the "x", so the bounds test covers both hex digits. "\x41"
                // gives 4 * 16 + 1 = 65, the letter A, and p then passes three characters.
                p++;
            } else if (x == 'x' && p + 2 < e && is_hex(p[1]) && is_hex(p[2])) {
                c = static_cast<char>(hex_value(p[1]) * 16 + hex_value(p[2]));
                p += 3;
            } else {
                // p - 1 is the backslash. The report shows it with the character after it, or
                // alone when the data ends there.
                string_fixed_t<8> found;
                found.copy(string(p - 1), 0, 0, p < e ? 2 : 1);
                report_found(what, found);
                return false;
            }
        }
        // Tested after decoding, so it catches a raw zero byte as well as one written as an
        // escape.
        if (c == 0) {
            // Zero bytes cannot be held by a text value.
            report_found(what, string("\\x00"));
            return false;
        }
        piece[n++] = c;
        if (n == sizeof(piece) - 1) {
            piece[n] = 0;
            text.append(string(piece));
            n = 0;
        }
    }
    // The loop ended without a closing quote. Moving to the end first makes the scanner stand at
    // the end of this file from here on.
    if (p >= e) {
        m_top->pos = e;
        report_location();
        error("Unexpected end of file.");
        return false;
    }
    piece[n] = 0;
    text.append(string(piece));
    m_top->pos = p + 1;
    return out->copy(text);
}

// Quoted names may hold name characters alone and have no escapes, which is why a plain view into
// the data is enough for them too. An empty pair of quotes is accepted and gives a zero length,
// while a bare name has at least one character.
bool unit_scanner_t::scan_unit_name(text_view_t* out, bool* quoted)
{
    *out = text_view_t();
    if (quoted)
        *quoted = false;
    if (!skip_blanks() || !expect_more())
        return false;
    char c = *m_top->pos;
    if (c == '"') {
        const char* p = m_top->pos + 1;
        const char* q = p;
        while (q < m_top->end && is_name(*q))
            q++;
        // The position is still on the opening quote, so the report can show the quoted text from
        // its start.
        if (q >= m_top->end || *q != '"') {
            report_expecting("unit name");
            return false;
        }
        m_top->pos = q + 1;
        if (quoted)
            *quoted = true;
        out->data = p;
        out->length = static_cast<size_t>(q - p);
        return true;
    }
    if (!is_name(c)) {
        report_expecting("unit name");
        return false;
    }
    *out = read_word<is_name>();
    return true;
}

bool unit_scanner_t::scan_unit_name(mstring_t* out, bool* quoted)
{
    text_view_t name;
    out->copy(string::EMPTY);
    return scan_unit_name(&name, quoted) && copy_view(out, name);
}

bool unit_scanner_t::scan_index(bool* present, uint32_t* index)
{
    *present = false;
    *index = 0;
    if (!skip_blanks() || !expect_more())
        return false;
    char c = *m_top->pos;
    // No index: the colon is not consumed, so that scan_colon can take it next, and present stays
    // false.
    if (c == ':')
        return true;
    if (c != '[') {
        report_expecting("index");
        return false;
    }
    // Blanks and comments may stand between the bracket and the index, as in "[ 3 ]".
    m_top->pos++;
    if (!skip_blanks() || !expect_more())
        return false;
    if (*m_top->pos == ']') {
        m_top->pos++;
        *present = true;
        *index = UNIT_SCAN_APPEND;
        return true;
    }
    if (!is_digit(*m_top->pos)) {
        report_expecting("index");
        return false;
    }
    // The value of the first 31 digits (the rest are passed), saturated: any index past
    // 32 bits is as good as the largest.
    const char* p = m_top->pos;
    while (m_top->pos < m_top->end && is_digit(*m_top->pos))
        m_top->pos++;
    const char* last = m_top->pos - p > 31 ? p + 31 : m_top->pos;
    unsigned long long value = 0;
    // Stops once the value passes 32 bits. The last step starts from at most 4294967295, so times
    // ten plus nine stays far inside 64 bits.
    for (const char* d = p; d < last && value <= 0xFFFFFFFFull; d++)
        value = value * 10 + static_cast<unsigned>(*d - '0');
    // The results are stored after the closing bracket is seen; until then a failure leaves
    // present false and index 0.
    if (!expect_mark(']', "index"))
        return false;
    *present = true;
    // Indices convert as unsigned 32-bit numbers; larger ones saturate.
    *index = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    // Keeps the append marker for "[]" alone: a written 4294967295, or anything larger, becomes
    // 4294967294.
    if (*index == UNIT_SCAN_APPEND)
        *index = UNIT_SCAN_APPEND - 1;
    return true;
}

bool unit_scanner_t::scan_string(mstring_t* out, bool* quoted)
{
    out->copy(string::EMPTY);
    if (quoted)
        *quoted = false;
    if (!skip_blanks() || !expect_more())
        return false;
    char c = *m_top->pos;
    if (c == '"') {
        // Set before the text is read, so quoted is true even when read_quoted then fails.
        if (quoted)
            *quoted = true;
        return read_quoted(out, "string value");
    }
    if (!is_name(c)) {
        report_expecting("string value");
        return false;
    }
    return copy_view(out, read_word<is_name>());
}

// The text of a number: an optional sign, then letters, digits, underscores and dots.
static const char* number_end(const char* p, const char* e)
{
    if (p < e && (*p == '+' || *p == '-'))
        p++;
    // Letters and dots are taken too, so that "12abc" or "1.5" reaches the integer scans as one
    // word and is refused, instead of giving 12 or 1 and leaving a tail.
    while (p < e && is_name(*p))
        p++;
    return p;
}

bool unit_scanner_t::scan_int(int64_t* out)
{
    if (!skip_blanks() || !expect_more())
        return false;
    const char* p = m_top->pos;
    const char* e = number_end(p, m_top->end);
    const char* digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
    // Refuses a lone sign and any word that does not begin with a digit after its sign.
    if (digits >= e || !is_digit(*digits)) {
        report_expecting("integral value");
        return false;
    }
    // Most numbers are a few decimal digits: read them without the conversion below.
    if (e - digits <= 18) {
        // Eighteen digits reach at most 999999999999999999, which fits int64_t, so neither the sum
        // nor its negation can overflow. A character that is no digit, as in "0x1F", ends the loop
        // early and leaves the word to strtoll.
        int64_t value = 0;
        const char* d = digits;
        while (d < e && is_digit(*d))
            value = value * 10 + (*d++ - '0');
        if (d == e) {
            m_top->pos = e;
            *out = *p == '-' ? -value : value;
            return true;
        }
    }
    string_fixed_t<72> text;
    text.copy(string(p), 0, 0, static_cast<unsigned>(e - p));
    // The base is chosen here rather than by strtoll, which with base 0 would read a leading zero
    // as octal: "010" is ten.
    bool hex = digits[0] == '0' && digits + 1 < e && (digits[1] == 'x' || digits[1] == 'X');
    char* rest = nullptr;
    long long value = strtoll(text.c_str(), &rest, hex ? 16 : 10);
    // Refuses characters left over after the number, a word too long for text, whose cut copy
    // would convert to a different number, and "0x" without digits. A number out of range passes
    // with the nearest limit, as strtoll clamps it.
    if (*rest != 0 || static_cast<unsigned>(e - p) >= text.get_capacity() || (hex && digits + 2 >= e)) {
        report_found("integer number", text);
        return false;
    }
    m_top->pos = e;
    *out = value;
    return true;
}

bool unit_scanner_t::scan_uint(uint64_t* out)
{
    if (!skip_blanks() || !expect_more())
        return false;
    const char* p = m_top->pos;
    const char* e = number_end(p, m_top->end);
    string_fixed_t<72> text;
    text.copy(string(p), 0, 0, static_cast<unsigned>(e - p));
    // Must come before the digit test, which would refuse these words for their first letter.
    if (equal_nocase(text, "nil") || equal_nocase(text, "nilu")) {
        m_top->pos = e;
        *out = ~0ull;
        return true;
    }
    // Only a plus sign is stepped over. A minus stays as the first character and fails the digit
    // test, so "-1" never reaches strtoull, which would wrap it to a huge value.
    const char* digits = p + (*p == '+' ? 1 : 0);
    if (digits >= e || !is_digit(*digits)) {
        report_expecting("unsigned value");
        return false;
    }
    bool hex = digits[0] == '0' && digits + 1 < e && (digits[1] == 'x' || digits[1] == 'X');
    char* rest = nullptr;
    unsigned long long value = strtoull(text.c_str(), &rest, hex ? 16 : 10);
    if (*rest != 0 || static_cast<unsigned>(e - p) >= text.get_capacity() || (hex && digits + 2 >= e)) {
        report_found("positive integer number", text);
        return false;
    }
    m_top->pos = e;
    *out = value;
    return true;
}

bool unit_scanner_t::scan_bool(bool* out)
{
    if (!skip_blanks() || !expect_more())
        return false;
    const char* p = m_top->pos;
    const char* e = m_top->end;
    const char* q = p;
    bool quoted = *p == '"';
    if (quoted)
        q = ++p;
    while (q < e && is_ident(*q))
        q++;
    string_fixed_t<8> word;
    // The longest accepted word, "false", has five letters. A longer one is not copied, so that a
    // cut text cannot match by chance.
    if (q - p < 6)
        word.copy(string(p), 0, 0, static_cast<unsigned>(q - p));
    if (quoted) {
        // Without its closing quote the word is emptied and matches nothing below. The position
        // has not moved yet.
        if (q >= e || *q != '"')
            word.copy(string::EMPTY);
        q++;
    }
    bool value = false;
    if (equal_nocase(word, "0") || equal_nocase(word, "false") || equal_nocase(word, "no")) {
        value = false;
    } else if (equal_nocase(word, "1") || equal_nocase(word, "true") || equal_nocase(word, "yes")) {
        value = true;
    } else {
        report_expecting("Boolean value");
        return false;
    }
    m_top->pos = q;
    *out = value;
    return true;
}

// A real at the position, without report: false leaves the position.
bool unit_scanner_t::read_real(float* out)
{
    const char* p = m_top->pos;
    const char* e = m_top->end;
    // "&" and eight hex digits give the bits of the float directly, highest digit first:
    // "&3f800000" is 1.0. A ninth identifier character refuses the number.
    if (p < e && *p == '&') {
        if (e - p < 9)
            return false;
        uint32_t bits = 0;
        for (int i = 1; i <= 8; i++) {
            if (!is_hex(p[i]))
                return false;
            bits = bits * 16 + static_cast<uint32_t>(hex_value(p[i]));
        }
        if (p + 9 < e && is_ident(p[9]))
            return false;
        memcpy(out, &bits, sizeof(bits));
        m_top->pos = p + 9;
        return true;
    }
    // One pass reads the number and, on the way, its significant digits (up to 19, which
    // always fit 64 bits) and the power of ten they are scaled by.
    const char* q = p;
    bool negative = false;
    if (q < e && (*q == '+' || *q == '-'))
        negative = *q++ == '-';
    uint64_t digits = 0;
    unsigned significant = 0;
    int scale = 0;
    const char* mantissa = q;
    for (; q < e && is_digit(*q); q++) {
        // Leading zeros are not significant. Digits past the 19th are counted but not added, and
        // that count later keeps the incomplete value off the fast path.
        if ((digits || *q != '0') && ++significant <= 19)
            digits = digits * 10 + static_cast<unsigned>(*q - '0');
    }
    bool int_digits = q > mantissa;
    bool dot = false;
    bool frac_digits = false;
    if (q < e && *q == '.') {
        dot = true;
        q++;
        for (; q < e && is_digit(*q); q++) {
            frac_digits = true;
            // Zeros before the first significant digit lower the scale alone. "0.05" ends with
            // digits 5 and scale -2, and "12.50" with 1250 and -2.
            if (!digits && *q == '0') {
                scale--;
            } else if (++significant <= 19) {
                digits = digits * 10 + static_cast<unsigned>(*q - '0');
                scale--;
            }
        }
    }
    if (!int_digits && !frac_digits)
        return false;
    bool exponent = false;
    int exponent_value = 0;
    if (q < e && (*q == 'e' || *q == 'E')) {
        const char* x = q + 1;
        bool down = false;
        if (x < e && (*x == '+' || *x == '-'))
            down = *x++ == '-';
        // An "e" without digits after it is not part of the number: q still points at it, so "2e"
        // reads 2 and leaves the "e".
        if (x < e && is_digit(*x)) {
            // All digits are passed, but the value stops growing once it reaches 100000, so it
            // stays below a million and cannot overflow.
            for (; x < e && is_digit(*x); x++)
                if (exponent_value < 100000)
                    exponent_value = exponent_value * 10 + (*x - '0');
            q = x;
            exponent = true;
            scale += down ? -exponent_value : exponent_value;
        }
    }
    const char* number_end = q;
    // The suffix needs a dot or an exponent before it: "1.5f" is taken whole, while "1f" leaves
    // the "f". The end saved above keeps the suffix out of the text for strtod.
    if ((dot || exponent) && q < e && (*q == 'f' || *q == 'F'))
        q++;
    // Digits that fit 53 bits and a power of ten up to 10^22 are both exact doubles, and
    // one correctly rounded multiplication or division of exact operands is the correctly
    // rounded value strtod gives. Any other number goes to strtod.
    static const double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // A zero may carry any scale, as in "0e50", and skips the table, which a scale beyond 22 would
    // overrun.
    if (significant <= 19 && digits <= (uint64_t(1) << 53) && (digits == 0 || (scale >= -22 && scale <= 22))) {
        double value = static_cast<double>(digits);
        if (digits != 0)
            value = scale < 0 ? value / POWERS[-scale] : value * POWERS[scale];
        *out = static_cast<float>(negative ? -value : value);
        m_top->pos = q;
        return true;
    }
    // strtod needs a terminated text and must not read on past the number found here: of "0x10"
    // this pass takes the "0" alone, while strtod on the raw data would take it all.
    char text[96];
    size_t n = static_cast<size_t>(number_end - p);
    if (n >= sizeof(text)) {
        // Longer than any float needs; convert from the heap.
        string_dyn_t<> long_text;
        long_text.copy(string(p), 0, 0, static_cast<unsigned>(n));
        *out = static_cast<float>(strtod(long_text.c_str(), nullptr));
    } else {
        memcpy(text, p, n);
        text[n] = 0;
        *out = static_cast<float>(strtod(text, nullptr));
    }
    m_top->pos = q;
    return true;
}

bool unit_scanner_t::scan_real(float* out)
{
    if (!skip_blanks() || !expect_more())
        return false;
    if (!read_real(out)) {
        report_expecting("real number");
        return false;
    }
    return true;
}

// "(" and count reals, each after the first behind its separator (separators[i - 1]
// before part i), then ")"; a missing piece reports expecting what.
bool unit_scanner_t::scan_tuple(float* const* parts, unsigned count, const char* separators, const char* what)
{
    // Parts are stored as they are read, so a failure can leave the earlier ones changed: "(1, 2,
    // x)" has already written two.
    if (!expect_mark('(', what))
        return false;
    for (unsigned i = 0; i < count; i++) {
        if (i > 0 && !separator(separators[i - 1])) {
            // The end of the data is asked about first; a wrong character in place of the
            // separator is then reported with what was expected.
            if (!expect_more())
                return false;
            report_expecting(what);
            return false;
        }
        if (!skip_blanks() || !expect_more())
            return false;
        if (!read_real(parts[i])) {
            report_expecting(what);
            return false;
        }
    }
    if (!separator(')')) {
        if (!expect_more())
            return false;
        report_expecting(what);
        return false;
    }
    return true;
}

template <unsigned N>
bool unit_scanner_t::scan_vector(vec_t<float, N>* out, const char* what)
{
    // Collects the component addresses so that one scan_tuple serves all sizes. The separator text
    // holds three commas, so N may be at most 4.
    float* parts[N];
    for (unsigned i = 0; i < N; i++)
        parts[i] = &(*out)[i];
    return scan_tuple(parts, N, ",,,", what);
}

bool unit_scanner_t::scan_vec2(vec_t<float, 2>* out) { return scan_vector(out, "2D vector"); }
bool unit_scanner_t::scan_vec3(vec_t<float, 3>* out) { return scan_vector(out, "3D vector"); }
bool unit_scanner_t::scan_vec4(vec_t<float, 4>* out) { return scan_vector(out, "4D vector"); }

bool unit_scanner_t::scan_quat(quat_t* out)
{
    // The order of the text, w first and set off by a semicolon: "(1; 0, 0, 0)" gives w = 1.
    float* const parts[4] = {&out->w, &out->x, &out->y, &out->z};
    return scan_tuple(parts, 4, ";,,", "quaternion");
}

bool unit_scanner_t::scan_enum(unit_scan_enum_t* out)
{
    out->is_symbol = false;
    out->value = 0;
    out->symbol.copy(string::EMPTY);
    if (!skip_blanks() || !expect_more())
        return false;
    const char* p = m_top->pos;
    const char* e = m_top->end;
    char c = *p;
    if (c == '"') {
        // Quotes force a symbol, so "5" in quotes is a name and not the number five.
        out->is_symbol = true;
        return read_quoted(&out->symbol, "enum value");
    }
    if (c == '+' || c == '-')
        return scan_int(&out->value);
    if (!is_ident(c)) {
        report_expecting("enum value");
        return false;
    }
    // Looks ahead without moving the position, because scan_int and read_word below start again
    // from the first character.
    const char* q = p;
    bool digits_only = true;
    while (q < e && is_ident(*q)) {
        if (!is_digit(*q))
            digits_only = false;
        q++;
    }
    // A run of digits alone, or a "0x" number, is an integer.
    bool hex = c == '0' && q - p > 2 && (p[1] == 'x' || p[1] == 'X');
    // A single character that is no hex digit makes the word a symbol: "0x1F" is the number 31,
    // "0xZZ" a name, and so are "0x" alone and "3d".
    if (hex)
        for (const char* h = p + 2; h < q; h++)
            hex = hex && is_hex(*h);
    if (digits_only || hex)
        return scan_int(&out->value);
    out->is_symbol = true;
    return copy_view(&out->symbol, read_word<is_ident>());
}

}  // namespace morva
