// images: TGA header fields and pixel decoding with every read checked against the data
#include "mvcore/image/tga.h"
#include "mvcore/messages.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

namespace morva {

namespace {

// Reads TGA headers and decodes their pixels from a block of memory. tga_decompress parses the
// header, then moves the cursor of tga_decoder_t over the ID field, the colour map and the pixels,
// in that order, because each part starts where the last one ended. The destination size is
// checked once before any pixel is written, while the input is checked at each step by take().
uint32_t read_u16(uint8_t const* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

struct tga_header_t {
    uint32_t id_length, map_type, image_type, map_length, entry_bits, width, height, depth;

    // Reads up to byte 16 without a check, so callers must first compare the size with
    // TGA_HEADER_SIZE.
    explicit tga_header_t(uint8_t const* h)
        : id_length(h[0]), map_type(h[1]), image_type(h[2]), map_length(read_u16(h + 5)),
          entry_bits(h[7]), width(read_u16(h + 12)), height(read_u16(h + 14)), depth(h[16]) {}
};

// Walks the data with a cursor, refusing any read past their end.
struct tga_decoder_t {
    uint8_t const* data;
    size_t size;
    // Never greater than size: it starts behind the checked header, and only take() moves it.
    size_t pos;
    // Points into the data, and stays null with map_length 0 when there is no map, so write_entry
    // refuses every index before using it.
    uint8_t const* map;
    uint32_t map_length;
    uint32_t entry_size;

    // Always returns false, so that a caller can report and fail in one statement.
    bool truncated()
    {
        error("[tga] the image data end at byte %zu, in the middle of the pixels.", size);
        return false;
    }

    bool take(size_t bytes, uint8_t const** out)
    {
        // Comparing with the bytes left, instead of adding to pos, can not wrap for a huge
        // request. On failure the cursor stays in place.
        if (bytes > size - pos) return false;
        *out = data + pos;
        pos += bytes;
        return true;
    }

    // Writes the colour-map entry of an index; the index's byte position is reported
    // when it lies outside the map.
    bool write_entry(uint8_t* out, uint8_t index, size_t at)
    {
        if (index >= map_length) {
            error("[tga] colour index %u at byte %zu lies outside the map of %u entries.",
                  unsigned(index), at, map_length);
            return false;
        }
        std::memcpy(out, map + size_t(index) * entry_size, entry_size);
        return true;
    }

    // Run-length packets until n pixels are written; `indexed` packets carry map indices,
    // the others pixels of out_size bytes.
    bool decode_runs(uint8_t* out, uint64_t n, uint32_t out_size, bool indexed)
    {
        // Input bytes per element: an index takes one byte however large the map entry it writes.
        uint32_t const element = indexed ? 1 : out_size;
        uint64_t done = 0;
        while (done < n) {
            uint8_t const* p;
            if (!take(1, &p)) return truncated();
            // The low seven bits hold the count less one, so 0x82 repeats one element 3 times and
            // 0x02 is followed by 3 separate ones. The limit n - done keeps the output within the
            // size checked by the caller.
            uint64_t const count = std::min<uint64_t>((*p & 0x7F) + 1, n - done);
            // The flag has to be tested before the next take(), which points p at the packet's
            // data.
            if (*p & 0x80) {
                size_t const at = pos;
                if (!take(element, &p)) return truncated();
                for (uint64_t i = 0; i < count; ++i, out += out_size) {
                    if (!indexed) std::memcpy(out, p, out_size);
                    else if (!write_entry(out, *p, at)) return false;
                }
            } else {
                // Remembered before take() moves the cursor; indices are one byte each, so at + i
                // is the position of the faulty one.
                size_t const at = pos;
                if (!take(count * element, &p)) return truncated();
                for (uint64_t i = 0; i < count; ++i, out += out_size, p += element) {
                    if (!indexed) std::memcpy(out, p, out_size);
                    else if (!write_entry(out, *p, at + i)) return false;
                }
            }
            done += count;
        }
        return true;
    }
};

}  // namespace

hbmp_type_t tga_type(void const* tga, size_t size)
{
    if (size < TGA_HEADER_SIZE) return hbmp_none;
    tga_header_t const h(static_cast<uint8_t const*>(tga));
    // Only the pixel depth and the entry size count here. The image type is not consulted, so a
    // format returned does not mean that tga_decompress supports the image.
    if (h.depth == 8 && h.entry_bits == 0) return hbmp_alpha;
    if ((h.depth == 8 && h.entry_bits == 24) || h.depth == 24) return hbmp_bgr;
    if ((h.depth == 8 && h.entry_bits == 32) || h.depth == 32) return hbmp_bgra;
    return hbmp_none;
}

uint32_t tga_x_size(void const* tga, size_t size)
{
    return size < TGA_HEADER_SIZE ? 0 : read_u16(static_cast<uint8_t const*>(tga) + 12);
}

uint32_t tga_y_size(void const* tga, size_t size)
{
    return size < TGA_HEADER_SIZE ? 0 : read_u16(static_cast<uint8_t const*>(tga) + 14);
}

bool tga_decompress(void* dst, size_t dst_size, void const* tga, size_t tga_size)
{
    if (tga_size < TGA_HEADER_SIZE) {
        error("[tga] %zu bytes are too short for the header.", tga_size);
        return false;
    }
    uint8_t const* data = static_cast<uint8_t const*>(tga);
    tga_header_t const h(data);
    uint64_t const n = uint64_t(h.width) * h.height;

    // Entry bits are rounded up to whole bytes: 15 and 16 both give 2.
    tga_decoder_t d{data, tga_size, TGA_HEADER_SIZE, nullptr, 0, (h.entry_bits + 7) / 8};
    uint8_t const* skip;
    if (!d.take(h.id_length, &skip)) return d.truncated();
    // The colour map, present in colour-mapped images and wherever the header says so,
    // lies between the ID field and the pixels.
    bool const mapped = h.image_type == 1 || h.image_type == 9;
    // A map in an image that does not use it must be stepped over too, or its entries would be
    // read as pixels.
    if (mapped || h.map_type != 0) {
        if (!d.take(size_t(h.map_length) * d.entry_size, &d.map)) return d.truncated();
        d.map_length = h.map_length;
    }

    uint32_t out_size;
    switch (h.image_type) {
    case 1: case 9:
        out_size = d.entry_size;
        // Entries of 0 bytes would pass the size check below and decode to nothing.
        if (out_size == 0) {
            error("[tga] a colour-mapped image without map entries.");
            return false;
        }
        break;
    case 2: case 10:
        if (h.depth != 24 && h.depth != 32) {
            error("[tga] true-colour depth %u is not supported.", h.depth);
            return false;
        }
        out_size = h.depth / 8;
        break;
    case 3:
        out_size = 1;
        break;
    default:
        error("[tga] image type %u is not supported.", h.image_type);
        return false;
    }
    // No overflow is possible: the sides have 16 bits each and an entry has at most (255 + 7) / 8
    // = 32 bytes.
    if (n * out_size > dst_size) {
        error("[tga] the image needs %" PRIu64 " bytes, the buffer holds %zu.", n * out_size, dst_size);
        return false;
    }

    uint8_t* out = static_cast<uint8_t*>(dst);
    uint8_t const* p;
    switch (h.image_type) {
    case 1: {
        size_t const at = d.pos;
        if (!d.take(n, &p)) return d.truncated();
        for (uint64_t i = 0; i < n; ++i, out += out_size)
            if (!d.write_entry(out, p[i], at + i)) return false;
        return true;
    }
    case 2: case 3:
        // Plain pixels are taken in one piece, so data that end early fail before anything is
        // written.
        if (!d.take(n * out_size, &p)) return d.truncated();
        std::memcpy(out, p, n * out_size);
        return true;
    case 9:
        return d.decode_runs(out, n, out_size, true);
    // Only type 10 is left, as the first switch has refused the unknown types.
    default:
        return d.decode_runs(out, n, out_size, false);
    }
}

}  // namespace morva
