// images: PNG writer emitting stored deflate blocks, one IDAT chunk per group of rows
#include "mvcore/image/png_writer.h"
#include "mvcore/checksum/checksum.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"

#include <cstring>

namespace morva {

namespace {

// Chunk data never exceed this: a stored block's 5-byte header and its rows. A group holds
// at most PNG_ROW_BYTES_MAX row bytes plus one filter byte per row, so narrow images
// reach almost twice the row limit.
constexpr uint32_t CHUNK_DATA_MAX = 2 * PNG_ROW_BYTES_MAX + 5;

void put_u32_be(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// A chunk assembled in one buffer: length, type, data, then the CRC-32 of type and data.
class png_chunk_t {
public:
    // Starts a new, empty chunk of the given type.
    void start(char const* type)
    {
        std::memcpy(buf + 4, type, 4);
        length = 0;
    }

    uint8_t* data() { return buf + 8; }
    void add(void const* bytes, uint32_t count)
    {
        std::memcpy(buf + 8 + length, bytes, count);
        length += count;
    }
    bool write(file_t* file)
    {
        put_u32_be(buf, length);
        crc32_t crc;
        crc.compute(buf + 4, 4 + length);
        put_u32_be(buf + 8 + length, crc.value());
        return file->write(buf, 12 + length);
    }

    uint32_t length = 0;

private:
    uint8_t buf[12 + CHUNK_DATA_MAX];
};

}  // namespace

bool png_simple_save(file_t* file, hbmp_t const* image)
{
    static uint8_t const signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t colour_type = 0;
    uint32_t bpp = 0;
    switch (image->type) {
    case hbmp_rgb: colour_type = 2; bpp = 3; break;
    case hbmp_rgba: colour_type = 6; bpp = 4; break;
    case hbmp_alpha: colour_type = 0; bpp = 1; break;
    default: break;
    }
    uint32_t const width = image->width, height = image->height;
    uint32_t const row_bytes = width * bpp;
    if (bpp != 0 && (width == 0 || row_bytes > PNG_ROW_BYTES_MAX)) {
        error("[png] a row of %u pixels (%u bytes) can not be written; rows of 1 to %u bytes can.",
              width, row_bytes, PNG_ROW_BYTES_MAX);
        return false;
    }
    if (!file->write(signature, sizeof signature) || bpp == 0) return false;

    png_chunk_t chunk;  // one chunk at a time, on the stack
    chunk.start("IHDR");
    bool ok = true;
    uint8_t ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, colour_type, 0, 0, 0};
    put_u32_be(ihdr, width);
    put_u32_be(ihdr + 4, height);
    chunk.add(ihdr, sizeof ihdr);
    ok = chunk.write(file);

    static uint8_t const zlib_header[2] = {0x78, 0x01};
    chunk.start("IDAT");
    chunk.add(zlib_header, 2);
    ok = ok && chunk.write(file);

    // Rows per stored block, each row a filter byte 0 and the row's bytes.
    uint32_t const rows_per_group = (PNG_ROW_BYTES_MAX / width) / bpp;
    uint8_t const* row = static_cast<uint8_t const*>(image->data);
    adler32_t adler;
    for (uint32_t y = 0; ok && y < height;) {
        uint32_t const rows = rows_per_group < height - y ? rows_per_group : height - y;
        uint32_t const len = (row_bytes + 1) * rows;
        chunk.start("IDAT");
        uint8_t const block[5] = {uint8_t(y + rows == height ? 1 : 0), uint8_t(len), uint8_t(len >> 8),
                                  uint8_t(~len), uint8_t(~len >> 8)};
        chunk.add(block, 5);
        for (uint32_t i = 0; i < rows; ++i, row += row_bytes) {
            uint8_t const filter = 0;
            uint8_t* start = chunk.data() + chunk.length;
            chunk.add(&filter, 1);
            chunk.add(row, row_bytes);
            adler.compute(start, row_bytes + 1);
        }
        ok = chunk.write(file);
        y += rows;
    }

    if (ok) {
        uint8_t checksum[4];
        put_u32_be(checksum, adler.value());
        chunk.start("IDAT");
        chunk.add(checksum, 4);
        ok = chunk.write(file);
    }
    if (ok) {
        chunk.start("IEND");
        ok = chunk.write(file);
    }
    return ok;
}

}  // namespace morva
