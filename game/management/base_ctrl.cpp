// world container: the controller that holds the map's items and nodes, their trees, the definitions and the physics world
#include "game/management/base_ctrl.h"

#include "game/management/driver_data.h"
#include "game/management/traffic_light_timer.h"
#include "game/management/item/items.h"
#include "game/management/item/registrable_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/road_network.h"
#include "game/management/scatter_pattern.h"
#include "game/management/world_noise.h"
#include "game/physics/physics_scene.h"
#include "game/scene/environment.h"
#include "game/physics/physics_server.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Keeps a world's contents and their bookkeeping, from the constructor that makes the container
// current to the ordered release in clear_world. Items and nodes live in owning arrays, while the
// active, visible and registered lists only refer to them. An item's state bits mirror its place
// in the active and visible lists, so the bits are cleared before those lists are emptied. Item
// and node indices are array positions and hold only until the arrays change; assign_item_indices
// renews them.
MV_UNIT_DEFINE(base_ctrl_u)

namespace {

// Nodes closer than 0.1 m to a point are that point's node.
constexpr float SAME_NODE_DISTANCE_SQ = 0.01f;
// The type names of the two segment caches.
constexpr const char* SEGMENT_CACHE_TYPE = "segment_cache";
constexpr const char* CUBE_SEGMENT_CACHE_TYPE = "segment_cache_cube";

// A new unit of the class registered under the name in the default unit system, or null
// while no such class is registered. A class under that name that is not of the kind
// wanted is reported and gives nothing.
unit_base_t* create_by_type_name(const char* type_name, const unit_descriptor_t& kind)
{
    unit_system_t* system = unit_system_t::get_default();
    const unit_descriptor_t* descriptor = system ? system->find_unit_type(string(type_name)) : nullptr;
    if (!descriptor || !descriptor->create)
        return nullptr;
    if (!unit_system_t::inherits_from(descriptor, &kind)) {
        error("[game] The class registered as '%s' is no %s: the world goes without it.", type_name,
              kind.class_name ? kind.class_name->c_str() : "");
        return nullptr;
    }
    return system->create_unit(*descriptor);
}

// get_view_position hands out this object's address, so it has to outlive the call.
const vec3 view_origin(0.0f, 0.0f, 0.0f);

}  // namespace

// The current controller may be of another kind or no longer alive. Both are tested before the
// static_cast, which checks nothing itself.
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
    for (unsigned i = 0; i < VIEW_CLASS_COUNT; ++i) {
        kdop_set_empty(&view_bounds[i]);
        kdop_set_empty(&wide_view_bounds[i]);
    }
    segment_cache.set(create_by_type_name(SEGMENT_CACHE_TYPE, segment_cache_u::unit_descriptor));
    cube_segment_cache.set(create_by_type_name(CUBE_SEGMENT_CACHE_TYPE, segment_cache_cube_u::unit_descriptor));
}

// The physics world is deleted here as well, for a container that goes without destroy. After
// destroy the pointers are already null and the call does nothing.
base_ctrl_u::~base_ctrl_u()
{
    current_controller = nullptr;
    delete_physics_world();
}

void base_ctrl_u::destroy()
{
    clear_world();
    _destroy_attributes(unit_descriptor);
    controller_u::destroy();
}

