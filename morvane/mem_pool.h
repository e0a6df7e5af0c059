// memory pool of the host: best-fit blocks with splitting, coalescing and compaction
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

class c_item_t;

// Every block of a pool starts with this header; its data follow it.
struct mm_block_t {
    mm_block_t* prev;  // the block before it in address order, or null
    mm_block_t* next;  // the block after it in address order, or null
    size_t size;       // data bytes behind the header; bit 0 set while in use
    c_item_t* owner;   // the item whose data the block holds, or null
};

// A free block keeps its place in the free list inside its first data bytes: the ordered
// list has one entry per distinct size, equal sizes hang off that entry in a chain.
struct mm_free_links_t {
    mm_block_t* larger;      // list entries only
    mm_block_t* smaller;     // list entries only
    mm_block_t* chain_next;  // next block of the same size
    mm_block_t* chain_prev;  // null for the list entry itself
};

// The block layout is pointer-sized, so the sizes come from the records themselves:
// headers are 32 bytes on 64-bit (16 in a 32-bit layout), block sizes are a multiple of
// the strictest fundamental alignment so that every header and data start stays aligned,
// a block holds at least its free-list links, and a remainder is split off only when it
// can hold a header and the smallest block.
constexpr size_t MM_HEADER_SIZE = sizeof(mm_block_t);
constexpr size_t MM_GRANULE = alignof(std::max_align_t);
constexpr size_t MM_MIN_DATA = (sizeof(mm_free_links_t) + MM_GRANULE - 1) & ~(MM_GRANULE - 1);
constexpr size_t MM_SPLIT_MIN = MM_HEADER_SIZE + MM_MIN_DATA;
static_assert(MM_HEADER_SIZE % MM_GRANULE == 0, "headers keep the data aligned");

// At most this many pools; the host adds one.
constexpr unsigned MM_POOLS_MAX = 8;

// What a pool asks of the manager whose items own its blocks.
class mm_pool_client_t {
public:
    virtual ~mm_pool_client_t() {}
    // Lets the least recently used item that can give up its memory do so; false when
    // no item could.
    virtual bool evict_step() = 0;
    // Whether the item's data may move (neither fixed nor busy).
    virtual bool can_move(c_item_t* owner) = 0;
    // Told before and after an item's data are copied to their new place.
    virtual void pre_move(c_item_t* owner, void* old_data, void* new_data) = 0;
    virtual void post_move(c_item_t* owner, void* old_data, void* new_data) = 0;
};

class mm_pool_t {
public:
    explicit mm_pool_t(mm_pool_client_t* client = nullptr) : m_client(client) {}

    // The data size of a block for a request of n bytes.
    static size_t block_size_for(size_t n);
    static mm_block_t* block_of(void* data) { return reinterpret_cast<mm_block_t*>(static_cast<char*>(data) - MM_HEADER_SIZE); }
    static void* data_of(mm_block_t* block) { return reinterpret_cast<char*>(block) + MM_HEADER_SIZE; }
    static bool in_use(const mm_block_t* block) { return (block->size & 1) != 0; }
    static size_t data_size(const mm_block_t* block) { return block->size & ~size_t(1); }

    // Makes the area one free block (start aligned up, size cut down to whole granules).
    bool add_pool(void* memory, size_t size);
    // Takes a pool out when it is one free block again; otherwise lists its blocks and
    // keeps it (false).
    bool remove_pool(unsigned index);

    // A block of at least n data bytes, the data pointer or null. Item data (an owner)
    // take the low end of the chosen free block, raw blocks the high end. When no free
    // block is large enough, items are evicted and the pool compacted first; when that
    // does not help either, the request is reported and null returned.
    void* alloc(size_t n, c_item_t* owner);
    // Returns a block; its free neighbours are merged with it.
    void free(void* data);

    // Moves item data towards the start of each pool until a free block of at least size
    // bytes exists (SIZE_MAX: the whole pool). Fixed and busy items and raw blocks stay.
    void compact(size_t size);

    // Walks every pool checking links and sizes; the messages of "mm_check".
    bool check() const;

    size_t largest_free() const { return m_largest ? data_size(m_largest) : 0; }
    unsigned pool_count() const { return m_pool_count; }
    void* pool_memory(unsigned index) const { return m_pools[index].start; }
    size_t pool_size(unsigned index) const { return m_pools[index].size; }
    mm_block_t* first_block(unsigned index) const { return reinterpret_cast<mm_block_t*>(m_pools[index].start); }
    uint64_t allocated_bytes() const { return m_allocated; }
    uint64_t freed_bytes() const { return m_freed; }

private:
    struct pool_t {
        void* start;
        size_t size;
    };

    static mm_free_links_t* links(mm_block_t* block) { return static_cast<mm_free_links_t*>(data_of(block)); }
    char* extent_end(const mm_block_t* block) const;
    void list_insert(mm_block_t* block);
    void list_remove(mm_block_t* block);
    mm_block_t* merge_free(mm_block_t* block);
    void* take(mm_block_t* block, size_t size, c_item_t* owner);

    mm_pool_client_t* m_client;
    pool_t m_pools[MM_POOLS_MAX] = {};
    unsigned m_pool_count = 0;
    mm_block_t* m_largest = nullptr;  // the head of the free list
    uint64_t m_allocated = 0;
    uint64_t m_freed = 0;
};

}  // namespace morva
