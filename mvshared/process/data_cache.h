// data cache: an arena of equal blocks that callers copy data into until the whole cache is reset
#pragma once
#include <cstdint>

namespace morva {

// Slots are handed out 4-byte aligned from the first block with room; the blocks come
// from the host's system allocator and stay for the cache's whole life.
class data_cache_t {
public:
    static constexpr unsigned DEFAULT_BLOCK_SIZE = 0x20000;

    data_cache_t() : data_cache_t(DEFAULT_BLOCK_SIZE) {}
    explicit data_cache_t(unsigned block_size) : m_block_size(block_size) {}
    ~data_cache_t();

    // A slot of size bytes (rounded up to a multiple of 4), filled from source when it is
    // given. Null for a request larger than a block, or when no new block can be had
    // (with an error).
    void* alloc(unsigned size, const void* source = nullptr);
    // Every block becomes empty again; the blocks are kept and reused in the same order.
    void free_all();
    // The first block's memory; null while the cache has no block.
    void* get_head() const;

    unsigned get_block_count() const { return m_count; }
    unsigned get_block_size() const { return m_block_size; }

    data_cache_t(const data_cache_t&) = delete;
    data_cache_t& operator=(const data_cache_t&) = delete;

private:
    struct block_t {
        uint8_t* memory;
        unsigned used;
        unsigned size;
    };

    block_t* m_blocks = nullptr;
    unsigned m_count = 0;
    unsigned m_block_size;
};

}  // namespace morva
