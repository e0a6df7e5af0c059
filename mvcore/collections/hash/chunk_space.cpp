// chunk space: first-fit allocation, merging of free neighbours and rebuilds by copying
#include "mvcore/collections/hash/chunk_space.h"

#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"

#include <cmath>
#include <cstring>
#include <new>

namespace morva {

namespace {

// All chunk spaces share one node pool, set up with the first chunk space.
bmem_manager_t& node_pool()
{
    static bmem_manager_t pool;
    return pool;
}

const unsigned nodes_per_page = 16;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. This keeps bit 0 of a size clear, so it
// can carry the free flag.
unsigned round4(unsigned n) { return (n + 3u) & ~3u; }

void copy_bytes(void* dst, const void* src, unsigned n)
{
    // The copy kernel is chosen at core start-up; before that the C library copies.
    if (fptr_mm_memcpy)
        fptr_mm_memcpy(dst, src, n);
    else
        std::memcpy(dst, src, n);
}

bool is_free(const vdatalist_node_t* node) { return (chunk_space_t::chunk(node)->size & 1u) != 0; }

}  // namespace

chunk_space_t::chunk_space_t(unsigned initial_size)
{
    m_chunks.init_mm(sizeof(chunk_t), nodes_per_page, &node_pool());
    if (initial_size)
        rebuild(initial_size);
}

chunk_space_t::~chunk_space_t()
{
    release_retired();
    delete[] m_buffer;
    m_buffer = nullptr;
    // The list does not return its nodes by itself, and the pool outlives this object, so they are
    // handed back here.
    m_chunks.remove_all();
}

void chunk_space_t::unlink(vdatalist_node_t*& head, vdatalist_node_t* node)
{
    // Works on the links inside the record, which form the free or used list. The node's own prev
    // and next follow the addresses in m_chunks and stay untouched.
    chunk_t* c = chunk(node);
    if (c->prev)
        chunk(c->prev)->next = c->next;
    else
        head = c->next;
    if (c->next)
        chunk(c->next)->prev = c->prev;
    c->prev = c->next = nullptr;
}

void chunk_space_t::push_front(vdatalist_node_t*& head, vdatalist_node_t* node)
{
    chunk_t* c = chunk(node);
    c->prev = nullptr;
    c->next = head;
    if (head)
        chunk(head)->prev = node;
    head = node;
}

void chunk_space_t::release_retired()
{
    delete[] m_retired;
    m_retired = nullptr;
}

void chunk_space_t::release_free(vdatalist_node_t* node)
{
    // The chunk must be off the used list already. Its bytes are counted in m_free once, before
    // merging, so the merges below only move sizes between records. Merging both ways means two
    // free chunks never stay adjacent.
    chunk_t* c = chunk(node);
    c->size |= 1u;
    push_front(m_first_free, node);
    m_free += c->size & ~1u;

    vdatalist_node_t* before = node->prev;
    if (before && is_free(before)) {
        // Only the byte count is added, so the flag bit of the earlier chunk survives: 9 (8 bytes,
        // free) plus 4 gives 13. The record must leave the free list before remove_pos gives its
        // node back.
        chunk(before)->size += c->size & ~1u;
        unlink(m_first_free, node);
        m_chunks.remove_pos(node);
        node = before;
        c = chunk(node);
    }
    vdatalist_node_t* after = node->next;
    if (after && is_free(after)) {
        c->size += chunk(after)->size & ~1u;
        unlink(m_first_free, after);
        m_chunks.remove_pos(after);
    }
}

bool chunk_space_t::rebuild(unsigned size)
{
    // The size must cover all used bytes. The new buffer is obtained before anything changes, so a
    // failed allocation leaves every chunk as it was.
    size = round4(size);
    uint8_t* buffer = nullptr;
    if (size) {
        buffer = new (std::nothrow) uint8_t[size];
        if (!buffer) {
            error("[chunk_space] cannot allocate enough memory (%u)", size);
            return false;
        }
    }

    // Free chunks are not carried over; their space reappears as one chunk at the tail.
    while (m_first_free) {
        vdatalist_node_t* node = m_first_free;
        unlink(m_first_free, node);
        m_chunks.remove_pos(node);
    }

    // Used chunks move to consecutive addresses in used-list order, and the chunk list
    // is relinked in the same order so it keeps following the addresses.
    unsigned used = 0;
    // Relinking in m_chunks does not disturb this walk, because it follows the links in the
    // record.
    for (vdatalist_node_t* node = m_first_used; node; node = chunk(node)->next) {
        chunk_t* c = chunk(node);
        copy_bytes(buffer + used, c->address, c->size);
        c->address = buffer + used;
        used += c->size;
        m_chunks.tremove_pos(node);
        m_chunks.tappend(node);
    }

    release_retired();
    // The old buffer is kept until the caller has copied its data, since the bytes passed to
    // insert may lie in it.
    m_retired = m_buffer;
    m_buffer = buffer;
    m_size = size;
    m_free = 0;
    if (used < size) {
        vdatalist_node_t* node = m_chunks.append();
        chunk_t* c = chunk(node);
        c->size = size - used;
        c->address = buffer + used;
        c->prev = c->next = nullptr;
        release_free(node);
    }
    return true;
}

vdatalist_node_t* chunk_space_t::allocate(unsigned n)
{
    // An empty request still takes 4 bytes, so an empty key has a chunk and a node of its own.
    n = round4(n ? n : 1);
    vdatalist_node_t* node = nullptr;
    // Enough free bytes in total does not mean one chunk is large enough: two separate free chunks
    // of 8 cannot serve 12, and then the rebuild joins them.
    if (m_free >= n) {
        for (vdatalist_node_t* f = m_first_free; f; f = chunk(f)->next)
            if ((chunk(f)->size & ~1u) >= n) {
                node = f;
                break;
            }
    }
    if (!node) {
        // Sized from the bytes in use, not from the old buffer: 100 used and 20 wanted give 150,
        // rounded to 152. The free list then holds a single chunk of 52.
        const float grown = static_cast<float>(m_size - m_free + n) * 1.25f;
        if (!rebuild(static_cast<unsigned>(std::lround(grown))))
            return nullptr;
        node = m_first_free;
        if (!node || (chunk(node)->size & ~1u) < n)
            return nullptr;
    }

    chunk_t* c = chunk(node);
    unlink(m_first_free, node);
    // The flag must be cleared before the split below, or release_free would merge the remainder
    // straight back into this chunk.
    c->size &= ~1u;
    m_free -= c->size;
    push_front(m_first_used, node);
    // The whole chunk has been taken off m_free, and release_free adds the remainder back. Taking
    // 12 from a chunk of 52 returns 40.
    if (c->size > n) {
        vdatalist_node_t* rest = m_chunks.append(node);
        chunk_t* r = chunk(rest);
        r->size = c->size - n;
        r->address = c->address + n;
        r->prev = r->next = nullptr;
        c->size = n;
        release_free(rest);
    }
    return node;
}

vdatalist_node_t* chunk_space_t::insert(const void* data, unsigned size)
{
    vdatalist_node_t* node = allocate(size);
    if (!node)
        return nullptr;
    if (size)
        copy_bytes(chunk(node)->address, data, size);
    release_retired();
    return node;
}

vdatalist_node_t* chunk_space_t::dup(vdatalist_node_t* source)
{
    const unsigned n = size(source);
    vdatalist_node_t* node = allocate(n);
    if (!node)
        return nullptr;
    // The source's address was updated by a rebuild, if there was one.
    copy_bytes(chunk(node)->address, chunk(source)->address, n);
    release_retired();
    return node;
}

bool chunk_space_t::remove(vdatalist_node_t* node)
{
    unlink(m_first_used, node);
    // The node may be merged into the free chunk before it and go back to the pool, so it must not
    // be used after this call.
    release_free(node);
    return true;
}

bool chunk_space_t::compact()
{
    // Every used chunk gets a new address even if nothing was free. With no bytes in use, the
    // buffer becomes null.
    const bool ok = rebuild(m_size - m_free);
    release_retired();
    return ok;
}

}  // namespace morva
