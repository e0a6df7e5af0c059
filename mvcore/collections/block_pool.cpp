// block pools: fixed-size blocks carved from pages that live as long as the pool
#include "mvcore/collections/block_pool.h"

#include <cstddef>
#include <new>

namespace morva {

bmem_manager_t::~bmem_manager_t()
{
    while (m_pages) {
        // The link to the previous page lies inside the page, so it is read before the page is
        // deleted.
        void* previous = *static_cast<void**>(m_pages);
        delete[] static_cast<char*>(m_pages);
        m_pages = previous;
    }
    m_free = nullptr;
}

void bmem_manager_t::set_pars(unsigned block_size, unsigned blocks_per_page)
{
    const unsigned word = sizeof(void*);
    if (block_size < word)
        block_size = word;
    // Rounding up keeps each block's link aligned: with 8-byte pointers, 20 becomes 24.
    m_block_size = (block_size + word - 1) / word * word;
    m_blocks_per_page = blocks_per_page;
}

void* bmem_manager_t::alloc()
{
    if (!m_free) {
        if (m_block_size == 0 || m_blocks_per_page == 0)
            return nullptr;
        // The extra pointer at the page's start holds the link to the previous page.
        size_t bytes = static_cast<size_t>(m_blocks_per_page) * m_block_size + sizeof(void*);
        char* page = new (std::nothrow) char[bytes];
        if (!page)
            return nullptr;
        *reinterpret_cast<void**>(page) = m_pages;
        m_pages = page;
        // Chain the page's blocks in address order.
        char* first = page + sizeof(void*);
        for (unsigned i = 0; i < m_blocks_per_page; ++i) {
            char* block = first + static_cast<size_t>(i) * m_block_size;
            *reinterpret_cast<void**>(block) = i + 1 < m_blocks_per_page ? block + m_block_size : nullptr;
        }
        m_free = first;
    }
    void* block = m_free;
    // The block's first word is the link to the next free block. It is not cleared, so callers get
    // uninitialised memory.
    m_free = *static_cast<void**>(block);
    return block;
}

// The link overwrites the block's first word, and the next alloc returns this same block.
void bmem_manager_t::free(void* block)
{
    *static_cast<void**>(block) = m_free;
    m_free = block;
}

}  // namespace morva
