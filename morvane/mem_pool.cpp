// memory pool of the host: best-fit blocks with splitting, coalescing and compaction
#include "morvane/mem_pool.h"

#include <cstdint>
#include <cstring>

#include "mvcore/messages.h"

namespace morva {

namespace {

// The compaction walk remembers this many of the free blocks it has passed.
constexpr unsigned REMEMBERED_FREE = 4;

}  // namespace

// Rounds a request up to whole granules, so sizes stay even and bit 0 of mm_block_t::size remains
// free for the in-use mark. A request for zero bytes still gets MM_MIN_DATA.
size_t mm_pool_t::block_size_for(size_t n)
{
    if (n <= MM_MIN_DATA)
        return MM_MIN_DATA;
    // Rounding up this close to SIZE_MAX would wrap to a tiny size. The largest multiple of the
    // granule is returned instead; no block can reach it, so alloc ends in its error path.
    if (n > SIZE_MAX - MM_GRANULE)
        return SIZE_MAX & ~(MM_GRANULE - 1);
    // With 16-byte granules, n = 100 gives 115 & ~15 = 112, and n = 112 stays 112.
    return (n + MM_GRANULE - 1) & ~(MM_GRANULE - 1);
}

// Finds where a block's space ends, including a gap that its size field leaves out: at the next
// header or, for the last block, at the end of the pool that contains its address.
char* mm_pool_t::extent_end(const mm_block_t* block) const
{
    if (block->next)
        return reinterpret_cast<char*>(block->next);
    const char* address = reinterpret_cast<const char*>(block);
    for (unsigned i = 0; i < m_pool_count; ++i) {
        char* start = static_cast<char*>(m_pools[i].start);
        if (address >= start && address < start + m_pools[i].size)
            return start + m_pools[i].size;
    }
    return static_cast<char*>(data_of(const_cast<mm_block_t*>(block))) + data_size(block);
}

// The list runs from the largest size down; a block of a size already listed joins the
// chain behind that entry.
void mm_pool_t::list_insert(mm_block_t* block)
{
    // The size must be final before the call, because the block's place is found from it.
    const size_t size = data_size(block);
    mm_free_links_t* own = links(block);
    mm_block_t* larger = nullptr;
    mm_block_t* entry = m_largest;
    while (entry && data_size(entry) > size) {
        larger = entry;
        entry = links(entry)->smaller;
    }
    // An equal size goes in right behind the entry, so the ordered list stays untouched: with 256
    // and 64 listed, another 64 becomes chain_next of the first 64.
    if (entry && data_size(entry) == size) {
        mm_free_links_t* head = links(entry);
        own->larger = own->smaller = nullptr;
        own->chain_prev = entry;
        own->chain_next = head->chain_next;
        if (head->chain_next)
            links(head->chain_next)->chain_prev = block;
        head->chain_next = block;
        return;
    }
    own->larger = larger;
    own->smaller = entry;
    own->chain_next = own->chain_prev = nullptr;
    if (larger)
        links(larger)->smaller = block;
    else
        m_largest = block;
    if (entry)
        links(entry)->larger = block;
}

// Works from the links stored in the block's data, so it has to run before anything is written to
// those bytes.
void mm_pool_t::list_remove(mm_block_t* block)
{
    mm_free_links_t* own = links(block);
    if (own->chain_prev) {
        links(own->chain_prev)->chain_next = own->chain_next;
        if (own->chain_next)
            links(own->chain_next)->chain_prev = own->chain_prev;
        return;
    }
    // A list entry: the next block of its chain takes its place, or the entry goes.
    mm_block_t* replacement = own->chain_next;
    // The replacement keeps its own chain_next, so the rest of the chain stays attached to it.
    if (replacement) {
        mm_free_links_t* rep = links(replacement);
        rep->chain_prev = nullptr;
        rep->larger = own->larger;
        rep->smaller = own->smaller;
    }
    mm_block_t* after_larger = replacement ? replacement : own->smaller;
    mm_block_t* after_smaller = replacement ? replacement : own->larger;
    if (own->larger)
        links(own->larger)->smaller = after_larger;
    else
        m_largest = after_larger;
    if (own->smaller)
        links(own->smaller)->larger = after_smaller;
}

bool mm_pool_t::add_pool(void* memory, size_t size)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    // At an address ending in 8 with 16-byte granules this is (16 - 8) & 15 = 8. The outer mask
    // turns the 16 of an aligned address into 0.
    const size_t skip = (MM_GRANULE - (address & (MM_GRANULE - 1))) & (MM_GRANULE - 1);
    if (!memory || m_pool_count == MM_POOLS_MAX || size < skip + MM_SPLIT_MIN) {
        error("[mem] Failed to add memory pool.");
        return false;
    }
    // If 1000 bytes were given at that address, 992 remain, which is 62 whole granules; on 64-bit
    // the free block then has 992 - 32 = 960 data bytes.
    size = (size - skip) & ~(MM_GRANULE - 1);
    mm_block_t* block = reinterpret_cast<mm_block_t*>(static_cast<char*>(memory) + skip);
    block->prev = block->next = nullptr;
    block->size = size - MM_HEADER_SIZE;
    block->owner = nullptr;
    m_pools[m_pool_count++] = {block, size};
    list_insert(block);
    return true;
}

