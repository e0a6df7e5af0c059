// shader library: the two sort orders of its queues, by the queue bias of the protos' materials
#include <algorithm>

#include "game/scene/shaderlib.h"
#include "host_api/c_item.h"
#include "mvcore/collections/arrays/array.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// A proto with what the orders compare, read once before sorting.
struct sort_entry_t {
    r_proto_t* proto;
    const c_item_t* material;
    int32_t bias;
};

// The queue bias of the proto's material; 0 while its data are not there.
int32_t queue_bias(const c_item_t* item)
{
    if (!item || !item->has(CI_MEM_VALID) || !item->data || item->data_size < sizeof(material_t))
        return 0;
    return static_cast<const material_t*>(item->data)->queue_bias;
}

// Order A: the protos of one material are equal; a smaller bias comes first; equal
// biases are ordered by material item, the larger address first, keeping each
// material's protos together.
bool order_a(const sort_entry_t& a, const sort_entry_t& b)
{
    if (a.material == b.material)
        return false;
    if (a.bias != b.bias)
        return a.bias < b.bias;
    return reinterpret_cast<uintptr_t>(a.material) > reinterpret_cast<uintptr_t>(b.material);
}

// Order B: by bias alone; the sort is stable, so equal biases keep their filing order.
bool order_b(const sort_entry_t& a, const sort_entry_t& b)
{
    return a.bias < b.bias;
}

}  // namespace

void shaderlib_sort_queue(r_queue_t* queue, unsigned index)
{
    if (!queue)
        return;
    array_dyn_t<r_proto_t*>& protos = queue->get_array();
    const unsigned count = protos.count();
    array_dyn_t<sort_entry_t> entries;
    if (count < 2 || !entries.resize(count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        r_proto_t* proto = protos[i];
        entries[i] = sort_entry_t{proto, proto->material, queue_bias(proto->material)};
    }
    if (index < 2)
        std::sort(entries.begin(), entries.end(), order_a);
    else
        std::stable_sort(entries.begin(), entries.end(), order_b);
    for (unsigned i = 0; i < count; ++i)
        protos[i] = entries[i].proto;
}

}  // namespace morva
