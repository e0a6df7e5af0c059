// linked lists of pointers with pooled nodes
#include <cstdlib>

#include "mvcore/collections/list.h"
#include "mvcore/collections/list_links.h"

namespace morva {

using namespace list_links;

// Implements a doubly linked list that stores raw pointers in nodes taken from a memory pool.
// Insertions get a node from new_node and link it, and removals unlink the node, return it to the
// pool and hand back its pointer without touching the pointed-to object. init_mm must come first,
// because nodes are allocated and freed through m_mm. A null position means the whole list:
// link_before puts the node at the end, link_after at the front.
void vptrlist_t::init_mm(unsigned blocks_per_page, bmem_manager_t* pool)
{
    m_mm = pool;
    m_mm->set_pars(sizeof(vptrlist_node_t), blocks_per_page);
}

vptrlist_node_t* vptrlist_t::new_node(void* ptr)
{
    vptrlist_node_t* node = static_cast<vptrlist_node_t*>(m_mm->alloc());
    // When the pool gives no node, insert and append return null and the list stays unchanged.
    if (node)
        node->ptr = ptr;
    return node;
}

void vptrlist_t::link_before(vptrlist_node_t* position, vptrlist_node_t* node)
{
    list_links::link_before(m_first, m_last, m_count, position, node);
}

void vptrlist_t::link_after(vptrlist_node_t* position, vptrlist_node_t* node)
{
    list_links::link_after(m_first, m_last, m_count, position, node);
}

void vptrlist_t::unlink(vptrlist_node_t* node)
{
    list_links::unlink(m_first, m_last, m_count, node);
}

vptrlist_node_t* vptrlist_t::insert(void* ptr)
{
    return append(nullptr, ptr);
}

vptrlist_node_t* vptrlist_t::append(void* ptr)
{
    return insert(nullptr, ptr);
}

vptrlist_node_t* vptrlist_t::insert(vptrlist_node_t* node, void* ptr)
{
    vptrlist_node_t* created = new_node(ptr);
    if (created)
        link_before(node, created);
    return created;
}

vptrlist_node_t* vptrlist_t::append(vptrlist_node_t* node, void* ptr)
{
    vptrlist_node_t* created = new_node(ptr);
    if (created)
        link_after(node, created);
    return created;
}

void vptrlist_t::move_to_start(vptrlist_node_t* node)
{
    unlink(node);
    link_after(nullptr, node);
}

void vptrlist_t::move_to_end(vptrlist_node_t* node)
{
    unlink(node);
    link_before(nullptr, node);
}

void* vptrlist_t::remove_first()
{
    return remove_pos(m_first);
}

void* vptrlist_t::remove_last()
{
    return remove_pos(m_last);
}

// The pointer is read first because the node belongs to the pool again after free. The node must
// be in this list and not null, so remove_first and remove_last need a non-empty list.
void* vptrlist_t::remove_pos(vptrlist_node_t* node)
{
    void* ptr = node->ptr;
    unlink(node);
    m_mm->free(node);
    return ptr;
}

void vptrlist_t::remove_all()
{
    while (m_first)
        remove_pos(m_first);
}

// The search includes start itself. To look for a further duplicate, pass the found node's next,
// but stop when that is null, since null starts again from m_first.
vptrlist_node_t* vptrlist_t::find_ptr(const void* ptr, vptrlist_node_t* start) const
{
    for (vptrlist_node_t* node = start ? start : m_first; node; node = node->next) {
        if (node->ptr == ptr)
            return node;
    }
    return nullptr;
}

// Nodes are relinked, not copied, and will later be freed through this list's m_mm, so both lists
// must share a pool. The other list must not be this one, or the loop would never run out of
// nodes.
void vptrlist_t::minsert_all(vptrlist_t* other)
{
    // From other's back to its front, each to our front: the order is kept.
    while (other->m_last) {
        vptrlist_node_t* node = other->m_last;
        other->unlink(node);
        link_after(nullptr, node);
    }
}

void vptrlist_t::mappend_all(vptrlist_t* other)
{
    while (other->m_first) {
        vptrlist_node_t* node = other->m_first;
        other->unlink(node);
        link_before(nullptr, node);
    }
}

// Reorders the stored pointers and leaves the nodes linked as they were, so a node held by a
// caller may carry a different pointer afterwards. The compare function receives addresses of node
// pointers, and equal elements may end up in either order.
void vptrlist_t::sort(list_compare_fn_t compare)
{
    vptrlist_node_t** nodes = gather(m_first, m_count);
    if (!nodes)
        return;
    qsort(nodes, m_count, sizeof(*nodes), compare);
    // The sorted pointers are copied out before any node is overwritten. With C, A, B, writing
    // directly would put A into the first node and later read A from it where C was needed.
    void** pointers = new void*[m_count];
    for (uint32_t i = 0; i < m_count; ++i)
        pointers[i] = nodes[i]->ptr;
    uint32_t i = 0;
    for (vptrlist_node_t* node = m_first; node; node = node->next)
        node->ptr = pointers[i++];
    delete[] pointers;
    delete[] nodes;
}

}  // namespace morva
