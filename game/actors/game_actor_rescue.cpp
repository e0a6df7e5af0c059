// player truck actor, the emergency service: where the rescue sets the truck down, free of every other body, and the truck held there until the player drives
#include <algorithm>
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/economy/player.h"
#include "game/management/base_ctrl.h"
#include "game/management/road_spots.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/screens/game_texts.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"

namespace morva {

namespace {

// The service's log line colour and the least fuel it leaves.
constexpr uint32_t SERVICE_LOG_COLOUR = 0xff727272u;
constexpr float SERVICE_FUEL = 0.6f;
// A rescued truck keeps this far from every other body; the roads within this distance
// of where it stood are looked along, a place every few metres.
constexpr float FREE_MARGIN = 0.3f;
constexpr float SEARCH_RADIUS = 150.0f;
constexpr float SEARCH_STEP = 2.0f;
// A rig set down on a road needs ground under its whole outline at the road's level and no
// wall across it. The outline (its bodies' boxes seen along the spot's plane, with the
// margin) is probed from the rig's height down at both sides and the middle, every few
// metres along; the ground found may lie this far above the plane (a kerb, the camber, the
// road's bend) or this far below it. Rays along the outline just above that, below a guard
// rail's top, must meet nothing.
constexpr float GROUND_ABOVE = 0.5f;
constexpr float GROUND_BELOW = 1.0f;
constexpr float PROBE_START = 4.0f;
constexpr float PROBE_SPACING = 4.0f;
constexpr float PROBE_ROWS_MAX = 64.0f;
constexpr float WALL_HEIGHT = 0.6f;
// The probes' collision group: the map's walls, fixed objects and surfaces, no moving body.
constexpr uint32_t ROOM_RAY_GROUP = 25;
// The map items this far around the rig's outline build their collision before the probes.
constexpr float PROBE_REACH = 5.0f;

// A box in the world: its centre, its three unit axes and its half sizes along them.
struct world_box_t {
    vec3 centre;
    vec3 axis[3];
    vec3 half;
};

// The box around a body shape where it is now (spheres and capsules their bounding
// boxes, meshes the box of their vertices); false for planes and empty shapes.
bool shape_box(physics_shape_t* shape, float scale, world_box_t* out)
{
    const float* d = shape->get_dimensions();
    vec3 middle(0.0f, 0.0f, 0.0f);
    switch (shape->get_kind()) {
    case physics_shape_t::KIND_BOX:
        out->half = vec3(d[0], d[1], d[2]) * (0.5f * scale);
        break;
    case physics_shape_t::KIND_SPHERE:
        out->half = vec3(d[0], d[0], d[0]) * scale;
        break;
    case physics_shape_t::KIND_CAPSULE:
        out->half = vec3(d[0], d[0], 0.5f * d[1] + d[0]) * scale;
        break;
    case physics_shape_t::KIND_TRIMESH: {
        const vec3* v = shape->get_vertices();
        if (!v || !shape->get_vertex_count())
            return false;
        vec3 low = v[0], high = v[0];
        for (uint32_t n = 1; n < shape->get_vertex_count(); ++n) {
            low = low.min(v[n]);
            high = high.max(v[n]);
        }
        out->half = (high - low) * (0.5f * scale);
        middle = (high + low) * (0.5f * scale);
        break;
    }
    default:
        return false;
    }
    const quat_t turn = shape->get_world_orientation();
    out->centre = shape->get_world_position() + turn.rotate(middle);
    out->axis[0] = turn.rotate(vec3(1.0f, 0.0f, 0.0f));
    out->axis[1] = turn.rotate(vec3(0.0f, 1.0f, 0.0f));
    out->axis[2] = turn.rotate(vec3(0.0f, 0.0f, 1.0f));
    return std::isfinite(out->centre.length_squared());
}

float reach_along(const world_box_t& box, const vec3& direction)
{
    float r = 0.0f;
    for (unsigned i = 0; i < 3; ++i)
        r += box.half[i] * std::fabs(box.axis[i].dot(direction));
    return r;
}

// Whether a plane of one box's faces (or the level ground's) lies between the boxes with
// the margin to spare. Boxes apart only along an edge direction count as touching: a
// rescued truck keeps a little more room, never less.
bool boxes_apart(const world_box_t& a, const world_box_t& b, float margin)
{
    const vec3 between = b.centre - a.centre;
    auto separates = [&](const vec3& direction) {
        return std::fabs(between.dot(direction)) > reach_along(a, direction) + reach_along(b, direction) + margin;
    };
    for (unsigned i = 0; i < 3; ++i)
        if (separates(a.axis[i]) || separates(b.axis[i]))
            return true;
    return separates(vec3(0.0f, 1.0f, 0.0f));
}

// The box moved with the truck from where it stands to the spot.
world_box_t moved_box(const world_box_t& box, const placement_t& from, const placement_t& to)
{
    quat_t back = from.orientation;
    back.invert();
    world_box_t out;
    out.centre = to.position + to.orientation.rotate(back.rotate(box.centre - from.position));
    for (unsigned i = 0; i < 3; ++i)
        out.axis[i] = to.orientation.rotate(back.rotate(box.axis[i]));
    out.half = box.half;
    return out;
}

bool has_double(const player_u* player)
{
    return player && player->assigned_double_trailer.get() != nullptr;
}

player_u* economy_player()
{
    economy_u* economy = actor::current_economy();
    return economy ? economy->player.get() : nullptr;
}

// Whether the physics actor is one of the trailer's (its body, wheels, second trailer's).
bool trailer_actor_of(const trailer_u* held, const physics_actor_t* actor)
{
    if (!held)
        return false;
    if (actor == held->body || actor == held->wheels[0] || actor == held->wheels[1])
        return true;
    if (held->double_flag) {
        const auto* combination = static_cast<const trailer_double_actor_u*>(held);
        return trailer_actor_of(combination->second_trailer.get(), actor);
    }
    return false;
}

// The boxes of a body's shapes moved with it from where it stands to the placement.
void append_moved_boxes(const array_dyn_t<auto_ptr_t<physics_shape_t>>& shapes, float scale, const placement_t& from,
                        const placement_t& to, array_dyn_t<world_box_t>* out)
{
    for (unsigned i = 0; i < shapes.count(); ++i) {
        world_box_t box;
        if (physics_shape_t* shape = shapes[i].get(); shape && shape_box(shape, scale, &box))
            out->append(moved_box(box, from, to));
    }
}

// The second trailer a double trailer pulls, while it is hitched; else null.
const trailer_actor_u* towed_behind(const trailer_actor_u* trailer)
{
    if (!trailer || !trailer->double_flag)
        return nullptr;
    const trailer_actor_u* second = static_cast<const trailer_double_actor_u*>(trailer)->second_trailer.get();
    return second && second->is_set_up() && second->is_attached() ? second : nullptr;
}

// The rig's boxes with the truck at the spot: the truck's body moved there and a hitched
// trailer's (with the second trailer it pulls) either where it stands or, in line, where
// the truck at the spot pulls it: facing the same way, its hook on the hook of the one in
// front, as hitching leaves it.
void rig_boxes(const physics_vehicle_4wheel_u& t, const trailer_actor_u* hitched, const placement_t& spot,
               bool in_line, array_dyn_t<world_box_t>* out)
{
    const float scale = t.scene->get_scale();
    append_moved_boxes(t.body_shapes, scale, t.get_placement(), spot, out);
    const driveable_vehicle_data_u* data = t.definition.get();
    vec3 tow = data ? data->thook_position : vec3(0.0f, 0.0f, 0.0f);
    placement_t puller = spot;
    for (const trailer_actor_u* towed = hitched; towed; towed = towed_behind(towed)) {
        const placement_t now = towed->get_placement();
        const placement_t at =
            in_line ? placement_t(puller.position + puller.orientation.rotate(tow - towed->hook_point),
                                  puller.orientation)
                    : now;
        append_moved_boxes(towed->body_shapes, scale, now, at, out);
        const trailer_vehicle_data_u* towed_data = towed->definition();
        tow = towed_data ? towed_data->thook_position : vec3(0.0f, 0.0f, 0.0f);
        puller = at;
    }
}

// Whether every body of the scene but the rig's own (the truck's body and wheels, a
// hitched trailer's bodies) keeps the margin from each of the boxes.
bool clear_of_other_bodies(const physics_vehicle_4wheel_u& t, const trailer_actor_u* hitched,
                           const array_dyn_t<world_box_t>& own)
{
    const float scale = t.scene->get_scale();
    for (vptrlist_node_t* node = t.scene->first_shape(); node; node = node->next) {
        physics_shape_t* shape = static_cast<physics_shape_t*>(node->ptr);
        const physics_actor_t* body = shape ? shape->get_actor() : nullptr;
        // The map's ground and buildings are static; the truck's wheels and a hitched
        // trailer go with the truck.
        if (!body || body->is_static() || body == t.body || trailer_actor_of(hitched, body))
            continue;
        bool own_wheel = false;
        for (const physics_actor_dynamic_t* wheel : t.wheel_actors)
            own_wheel = own_wheel || body == wheel;
        world_box_t other;
        if (own_wheel || !shape_box(shape, scale, &other))
            continue;
        for (const world_box_t& box : own)
            if (!boxes_apart(box, other, FREE_MARGIN))
                return false;
    }
    return true;
}

// Whether the rig's outline on the spot's plane has ground under it at the plane's level
// (no drop, nothing standing there) and no wall across it. The map items around it build
// their collision first.
bool ground_holds(physics_scene_t& scene, const placement_t& spot, const array_dyn_t<world_box_t>& boxes)
{
    if (boxes.is_empty())
        return true;
    const vec3 right = spot.orientation.rotate(vec3(1.0f, 0.0f, 0.0f));
    const vec3 forward = spot.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    const vec3 up = spot.orientation.rotate(vec3(0.0f, 1.0f, 0.0f));
    float side_low = 0.0f, side_high = 0.0f, rear = 0.0f, front = 0.0f;
    for (unsigned i = 0; i < boxes.count(); ++i) {
        const vec3 offset = boxes[i].centre - spot.position;
        const float side = offset.dot(right), along = offset.dot(forward);
        const float side_reach = reach_along(boxes[i], right), along_reach = reach_along(boxes[i], forward);
        side_low = i ? std::min(side_low, side - side_reach) : side - side_reach;
        side_high = i ? std::max(side_high, side + side_reach) : side + side_reach;
        rear = i ? std::min(rear, along - along_reach) : along - along_reach;
        front = i ? std::max(front, along + along_reach) : along + along_reach;
    }
    side_low -= FREE_MARGIN;
    side_high += FREE_MARGIN;
    rear -= FREE_MARGIN;
    front += FREE_MARGIN;
    auto on_plane = [&](float side, float along) { return spot.position + right * side + forward * along; };
    const float sides[3] = {side_low, (side_low + side_high) * 0.5f, side_high};
    const float length = front - rear;
    if (base_ctrl_u* world = base_ctrl_current()) {
        const float reach = 2.0f * (0.5f * std::max(length, side_high - side_low) + PROBE_REACH);
        world->visit_items_near(on_plane(sides[1], (rear + front) * 0.5f), vec3(reach, reach, reach));
    }
    const float wanted = std::ceil(length / PROBE_SPACING);
    const unsigned rows = wanted > 1.0f ? unsigned(std::min(wanted, PROBE_ROWS_MAX)) : 1u;
    physics_ray_hit_t hit;
    for (unsigned row = 0; row <= rows; ++row)
        for (const float side : sides) {
            const vec3 at = on_plane(side, rear + length * float(row) / float(rows));
            if (!scene.ray_cast(ROOM_RAY_GROUP, at + vec3(0.0f, PROBE_START, 0.0f), vec3(0.0f, -1.0f, 0.0f),
                                PROBE_START + GROUND_BELOW, &hit) ||
                hit.position.y - at.y > GROUND_ABOVE)
                return false;
        }
    for (const float side : sides)
        if (scene.ray_cast(ROOM_RAY_GROUP, on_plane(side, front) + up * WALL_HEIGHT, forward * -1.0f, length, &hit))
            return false;
    return true;
}

}  // namespace

const trailer_actor_u* game_actor_u::hitched_trailer() const
{
    const trailer_actor_u* held = trailer.get();
    return held && held->is_set_up() && held->is_attached() ? held : nullptr;
}

bool game_actor_u::truck_spot_free(const placement_t& spot) const
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t || !t->scene)
        return true;
    const trailer_actor_u* hitched = hitched_trailer();
    array_dyn_t<world_box_t> own;
    rig_boxes(*t, hitched, spot, false, &own);
    return clear_of_other_bodies(*t, hitched, own);
}

