// item factory: map items by type id, nodes, unit tokens in records, node indices of item records
#include "game/management/item/items.h"

#include <cstring>

#include "game/management/base_ctrl.h"
#include "game/management/item/animated_model_item.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/cut_plane_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/item_records.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/model_item.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/no_weather_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/registrable_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/services_item.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

namespace {

// Type names by type id; ids 9 and 12 are not used.
const char* const item_type_names[] = {
    nullptr,          "buildings_item", "road_item",       "prefab_item", "model_item",
    "company_item",   "services_item",  "cut_plane_item",  "mover_item",  nullptr,
    "no_weather_item", "city_item",     nullptr,           "parking_item", "animated_model_item",
    "hq_item",
};
// The type id is the index into the table, so an entry's place is fixed: the sixteen entries cover
// ids 0 to 15, and a new name at the end widens the accepted range by itself.
constexpr uint32_t ITEM_TYPE_COUNT = sizeof(item_type_names) / sizeof(item_type_names[0]);

void report_unsupported(uint32_t type)
{
    error("Unsupported item type ! (%u)", type);
}

}  // namespace

const char* item_type_name(uint32_t type)
{
    // The range test comes before the lookup, since the id may be any number. Ids 0, 9 and 12 pass
    // it and still give null, just as 16 and above do, so callers need one null check.
    return type < ITEM_TYPE_COUNT ? item_type_names[type] : nullptr;
}

// Goes from id to name, from name to the registered descriptor, and creates the unit from that.
// The caller owns the result; null means the failure has already been reported.
owner_ptr_ret_t<kdop_item_u> create_item_by_type(uint32_t type)
{
    const char* name = item_type_name(type);
    unit_system_t* system = unit_system_t::get_default();
    const unit_descriptor_t* descriptor = name && system ? system->find_unit_type(string(name)) : nullptr;
    // A class registered under an item's name that is no map item is refused as well.
    if (!descriptor || !descriptor->create ||
        !unit_system_t::inherits_from(descriptor, &kdop_item_u::unit_descriptor)) {
        // One message covers an id without a name, no default unit system, a name not registered,
        // and a class that cannot be created or is no map item.
        report_unsupported(type);
        return nullptr;
    }
    unit_base_t* item = system->create_unit(*descriptor);
    if (!item) {
        error("[game] Out of memory for a map item of type %u.", type);
        return nullptr;
    }
    // The cast relies on the inheritance check above: without it, a foreign class under an item's
    // name would be treated as a map item.
    return owner_ptr_ret_t<kdop_item_u>(static_cast<kdop_item_u*>(item));
}

owner_ptr_ret_t<node_item_u> create_node_item()
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("[game] There is no default unit system for map nodes.");
        return nullptr;
    }
    unit_base_t* node = system->create_unit(node_item_u::unit_descriptor);
    if (!node) {
        error("[game] Out of memory for a map node.");
        return nullptr;
    }
    return owner_ptr_ret_t<node_item_u>(static_cast<node_item_u*>(node));
}

// A null unit becomes token 0, and a unit without a name fails. The prefix is dropped, so the
// reader must hand the same one to token_to_unit.
bool unit_to_token(token_t* out, const unit_base_t* unit)
{
    if (!unit) {
        *out = 0;
        return true;
    }
    string_dyn_t<> name;
    if (!unit->get_name(&name))
        return false;
    // The cut is at the first dot: "a.b.c" is stored as "b.c", and a name without a dot is stored
    // whole.
    const char* text = name.c_str();
    const char* dot = strchr(text, '.');
    return string_to_token(out, string(dot ? dot + 1 : text));
}

unit_t* token_to_unit(token_t token, const string& prefix)
{
    // Token 0 is an intended "no unit" and passes silently; an unknown token also gives null, but
    // with an error logged.
    if (token == 0)
        return nullptr;
    string_dyn_t<> name(prefix);
    string_dyn_t<> suffix;
    token_to_string(&suffix, token);
    name.append('.');
    name.append(suffix);
    unit_t* unit = unit_system_t::find_unit(name);
    if (!unit)
        error("Unable to find unit: %s", name.c_str());
    return unit;
}

// The reference is cleared first, so a failure leaves it empty. A negative index means no node and
// counts as success.
bool item_resolve_node(ref_ptr_t<node_item_u>* out, int32_t index, uint32_t node_base)
{
    out->clear();
    if (index < 0)
        return true;
    base_ctrl_u* controller = base_ctrl_current();
    if (!controller) {
        error("[game] A map item names node %d, but no world holds nodes.", index);
        return false;
    }
    // Indices count from the map file's first node: base 100 and index 5 give slot 105. The sum is
    // made in 64 bits because a 32-bit one could wrap round to a small slot and pass the check
    // below.
    const uint64_t slot = uint64_t(node_base) + uint64_t(index);
    const unsigned count = controller->nodes.count();
    if (slot >= count) {
        error("[game] A map item names node %d of its map file, which has %u nodes.", index,
              count > node_base ? count - node_base : 0u);
        return false;
    }
    owner_ptr_t<>& entry = controller->nodes[static_cast<unsigned>(slot)];
    // Items may be read before their nodes: the node is made here and its record read
    // into it later.
    if (!entry.get()) {
        owner_ptr_ret_t<node_item_u> node = create_node_item();
        if (!node)
            return false;
        // The world's array owns the node and the item only refers to it, so a later item naming
        // the same index gets this same node.
        entry.set(std::move(node));
    }
    return out->set(static_cast<node_item_u*>(entry.get()));
}

bool item_read_node(file_t& file, ref_ptr_t<node_item_u>* out, uint32_t node_base)
{
    // A failed read stops before resolving, which leaves the reference as it was, not cleared.
    int32_t index = -1;
    return record_read_i32(file, &index) && item_resolve_node(out, index, node_base);
}

// A node keeps one forward item: a second call for the same node replaces the first item, while
// its other flags stay.
void item_mark_start_node(kdop_item_u* item, node_item_u* node)
{
    if (!node)
        return;
    node->flags |= NF_ITEM_START;
    node->forward_item = item;
}

bool register_map_item_units(bindery_t& bindery)
{
    // In the order of the controller group's list.
    const unit_descriptor_t* const classes[] = {
        &kdop_item_u::unit_descriptor,        &kdop_link_u::unit_descriptor,
        &node_item_u::unit_descriptor,        &registrable_item_u::unit_descriptor,
        &animated_model_data_u::unit_descriptor, &city_data_u::unit_descriptor,
        &road_data_u::unit_descriptor,        &road_item_u::unit_descriptor,
        &prefab_item_u::unit_descriptor,      &model_hookup_item_u::unit_descriptor,
        &model_item_u::unit_descriptor,       &buildings_item_u::unit_descriptor,
        // The cut planes, no-weather areas, animated models and movers.
        &animated_model_item_u::unit_descriptor, &no_weather_item_u::unit_descriptor,
        &mover_item_u::unit_descriptor,       &cut_plane_item_u::unit_descriptor,
        // The career's places.
        &city_item_u::unit_descriptor,        &company_item_u::unit_descriptor,
        &hq_item_u::unit_descriptor,          &parking_item_u::unit_descriptor,
        &services_item_u::unit_descriptor,
    };
    bool all = true;
    // The update stands left of the &&, so a class that fails does not keep the later ones from
    // being registered.
    for (const unit_descriptor_t* descriptor : classes)
        all = bindery.update_unit(*descriptor, nullptr) && all;
    return all;
}

}  // namespace morva
