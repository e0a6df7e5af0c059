// strings: the float text form and the delimiter tokenizer
#include <cstdlib>

#include "mvcore/strings/string.h"

namespace morva {

namespace {

// Reads the rest of a text as a hexadecimal number of 32 bits; the whole rest must be used.
bool read_hex32(const char* text, uint32_t* bits)
{
    char* end = nullptr;
    unsigned long value = strtoul(text, &end, 16);
    if (*end != 0)
        return false;
    // The 32-bit C library saturates; keep that for values above 32 bits.
    if (value > 0xFFFFFFFFul && !strchr(text, '-'))
        value = 0xFFFFFFFFul;
    *bits = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

bool string_to_float(float* out, const string& text)
{
    const char* s = text.c_str();
    uint32_t bits;
    if (s[0] == '&') {
        if (!read_hex32(s + 1, &bits))
            return false;
        memcpy(out, &bits, 4);
        return true;
    }
    if (s[0] == '$') {
        if (!read_hex32(s + 1, &bits))
            return false;
        bits = __builtin_bswap32(bits);
        memcpy(out, &bits, 4);
        return true;
    }
    char* end = nullptr;
    double value = strtod(s, &end);
    if (*end == 'f')
        ++end;
    if (*end != 0)
        return false;
    *out = static_cast<float>(value);
    return true;
}

bool float_to_string(mstring_t* out, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return out->printf("&%08x", bits);
}

string_tokenizer_t::string_tokenizer_t(const char* text, const char* delimiters)
    : m_text(text ? text : string::NUL_CHAR), m_delimiters(delimiters ? delimiters : string::NUL_CHAR)
{
    m_position = skip_delimiters(0);
}

// First position at or after position that is not a delimiter; ~0 at the text's end.
unsigned string_tokenizer_t::skip_delimiters(unsigned position) const
{
    while (m_text[position] != 0 && strchr(m_delimiters, m_text[position]))
        ++position;
    return m_text[position] == 0 ? ~0u : position;
}

bool string_tokenizer_t::has_more() const
{
    return m_position != ~0u && m_text[m_position] != 0;
}

bool string_tokenizer_t::next(mstring_t* out)
{
    if (!has_more())
        return false;
    unsigned start = m_position;
    unsigned end = start;
    while (m_text[end] != 0 && !strchr(m_delimiters, m_text[end]))
        ++end;
    m_position = skip_delimiters(end);
    if (out)
        out->copy(string(m_text), 0, start, end - start);
    return true;
}

}  // namespace morva
