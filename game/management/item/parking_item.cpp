// parking items: a truck lot of the map whose places show the player's stored trucks and trailers
#include "game/management/item/parking_item.h"
#include "game/management/item/items.h"

#include "game/actors/service_display.h"
#include "game/economy/economy.h"
#include "game/economy/vehicle_pound.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/career_access.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/node_item.h"
#include "game/render/debug_lines.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Shows the idle vehicles of a linked storage on a lot whose node 0 is the anchor and whose
// further nodes are the parking places. The token from the map record names a link, and the
// storage with that same link supplies the vehicles. update() compares the storage with what is
// parked from time to time and rebuilds the parked trucks and trailers when the counts differ. It
// also registers the item when the view is near and shows the service hint when the player's truck
// stops by the anchor; tick() takes the hint back and ends the registered state once they are far
// away.
MV_UNIT_DEFINE(parking_item_u)

namespace {

constexpr uint32_t PLACE_LINE_COLOUR = 0xFF77FF77u;
constexpr uint32_t DIRECTION_LINE_COLOUR = 0xFF77F77Fu;

// Casts only a live unit whose descriptor is T's or derives from it; null for everything else,
// including a null unit.
template <class T>
T* unit_as(unit_base_t* unit)
{
    return unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor)
               ? static_cast<T*>(unit)
               : nullptr;
}

}  // namespace

parking_item_u* as_parking_item(kdop_item_u* item)
{
    return unit_as<parking_item_u>(item);
}

// The parked vehicles go first, while the link and the nodes they were placed from are still
// there.
void parking_item_u::destroy()
{
    release_parked_vehicles();
    link.clear();
    node_list_registrable_t::destroy();
}

bool parking_item_u::save(file_t& file)
{
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_token(file, token) && ok;
    ok = write_nodes(file) && ok;
    return ok;
}

bool parking_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_token(file, &token) && ok;
    // The link is named after the token, so token text "abc" gives "kdop_link.parking.abc". A zero
    // token makes no link, and linked_storage() then finds nothing to park.
    if (ok && token) {
        string_dyn_t<> text, name;
        token_to_string(&text, token);
        name.printf("kdop_link.parking.%s", text.c_str());
        link.set(create_item_link(this, name, "Cannot create parking kdop link !", "Unable to set the parking link name: %s"));
    }
    // The nodes follow the token in the record, as save() writes them, and are read even after an
    // earlier failure.
    ok = read_nodes(file, node_base) && ok;
    return ok;
}

void parking_item_u::link_nodes(node_item_u* a, node_item_u*)
{
    if (!a)
        return;
    set_node(nodes.count(), a);
    item_mark_start_node(this, a);
    if (!base_ctrl_current())
        return;
    for (uint32_t i = 0; i < PARKING_NEW_PLACES; ++i) {
        node_item_u* place = append_node();
        if (!place)
            return;
        // The first place lies 35 m to the anchor's -x side and 10 m to its -z side; the
        // others follow it 10 m apart.
        if (i == 0)
            place->position += vec3(-45.0f, 0.0f, -10.0f);
    }
}

int32_t parking_item_u::edit_properties(uint32_t mode)
{
    // Just the low byte of the mode is tested, so mode 0x100 still opens the dialog while mode 1
    // answers -1.
    if (mode & 0xFF)
        return -1;
    item_dialogs_t* dialogs = item_dialogs();
    return dialogs ? dialogs->item_dialog(*this, false) : 0;
}