bool mm_pool_t::remove_pool(unsigned index)
{
    if (index >= m_pool_count)
        return false;
    mm_block_t* first = first_block(index);
    // Adjacent free blocks are merged when freed, so an empty pool is a single free block; a used
    // first block or any second block means that something is still in use.
    if (in_use(first) || first->next) {
        unsigned entries = 0;
        size_t occupied = 0;
        for (mm_block_t* block = first; block; block = block->next) {
            if (!in_use(block))
                continue;
            message("  %p %zu bytes", data_of(block), data_size(block));
            ++entries;
            occupied += data_size(block);
        }
        message("%u entries, %zu bytes occupied", entries, occupied);
        return false;
    }
    list_remove(first);
    // Later pools move down by one, so an index a caller has kept for one of them no longer fits.
    for (unsigned i = index + 1; i < m_pool_count; ++i)
        m_pools[i - 1] = m_pools[i];
    --m_pool_count;
    return true;
}

// Marks a free block (already out of the list) used for size bytes; a remainder large
// enough for a block of its own becomes a free block: behind item data, before raw data.
void* mm_pool_t::take(mm_block_t* block, size_t size, c_item_t* owner)
{
    // On 64-bit MM_SPLIT_MIN is 32 + 32 = 64. Taking 112 from a 256-byte block leaves 144, enough
    // for a free block of 112 data bytes; taking 208 leaves 48, which stays a gap.
    const size_t remainder = data_size(block) - size;
    if (remainder >= MM_SPLIT_MIN) {
        if (owner) {
            mm_block_t* rest = reinterpret_cast<mm_block_t*>(static_cast<char*>(data_of(block)) + size);
            rest->prev = block;
            rest->next = block->next;
            if (rest->next)
                rest->next->prev = rest;
            block->next = rest;
            rest->size = remainder - MM_HEADER_SIZE;
            rest->owner = nullptr;
            list_insert(rest);
        } else {
            // The old header stays with the free low part and a new one is placed remainder bytes
            // in. For 112 out of 256, it sits at 144, its data run from 176 to 288, and 288 is
            // where the old block ended.
            mm_block_t* used = reinterpret_cast<mm_block_t*>(reinterpret_cast<char*>(block) + remainder);
            used->prev = block;
            used->next = block->next;
            if (used->next)
                used->next->prev = used;
            block->next = used;
            block->size = remainder - MM_HEADER_SIZE;
            list_insert(block);
            block = used;
        }
    }
    // A small remainder stays behind the block as a gap that freeing gives back.
    block->size = size | 1;
    block->owner = owner;
    return data_of(block);
}

