// world container: the controller that holds the map's items and nodes and the lists the items join
#include "game/management/base_ctrl.h"

#include "game/management/item/items.h"
#include "game/management/item/registrable_item.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

MV_UNIT_DEFINE(base_ctrl_u)

namespace {

// Nodes closer than 0.1 m to a point are that point's node.
constexpr float SAME_NODE_DISTANCE_SQ = 0.01f;

}  // namespace

base_ctrl_u* base_ctrl_current()
{
    controller_u* controller = current_controller;
    if (!controller || !controller->is_alive() ||
        !unit_system_t::inherits_from(controller->get_descriptor(), &base_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<base_ctrl_u*>(controller);
}

base_ctrl_u::base_ctrl_u(unit_system_t* system) : controller_u(system)
{
    current_controller = this;
}

base_ctrl_u::~base_ctrl_u()
{
    current_controller = nullptr;
}

void base_ctrl_u::destroy()
{
    registered_items.clear();
    clear_active_items();
    items.clear();
    nodes.clear();
    resource_server.clear();
    _destroy_attributes(unit_descriptor);
    controller_u::destroy();
}

const road_look_t* base_ctrl_u::road_record_of(uint32_t look) const
{
    const resource_server_u* server = resource_server.get();
    return server ? server->get_road_look(look) : nullptr;
}

int32_t base_ctrl_u::get_item_index(const kdop_item_u* item) const
{
    return item ? static_cast<int32_t>(item->get_item_index()) : -1;
}

int32_t base_ctrl_u::get_node_index(const node_item_u* node) const
{
    return node ? static_cast<int32_t>(node->get_node_index()) : -1;
}

bool base_ctrl_u::add_active_item(kdop_item_u* item)
{
    if (!item || !active_items.resize(active_items.count() + 1))
        return false;
    if (active_items.last().set(item))
        return true;
    active_items.resize(active_items.count() - 1);
    return false;
}

void base_ctrl_u::clear_active_items()
{
    for (unsigned i = 0; i < active_items.count(); ++i)
        if (kdop_item_u* item = active_items.get(i))
            item->state &= ~uint32_t(KIS_UPDATE_QUEUED);
    active_items.clear();
}

void base_ctrl_u::register_item(registrable_item_u* item)
{
    if (!item)
        return;
    if (!registered_items.resize(registered_items.count() + 1))
        error("[game] No room to register a further map item; it is marked registered but not ticked.");
    else if (!registered_items.last().set(item))
        registered_items.resize(registered_items.count() - 1);
    item->registered = 1;
}

registrable_item_u* base_ctrl_u::find_registered_item(uint32_t type) const
{
    for (unsigned i = registered_items.count(); i-- > 0;) {
        registrable_item_u* item = registered_items.get(i);
        if (item && item->get_type() == type)
            return item;
    }
    return nullptr;
}

void base_ctrl_u::tick_registered_items()
{
    for (unsigned i = registered_items.count(); i-- > 0;) {
        if (i >= registered_items.count())
            continue;
        registrable_item_u* item = registered_items.get(i);
        if (!item) {
            // An item destroyed while registered simply leaves.
            registered_items.remove(i);
            continue;
        }
        if (!item->tick()) {
            item->registered = 0;
            registered_items.remove(i);
        }
    }
}

ref_ptr_t<node_item_u> base_ctrl_u::find_or_create_node(const vec3& position)
{
    for (unsigned i = 0; i < nodes.count(); ++i) {
        node_item_u* node = nodes.get(i);
        if (node && (node->position - position).length_squared() < SAME_NODE_DISTANCE_SQ)
            return ref_ptr_t<node_item_u>(node);
    }
    owner_ptr_ret_t<node_item_u> created = create_node_item();
    if (!created)
        return ref_ptr_t<node_item_u>();
    node_item_u* node = created.get();
    node->position = position;
    if (!nodes.resize(nodes.count() + 1)) {
        error("[game] No room for a further map node.");
        return ref_ptr_t<node_item_u>();
    }
    nodes.last().set(std::move(created));
    return ref_ptr_t<node_item_u>(node);
}

}  // namespace morva
