// short CRCs (16 down to 4 bits) over tables built at core start-up
#include "mvcore/checksum/checksum.h"

namespace morva {

namespace {

uint32_t table16[256], table14[256], table12[256], table10[256], table8[256], table6[256], table4[256];

// Shifts the start value left 8 times, XORing the polynomial after every shift in which
// the register's top bit was set, and keeps the low width bits.
void build_table(uint32_t* table, unsigned width, uint32_t poly, unsigned start_shift)
{
    const uint32_t top = 1u << (width - 1);
    const uint32_t mask = (1u << width) - 1;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << start_shift;
        for (int k = 0; k < 8; ++k) {
            const bool top_set = (r & top) != 0;
            r <<= 1;
            if (top_set)
                r ^= poly;
        }
        table[i] = r & mask;
    }
}

// Register aligned to its top: the byte meets the register's high 8 bits.
unsigned crc_aligned(const uint32_t* table, unsigned width, const void* data, unsigned size)
{
    if (!data)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint32_t mask = (1u << width) - 1;
    uint32_t crc = 0;
    for (unsigned i = 0; i < size; ++i)
        crc = ((crc << 8) ^ table[((crc >> (width - 8)) ^ p[i]) & 0xFF]) & mask;
    return crc;
}

// Registers of 8 bits or fewer: the byte is XORed into the register directly.
unsigned crc_narrow(const uint32_t* table, unsigned width, const void* data, unsigned size)
{
    if (!data)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = 0;
    for (unsigned i = 0; i < size; ++i)
        crc = table[(p[i] ^ crc) & 0xFF];
    return crc & ((1u << width) - 1);
}

}  // namespace

crc_initializer_t::crc_initializer_t()
{
    build_table(table16, 16, 0x1021, 8);
    build_table(table14, 14, 0x202D, 6);
    build_table(table12, 12, 0x80F, 4);
    build_table(table10, 10, 0x233, 2);
    build_table(table8, 8, 0x07, 0);
    build_table(table6, 6, 0x23, 0);
    build_table(table4, 4, 0x3, 0);
}

unsigned crc16(const void* data, unsigned size) { return crc_aligned(table16, 16, data, size); }
unsigned crc14(const void* data, unsigned size) { return crc_aligned(table14, 14, data, size); }
unsigned crc12(const void* data, unsigned size) { return crc_aligned(table12, 12, data, size); }
unsigned crc10(const void* data, unsigned size) { return crc_aligned(table10, 10, data, size); }
unsigned crc8(const void* data, unsigned size) { return crc_narrow(table8, 8, data, size); }
unsigned crc6(const void* data, unsigned size) { return crc_narrow(table6, 6, data, size); }
unsigned crc4(const void* data, unsigned size) { return crc_narrow(table4, 4, data, size); }

}  // namespace morva