void* mm_pool_t::alloc(size_t n, c_item_t* owner)
{
    const size_t size = block_size_for(n);
    if (!m_largest && m_client)
        m_client->evict_step();
    // Eviction comes before compaction. The largest size is read again after each step, and the
    // loop ends when a block fits or the client has nothing more to give up.
    while (largest_free() < size && m_client && m_client->evict_step()) {
    }
    if (largest_free() < size)
        compact(size);
    if (largest_free() < size) {
        error("[mem] unable to get an empty memory block...");
        return nullptr;
    }
    mm_block_t* entry = m_largest;
    // Goes down to the smallest size that still fits: with 512, 256 and 64 listed and 112 wanted,
    // it stops at 256.
    while (links(entry)->smaller && data_size(links(entry)->smaller) >= size)
        entry = links(entry)->smaller;
    // A chain member is preferred, because removing it leaves the ordered list as it is; the entry
    // itself goes only when it is the last of its size.
    mm_block_t* chosen = links(entry)->chain_next ? links(entry)->chain_next : entry;
    list_remove(chosen);
    // Counts the rounded size without any gap, the same figure free later adds to m_freed. Moves
    // in compact change neither total.
    m_allocated += size;
    return take(chosen, size, owner);
}

// A free block (not in the list) absorbs its free neighbours and any gap up to the next
// block, then enters the list; the resulting block is returned.
mm_block_t* mm_pool_t::merge_free(mm_block_t* block)
{
    mm_block_t* first = block;
    mm_block_t* last = block;
    if (block->prev && !in_use(block->prev)) {
        list_remove(block->prev);
        first = block->prev;
    }
    if (block->next && !in_use(block->next)) {
        list_remove(block->next);
        last = block->next;
    }
    // Must be taken before the links change, since extent_end reads last->next.
    char* end = extent_end(last);
    first->next = last->next;
    if (first->next)
        first->next->prev = first;
    // Measured by address, so absorbed headers and gaps turn into data: neighbours of 64 and 112
    // bytes become 64 + 32 + 112 = 208 on 64-bit.
    first->size = static_cast<size_t>(end - static_cast<char*>(data_of(first)));
    first->owner = nullptr;
    list_insert(first);
    return first;
}

void mm_pool_t::free(void* data)
{
    if (!data)
        return;
    // The header is found by stepping back from data, so this must be the block's current data
    // pointer, not one from before a compaction.
    mm_block_t* block = block_of(data);
    if (!in_use(block)) {
        error("[mem] The memory block %p is not in use.", data);
        return;
    }
    block->size = data_size(block);
    m_freed += block->size;
    merge_free(block);
}

