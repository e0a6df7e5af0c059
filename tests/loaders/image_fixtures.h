// test images: DDS, Targa and PNG files made in memory for the loader tests
#pragma once
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace image_fixtures {

using bytes_t = std::vector<uint8_t>;


inline void put16(bytes_t& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void put32(bytes_t& b, size_t at, uint32_t v)
{
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// A DDS file: the header with its code, sides and level count, then data_size bytes.
inline bytes_t make_dds(const char* code, uint32_t width, uint32_t height, uint32_t levels, size_t data_size)
{
    bytes_t b(128 + data_size);
    memcpy(b.data(), "DDS ", 4);
    put32(b, 4, 124);
    put32(b, 12, height);
    put32(b, 16, width);
    put32(b, 28, levels);
    memcpy(b.data() + 84, code, 4);
    for (size_t i = 0; i < data_size; ++i)
        b[128 + i] = uint8_t(i);
    return b;
}

// An uncompressed Targa of pixels in file order, true-colour BGR unless grey; the
// descriptor gives the row order (0x20: top row first).
inline bytes_t make_tga(uint32_t width, uint32_t height, uint8_t descriptor, const bytes_t& pixels, bool grey = false)
{
    bytes_t b(18);
    b[2] = grey ? 3 : 2;
    put16(b, 12, width);
    put16(b, 14, height);
    b[16] = grey ? 8 : 24;
    b[17] = descriptor;
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

struct png_recipe_t {
    uint32_t width, height;
    int colour_type, bit_depth;
    bytes_t rows;           // packed rows as libpng takes them
    bytes_t palette;        // RGB triples
    bytes_t transparency;   // tRNS entries of a palette image
};

inline bytes_t make_png(const png_recipe_t& recipe)
{
    bytes_t out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            bytes_t* o = static_cast<bytes_t*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bit_depth, recipe.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < recipe.palette.size(); i += 3)
        palette.push_back({recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!recipe.transparency.empty())
        png_set_tRNS(png, info, recipe.transparency.data(), int(recipe.transparency.size()), nullptr);
    png_write_info(png, info);
    const size_t row = recipe.rows.size() / recipe.height;
    for (uint32_t y = 0; y < recipe.height; ++y)
        png_write_row(png, const_cast<png_bytep>(recipe.rows.data() + y * row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace image_fixtures
