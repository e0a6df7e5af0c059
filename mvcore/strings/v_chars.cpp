// character buffers: trimming, hashing, bounded copies, bit scans and bounded formatting
#include "mvcore/strings/v_chars.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace morva {

// Small helpers for zero-terminated buffers, 32-bit words and bit positions. They share no state
// and do not call one another, so no order of calls is needed. Trimming edits the text in place,
// while the bounded and unbounded copies return where they stopped, so that a caller can append
// the next piece there. The formatting functions pass their variable arguments to the C library
// and return its length.
void v_chop(char* text)
{
    size_t length = strlen(text);
    while (length > 0) {
        char c = text[length - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
        text[--length] = 0;
    }
}

char* v_skip_wspace(const char* text)
{
    // The cast keeps bytes above 127 from reaching isspace as negative values, which it does not
    // accept.
    while (*text != 0 && isspace(static_cast<unsigned char>(*text)))
        ++text;
    return const_cast<char*>(text);
}

unsigned v_strhash(const char* text)
{
    uint32_t h = 0;
    for (; *text != 0; ++text) {
        // Unsigned arithmetic wraps, so a byte of 0xFF in effect subtracts 1. For "ab" the steps
        // give 97, then 97 * 29 + 98 = 2911.
        h = h * 29 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
        h = h + (h >> 16);
    }
    return h & 0xffff;
}

void v_memset32(void* destination, unsigned value, unsigned count)
{
    uint32_t word = value;
    unsigned char* out = static_cast<unsigned char*>(destination);
    // Copying bytes lets the destination have any alignment.
    for (unsigned i = 0; i < count; ++i)
        memcpy(out + 4 * static_cast<size_t>(i), &word, 4);
}

unsigned v_strnlen_impl(const char* text, unsigned n)
{
    unsigned length = 0;
    // The bound is tested first, so text needs no terminator within n bytes.
    while (length < n && text[length] != 0)
        ++length;
    return length;
}

char* v_stpcpy_impl(char* destination, const char* source)
{
    while ((*destination = *source) != 0)
        ++destination, ++source;
    return destination;
}

char* v_stpncpy_impl(char* destination, const char* source, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        destination[i] = source[i];
        if (source[i] == 0)
            return destination + i;
    }
    return destination + n;
}

unsigned v_bit_scan_forward_impl(unsigned value)
{
    if (value == 0)
        return ~0u;
    unsigned index = 0;
    // Halving search: an empty low half is shifted out and its width counted. For 40, widths 2 and
    // 1 are skipped, giving 3.
    for (unsigned width = 16; width != 0; width /= 2) {
        unsigned mask = (1u << width) - 1;
        if ((value & mask) == 0) {
            value >>= width;
            index += width;
        }
    }
    return index;
}

unsigned v_bit_scan_reverse_impl(unsigned value)
{
    if (value == 0)
        return ~0u;
    unsigned index = 0;
    for (unsigned width = 16; width != 0; width /= 2) {
        // A non-empty upper half moves down. For 40, widths 4 and 1 count, giving 5.
        if ((value >> width) != 0) {
            value >>= width;
            index += width;
        }
    }
    return index;
}

int v_snprintf0(char* buffer, unsigned size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    // Also covers a formatting error, where the length is negative.
    if (length < 0 || static_cast<unsigned>(length) >= size)
        buffer[size - 1] = 0;
    return length;
}

int v_snprintf(char* buffer, unsigned size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

int v_scprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return length;
}

int v_sprintf(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsprintf(buffer, format, args);
    va_end(args);
    return length;
}

}  // namespace morva
