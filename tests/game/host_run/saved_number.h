// host runs: one number of a save file's text, written plain or as "&" and its float's bits in hex
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace run_save {

// Reads the number that stands at p into out; returns where it ends, or p itself (out
// untouched) when no number stands there.
inline const char* read_number(const char* p, float* out)
{
    char* end = nullptr;
    if (*p == '&') {
        const uint32_t bits = uint32_t(std::strtoul(p + 1, &end, 16));
        if (end == p + 1)
            return p;
        std::memcpy(out, &bits, sizeof *out);
        return end;
    }
    const float value = std::strtof(p, &end);
    if (end != p)
        *out = value;
    return end;
}

}  // namespace run_save
