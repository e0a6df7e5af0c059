// linked lists of inline data records with pooled nodes
#include <cstdlib>

#include "mvcore/collections/list.h"
#include "mvcore/collections/list_links.h"

namespace morva {

using namespace list_links;

// Must run before nodes are created, since they come from this pool. It also sets the pool's block
// size, so lists sharing a pool need the same data_size. The list keeps only the pointer, so the
// pool must outlive its use here.
void vdatalist_t::init_mm(unsigned data_size, unsigned blocks_per_page, bmem_manager_t* pool)
{
    m_mm = pool;
    m_mm->set_pars(static_cast<unsigned>(sizeof(vdatalist_node_t)) + data_size, blocks_per_page);
}

vdatalist_node_t* vdatalist_t::insert()
{
    // A null position makes link_after place the node at the start; in the same way, link_before
    // with null places it at the end.
    return append(nullptr);
}

vdatalist_node_t* vdatalist_t::append()
{
    return insert(nullptr);
}

// When the pool has no block to give, the list stays as it was and the result is null. The
// record's bytes are not initialised here.
vdatalist_node_t* vdatalist_t::insert(vdatalist_node_t* node)
{
    vdatalist_node_t* created = static_cast<vdatalist_node_t*>(m_mm->alloc());
    if (created)
        link_before(m_first, m_last, m_count, node, created);
    return created;
}

vdatalist_node_t* vdatalist_t::append(vdatalist_node_t* node)
{
    vdatalist_node_t* created = static_cast<vdatalist_node_t*>(m_mm->alloc());
    if (created)
        link_after(m_first, m_last, m_count, node, created);
    return created;
}

// Compares addresses, not contents: it maps a record's pointer back to its node by a linear walk.
vdatalist_node_t* vdatalist_t::find_data(const void* data) const
{
    for (vdatalist_node_t* node = m_first; node; node = node->next) {
        if (node->data() == data)
            return node;
    }
    return nullptr;
}

void vdatalist_t::remove_first()
{
    remove_pos(m_first);
}

void vdatalist_t::remove_last()
{
    remove_pos(m_last);
}

void vdatalist_t::remove_pos(vdatalist_node_t* node)
{
    // Unlinking comes first because free writes its own link over the start of the node. No
    // destructor runs for the record.
    unlink(m_first, m_last, m_count, node);
    m_mm->free(node);
}

void vdatalist_t::remove_all()
{
    while (m_first)
        remove_pos(m_first);
}

// Unlinks without freeing: the node still holds its pool block, and the caller must link it again
// or release it.
void vdatalist_t::tremove_pos(vdatalist_node_t* node)
{
    unlink(m_first, m_last, m_count, node);
}

vdatalist_node_t* vdatalist_t::tremove_first()
{
    // Saved first, because unlinking changes m_first.
    vdatalist_node_t* node = m_first;
    unlink(m_first, m_last, m_count, node);
    return node;
}

vdatalist_node_t* vdatalist_t::tremove_last()
{
    vdatalist_node_t* node = m_last;
    unlink(m_first, m_last, m_count, node);
    return node;
}

void vdatalist_t::tinsert(vdatalist_node_t* node)
{
    link_after(m_first, m_last, m_count, static_cast<vdatalist_node_t*>(nullptr), node);
}

void vdatalist_t::tappend(vdatalist_node_t* node)
{
    link_before(m_first, m_last, m_count, static_cast<vdatalist_node_t*>(nullptr), node);
}

void vdatalist_t::tinsert(vdatalist_node_t* position, vdatalist_node_t* node)
{
    link_before(m_first, m_last, m_count, position, node);
}

void vdatalist_t::tappend(vdatalist_node_t* position, vdatalist_node_t* node)
{
    link_after(m_first, m_last, m_count, position, node);
}

// The node itself moves, so pointers to its record stay valid. remove_pos later frees it into this
// list's pool, so both lists need to share one pool.
void vdatalist_t::minsert(vdatalist_t* other, vdatalist_node_t* node)
{
    other->tremove_pos(node);
    tinsert(node);
}

void vdatalist_t::mappend(vdatalist_t* other, vdatalist_node_t* node)
{
    other->tremove_pos(node);
    tappend(node);
}

void vdatalist_t::move_to_start(vdatalist_node_t* node)
{
    tremove_pos(node);
    tinsert(node);
}

void vdatalist_t::move_to_end(vdatalist_node_t* node)
{
    tremove_pos(node);
    tappend(node);
}

void vdatalist_t::sort(list_compare_fn_t compare)
{
    // Without the temporary array the list stays unsorted but intact.
    vdatalist_node_t** nodes = gather(m_first, m_count);
    if (!nodes)
        return;
    uint32_t count = m_count;
    // The elements are node pointers, so compare receives pointers to node pointers. qsort does
    // not promise to keep the order of equal records.
    qsort(nodes, count, sizeof(*nodes), compare);
    // The list is emptied and relinked in sorted order, which is why the count was saved. Nodes
    // keep their addresses.
    m_first = m_last = nullptr;
    m_count = 0;
    for (uint32_t i = 0; i < count; ++i)
        link_before(m_first, m_last, m_count, static_cast<vdatalist_node_t*>(nullptr), nodes[i]);
    delete[] nodes;
}

}  // namespace morva
