// test support: .tobj files and small images built in memory
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A .tobj file: the 40-byte header with the version word and map type, then the names.
inline std::string tobj_file(uint8_t map_type, const std::vector<std::string>& names, uint32_t version = 0x70B10A01)
{
    std::string out(40, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(version >> (8 * i));
    out[24] = char(map_type);
    out[25] = 2;  // precision
    out[30] = 1;  // wrapping of the first coordinate
    for (const std::string& name : names) {
        const uint64_t length = name.size();
        for (int i = 0; i < 8; ++i)
            out.push_back(char(length >> (8 * i)));
        out += name;
    }
    return out;
}

// An image whose first three 16-bit words are its width, height and depth.
inline std::string image_file(uint16_t width, uint16_t height, uint16_t depth = 1)
{
    std::string out;
    for (uint16_t v : {width, height, depth}) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    }
    out += "pixels";
    return out;
}
