// item factory: map items by type id, nodes, unit tokens in records, node indices of item records
#pragma once
#include <cstdint>

#include "game/management/item/node_item.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class bindery_t;
class file_t;
class kdop_item_u;

// A new, empty item of the class the type id names (1 buildings, 2 road, 3 prefab,
// 4 model, 5 company, 6 services, 7 cut plane, 8 mover, 10 no weather, 11 city,
// 13 parking, 14 animated model, 15 headquarters), created by type name in the default
// unit system. Any other id, or an id whose class is not registered, reports
// "Unsupported item type !" and gives nothing.
owner_ptr_ret_t<kdop_item_u> create_item_by_type(uint32_t type);
// The type name of an item type id ("road_item"), or null for an id outside the table.
const char* item_type_name(uint32_t type);

// A new node from the default unit system; null (reported) without one.
owner_ptr_ret_t<node_item_u> create_node_item();

// Records store units as the token of their name without its first component:
// "city.testville" and "testville" both give the token of "testville". Null gives 0 and
// true; a name that is no token (one with a further dot, or too long) gives false and
// leaves out unchanged.
bool unit_to_token(token_t* out, const unit_base_t* unit);
// The unit named prefix + "." + the token's text; token 0 gives null without a message,
// a name no unit holds is reported ("Unable to find unit: city.nowhere") and gives null.
unit_t* token_to_unit(token_t token, const string& prefix);

// The node an item record names by index: a negative index is no node (true, reference
// cleared); otherwise entry node_base + index of the controller's node array, created
// when empty or no longer alive, is referenced. An index at or past the node array, or no
// world to hold nodes, is reported and answers false.
bool item_resolve_node(ref_ptr_t<node_item_u>* out, int32_t index, uint32_t node_base);
// The node index that comes next in the item's record, resolved as item_resolve_node
// does; false when the file ends before it.
bool item_read_node(file_t& file, ref_ptr_t<node_item_u>* out, uint32_t node_base);
// The node where the item starts: marked as an item's start, with the item as its
// forward item. Nothing for no node.
void item_mark_start_node(kdop_item_u* item, node_item_u* node);

// Registers (or unregisters, by the bindery's phase) the map item classes that exist:
// the item base, links, nodes, registrable items, the three definition data units, roads,
// prefabs, models, and the career's cities, companies, headquarters, parkings and service points.
bool register_map_item_units(bindery_t& bindery);

}  // namespace morva
