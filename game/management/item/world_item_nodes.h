// world item nodes: checked node indices of item records, new nodes appended to list items, and 64-bit tokens in records
#pragma once
#include <cstdint>

#include "game/management/item/node_item.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class file_t;

// The point far outside any map where list items ask the controller for a new node, so
// that no existing node is found there.
extern const vec3 FAR_NODE_POINT;

// The node an item record names by index, as item_resolve_node resolves it, except that
// an index at or past the nodes of the map file being read fails the item's load with a
// message naming the item's kind and index and the node index.
bool item_record_node(ref_ptr_t<node_item_u>* out, const char* kind, const kdop_item_u& item, int32_t index,
                      uint32_t node_base);
// The node's index for a record: its position in the controller's node array, -1 for
// no node or no world.
int32_t item_record_node_index(const node_item_u* node);
// Whether count records of size bytes each can still follow in the file; otherwise the
// count is reported with the item's kind and index and false is answered.
bool item_record_count_fits(file_t& file, uint32_t count, uint32_t size, const char* kind,
                            const kdop_item_u& item);

// A new node of the controller, made at FAR_NODE_POINT and moved to the position (the
// nearest point of the world when it lies outside), with the item as its forward item.
// Null (reported by the controller) when none can be made.
node_item_u* item_new_node(kdop_item_u* item, const vec3& position);

// A 64-bit value in a record: the low and then the high word, little-endian.
bool record_write_token(file_t& file, uint64_t value);
bool record_read_token(file_t& file, uint64_t* value);

}  // namespace morva