void parking_item_u::update_bounds()
{
    kdop_set_empty(&bounds);
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (const node_item_u* node = nodes.get(i))
            kdop_add_point(&bounds, node->position);
    // The margin widens every axis of the bounds, the slanted ones included, so the lot reaches
    // beyond its outermost nodes.
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds.minimum[axis] -= PARKING_BOUNDS_MARGIN;
        bounds.maximum[axis] += PARKING_BOUNDS_MARGIN;
    }
    if (!marker.get() || !marker->is_alive())
        create_marker(string(GENERIC_MARKER_MODEL), string(GENERIC_MARKER_ANIMATION), GENERIC_MARKER_COLOUR);
    // The placement follows node 0 and is set before the marker is placed from it. Without an
    // anchor the last placement stays.
    if (const node_item_u* anchor = get_node(0))
        placement.position = anchor->position;
    place_marker(marker.get(), placement.position);
}

// Starts at node 1, because node 0 is the anchor that the lines run from. The second line shows
// which way a parked vehicle will point.
void parking_item_u::debug_draw()
{
    const node_item_u* anchor = get_node(0);
    if (!anchor)
        return;
    for (unsigned i = 1; i < nodes.count(); ++i)
        if (const node_item_u* place = nodes.get(i)) {
            debug_lines_add_line(anchor->position, place->position, PLACE_LINE_COLOUR, nullptr);
            debug_lines_add_line(place->position, place->position + place->unit_direction() * 10.0f,
                                 DIRECTION_LINE_COLOUR, nullptr);
        }
}

void parking_item_u::update()
{
    base_ctrl_u* world = base_ctrl_current();
    // In a career game the world visits the items around each parked vehicle, with the vehicle's
    // size as the range.
    if (world && career_game_ctrl()) {
        for (unsigned i = 0; i < parked_trucks.count(); ++i)
            if (const physics_vehicle_4wheel_u* truck = parked_trucks.get(i))
                world->visit_items_near(truck->get_placement().position, truck->get_size());
        for (unsigned i = 0; i < parked_trailers.count(); ++i)
            if (const trailer_actor_u* trailer = parked_trailers.get(i))
                world->visit_items_near(trailer->get_placement().position, trailer->get_size());
    }
    animate_marker(marker.get());

    // Frame time adds up until the period has passed, so the storage is not searched and counted
    // on every update.
    storage_check_timer += career_frame_time();
    if (storage_check_timer > PARKING_STORAGE_CHECK_PERIOD) {
        check_storage();
        storage_check_timer = 0.0f;
    }

    const node_item_u* anchor = get_node(0);
    career_truck_t truck;
    if (!world || !anchor || !career_truck(&truck))
        return;
    const vec3* view = world->get_view_position();
    const float d2 = view ? distance_sq(*view, anchor->position) : 0.0f;
    // Two stages: an unregistered parking waits for the view to come within the register radius,
    // and only a registered one looks at the truck. The hint therefore appears in a later update
    // than the registration.
    if (!registered) {
        if (d2 <= PARKING_REGISTER_RADIUS_SQ) {
            state |= KIS_ALWAYS_EXTRAS;
            // The extras flag set just before goes with the registration; tick() clears it again
            // when it answers false.
            world->register_item(this);
        }
    } else if (distance_sq(truck.position, anchor->position) < DEPOT_RADIUS_SQ &&
               truck.speed < CAREER_STANDSTILL_SPEED) {
        if (service_display_t* display = career_service_display())
            display->show_service_hint(PARKING_HINT_KIND);
        // While this is set, draw_extras() leaves the marker out. It is set even when there is no
        // display to show the hint.
        hint_shown = true;
    }
}

void parking_item_u::update_visibility(bool)
{
    if (career_single_delivery())
        return;
    request_update();
    // A live marker means the lot is already set up, so the rest runs only for a missing marker.
    // release_segment() clears the marker, which makes the next visibility call build it again.
    if (marker.get() && marker->is_alive())
        return;
    create_marker(string(GENERIC_MARKER_MODEL), string(GENERIC_MARKER_ANIMATION), GENERIC_MARKER_COLOUR);
    place_marker(marker.get(), placement.position);
    if (!parked_trucks.count() || !parked_trailers.count())
        update_parked_vehicles();
}

