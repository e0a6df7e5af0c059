// unit lists: doubly linked lists of counted unit references with pooled nodes
#include "mvcore/units/unit_list.h"

#include <new>

namespace morva {

// Keeps counted unit references in a ring closed by a sentinel, so linking and unlinking need no
// special case for an empty list; insert() builds nodes in pool blocks, and erase(), which clear()
// repeats, takes them apart.
unit_list_t::unit_list_t(unsigned nodes_per_block)
{
    m_pool.set_pars(sizeof(node_t), nodes_per_block);
    m_sentinel.prev = m_sentinel.next = &m_sentinel;
}

unit_list_t::~unit_list_t()
{
    clear();
}

unit_list_t::node_t* unit_list_t::insert(node_t* position, unit_base_t* unit)
{
    void* block = m_pool.alloc();
    if (!block)
        return nullptr;
    node_t* node = new (block) node_t;
    // Counting comes before linking, so a refused unit leaves the ring and m_count as they were.
    if (!node->unit.set(unit)) {
        node->~node_t();
        m_pool.free(block);
        return nullptr;
    }
    node->next = position;
    node->prev = position->prev;
    position->prev->next = node;
    position->prev = node;
    ++m_count;
    return node;
}

unit_list_t::node_t* unit_list_t::erase(node_t* node)
{
    V_ASSERT(node != &m_sentinel);
    // Read now, since the node's block goes back to the pool below.
    node_t* next = node->next;
    node->prev->next = next;
    next->prev = node->prev;
    --m_count;
    node->~node_t();
    m_pool.free(node);
    return next;
}

void unit_list_t::clear()
{
    while (m_sentinel.next != &m_sentinel)
        erase(m_sentinel.next);
}

}  // namespace morva