bool game_actor_u::rig_spot_free(const placement_t& spot) const
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t || !t->scene)
        return true;
    const trailer_actor_u* hitched = hitched_trailer();
    array_dyn_t<world_box_t> own;
    rig_boxes(*t, hitched, spot, true, &own);
    return clear_of_other_bodies(*t, hitched, own) && ground_holds(*t->scene, spot, own);
}

placement_t game_actor_u::rescue_placement(bool* ground) const
{
    *ground = false;
    const physics_vehicle_4wheel_u* t = live_truck();
    base_ctrl_u* world = base_ctrl_current();
    if (stood_safely && truck_spot_free(safe_truck_placement))
        return safe_truck_placement;
    if (!t || !world)
        return safe_truck_placement;
    // A truck that never stood safely (it fell from its start) is brought to the road
    // nearest to it; one that did, to the roads around its safe place.
    const placement_t from = stood_safely ? safe_truck_placement : t->get_placement();
    const vec3 heading = from.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    vec3 around = from.position;
    road_spot_t nearest;
    if (!stood_safely) {
        if (!nearest_road_spot(*world, from.position, heading, &nearest))
            return safe_truck_placement;
        around = nearest.placement.position;
    }
    array_dyn_t<road_spot_t> spots;
    road_spots_near(*world, around, heading, SEARCH_RADIUS, SEARCH_STEP, &spots);
    for (const road_spot_t& spot : spots)
        if (rig_spot_free(spot.placement)) {
            *ground = true;
            return spot.placement;
        }
    if (!stood_safely) {
        *ground = true;
        return nearest.placement;
    }
    return safe_truck_placement;
}

