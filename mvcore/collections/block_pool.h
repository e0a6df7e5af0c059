// block pools: fixed-size blocks carved from pages that live as long as the pool
#pragma once
#include <cstdint>

namespace morva {

// Hands out blocks of one size. Pages are allocated whole when no block is free and
// released only when the pool is destroyed; blocks in use then become invalid.
class bmem_manager_t {
public:
    bmem_manager_t() {}
    ~bmem_manager_t();

    // Block size (at least a pointer, rounded up to a multiple of the pointer size) and
    // blocks per page of later pages. Must be called before the first alloc.
    void set_pars(unsigned block_size, unsigned blocks_per_page);
    // A free block, or null when a new page cannot be allocated.
    void* alloc();
    // Gives a block back (no check).
    void free(void* block);

    unsigned get_block_size() const { return m_block_size; }
    unsigned get_blocks_per_page() const { return m_blocks_per_page; }

    bmem_manager_t(const bmem_manager_t&) = delete;
    bmem_manager_t& operator=(const bmem_manager_t&) = delete;

private:
    void* m_pages = nullptr;      // each page starts with the previous page
    void* m_free = nullptr;       // each free block starts with the next free block
    uint32_t m_block_size = 0;
    uint32_t m_blocks_per_page = 0;
};

}  // namespace morva