void parking_item_u::release_segment()
{
    // The storage itself is not touched: only the marker and the parked copies go, and they can be
    // rebuilt from the link.
    marker.clear();
    release_parked_vehicles();
}

void parking_item_u::draw_extras()
{
    if (!hint_shown)
        draw_marker(marker.get());
    for (unsigned i = 0; i < parked_trucks.count(); ++i)
        if (physics_vehicle_4wheel_u* truck = parked_trucks.get(i))
            truck->update_visual();
    for (unsigned i = 0; i < parked_trailers.count(); ++i)
        if (trailer_actor_u* trailer = parked_trailers.get(i))
            trailer->draw(true);
}

void parking_item_u::copy_settings_from(kdop_item_u* item)
{
    // An item of another class, or this item itself, changes nothing. Only the token is taken; the
    // nodes and their places stay this lot's own.
    parking_item_u* other = item != this ? as_parking_item(item) : nullptr;
    if (other)
        token = other->token;
}

// Takes the anchor's position as update_bounds() does, so the placement is right after loading
// without waiting for a bounds update.
void parking_item_u::post_load()
{
    if (const node_item_u* anchor = get_node(0))
        placement.position = anchor->position;
}

bool parking_item_u::get_placement(uint32_t index, vec3* position, vec3* direction) const
{
    return node_placement(get_node(index), position, direction);
}

// Answers whether the parking still belongs near the view: false without an anchor or a view, or
// with the view beyond the register radius. A view exactly on the radius still counts as near, as
// it does in update().
bool parking_item_u::tick()
{
    base_ctrl_u* world = base_ctrl_current();
    const node_item_u* anchor = get_node(0);
    career_truck_t truck;
    if (anchor && career_truck(&truck) && distance_sq(truck.position, anchor->position) >= DEPOT_RADIUS_SQ) {
        service_display_t* display = career_service_display();
        // Without a display the hint the parking stands for goes with the truck as well.
        if (!display) {
            hint_shown = false;
        } else if (display->get_service_kind() == PARKING_HINT_KIND) {
            // The display is shared, so the hint is hidden only if the kind on show is the
            // parking's own.
            display->hide_service_hint();
            hint_shown = false;
        }
    }
    const vec3* view = world ? world->get_view_position() : nullptr;
    if (!anchor || !view || distance_sq(*view, anchor->position) > PARKING_REGISTER_RADIUS_SQ) {
        state &= ~uint32_t(KIS_ALWAYS_EXTRAS);
        return false;
    }
    return true;
}

// The match is by the link object itself, not by name. The search ends at the first storage with
// this link, and null is answered if that one is no longer alive.
vehicle_pound_u* parking_item_u::linked_storage() const
{
    const kdop_link_u* own = link.get();
    economy_u* career = career_economy();
    if (!own || !own->is_alive() || !career)
        return nullptr;
    for (unsigned i = 0; i < career->vehicle_pounds.count(); ++i) {
        vehicle_pound_u* storage = career->vehicle_pounds.get(i);
        if (storage && storage->get_link() == own)
            return storage->is_alive() ? storage : nullptr;
    }
    return nullptr;
}

void parking_item_u::check_storage()
{
    const game_proc_t* process = game_proc_t::get();
    // In the editor the parked vehicles are not refreshed from the storage by this check.
    if (process && process->controller_mode == CONTROLLER_MODE_EDITOR)
        return;
    const vehicle_pound_u* storage = linked_storage();
    if (!storage)
        return;
    // Only vehicles with no busy ticks left count, the same test that update_parked_vehicles()
    // uses. Five stored with two busy make three idle, so two trucks and one trailer on the lot
    // need no rebuild.
    unsigned idle = 0;
    for (unsigned i = 0; i < storage->stored_vehicles.count(); ++i)
        if (const vehicle_u* vehicle = storage->stored_vehicles.get(i); vehicle && vehicle->busy_ticks == 0)
            ++idle;
    if (idle != parked_trucks.count() + parked_trailers.count())
        update_parked_vehicles();
}

