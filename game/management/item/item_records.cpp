// map item records: the little-endian fields of item and node records in the binary map
#include "game/management/item/item_records.h"

#include <cstring>

namespace morva {

namespace {

// Moves integers, floats and vectors between memory and the little-endian bytes of a record. Bytes
// are picked out and joined by shifts, so the layout doesn't depend on the host's byte order:
// 0x12345678 is stored as 78 56 34 12. Signed and float values travel as their bit patterns
// through the unsigned helpers. Every function passes on a failed read or write as false, and the
// readers that assemble a value assign it only after all its bytes have arrived.
bool write_word(file_t& file, uint32_t bits)
{
    const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    return file.write(bytes, 4);
}

bool read_word(file_t& file, uint32_t* bits)
{
    uint8_t bytes[4];
    if (!file.read(bytes, 4))
        return false;
    *bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

}  // namespace

bool record_write_u8(file_t& file, uint8_t value)
{
    return file.write(&value, 1);
}

bool record_write_u16(file_t& file, uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    return file.write(bytes, 2);
}

// The cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
bool record_write_i16(file_t& file, int16_t value)
{
    return record_write_u16(file, static_cast<uint16_t>(value));
}

bool record_write_u32(file_t& file, uint32_t value)
{
    return write_word(file, value);
}

bool record_write_i32(file_t& file, int32_t value)
{
    return write_word(file, static_cast<uint32_t>(value));
}

bool record_write_f32(file_t& file, float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0 travels as 0x3F800000, not as
    // the integer 1.
    std::memcpy(&bits, &value, 4);
    return write_word(file, bits);
}

bool record_write_vec3(file_t& file, const vec3& value)
{
    // Stops at the first component that fails, so a false answer can leave x, or x and y, already
    // written.
    return record_write_f32(file, value.x) && record_write_f32(file, value.y) && record_write_f32(file, value.z);
}

bool record_read_u8(file_t& file, uint8_t* value)
{
    return file.read(value, 1);
}

bool record_read_u16(file_t& file, uint16_t* value)
{
    uint8_t bytes[2];
    if (!file.read(bytes, 2))
        return false;
    *value = uint16_t(bytes[0] | bytes[1] << 8);
    return true;
}

// Undoes record_write_i16: the bytes FE FF join to 0xFFFE, which the cast turns back into -2.
bool record_read_i16(file_t& file, int16_t* value)
{
    uint16_t bits;
    if (!record_read_u16(file, &bits))
        return false;
    *value = static_cast<int16_t>(bits);
    return true;
}

bool record_read_u32(file_t& file, uint32_t* value)
{
    return read_word(file, value);
}

bool record_read_i32(file_t& file, int32_t* value)
{
    uint32_t bits;
    if (!read_word(file, &bits))
        return false;
    *value = static_cast<int32_t>(bits);
    return true;
}

bool record_read_f32(file_t& file, float* value)
{
    uint32_t bits;
    if (!read_word(file, &bits))
        return false;
    // Reached only with a complete word, so a failed read leaves the caller's default in place.
    std::memcpy(value, &bits, 4);
    return true;
}

bool record_read_vec3(file_t& file, vec3* value)
{
    // Read into a copy, so that a record cut inside the vector leaves it whole.
    vec3 v = *value;
    if (!record_read_f32(file, &v.x) || !record_read_f32(file, &v.y) || !record_read_f32(file, &v.z))
        return false;
    *value = v;
    return true;
}

}  // namespace morva
