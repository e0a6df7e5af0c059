// linked lists: doubly linked lists of pointers or data records with pooled nodes
#pragma once
#include <cstdint>

#include "mvcore/collections/block_pool.h"

namespace morva {

// Comparison for sort: receives two pointers to slots that each hold a node pointer.
typedef int (*list_compare_fn_t)(const void* a, const void* b);

struct vptrlist_node_t {
    vptrlist_node_t* prev;
    vptrlist_node_t* next;
    void* ptr;
};

// A list of pointers; it does not own what they point to. Nodes come from a pool that
// may be shared with other lists and must outlive them. The list frees nothing by
// itself: remove_all gives the nodes back.
class vptrlist_t {
public:
    vptrlist_t() {}

    // Use pool for the nodes and set it to node-sized blocks, per_page per page.
    void init_mm(unsigned blocks_per_page, bmem_manager_t* pool);

    // Each returns the new node (null when the pool has no memory).
    vptrlist_node_t* insert(void* ptr);  // at the front
    vptrlist_node_t* append(void* ptr);  // at the back
    vptrlist_node_t* insert(vptrlist_node_t* node, void* ptr);  // before node; none: at the back
    vptrlist_node_t* append(vptrlist_node_t* node, void* ptr);  // after node; none: at the front

    void move_to_start(vptrlist_node_t* node);
    void move_to_end(vptrlist_node_t* node);

    // The list must not be empty; each returns the removed node's pointer.
    void* remove_first();
    void* remove_last();
    void* remove_pos(vptrlist_node_t* node);
    void remove_all();

    // From start (the first node when none) towards the back: the first node holding ptr.
    vptrlist_node_t* find_ptr(const void* ptr, vptrlist_node_t* start = nullptr) const;

    // Move every node of other, in order, to the front or back; other becomes empty.
    // Both lists must use the same pool.
    void minsert_all(vptrlist_t* other);
    void mappend_all(vptrlist_t* other);

    // Sorts the pointers; the nodes keep their places in the list. Not stable.
    void sort(list_compare_fn_t compare);

    vptrlist_node_t* get_first() const { return m_first; }
    vptrlist_node_t* get_last() const { return m_last; }
    unsigned get_count() const { return m_count; }

private:
    vptrlist_node_t* new_node(void* ptr);
    void link_before(vptrlist_node_t* position, vptrlist_node_t* node);
    void link_after(vptrlist_node_t* position, vptrlist_node_t* node);
    void unlink(vptrlist_node_t* node);

    vptrlist_node_t* m_last = nullptr;
    vptrlist_node_t* m_first = nullptr;
    // The record keeps a reserved word between the ends and the pool; nothing uses it.
    [[maybe_unused]] void* m_reserved = nullptr;
    bmem_manager_t* m_mm = nullptr;
    uint32_t m_count = 0;
};

// Node of a data list: the two links, then the record.
struct vdatalist_node_t {
    vdatalist_node_t* prev;
    vdatalist_node_t* next;

    void* data() { return this + 1; }
    const void* data() const { return this + 1; }
    static vdatalist_node_t* of_data(void* data) { return static_cast<vdatalist_node_t*>(data) - 1; }
};

// A list of inline data records of one size. Same pool rules as vptrlist_t.
class vdatalist_t {
public:
    vdatalist_t() {}

    // Use pool for the nodes and set it to blocks of the links plus data_size bytes.
    void init_mm(unsigned data_size, unsigned blocks_per_page, bmem_manager_t* pool);

    // Each returns the new node, its data uninitialised (null when the pool has no memory).
    vdatalist_node_t* insert();
    vdatalist_node_t* append();
    vdatalist_node_t* insert(vdatalist_node_t* node);  // before node; none: at the back
    vdatalist_node_t* append(vdatalist_node_t* node);  // after node; none: at the front

    // The node whose data lies at the given address, or null.
    vdatalist_node_t* find_data(const void* data) const;

    // The list must not be empty for remove_first and remove_last.
    void remove_first();
    void remove_last();
    void remove_pos(vdatalist_node_t* node);
    void remove_all();

    // Transfers: unlink or link nodes without touching the pool.
    void tremove_pos(vdatalist_node_t* node);
    vdatalist_node_t* tremove_first();
    vdatalist_node_t* tremove_last();
    void tinsert(vdatalist_node_t* node);
    void tappend(vdatalist_node_t* node);
    void tinsert(vdatalist_node_t* position, vdatalist_node_t* node);  // before; none: at the back
    void tappend(vdatalist_node_t* position, vdatalist_node_t* node);  // after; none: at the front
    // Move one node of other to the front or back of this list.
    void minsert(vdatalist_t* other, vdatalist_node_t* node);
    void mappend(vdatalist_t* other, vdatalist_node_t* node);

    void move_to_start(vdatalist_node_t* node);
    void move_to_end(vdatalist_node_t* node);

    // Relinks the nodes in sorted order; each record stays in its node. Not stable.
    void sort(list_compare_fn_t compare);

    vdatalist_node_t* get_first() const { return m_first; }
    vdatalist_node_t* get_last() const { return m_last; }
    unsigned get_count() const { return m_count; }

private:
    vdatalist_node_t* m_last = nullptr;
    vdatalist_node_t* m_first = nullptr;
    bmem_manager_t* m_mm = nullptr;
    uint32_t m_count = 0;
};

}  // namespace morva
