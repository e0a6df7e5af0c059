// checksums: CRC-32 and Adler-32 of zip and PNG, and the short CRC family
#pragma once
#include <cstdint>

namespace morva {

class string;

// Running CRC-32 (the reflected 0xEDB88320 polynomial of zip and PNG); successive
// compute calls continue one checksum. 0 for an empty input.
class crc32_t {
public:
    crc32_t() = default;
    // Null data or a zero size leave the value unchanged.
    void compute(const void* data, unsigned size);
    // The text without its terminator.
    void compute(const string& text);
    uint32_t value() const { return crc; }

    uint32_t crc = 0;
};

// The CRC-32 of one block.
uint32_t crc32(const void* data, unsigned size);

// Running Adler-32: the low sum starts at 1, the high sum at 0.
class adler32_t {
public:
    adler32_t() = default;
    // Null data or a zero size leave the sums unchanged.
    void compute(const void* data, unsigned size);
    uint32_t value() const { return (high_sum << 16) | low_sum; }

    uint32_t low_sum = 1;
    uint32_t high_sum = 0;
};

// Short CRCs: start 0, no final XOR, most significant bit first. Their tables are
// built by crc_initializer_t at core start-up; before that they give wrong values.
unsigned crc16(const void* data, unsigned size);  // CRC-16/XMODEM
unsigned crc14(const void* data, unsigned size);
unsigned crc12(const void* data, unsigned size);  // CRC-12/DECT
unsigned crc10(const void* data, unsigned size);  // CRC-10/ATM
unsigned crc8(const void* data, unsigned size);   // CRC-8/SMBUS
// crc6 and crc4 see only the low 6 or 4 bits of each byte.
unsigned crc6(const void* data, unsigned size);
unsigned crc4(const void* data, unsigned size);

// Constructing one fills the short CRC tables; the destructor does nothing.
class crc_initializer_t {
public:
    crc_initializer_t();
};

}  // namespace morva