// The order matters: lists that refer to items, and the segments built for them, go while the
// items still exist. The items go before the nodes, the definitions and the vehicle storages, and
// the physics world goes last.
void base_ctrl_u::clear_world()
{
    registered_items.clear();
    environment.clear();
    driver_data.clear();
    interior_storage.clear();
    camera_storage.clear();
    active_camera.clear();
    if (m_utilities_held) {
        noise_tables_release();
        scatter_tree_free();
        m_utilities_held = false;
    }
    for (kdop_tree_t& tree : item_trees)
        tree.release();
    // The bits are reached through the list, so this must happen before the list and the items go.
    // A slot whose item is already gone gives null and is skipped.
    for (unsigned i = 0; i < visible_items.count(); ++i)
        if (kdop_item_u* item = visible_items.get(i))
            item->state &= ~uint32_t(KIS_VISIBLE | KIS_LEAVING | KIS_CUT);
    visible_items.clear();
    visible_cut_planes.clear();
    // A dying segment has the world take its owner's pieces out of both segment caches, so the
    // pool and the preview segment go while the caches still exist.
    release_segment_pool();
    delete preview_segment;
    preview_segment = nullptr;
    cube_segment_cache.clear();
    release_render_batches();
    for (owner_ptr_t<traffic_light_timer_u>& timer : light_timers)
        timer.clear();
    clear_active_items();
    items.clear();
    nodes.clear();
    resource_server.clear();
    segment_cache.clear();
    accessory_storage.clear();
    transmission_storage.clear();
    // The test comes before the decrement, so the body sees 5 down to 0 although the index is
    // unsigned.
    for (unsigned i = VEHICLE_STORAGE_COUNT; i-- > 0;)
        vehicle_storages[i].clear();
    chassis_storage.clear();
    sound_storage.clear();
    unsorted_storage.clear();
    // The render proto, the object and the unit that other parts of the game hand the
    // world are released here.
    delete_physics_world();
}

void base_ctrl_u::delete_physics_world()
{
    delete physics_scene;
    physics_scene = nullptr;
    delete physics_server;
    physics_server = nullptr;
}

const road_look_t* base_ctrl_u::road_record_of(uint32_t look) const
{
    const resource_server_u* server = resource_server.get();
    return server ? server->get_road_look(look) : nullptr;
}

const road_look_t* base_ctrl_u::road_record_of(const road_item_u* road) const
{
    return road ? road_record_of(road->look) : nullptr;
}

owner_ptr_ret_t<environment_u> base_ctrl_u::create_environment()
{
    unit_system_t* system = unit_system_t::get_default();
    return owner_ptr_ret_t<environment_u>(
        system ? static_cast<environment_u*>(system->create_unit(environment_u::unit_descriptor)) : nullptr);
}

int32_t base_ctrl_u::get_item_index(const kdop_item_u* item) const
{
    return item ? static_cast<int32_t>(item->get_item_index()) : -1;
}

int32_t base_ctrl_u::get_node_index(const node_item_u* node) const
{
    return node ? static_cast<int32_t>(node->get_node_index()) : -1;
}

// A null node skips the loop and ends in the same error as an unknown one. The stored indices of
// the remaining nodes are not touched here.
void base_ctrl_u::remove_node(node_item_u* node)
{
    for (unsigned i = 0; node && i < nodes.count(); ++i)
        if (nodes[i].raw() == node) {
            nodes.remove(i);
            return;
        }
    error("Cannot find given node to remove !");
}

// An empty slot is skipped but still counts: with slot 1 empty, the items in slots 0 and 2 get the
// indices 0 and 2.
void base_ctrl_u::assign_item_indices()
{
    for (unsigned i = 0; i < items.count(); ++i)
        if (kdop_item_u* item = items.get(i))
            item->set_item_index(i);
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (node_item_u* node = nodes.get(i))
            node->set_node_index(i);
}

const vec3* base_ctrl_u::get_view_position() const
{
    return &view_origin;
}

quat_t base_ctrl_u::get_view_orientation() const
{
    return quat_t::zero;
}

bool base_ctrl_u::add_active_item(kdop_item_u* item)
{
    if (!item || !active_items.resize(active_items.count() + 1))
        return false;
    if (active_items.last().set(item))
        return true;
    // The slot was added before the reference was made, so it is taken off again and no empty
    // entry stays in the list.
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

// Walking from the last to the first lets entry i be removed without skipping one that still
// waits, since the entries after it have had their turn. An item registered during a tick joins at
// the end, behind the walk.
void base_ctrl_u::tick_registered_items()
{
    for (unsigned i = registered_items.count(); i-- > 0;) {
        // A tick may shorten the list. If the tick at index 4 of five entries takes out three, two
        // remain: indices 3 and 2 are passed over and the walk goes on at 1.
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

// Takes the first node in array order that is near enough, not the nearest one. Squared lengths
// are compared: an offset of 0.06 m on two axes gives 0.0072, below 0.01, and reuses the node,
// while 0.08 m on two axes gives 0.0128 and makes a new one.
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
    // The plain pointer is kept because ownership moves into the array below, while the returned
    // reference still has to name the node.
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