// Walks each pool upwards. An item slides into free space directly before it, which pushes that
// space up, or is copied into a free block passed earlier. The client learns of new addresses only
// through pre_move and post_move. The first free block that is large enough ends the work for all
// pools.
void mm_pool_t::compact(size_t size)
{
    for (unsigned p = 0; p < m_pool_count; ++p) {
        mm_block_t* remembered[REMEMBERED_FREE] = {};
        unsigned next_slot = 0;
        auto remember = [&](mm_block_t* block) {
            // A block can be met again when the pool's last item is merged into the free block
            // before it; it must not fill two slots.
            for (mm_block_t* known : remembered)
                if (known == block)
                    return;
            remembered[next_slot] = block;
            next_slot = (next_slot + 1) % REMEMBERED_FREE;
        };
        auto forget = [&](mm_block_t* block) {
            for (mm_block_t*& known : remembered)
                if (known == block)
                    known = nullptr;
        };

        mm_block_t* block = first_block(p);
        while (block) {
            if (!in_use(block)) {
                if (data_size(block) >= size)
                    return;
                remember(block);
                block = block->next;
                continue;
            }
            c_item_t* owner = block->owner;
            if (!owner || !m_client || !m_client->can_move(owner)) {
                block = block->next;
                continue;
            }
            const size_t used = data_size(block);
            void* old_data = data_of(block);
            mm_block_t* before = block->prev;
            // The last block does not slide, as the space behind it is bounded here by a following
            // header. It can still be copied into the free block before it, which has been
            // remembered.
            if (before && !in_use(before) && block->next) {
                // Slide down into the free block before it; the space freed behind the
                // data becomes a free block joined with what follows.
                list_remove(before);
                forget(before);
                // Saved first, because the move can overwrite the item's old header.
                mm_block_t* after = block->next;
                void* new_data = data_of(before);
                m_client->pre_move(owner, old_data, new_data);
                // The areas overlap when the item is larger than the free block plus one header,
                // hence memmove.
                memmove(new_data, old_data, used);
                before->size = used | 1;
                before->owner = owner;
                m_client->post_move(owner, old_data, new_data);
                mm_block_t* rest = reinterpret_cast<mm_block_t*>(static_cast<char*>(new_data) + used);
                rest->prev = before;
                rest->next = after;
                after->prev = rest;
                before->next = rest;
                // With 64 free bytes before a 128-byte item on 64-bit, after lies 64 + 32 + 128 =
                // 224 bytes past new_data, so rest gets 224 - 128 - 32 = 64: the free space has
                // changed places with the item.
                rest->size = static_cast<size_t>(reinterpret_cast<char*>(after) - static_cast<char*>(data_of(rest)));
                rest->owner = nullptr;
                // The walk goes on from the merged free block, which is tested against size and
                // then serves as the free space before the next item.
                block = merge_free(rest);
                continue;
            }
            // Otherwise into the smallest remembered free block that holds it.
            unsigned best = REMEMBERED_FREE;
            for (unsigned i = 0; i < REMEMBERED_FREE; ++i) {
                mm_block_t* known = remembered[i];
                if (known && !in_use(known) && data_size(known) >= used &&
                    (best == REMEMBERED_FREE || data_size(known) < data_size(remembered[best])))
                    best = i;
            }
            if (best == REMEMBERED_FREE) {
                block = block->next;
                continue;
            }
            mm_block_t* target = remembered[best];
            list_remove(target);
            void* new_data = take(target, used, owner);
            // With an owner, take leaves any split-off remainder directly behind the target, so
            // the slot passes to that remainder or is emptied.
            remembered[best] = (target->next && !in_use(target->next)) ? target->next : nullptr;
            m_client->pre_move(owner, old_data, new_data);
            memcpy(new_data, old_data, used);
            m_client->post_move(owner, old_data, new_data);
            // Storing the size without bit 0 marks the old place free before it is merged.
            block->size = used;
            block = merge_free(block);
        }
    }
}

bool mm_pool_t::check() const
{
    bool passed = true;
    for (unsigned p = 0; p < m_pool_count; ++p) {
        size_t sum = 0;
        for (const mm_block_t* block = first_block(p); block; block = block->next) {
            // A broken link ends the walk of this pool, so the sum lacks this block and those
            // after it.
            if (block->next && block->next->prev != block) {
                error("[mem] Memory block sequence corrupted after %p", static_cast<const void*>(block));
                break;
            }
            if (block->prev && block->prev->next != block) {
                error("[mem] Memory block sequence corrupted before %p", static_cast<const void*>(block));
                break;
            }
            const size_t own = MM_HEADER_SIZE + data_size(block);
            const size_t distance = static_cast<size_t>(extent_end(block) - reinterpret_cast<const char*>(block));
            // A gap counts only while it is too small to have been split off: on 64-bit 48 stray
            // bytes are added to the sum, while 64 are left out and show up as uncounted memory.
            sum += (distance > own && distance - own < MM_SPLIT_MIN) ? distance : own;
        }
        if (sum == m_pools[p].size) {
            message("[mem] integrity check passed!");
        } else {
            error("[mem] There is some uncounted memory - sum of sizes %zu should be %zu.", sum, m_pools[p].size);
            passed = false;
        }
    }
    return passed;
}

}  // namespace morva
