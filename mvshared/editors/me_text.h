// member editors: the text helpers shared by the string editors
#pragma once
#include <cstring>

#include "mvshared/editors/member_editors.h"

namespace morva::me_detail {

inline const char* default_text(const evalue_def_t* def)
{
    return def->default_value ? static_cast<const char*>(def->default_value) : "";
}

// Copies at most room - 1 characters of text into out and terminates it; returns the
// characters copied.
inline unsigned copy_cut(char* out, unsigned room, const char* text, unsigned length)
{
    if (room == 0)
        return 0;
    unsigned n = length < room - 1 ? length : room - 1;
    memcpy(out, text, n);
    out[n] = 0;
    return n;
}

inline unsigned bounded_length(const char* text, unsigned room)
{
    unsigned n = 0;
    while (n < room && text[n])
        ++n;
    return n;
}

// The binary form of a text: a 16-bit little-endian length, then the characters.
inline bool store_text(const char* text, unsigned length, void* context, me_write_fn write)
{
    if (length > 0xFFFF)
        length = 0xFFFF;
    uint8_t header[2] = {uint8_t(length & 0xFF), uint8_t(length >> 8)};
    if (write(context, header, 2) != 2)
        return false;
    return length == 0 || write(context, text, length) == long(length);
}

inline bool read_length(void* context, me_read_fn read, unsigned* length)
{
    uint8_t header[2];
    if (read(context, header, 2) != 2)
        return false;
    *length = unsigned(header[0]) | (unsigned(header[1]) << 8);
    return true;
}

// Reads and drops count bytes.
inline bool skip_bytes(void* context, me_read_fn read, unsigned count)
{
    char scratch[256];
    while (count) {
        unsigned n = count < sizeof scratch ? count : unsigned(sizeof scratch);
        if (read(context, scratch, n) != long(n))
            return false;
        count -= n;
    }
    return true;
}

}  // namespace morva::me_detail
