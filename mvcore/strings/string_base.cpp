// strings: the shared texts and the binary form of a string in a file
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/string.h"

namespace morva {

namespace {
// Defines the shared constant texts and the binary form of a string in a file: eight bytes of
// length, lowest byte first, then the characters without a terminator. Writing and reading follow
// the same order, so both sides must change together. The reader builds the length from the low
// four bytes and puts the terminator back itself.
const char nul_byte[1] = {0};
const char whitespace_text[] = " \t\n\r\f";
const string empty_string(nul_byte);
const string whitespace_string(whitespace_text);
}  // namespace

const char* const string::NUL_CHAR = nul_byte;
const string& string::EMPTY = empty_string;
const string& string::WHITESPACE = whitespace_string;
const string_alias_t string_alias_t::WHITESPACE(whitespace_text);

bool string::write(file_t& file) const
{
    uint64_t length = strlen(m_str);
    unsigned char header[8];
    for (int i = 0; i < 8; ++i)
        header[i] = static_cast<unsigned char>(length >> (8 * i));
    if (!file.write(header, 8))
        return false;
    for (uint64_t i = 0; i < length; ++i) {
        if (!file.write(m_str + i, 1))
            return false;
    }
    return true;
}

bool mstring_t::read(file_t& file)
{
    unsigned char header[8];
    if (!file.read(header, 8))
        return false;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(header[i]) << (8 * i);
    // Needs one byte beyond length for the terminator; ~0u is refused because length + 1 would
    // wrap to 0.
    if (length >= get_capacity()) {
        if (!can_grow() || length == ~0u)
            return false;
        request_capacity(length + 1);
        if (length >= get_capacity())
            return false;
    }
    char* out = text();
    for (uint32_t i = 0; i < length; ++i) {
        if (!file.read(out + i, 1)) {
            out[i] = 0;
            return false;
        }
    }
    out[length] = 0;
    return true;
}

}  // namespace morva