void game_actor_u::set_down_held()
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    t->hold_still();
    t->throttle = 0.0f;
    t->brake = 0.0f;
    brake_ramp = 0.0f;
    cruise_on = false;
    steering_command = 0.0f;
    t->set_steering(0.0f);
    t->set_gear(0);
    reverse_armed = false;
    // A parking brake the player set stays the player's; one the rescue sets goes when the
    // player drives off.
    if (!parking_brake_on)
        rescue_brake = true;
    apply_parking_brake(true);
    hold_truck = true;
}

void game_actor_u::call_emergency_service(uint32_t fee)
{
    economy_u* economy = actor::current_economy();
    string_dyn_t<> money, line;
    format_money(&money, "$", fee);
    line.printf("@@ui_call_911@@ %s.", money.c_str());
    if (economy && economy->game_log)
        economy->game_log->add_message(line.c_str(), SERVICE_LOG_COLOUR);
    if (economy && economy->bank)
        economy->bank->withdraw(fee);
    // The trailers go first, so that the truck's place is looked for with them where they
    // will stand.
    trailer_actor_u* held = trailer.get();
    const bool live_trailer = held && held->is_set_up();
    if (live_trailer) {
        held->set_world_placement(safe_trailer_placement);
        if (has_double(economy_player()) && held->double_flag) {
            auto* combination = static_cast<trailer_double_actor_u*>(held);
            if (combination->second_trailer)
                combination->second_trailer->set_world_placement(safe_second_trailer_placement);
        }
    }
    if (physics_vehicle_4wheel_u* t = live_truck()) {
        bool ground = false;
        t->set_placement(rescue_placement(&ground));
        if (ground) {
            t->put_on_ground();
            // A hitched trailer follows the truck to its new place, in line behind it.
            if (live_trailer && held->is_attached()) {
                held->set_world_placement(t->get_placement());
                attach_trailer(false);
            }
        }
        if (vehicle_u* owned = t->vehicle.get()) {
            owned->set_accessories_wear(0.0f);
            if (owned->fuel < SERVICE_FUEL)
                owned->fuel = SERVICE_FUEL;
        }
        set_down_held();
    }
    if (game_ctrl_u* ctrl = running_game_ctrl())
        ctrl->deactivate_traffic();
}

}  // namespace morva