void parking_item_u::release_parked_vehicles()
{
    parked_trucks.clear();
    parked_trailers.clear();
}

// Always starts from an empty lot, so every early return below leaves no vehicle parked.
void parking_item_u::update_parked_vehicles()
{
    release_parked_vehicles();
    if (!link.get() || !link->is_alive())
        return;
    game_ctrl_u* game = career_game_ctrl();
    base_ctrl_u* world = base_ctrl_current();
    const vehicle_pound_u* storage = game ? linked_storage() : nullptr;
    if (!storage || !world)
        return;
    for (unsigned k = 0; k < storage->stored_vehicles.count(); ++k) {
        vehicle_u* vehicle = storage->stored_vehicles.get(k);
        if (!vehicle || vehicle->busy_ticks != 0)
            continue;
        // The place goes by the index in the storage, not by how many are shown. If vehicle 0 is
        // busy, node 1 stays empty and vehicle 1 still stands on node 2.
        const node_item_u* place = get_node(k + 1);
        if (!place) {
            // The storage holds more vehicles than the lot has places: the rest stay unplaced.
            if (!overflow_reported) {
                string_dyn_t<> name;
                token_to_string(&name, token);
                // Node 0 is no place, so seven nodes mean six places; the test keeps the unsigned
                // count from wrapping below zero. The flag set afterwards keeps later rebuilds
                // from repeating the warning.
                warning("[game] Parking '%s' has %u places for %u stored vehicles; the rest are not shown.",
                        name.c_str(), nodes.count() > 0 ? nodes.count() - 1 : 0u, storage->stored_vehicles.count());
            }
            overflow_reported = true;
            break;
        }
        placement_t at(place->position, quat_t(1.0f, 0.0f, 0.0f, 0.0f));
        // The identity orientation is only a start value; the node's unit direction then turns the
        // vehicle along its place.
        at.orientation.set_cartes(place->unit_direction());
        park_vehicle(vehicle, world->physics_scene, at);
    }
}

void parking_item_u::park_vehicle(vehicle_u* vehicle, physics_scene_t* scene, const placement_t& place)
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system || !scene)
        return;
    // The vehicle's permanent data decides the kind: driveable data makes a truck, anything else a
    // trailer.
    if (unit_as<driveable_vehicle_data_u>(vehicle->permanent_vehicle_data.get())) {
        owner_ptr_t<physics_vehicle_4wheel_u> truck;
        truck.set(system->create_unit(physics_vehicle_4wheel_u::unit_descriptor));
        if (!truck.get() || !truck->setup(scene, vehicle))
            return;
        const vec3 s = truck->get_size();
        // The offset is turned with the place, so the vehicle moves along its own z axis. A size
        // of 6 along z and an unturned place put it at z -6 from the node.
        truck->set_placement(placement_t(place.position + point_rotate(vec3(0.0f, 0.0f, -s.z), place.orientation),
                                         place.orientation));
        // The local owner keeps the truck until the list has grown, and release() then hands it
        // over. If the list cannot grow, the truck is not handed on.
        if (parked_trucks.resize(parked_trucks.count() + 1))
            parked_trucks.last().set(truck.release());
        return;
    }
    owner_ptr_t<trailer_actor_u> trailer;
    trailer.set(system->create_unit(trailer_actor_u::unit_descriptor));
    if (!trailer.get() || !trailer->setup(scene, vehicle, nullptr))
        return;
    const vec3 s = trailer->get_size();
    // Uses the same offset as for trucks, so both kinds line up with their nodes in the same way.
    trailer->set_world_placement(
        placement_t(place.position + point_rotate(vec3(0.0f, 0.0f, -s.z), place.orientation), place.orientation));
    if (parked_trailers.resize(parked_trailers.count() + 1))
        parked_trailers.last().set(trailer.release());
}

}  // namespace morva
