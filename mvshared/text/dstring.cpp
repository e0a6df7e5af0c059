// dynamic strings: growable text with its length and capacity in a header before the characters
#include "mvshared/text/dstring.h"

#include <cstdlib>
#include <cstring>

#include "mvshared/system_heap.h"

namespace morva {

namespace {

// Keeps a string as a single pointer to its characters, with length and capacity in the eight
// bytes before them. Capacity 0 marks the shared empty text, which is never written to or freed;
// otherwise the string owns its block. Setting text reuses the block when it fits and replaces it
// when it does not. Direct writing goes through get_buf and then rel_buf, which brings the stored
// length back in line with the characters.
constexpr unsigned HEADER_SIZE = 8;

// The shared empty text: header {0, 0} and a terminator.
struct alignas(8) empty_block_t {
    uint32_t header[2];
    char text[8];
};
empty_block_t empty_block = {{0, 0}, {0}};

char* empty_text()
{
    return empty_block.text;
}

}  // namespace

unsigned dstring_t::block_size(unsigned length)
{
    // Header and terminator count too: 23 characters need 32 bytes and get 32, 24 need 33 and get
    // 64, and 120 need 129 and get 132.
    unsigned need = length + HEADER_SIZE + 1;
    if (need <= 32)
        return 32;
    if (need <= 64)
        return 64;
    if (need <= 128)
        return 128;
    return (need + 3) & ~3u;
}

char* dstring_t::allocate(unsigned length)
{
    unsigned size = block_size(length);
    uint32_t* block = static_cast<uint32_t*>(system_alloc(size));
    block[0] = 0;
    block[1] = size - HEADER_SIZE;
    char* text = reinterpret_cast<char*>(block + 2);
    text[0] = 0;
    return text;
}

dstring_t::dstring_t() : m_text(empty_text()) {}

dstring_t::dstring_t(const char* text) : m_text(empty_text())
{
    set(text);
}

dstring_t::dstring_t(const char* text, unsigned length) : m_text(empty_text())
{
    set(text, length);
}

dstring_t::~dstring_t()
{
    release();
}

void dstring_t::release()
{
    if (capacity() != 0)
        system_free(header());
    m_text = empty_text();
}

void dstring_t::set(const char* text)
{
    set(text, text ? static_cast<unsigned>(strlen(text)) : 0);
}

void dstring_t::set(const char* text, unsigned length)
{
    // The shared text has capacity 0 and so never passes this test, even for length 0. memmove
    // allows the source to lie inside this same buffer.
    if (capacity() >= length + 1) {
        memmove(m_text, text, length);
        m_text[length] = 0;
        header()[0] = length;
        return;
    }
    if (length == 0) {
        release();
        return;
    }
    char* fresh = allocate(length);
    memcpy(fresh, text, length);
    fresh[length] = 0;
    // The old block is freed only after the copy, since text may point into it.
    release();
    m_text = fresh;
    header()[0] = length;
}

char* dstring_t::get_buf(unsigned size)
{
    if (capacity() < size + 1) {
        char* fresh = allocate(size);
        unsigned keep = length();
        memcpy(fresh, m_text, keep + 1);
        // The header is written through fresh because m_text still points at the old block.
        reinterpret_cast<uint32_t*>(fresh)[-2] = keep;
        release();
        m_text = fresh;
    }
    m_text[size] = 0;
    return m_text;
}

void dstring_t::rel_buf(long length)
{
    if (capacity() == 0)
        return;
    // The search stops at capacity less one, which leaves room for the terminator even if the
    // caller wrote no zero.
    unsigned n = length < 0 ? static_cast<unsigned>(strnlen(m_text, capacity() - 1)) : static_cast<unsigned>(length);
    if (n > capacity() - 1)
        n = capacity() - 1;
    header()[0] = n;
    m_text[n] = 0;
}

}  // namespace morva
