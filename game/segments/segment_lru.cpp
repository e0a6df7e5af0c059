// segment use order: one list of every registered segment of the process, the most recently used at the front
#include "game/segments/segment_lru.h"

#include <new>

#include "game/segments/segment.h"
#include "mvcore/collections/block_pool.h"

namespace morva {

namespace {

// Nodes come from a pool of fixed-size blocks that lives as long as the module.
constexpr unsigned NODES_PER_PAGE = 256;

struct segment_lru_t {
    segment_lru_t()
    {
        sentinel.prev = sentinel.next = &sentinel;
        nodes.set_pars(sizeof(segment_lru_node_t), NODES_PER_PAGE);
    }

    segment_lru_node_t sentinel{};
    unsigned count = 0;
    bmem_manager_t nodes;
};

segment_lru_t& lru()
{
    static segment_lru_t list;
    return list;
}

// The front is the sentinel's next node, the back its previous one.
void link_front(segment_lru_node_t* node)
{
    segment_lru_node_t& sentinel = lru().sentinel;
    node->prev = &sentinel;
    node->next = sentinel.next;
    sentinel.next->prev = node;
    sentinel.next = node;
}

void unlink(segment_lru_node_t* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

}  // namespace

segment_lru_node_t* segment_lru_join(segment_t* segment)
{
    void* block = lru().nodes.alloc();
    if (!block)
        return nullptr;
    segment_lru_node_t* node = new (block) segment_lru_node_t{};
    node->segment = segment;
    link_front(node);
    ++lru().count;
    return node;
}

void segment_lru_leave(segment_lru_node_t* node)
{
    if (!node)
        return;
    unlink(node);
    --lru().count;
    node->~segment_lru_node_t();
    lru().nodes.free(node);
}

void segment_lru_move_to_front(segment_lru_node_t* node)
{
    if (!node || lru().sentinel.next == node)
        return;
    unlink(node);
    link_front(node);
}

segment_t* segment_lru_oldest()
{
    segment_lru_node_t* back = lru().sentinel.prev;
    return back == &lru().sentinel ? nullptr : back->segment;
}

unsigned segment_lru_count()
{
    return lru().count;
}

segment_t* segment_lru_newer(const segment_t* segment)
{
    if (!segment || !segment->lru_node)
        return nullptr;
    segment_lru_node_t* newer = segment->lru_node->prev;
    return newer == &lru().sentinel ? nullptr : newer->segment;
}

}  // namespace morva
