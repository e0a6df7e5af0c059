// render description files: the number and quoted-text tokens of their scanners
#include "mvshared/render/text_scan.h"

#include <cstdlib>
#include <cstring>

namespace morva {

const char* text_scan_number(const char* at, const char* end, mstring_t* text, uint32_t* value)
{
    const char* start = at;
    while (at < end && *at >= '0' && *at <= '9')
        ++at;
    char digits[32] = {};
    memcpy(digits, start, at - start < 31 ? at - start : 31);
    *text = digits;
    *value = static_cast<uint32_t>(strtoul(digits, nullptr, 0));
    return at;
}

const char* text_scan_quoted(const char* at, const char* end, unsigned max, mstring_t* text)
{
    const char* close = static_cast<const char*>(memchr(at + 1, '"', end - at - 1));
    if (!close)
        return nullptr;
    const size_t n = close - at - 1;
    text->copy(string(""));
    for (size_t i = 0; i < n && i < max; ++i)
        text->append(at[1 + i] ? at[1 + i] : ' ');
    return close + 1;
}

}  // namespace morva
