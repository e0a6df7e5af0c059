// texgen: texture descriptions, their fills and the image files they become
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/gen_output.h"
#include "tools/datagen/tobj_writer.h"

namespace morva::texgen {

using datagen::bytes_t;

constexpr uint32_t SIDE_MAX = 4096;

enum class image_format_t { png, tga, dds };
enum class dxt_t { dxt1, dxt3, dxt5 };
enum class fill_kind_t { solid, checker, gradient, stripes, noise, mask, radial };

// A colour: red, green, blue, alpha.
struct colour_t {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A shape painted over a mask's background, in pixels from the top-left corner: a
// rectangle (x, y, w, h), a circle (centre x, y, radius r) or a row of digits centred on
// x, y, each digit a 3 x 5 block figure whose blocks are r pixels square.
enum class shape_kind_t { rect, circle, digits };
struct shape_t {
    shape_kind_t kind = shape_kind_t::rect;
    int32_t x = 0, y = 0, w = 0, h = 0, r = 0;
    std::string digits;
    colour_t colour;
};

// How the pixels are made: two colours for the two-colour fills, the cell, stripe width
// or seed, the direction of gradients and stripes, and the shapes of a mask. A radial
// fill runs from the first colour at the centre to the second at the middle of the
// nearest edge and beyond.
struct fill_t {
    fill_kind_t kind = fill_kind_t::solid;
    colour_t first, second;
    uint32_t step = 1;     // checker cell, stripe width
    uint32_t seed = 0;     // noise
    bool vertical = false; // a gradient from the top edge (else the left); vertical stripes (else horizontal)
    std::vector<shape_t> shapes;
};

// One texture of a source.
struct texture_t {
    std::string name;
    uint32_t line = 0;  // of its "texture" key
    uint32_t width = 0, height = 0;
    image_format_t format = image_format_t::png;
    dxt_t dxt = dxt_t::dxt1;
    bool mips = false;
    datagen::tobj_settings_t sampling{1, 2, {0, 0, 0}};  // its .tobj: linear, no mip maps, repeat
    bool has_fill = false, has_format = false;
    fill_t fill;
};

// A cube map of six textures of the source, in the order of the faces: +x, -x, +y, -y,
// +z, -z. It writes only its texture object, which names the faces' images.
struct cube_t {
    std::string name;
    uint32_t line = 0;  // of its "cube" key
    std::string faces[6];
};

// The extension of the texture's image file: "png", "tga" or "dds".
const char* image_extension(const texture_t& texture);

// The texture's first level: width x height RGBA pixels, rows top to bottom.
std::vector<uint8_t> fill_pixels(const texture_t& texture);

// The next level of a chain: each pixel the rounded mean of the 2 x 2 pixels above it
// (sides halved, never below 1).
std::vector<uint8_t> next_level(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);

// Image files of RGBA pixels. PNG and TGA hold the first level as 8-bit RGBA (TGA
// uncompressed, top row first); DDS holds the level and, with mips, the whole chain
// down to 1 x 1, compressed by compress_dxt.
bytes_t png_file(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);
bytes_t tga_file(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);
bytes_t dds_file(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, dxt_t dxt, bool mips);

// S3TC blocks of one level, 4 x 4 pixels each, rows of blocks top to bottom: colours
// between two end points of the block rounded to 5:6:5 (DXT1 keeps no alpha), DXT3 alpha
// as 4-bit values, DXT5 alpha between the block's least and greatest alpha.
void compress_dxt(bytes_t& out, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, dxt_t dxt);

}  // namespace morva::texgen
