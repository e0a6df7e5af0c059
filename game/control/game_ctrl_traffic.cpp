// game controller traffic hooks: the roads and prefabs that the map items build or drop join or leave AI traffic's queues
#include <cmath>

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/economy/police.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/world_defs.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_roads.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "mvcore/math/curves.h"

namespace morva {

namespace {

// The halvings of the search for the nearest curve point, and the police's offence for driving
// against the lanes.
constexpr int LANE_HALVINGS = 25;
constexpr uint32_t WRONG_WAY_OFFENCE = 2;

// The live road behind an item that is open to traffic, else null.
road_item_u* traffic_road(kdop_item_u* item)
{
    road_item_u* road = as_road(item);
    return road && !(road->flags & ROAD_NO_TRAFFIC) ? road : nullptr;
}

// The live prefab behind a traffic source, else null.
prefab_item_u* traffic_prefab(unit_base_t* source)
{
    return source && source->is_alive() &&
                   unit_system_t::inherits_from(source->get_descriptor(), &prefab_item_u::unit_descriptor)
               ? static_cast<prefab_item_u*>(source)
               : nullptr;
}

}  // namespace

bool game_ctrl_u::random_road_item(economy_road_pick_t* out) const
{
    traffic_u* cars = traffic.get();
    kdop_item_u* item = cars ? cars->get_random_item() : nullptr;
    if (!item)
        return false;
    *out = economy_road_pick_t();
    out->item = item;
    const road_item_u* road = as_road(item);
    out->is_road = road != nullptr;
    if (!road)
        return true;
    out->look = road->look;
    const road_look_t* record = road_record_of(road);
    out->record_flags = record ? record->flags : 0;
    // The middle of the first lane of each side: half a lane width beyond the centre offset, facing
    // the side's direction of travel.
    const float lateral = (record ? record->reals[2] : 0.0f) + lane_curve_divisor * 0.5f;
    for (uint32_t side = 0; side < 2; ++side) {
        const bool left = side == 0;
        const placement_t edge = road->get_roadside_placement(0.5f, left);
        vec3 p, d;
        road->curve_point(0.5f, &p, &d);
        const vec3 across(-d.z, 0.0f, d.x);
        out->lanes[side] = placement_t(p + across * (left ? -lateral : lateral), edge.orientation);
    }
    return true;
}

physics_vehicle_4wheel_u* game_ctrl_u::get_player_truck() const
{
    const game_actor_u* held = actor.get();
    return held ? held->live_truck() : nullptr;
}

bool game_ctrl_u::get_player_indicators(bool* left, bool* right) const
{
    const game_actor_u* held = actor.get();
    *left = held && held->left_indicator;
    *right = held && held->right_indicator;
    return held != nullptr;
}

void game_ctrl_u::add_traffic_offence(uint32_t offence, float amount)
{
    if (police_ctrl_u* law = police.get())
        law->add_offence(offence, amount);
}

bool game_ctrl_u::read_lane(kdop_item_u* item, const placement_t& q, lane_reading_t* out) const
{
    road_item_u* road = as_road(item);
    const node_item_u* n0 = road ? road->nodes[0].get() : nullptr;
    const node_item_u* n1 = road ? road->nodes[1].get() : nullptr;
    if (!n0 || !n1)
        return false;
    const vec3 a = n0->unit_direction() * (road->length / 3.0f);
    const vec3 b = n1->unit_direction() * (road->length / 3.0f);
    auto distance_sq = [&](const vec3& p) { return (p - q.position).length_squared(); };
    float lo = 0.0f;
    float hi = 1.0f;
    vec3 p_lo, p_hi, unused;
    smooth_curve(n0->position, a, n1->position, b, lo, &p_lo, &unused);
    smooth_curve(n0->position, a, n1->position, b, hi, &p_hi, &unused);
    for (int halving = 0; halving < LANE_HALVINGS; ++halving) {
        const float mid = (lo + hi) * 0.5f;
        vec3 p_mid;
        smooth_curve(n0->position, a, n1->position, b, mid, &p_mid, &unused);
        // The end farther from the placement moves; on a tie the lower one.
        if (distance_sq(p_hi) > distance_sq(p_lo)) {
            hi = mid;
            p_hi = p_mid;
        } else {
            lo = mid;
            p_lo = p_mid;
        }
    }
    const bool low_nearer = distance_sq(p_lo) <= distance_sq(p_hi);
    const float u = low_nearer ? lo : hi;
    const vec3 point = low_nearer ? p_lo : p_hi;
    vec3 at;
    smooth_curve(n0->position, a, n1->position, b, u, &at, &out->tangent);
    const vec3 tangent = out->tangent;
    const float align = tangent.dot(q.orientation.rotate(vec3(0.0f, 0.0f, -1.0f)));
    const float d = std::sqrt(distance_sq(point));
    // The side is taken across the road on the ground: how high the placement stands
    // above a rising or falling curve must not move it over the centre line.
    const bool side = (q.position - point).dot(vec3(tangent.z, 0.0f, -tangent.x)) > 0.0f;
    const road_look_t* record = road_record_of(road);
    float off = record ? record->reals[2] : 0.0f;
    if (const road_item_u* joined = as_road(n0->backward_item.get()))
        if (const road_look_t* other = road_record_of(joined))
            off += (1.0f - u) * (other->reals[2] - off);
    out->lane = 0.0f;
    out->against = false;
    out->on_centre = std::fabs(d) < off;
    if (out->on_centre)
        return true;
    float lane = (d - off) / lane_curve_divisor + 0.5f;
    if (side)
        lane = -lane;
    const int32_t lanes = record ? record->ints[2] : 0;
    if (record && (record->flags & ROAD_LOOK_ONE_WAY))
        lane += float(lanes % 2 + lanes / 2) + (lane <= 0.0f ? 1.0f : 0.0f);
    out->lane = lane;
    out->against = lane * align < 0.0f && lanes > 0 && std::fabs(lane) < float(lanes + 1);
    return true;
}

float game_ctrl_u::lane_position(kdop_item_u* item, const placement_t& q, float dt)
{
    lane_reading_t reading;
    if (!read_lane(item, q, &reading))
        return 0.0f;
    reference_direction = reading.tangent;
    // Within the centre offset (a median) the lane is 0 and the wrong-way flag stays.
    if (reading.on_centre)
        return 0.0f;
    game_actor_u* held = actor.get();
    if (held)
        held->wrong_way = false;
    if (reading.against) {
        if (police_ctrl_u* law = police.get())
            law->add_offence(WRONG_WAY_OFFENCE, dt);
        if (held)
            held->wrong_way = true;
    }
    return reading.lane;
}

bool game_ctrl_u::drives_against_lanes(kdop_item_u* item, const placement_t& at) const
{
    lane_reading_t reading;
    return read_lane(item, at, &reading) && reading.against;
}

unsigned game_ctrl_u::traffic_colour_count() const
{
    const traffic_u* cars = traffic.get();
    return cars ? cars->colours.count() : 0;
}

bool game_ctrl_u::traffic_colour(unsigned index, float out[4]) const
{
    const traffic_u* cars = traffic.get();
    if (!cars || index >= cars->colours.count())
        return false;
    for (unsigned c = 0; c < 4; ++c)
        out[c] = cars->colours[index][c];
    return true;
}

void game_ctrl_u::add_traffic_item(kdop_item_u* item)
{
    traffic_u* cars = traffic.get();
    if (road_item_u* road = traffic_road(item); cars && road)
        cars->add_road_item(road);
}

void game_ctrl_u::remove_traffic_item(kdop_item_u* item)
{
    traffic_u* cars = traffic.get();
    if (road_item_u* road = traffic_road(item); cars && road)
        cars->remove_road_item(road);
}

void game_ctrl_u::add_traffic_source(unit_base_t* source)
{
    if (traffic_u* cars = traffic.get())
        cars->add_prefab_queues(traffic_prefab(source));
}

bool game_ctrl_u::remove_traffic_source(unit_base_t* source)
{
    traffic_u* cars = traffic.get();
    return cars && cars->remove_prefab_queues(traffic_prefab(source));
}

traffic_u* game_ctrl_u::get_traffic() const
{
    return traffic.get();
}

uint32_t game_ctrl_u::get_road_lane_count(const road_item_u* road) const
{
    return traffic_road_lane_count(road);
}

}  // namespace morva
