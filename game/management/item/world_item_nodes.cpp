// world item nodes: checked node indices of item records, new nodes appended to list items, and 64-bit tokens in records
#include "game/management/item/world_item_nodes.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/world_extent.h"
#include "mvcore/messages.h"

namespace morva {

// Ties item records to the world's node array and its map file. Loading checks node indices and
// entry counts against what the world and the file really hold before they are used, and saving
// turns a node back into its index. Items that grow ask here for a fresh node, and 64-bit tokens
// travel as two 32-bit words.
const vec3 FAR_NODE_POINT(6666666496.0f, 666666663936.0f, 666666663936.0f);

bool item_record_node(ref_ptr_t<node_item_u>* out, const char* kind, const kdop_item_u& item, int32_t index,
                      uint32_t node_base)
{
    out->clear();
    base_ctrl_u* world = base_ctrl_current();
    // Added in 64 bits so a huge index cannot wrap. With base 10 and 12 nodes, index 5 gives 15
    // and fails, reported against 2 file nodes. Negative indices skip this test and go to
    // item_resolve_node().
    if (index >= 0 && world && uint64_t(node_base) + uint64_t(index) >= world->nodes.count()) {
        const unsigned file_nodes = world->nodes.count() > node_base ? world->nodes.count() - node_base : 0u;
        error("[game] %s item %u names node %d, past the %u nodes of its map file.", kind, item.get_item_index(),
              index, file_nodes);
        return false;
    }
    return item_resolve_node(out, index, node_base);
}

int32_t item_record_node_index(const node_item_u* node)
{
    base_ctrl_u* world = base_ctrl_current();
    return world && node ? world->get_node_index(node) : -1;
}

bool item_record_count_fits(file_t& file, uint32_t count, uint32_t size, const char* kind, const kdop_item_u& item)
{
    const uint64_t total = file.size();
    const uint64_t at = file.get_position();
    const uint64_t left = total > at ? total - at : 0;
    // The product is 64-bit: 0x40000000 entries of 8 bytes would wrap to 0 in 32 bits and pass.
    if (uint64_t(count) * size <= left)
        return true;
    error("[game] %s item %u counts %u entries of %u bytes, but only %llu bytes of its map file follow.", kind,
          item.get_item_index(), count, size, static_cast<unsigned long long>(left));
    return false;
}

node_item_u* item_new_node(kdop_item_u* item, const vec3& position)
{
    base_ctrl_u* world = base_ctrl_current();
    if (!world) {
        error("[game] No world holds a new node for map item %u.", item ? item->get_item_index() : 0u);
        return nullptr;
    }
    // The search runs at the far point, not at the wanted position, where it could return a node
    // already standing there.
    ref_ptr_t<node_item_u> made = world->find_or_create_node(FAR_NODE_POINT);
    node_item_u* node = made.get();
    if (!node)
        return nullptr;
    // A node an item adds beside another (a list's next place, a cut plane's end) stays
    // within the world when that one lies at its edge.
    node->position = world_clamped(position);
    node->forward_item = item;
    return node;
}

bool record_write_token(file_t& file, uint64_t value)
{
    bool ok = record_write_u32(file, uint32_t(value));
    // The write stands before "&& ok", so the high word is written even when the low one failed.
    ok = record_write_u32(file, uint32_t(value >> 32)) && ok;
    return ok;
}

bool record_read_token(file_t& file, uint64_t* value)
{
    uint32_t low = 0, high = 0;
    // On failure the caller's value is left untouched.
    if (!record_read_u32(file, &low) || !record_read_u32(file, &high))
        return false;
    *value = uint64_t(high) << 32 | low;
    return true;
}

}  // namespace morva
