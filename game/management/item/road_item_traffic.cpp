// road item: AI traffic on its lanes (lane offsets, the lane curve, moving along it and passing on, lane changes and the junction curves ahead)
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_traffic.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/traffic_light_timer.h"
#include "game/management/world_defs.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_roads.h"
#include "mvcore/math/curves.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Lanes are 4.5 m wide; offsets blend only when they change by more than 1 m (heights by
// more than 1 cm) over the curve.
constexpr float LANE_WIDTH = 4.5f;
constexpr float CENTIMETRES = 0.01f;
// A lane change looks at least 50 m ahead.
constexpr float LANE_CHANGE_AHEAD = 50.0f;
// The look's centre offset.
constexpr unsigned LOOK_CENTRE_OFFSET = 2;
// Junctions with lights of three and of four roads.
constexpr uint32_t THREE_ROADS = 3;
constexpr uint32_t FOUR_ROADS = 4;

float centre_offset(const road_item_u* road)
{
    const road_look_t* look = traffic_road_look(road);
    return look ? look->reals[LOOK_CENTRE_OFFSET] : 0.0f;
}

traffic_u* world_traffic()
{
    const base_ctrl_u* world = base_ctrl_current();
    return world ? world->get_traffic() : nullptr;
}

}  // namespace

// The sign of the lane gives the direction of travel: above 0 runs from node 0 to node 1, anything
// else from node 1 to node 0.
node_item_u* road_item_u::get_node_ahead(const traffic_vehicle_t* vehicle) const
{
    return nodes[vehicle->lane > 0 ? 1 : 0].get();
}

kdop_item_u* road_item_u::get_item_ahead(const traffic_vehicle_t* vehicle) const
{
    const node_item_u* node = get_node_ahead(vehicle);
    if (!node)
        return nullptr;
    return vehicle->lane > 0 ? node->forward_item.get() : node->backward_item.get();
}

// Sets a start value and a change over the curve for the sideways and height offsets. The blend
// with the previous road sits at node 0 in both directions. With a centre offset of 3 here and 1
// on the previous road, a positive lane starts at 1 with slope 2; an opposite lane, which starts
// at node 1, begins at 3 with slope -2.
void road_item_u::ai_set_lane_offsets(traffic_vehicle_t* v)
{
    const node_item_u* start = nodes[0].get();
    const road_item_u* prev = start ? as_road(start->backward_item.get()) : nullptr;
    const float own = centre_offset(this);
    // With no road behind node 0, or this road itself there, nothing is blended and the offsets
    // stay constant.
    if (!prev || prev == this) {
        v->lateral_base = own;
        v->lateral_slope = 0.0f;
        v->height_base = float(v->lane > 0 ? right.height_offset : left.height_offset);
        v->height_slope = 0.0f;
    } else if (v->lane > 0) {
        const float before = centre_offset(prev);
        v->lateral_base = before;
        v->lateral_slope = own - before;
        v->height_base = float(prev->right.height_offset);
        v->height_slope = float(right.height_offset) - float(prev->right.height_offset);
    } else {
        const float before = centre_offset(prev);
        v->lateral_base = own;
        v->lateral_slope = before - own;
        v->height_base = float(left.height_offset);
        v->height_slope = float(prev->left.height_offset) - float(left.height_offset);
    }
    if (traffic_road_one_way(this)) {
        // A vehicle in a lane below 1 drives the wrong way; it is placed by the same rule.
        const uint32_t lanes = traffic_road_lane_count(this);
        // One-way lanes spread over both sides of the centre: with 4 lanes half is 2, and lanes 1
        // to 4 lie at -6.75, -2.25, 2.25 and 6.75 m.
        const float half = float((lanes + 1) / 2);
        v->lateral_base = v->lateral_base - half * LANE_WIDTH + float(v->lane) * LANE_WIDTH - LANE_WIDTH * 0.5f;
    } else {
        // Lanes 1 and -1 both get 2.25 m, lanes 2 and -2 both 6.75 m. The side vector in
        // advance_along_lane turns with the direction of travel, so equal offsets put them on
        // opposite sides.
        v->lateral_base = v->lateral_base + float(std::abs(v->lane)) * LANE_WIDTH - LANE_WIDTH * 0.5f;
    }
}

