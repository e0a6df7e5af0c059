// model file bytes: bounded little-endian reads over a loaded model file, never past its end
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morva {

// A view of one loaded file. Every read checks its bytes against the size and answers 0
// outside it; the checks of a loader use holds() and text() before trusting a value.
// Values are assembled byte by byte, so no read depends on the alignment of an offset.
class model_bytes_t {
public:
    model_bytes_t(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

    // Whether the bytes [offset, offset + length) lie inside the file.
    bool holds(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }
    // Whether count records of record_size bytes from offset lie inside the file.
    bool holds(uint64_t offset, uint64_t count, uint64_t record_size) const
    {
        if (record_size && count > m_size / record_size)
            return false;  // more bytes than the whole file
        return holds(offset, count * record_size);
    }

    uint8_t u8(uint64_t offset) const { return holds(offset, 1) ? m_data[offset] : 0; }
    uint16_t u16(uint64_t offset) const
    {
        if (!holds(offset, 2))
            return 0;
        const uint8_t* p = m_data + offset;
        return uint16_t(p[0] | p[1] << 8);
    }
    uint32_t u32(uint64_t offset) const
    {
        if (!holds(offset, 4))
            return 0;
        const uint8_t* p = m_data + offset;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint64_t u64(uint64_t offset) const
    {
        if (!holds(offset, 8))
            return 0;
        return uint64_t(u32(offset)) | uint64_t(u32(offset + 4)) << 32;
    }
    float f32(uint64_t offset) const
    {
        const uint32_t bits = u32(offset);
        float value;
        memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Reads count floats from offset into out (zeros outside the file).
    void floats(uint64_t offset, float* out, unsigned count) const
    {
        for (unsigned i = 0; i < count; ++i)
            out[i] = f32(offset + 4 * uint64_t(i));
    }

    // The zero-terminated text at offset when its terminator lies before end (and inside
    // the file); null otherwise.
    const char* text(uint64_t offset, uint64_t end) const
    {
        if (end > m_size)
            end = m_size;
        if (offset >= end)
            return nullptr;
        const void* zero = memchr(m_data + offset, 0, size_t(end - offset));
        return zero ? reinterpret_cast<const char*>(m_data + offset) : nullptr;
    }
    // The address of a byte inside the file, or null.
    const uint8_t* at(uint64_t offset, uint64_t length) const { return holds(offset, length) ? m_data + offset : nullptr; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace morva
