// data cache: an arena of equal blocks that callers copy data into until the whole cache is reset
#include "mvshared/process/data_cache.h"

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

#include <cstring>

namespace morva {

// Hands out slots of equal blocks, first fit, and takes them back only all together. alloc
// searches the table from its start and adds one block when none has room; free_all just rewinds
// the used counts, so old slots are then overwritten. Growing the table moves only the block
// records, so slot addresses stay valid.
data_cache_t::~data_cache_t()
{
    if (!mem_sys_free)
        return;
    for (unsigned i = 0; i < m_count; ++i)
        mem_sys_free(m_blocks[i].memory);
    if (m_blocks)
        mem_sys_free(m_blocks);
    m_blocks = nullptr;
    m_count = 0;
}

void* data_cache_t::alloc(unsigned size, const void* source)
{
    // Worked out in 64 bits so that a huge size cannot wrap to a small one: 5 becomes 8, and
    // 0xFFFFFFFF becomes 0x100000000, which is refused.
    uint64_t rounded = (static_cast<uint64_t>(size) + 3) & ~uint64_t(3);
    if (rounded > m_block_size)
        return nullptr;
    unsigned need = static_cast<unsigned>(rounded);

    uint8_t* slot = nullptr;
    for (unsigned i = 0; i < m_count && !slot; ++i) {
        block_t& block = m_blocks[i];
        if (block.size - block.used >= need) {
            slot = block.memory + block.used;
            block.used += need;
        }
    }
    if (!slot) {
        if (!mem_sys_alloc || !mem_sys_realloc) {
            error("[data_cache] The host's system allocator is not bound");
            return nullptr;
        }
        auto* table = static_cast<block_t*>(mem_sys_realloc(m_blocks, (m_count + 1) * sizeof(block_t)));
        if (!table) {
            error("[data_cache] Out of memory for the block table (%u blocks)", m_count + 1);
            return nullptr;
        }
        // Kept before the block is requested, since realloc may have moved the table; if that
        // request fails, m_count still covers just the old blocks.
        m_blocks = table;
        auto* memory = static_cast<uint8_t*>(mem_sys_alloc(m_block_size));
        if (!memory) {
            error("[data_cache] Out of memory for a block of %u bytes", m_block_size);
            return nullptr;
        }
        m_blocks[m_count] = block_t{memory, need, m_block_size};
        ++m_count;
        slot = memory;
    }
    if (source)
        memcpy(slot, source, size);
    return slot;
}

void data_cache_t::free_all()
{
    for (unsigned i = 0; i < m_count; ++i)
        m_blocks[i].used = 0;
}

void* data_cache_t::get_head() const
{
    return m_count ? m_blocks[0].memory : nullptr;
}

}  // namespace morva