void road_item_u::ai_precache_vehicle(traffic_vehicle_t* v)
{
    const node_item_u* a = nodes[0].get();
    const node_item_u* b = nodes[1].get();
    if (!a || !b) {
        v->removal = true;
        return;
    }
    // Each end tangent is the node's direction scaled to a third of the length; the other
    // direction swaps the ends and negates the tangents.
    const float k = length / 3.0f;
    if (v->lane > 0) {
        v->curve_start = a->position;
        v->curve_end = b->position;
        v->start_tangent = a->unit_direction() * k;
        v->end_tangent = b->unit_direction() * k;
    } else {
        v->curve_start = b->position;
        v->curve_end = a->position;
        v->start_tangent = b->unit_direction() * -k;
        v->end_tangent = a->unit_direction() * -k;
    }
    v->curve_length = length;
    v->choose_speed();
    // During a lane change the lock is set, and the indicators keep their state.
    if (!v->lock)
        v->inner_indicator = v->outer_indicator = false;

    // The light of the junction ahead.
    prefab_item_u* prefab = as_prefab(get_item_ahead(v));
    if (!prefab || !(prefab->flags & PREFAB_TRAFFIC_LIGHTS)) {
        v->junction_phase = -1;
        v->junction_light.clear();
        return;
    }
    const int32_t curve = prefab->lane_curve(get_node_ahead(v), v->lane);
    if (curve < 0)
        return;
    const prefab_desc_u* desc = prefab->descriptor();
    const uint32_t roads = prefab->get_node_count();
    const base_ctrl_u* world = base_ctrl_current();
    // Only junctions of three or four roads have a phase and a timer; others get phase -1, the
    // same as a prefab without lights.
    if ((roads == THREE_ROADS || roads == FOUR_ROADS) && desc && world) {
        v->junction_phase = int32_t(desc->curve_phase(uint32_t(curve)));
        v->junction_light.set(world->light_timer(roads == THREE_ROADS ? 3 : 2));
    } else {
        v->junction_phase = -1;
    }
}

void road_item_u::ai_advance_vehicle(traffic_vehicle_t* v, float dt)
{
    item_advance_vehicle(this, v, dt);
}

// Returns null when the vehicle stays on its curve or is marked for removal; otherwise the item to
// carry on with, leaving the unused time in dt. A vehicle at 104 m of a 100 m curve at 20 m/s has
// 0.2 s left. The rejoined flag is set only when a lane change has ended.
kdop_item_u* road_item_u::advance_along_lane(traffic_vehicle_t* v, float* dt, bool* rejoined)
{
    v->distance_on_item += *dt * v->speed;
    // A curve without length gives 2, which is past the end, and so avoids a division by zero.
    v->curve_parameter = v->curve_length > 0.0f ? v->distance_on_item / v->curve_length : 2.0f;
    if (v->curve_parameter <= 1.0f) {
        const float t = v->curve_parameter;
        vec3 p, d;
        smooth_curve(v->curve_start, v->start_tangent, v->curve_end, v->end_tangent, t, &p, &d);
        v->direction = d;
        v->placement.orientation.set_cartes(d);
        const vec3 side(-d.z, 0.0f, d.x);
        // Going by their use here, the first evaluator returns the sideways shift and the second
        // the height shift at t.
        p = p + side * traffic_vehicle_eval_speed(v, t);
        p.y += traffic_vehicle_eval_advance(v, t);
        v->placement.position = p;
        return nullptr;
    }
    *dt = v->speed > 0.0f ? (v->distance_on_item - v->curve_length) / v->speed : 0.0f;
    if (v->lock) {
        // The lane-change curve has ended: back onto the lane curve where it rejoins.
        v->lock = false;
        // The lock is cleared before the rebuild, so ai_precache_vehicle switches the indicators
        // off. The distance returns from the change curve to the lane curve.
        v->distance_on_item = v->rejoin_distance;
        ai_set_lane_offsets(v);
        ai_precache_vehicle(v);
        *rejoined = true;
        return this;
    }
    kdop_item_u* next = get_item_ahead(v);
    node_item_u* node = get_node_ahead(v);
    v->entry_node = node;
    if (!next || !next->is_alive()) {
        v->removal = true;
        return nullptr;
    }
    prefab_item_u* prefab = as_prefab(next);
    if (!prefab) {
        road_item_u* road = as_road(next);
        const uint32_t lanes = road ? traffic_road_lane_count(road) : 0;
        const uint32_t magnitude = uint32_t(std::abs(v->lane));
        // The lane number is carried over unchanged, so a vehicle in lane 3 or -3 cannot pass onto
        // a road with 2 lanes and is removed.
        if (!road || magnitude > lanes) {
            error("Inconsistent lanes - %u on %u road !", magnitude, lanes);
            v->removal = true;
            return nullptr;
        }
        v->current_item = road;
        v->distance_on_item = 0.0f;
        road->ai_set_lane_offsets(v);
        road->ai_precache_vehicle(v);
        return road;
    }
    traffic_u* traffic = world_traffic();
    // A prefab without a segment yields no curve, and the vehicle is removed instead of entering
    // it.
    const int32_t curve = prefab->segment ? prefab->lane_curve(node, v->lane) : -1;
    if (curve < 0 || !traffic) {
        v->removal = true;
        return nullptr;
    }
    traffic->unlink_vehicle(v);
    traffic->link_vehicle_prefab(v, prefab, curve);
    v->distance_on_item = 0.0f;
    prefab->ai_set_lane_offsets(v);
    prefab->ai_precache_vehicle(v);
    return prefab;
}

