// dynamic strings: growable text with its length and capacity in a header before the characters
#pragma once
#include <cstdint>

namespace morva {

// One pointer to the characters; in front of them two 32-bit words hold the length and
// the capacity (bytes for characters and terminator). Every empty string shares one
// static text of capacity 0, and storage of capacity 0 is never freed. Buffers come from
// the host's system allocator in blocks of 32, 64 or 128 bytes, beyond that rounded up
// to a multiple of 4.
class dstring_t {
public:
    dstring_t();
    explicit dstring_t(const char* text);
    dstring_t(const char* text, unsigned length);
    ~dstring_t();

    // Copies in place when the capacity holds the text, else takes a new buffer (the
    // shared empty text for length 0) and frees the old one.
    void set(const char* text, unsigned length);
    void set(const char* text);

    // Room for size characters: a smaller buffer is replaced by one sized for size that
    // keeps the current characters. A zero is written at position size. The caller
    // writes the text and calls rel_buf.
    char* get_buf(unsigned size);
    // Stores the length after a write into the buffer (negative: up to the first zero)
    // and terminates the text there.
    void rel_buf(long length);

    const char* c_str() const { return m_text; }
    unsigned length() const { return header()[0]; }
    unsigned capacity() const { return header()[1]; }

    // The block size for a text of length characters.
    static unsigned block_size(unsigned length);

    dstring_t(const dstring_t&) = delete;
    dstring_t& operator=(const dstring_t&) = delete;

private:
    const uint32_t* header() const { return reinterpret_cast<const uint32_t*>(m_text) - 2; }
    uint32_t* header() { return reinterpret_cast<uint32_t*>(m_text) - 2; }
    void release();
    // A new buffer for length characters, length stored as 0.
    static char* allocate(unsigned length);

    char* m_text;
};

}  // namespace morva
