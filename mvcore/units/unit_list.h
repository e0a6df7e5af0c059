// unit lists: doubly linked lists of counted unit references with pooled nodes
#pragma once
#include "mvcore/collections/block_pool.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

// A circular list around a sentinel node: end() is the sentinel, begin() the first
// node. Every node holds a counted reference to its unit; nodes come from the list's
// own pool, in blocks of the count given at construction.
class unit_list_t {
public:
    struct node_t {
        node_t* prev;
        node_t* next;
        ref_ptr_t<> unit;
    };

    explicit unit_list_t(unsigned nodes_per_block = 256);
    ~unit_list_t();
    unit_list_t(const unit_list_t&) = delete;
    unit_list_t& operator=(const unit_list_t&) = delete;

    node_t* begin() const { return m_sentinel.next; }
    node_t* end() const { return const_cast<node_t*>(&m_sentinel); }
    unsigned count() const { return m_count; }
    bool is_empty() const { return m_count == 0; }

    // Inserts unit before position (end() appends) and counts it. Null when no node can
    // be had or the unit's count is full.
    node_t* insert(node_t* position, unit_base_t* unit);
    node_t* append(unit_base_t* unit) { return insert(end(), unit); }
    // Drops the node's reference and gives the node back; returns the node after it.
    node_t* erase(node_t* node);
    void clear();

private:
    bmem_manager_t m_pool;
    node_t m_sentinel;
    unsigned m_count = 0;
};

}  // namespace morva