// Replaces the lane curve by one from the present pose to a pose further along on the new lane.
// That pose is found by moving the vehicle there for a moment and restoring it afterwards.
void road_item_u::ai_change_lane(traffic_vehicle_t* v, int32_t lane)
{
    // Set before the precache below, which would otherwise clear the indicators.
    v->lock = true;
    const placement_t kept = v->placement;
    const vec3 kept_direction = v->direction;
    const int32_t kept_lane = v->lane;
    v->lane = lane;
    // At 120 m of 200 m with speed 20 the change ends at 170 m; from 180 m it is cut to 200 m. The
    // limit keeps the zero-time advance below on the curve, since a parameter of exactly 1 still
    // counts as on it.
    v->distance_on_item = std::fmin(v->distance_on_item + std::fmax(v->speed, LANE_CHANGE_AHEAD), v->curve_length);
    v->rejoin_distance = v->distance_on_item;
    // The pose on the new lane where the change ends.
    ai_set_lane_offsets(v);
    ai_precache_vehicle(v);
    ai_advance_vehicle(v, 0.0f);
    v->curve_start = kept.position;
    v->start_tangent = kept_direction;
    v->curve_end = v->placement.position;
    v->end_tangent = v->direction;
    v->curve_length = (v->curve_start - v->curve_end).length();
    v->start_tangent = v->start_tangent * (v->curve_length / 3.0f);
    v->end_tangent = v->end_tangent * (v->curve_length / 3.0f);
    v->distance_on_item = 0.0f;
    v->curve_parameter = 0.0f;
    // Both ends of the new curve already contain the lane offsets; left in place, these would be
    // added a second time.
    v->lateral_base = v->lateral_slope = v->height_base = v->height_slope = 0.0f;
    v->junction_phase = -1;
    v->junction_light.clear();
    v->placement = kept;
    v->direction = kept_direction;
    // The old lane number comes back here, while the rejoin in advance_along_lane reads the lane
    // anew. The vehicle has to hold the new lane by then to continue from where this curve ends.
    v->lane = kept_lane;
}

void road_item_u::ai_plan_route(traffic_vehicle_t* v)
{
    // Cleared before the early returns, so a vehicle with no usable junction ahead keeps no plan
    // from before.
    v->look_ahead.clear();
    v->conflicts.clear();
    kdop_item_u* next = get_item_ahead(v);
    prefab_item_u* prefab = next && next->is_alive() ? as_prefab(next) : nullptr;
    if (!prefab)
        return;
    const int32_t curve = prefab->lane_curve(get_node_ahead(v), v->lane);
    if (curve < 0)
        return;
    traffic_look_t look;
    look.item = prefab;
    look.lane = curve;
    if (!v->look_ahead.append(look))
        return;
    prefab->plan_step(v, uint32_t(curve));
}

}  // namespace morva
