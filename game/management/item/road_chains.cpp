// road chains: the numbers that join the roads of one road string, spread from road to road along their nodes
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"

namespace morva {

namespace {

kdop_item_u* live(const ref_ptr_t<kdop_item_u>& ref)
{
    kdop_item_u* item = ref.get();
    return item && item->is_alive() ? item : nullptr;
}

// The chain number spreads to the roads joined end to start, with an own stack so that a
// long road string cannot exhaust the call stack.
void spread_chain(road_item_u* first, uint32_t chain)
{
    array_dyn_t<road_item_u*> pending;
    first->chain = chain;
    pending.append(first);
    while (pending.count() > 0) {
        road_item_u* road = pending[pending.count() - 1];
        pending.remove(pending.count() - 1);
        const node_item_u* start = road->nodes[0].get();
        const node_item_u* end = road->nodes[1].get();
        for (kdop_item_u* next :
             {start ? live(start->backward_item) : nullptr, end ? live(end->forward_item) : nullptr})
            if (road_item_u* joined = as_road(next); joined && joined->chain == ROAD_NO_CHAIN) {
                joined->chain = chain;
                pending.append(joined);
            }
    }
}

}  // namespace

uint32_t number_road_chains(owner_array_t<kdop_item_u>& items, uint32_t first)
{
    uint32_t next = first;
    for (unsigned i = 0; i < items.count(); ++i)
        if (road_item_u* road = as_road(items.get(i)); road && road->chain == ROAD_NO_CHAIN)
            spread_chain(road, next++);
    return next;
}

}  // namespace morva
