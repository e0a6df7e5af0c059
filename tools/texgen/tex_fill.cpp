// texgen: the fills that make a texture's pixels, and the levels of its mip chain
#include "tools/texgen/tex_image.h"

#include <cmath>

namespace morva::texgen {

namespace {

void put(uint8_t* pixel, const colour_t& c)
{
    pixel[0] = c.r;
    pixel[1] = c.g;
    pixel[2] = c.b;
    pixel[3] = c.a;
}

// The colour at position of span steps from a to b (span 0 gives a), rounded.
colour_t blend(const colour_t& a, const colour_t& b, uint32_t position, uint32_t span)
{
    if (span == 0)
        return a;
    auto mix = [&](uint8_t x, uint8_t y) {
        return uint8_t((uint32_t(x) * (span - position) + uint32_t(y) * position + span / 2) / span);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// A well-mixed 64-bit value of the seed and the pixel's index.
uint64_t noise_value(uint32_t seed, uint64_t index)
{
    uint64_t z = (uint64_t(seed) << 32 | 0x9E3779B9u) + index * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The block figures of the digits, 3 blocks across and 5 down, a row in the low three
// bits of each value (bit 2 the left block).
constexpr uint8_t DIGIT_ROWS[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
// Digits stand one block apart.
constexpr int64_t DIGIT_PITCH = 4;

bool inside_digits(const shape_t& shape, int64_t x, int64_t y)
{
    const int64_t block = shape.r, count = int64_t(shape.digits.size());
    const int64_t width = (count * DIGIT_PITCH - 1) * block, height = 5 * block;
    const int64_t left = shape.x - width / 2, top = shape.y - height / 2;
    if (x < left || y < top || x >= left + width || y >= top + height)
        return false;
    const int64_t column = (x - left) / block, row = (y - top) / block;
    if (column % DIGIT_PITCH == 3)
        return false;
    const char c = shape.digits[size_t(column / DIGIT_PITCH)];
    return (DIGIT_ROWS[c - '0'][row] >> (2 - column % DIGIT_PITCH)) & 1;
}

bool inside(const shape_t& shape, int64_t x, int64_t y)
{
    if (shape.kind == shape_kind_t::digits)
        return inside_digits(shape, x, y);
    if (shape.kind == shape_kind_t::rect)
        return x >= shape.x && x < int64_t(shape.x) + shape.w && y >= shape.y && y < int64_t(shape.y) + shape.h;
    // Pixel centres within the radius of the centre, a point between pixels.
    const int64_t dx = 2 * x + 1 - 2 * int64_t(shape.x), dy = 2 * y + 1 - 2 * int64_t(shape.y);
    return dx * dx + dy * dy <= 4 * int64_t(shape.r) * shape.r;
}

}  // namespace

const char* image_extension(const texture_t& texture)
{
    switch (texture.format) {
    case image_format_t::png:
        return "png";
    case image_format_t::tga:
        return "tga";
    case image_format_t::dds:
        break;
    }
    return "dds";
}

std::vector<uint8_t> fill_pixels(const texture_t& texture)
{
    const uint32_t w = texture.width, h = texture.height;
    const fill_t& f = texture.fill;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t along = f.vertical ? y : x, span = f.vertical ? h - 1 : w - 1;
            colour_t c = f.first;
            switch (f.kind) {
            case fill_kind_t::solid:
            case fill_kind_t::mask:
                break;
            case fill_kind_t::checker:
                c = (x / f.step + y / f.step) % 2 ? f.second : f.first;
                break;
            case fill_kind_t::gradient:
                c = blend(f.first, f.second, along, span);
                break;
            case fill_kind_t::stripes:
                // Vertical stripes follow each other across, horizontal ones downwards.
                c = ((f.vertical ? x : y) / f.step) % 2 ? f.second : f.first;
                break;
            case fill_kind_t::noise:
                c = blend(f.first, f.second, uint32_t(noise_value(f.seed, uint64_t(y) * w + x) >> 56), 255);
                break;
            case fill_kind_t::radial: {
                // Distances in half pixels from the centre to the pixel's centre.
                const double dx = 2.0 * x + 1 - w, dy = 2.0 * y + 1 - h;
                const double radius = double(w < h ? w : h);
                const double share = std::sqrt(dx * dx + dy * dy) / radius;
                c = blend(f.first, f.second, share >= 1.0 ? 1024u : uint32_t(share * 1024.0 + 0.5), 1024);
                break;
            }
            }
            for (const shape_t& shape : f.shapes)
                if (inside(shape, x, y))
                    c = shape.colour;
            put(&pixels[(size_t(y) * w + x) * 4], c);
        }
    }
    return pixels;
}

std::vector<uint8_t> next_level(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height)
{
    const uint32_t w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // The source pixels: two in each direction that was halved, one in a side of 1.
            const uint32_t x0 = width > 1 ? 2 * x : 0, x1 = width > 1 ? 2 * x + 1 : 0;
            const uint32_t y0 = height > 1 ? 2 * y : 0, y1 = height > 1 ? 2 * y + 1 : 0;
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t sum = pixels[(size_t(y0) * width + x0) * 4 + k] + pixels[(size_t(y0) * width + x1) * 4 + k] +
                                     pixels[(size_t(y1) * width + x0) * 4 + k] + pixels[(size_t(y1) * width + x1) * 4 + k];
                out[(size_t(y) * w + x) * 4 + k] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace morva::texgen
