// prefab item: AI traffic on the descriptor's curves (the curve set-up, moving along it, the next curve or the exit road, and the curves ahead)
#include "game/management/base_ctrl.h"
#include "game/management/item/item_traffic.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_roads.h"
#include "mvcore/math/curves.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// Curve flags: stop 3 s at the end, a curve for vehicles with a trailer, the two turn
// signals.
constexpr uint8_t CURVE_STOP = 0x01;
constexpr uint8_t CURVE_TRAILER = 0x04;
constexpr uint8_t CURVE_SIGNAL_B = 0x08;
constexpr uint8_t CURVE_SIGNAL_A = 0x10;
constexpr float STOP_TIME = 3.0f;
// A lane table holds lanes 1 to 8; a choice tries four successors.
constexpr int32_t LANE_TABLE = 8;
constexpr uint32_t CHOICE_TRIES = 4;
constexpr uint32_t NO_CURVE = 0xFFFFFFFFu;

// Null when no world is current; advance_along_curve then marks the vehicle for removal instead of
// moving it on.
traffic_u* world_traffic()
{
    const base_ctrl_u* world = base_ctrl_current();
    return world ? world->get_traffic() : nullptr;
}

}  // namespace

int32_t prefab_item_u::lane_curve(const node_item_u* node, int32_t lane) const
{
    const prefab_desc_u* desc = descriptor();
    const uint32_t n = get_node_count();
    // The sign tells only the direction along the road, so it is dropped here: lanes 3 and -3 both
    // read table entry 2.
    const int32_t magnitude = lane < 0 ? -lane : lane;
    if (!desc || !node || magnitude < 1 || magnitude > LANE_TABLE)
        return -1;
    for (uint32_t i = 0; i < n; ++i)
        if (nodes[i].get() == node) {
            // The lane tables belong to descriptor nodes, so the map index goes through
            // descriptor_node, which takes the origin into account.
            const uint32_t curve = desc->node_input_lane(descriptor_node(i), uint32_t(magnitude - 1));
            return curve == NO_CURVE || curve >= desc->curve_count() ? -1 : int32_t(curve);
        }
    return -1;
}

int32_t prefab_item_u::next_curve(uint32_t curve, bool trailer) const
{
    const prefab_desc_u* desc = descriptor();
    const uint32_t n = desc ? desc->curve_successor_count(curve) : 0;
    if (n == 0)
        return -1;
    const uint32_t nodes_count = desc->node_count();
    // A candidate leads to a node of a road open to traffic and fits the vehicle.
    auto suitable = [&](uint32_t s, bool for_trailer) {
        // The trailer flag has to match exactly: a vehicle without a trailer is refused a trailer
        // curve just as one with a trailer is refused a plain one.
        if (s >= desc->curve_count() || ((desc->curve_flags(s) & CURVE_TRAILER) != 0) != for_trailer)
            return false;
        const uint32_t mask = desc->curve_exit_mask(s);
        // Bit k + 1 of the mask stands for descriptor node k, so a mask of 0x6 names nodes 0 and
        // 1; bit 0 is not looked at. The bound on k + 1 keeps the shift below 32. One open node is
        // enough to accept the curve.
        for (uint32_t k = 0; k < nodes_count && k + 1 < 32; ++k) {
            if (!(mask & (1u << (k + 1))))
                continue;
            const node_item_u* node = nodes[map_node(k) % PREFAB_MAX_NODES].get();
            if (node && !(node->flags & NF_CLOSED_ROAD))
                return true;
        }
        return false;
    };
    // The tries start at a random successor and go round from there: with three successors and a
    // start of 2 they read 2, 0, 1, 2. With more than four successors, some are not tried.
    uint32_t i = v_rand_u(n);
    for (uint32_t tries = 0; tries < CHOICE_TRIES; ++tries) {
        const uint32_t s = desc->curve_successor(curve, i);
        if (suitable(s, trailer))
            return int32_t(s);
        i = (i + 1) % n;
    }
    // No trailer curve fitted, so the choice runs once more for plain curves with a new random
    // start. The second call passes false, so it cannot recurse again.
    if (trailer)
        return next_curve(curve, false);
    // After four failed tries the successor next in turn is taken without the suitability test, so
    // the vehicle still has a way on. With six successors and a start of 1, the tries read 1 to 4
    // and this takes 5.
    const uint32_t s = desc->curve_successor(curve, i);
    return s < desc->curve_count() ? int32_t(s) : -1;
}

// Searches the output lane tables of the descriptor nodes for the curve; the first entry that
// holds it decides, and a failure there ends the search. The two outputs are written only when
// true is returned.
bool prefab_item_u::find_exit(uint32_t curve, road_item_u** road_out, int32_t* lane_out) const
{
    const prefab_desc_u* desc = descriptor();
    if (!desc)
        return false;
    const uint32_t n = desc->node_count();
    for (uint32_t k = 0; k < n; ++k) {
        for (uint32_t j = 0; j < uint32_t(LANE_TABLE); ++j) {
            if (desc->node_output_lane(k, j) != curve)
                continue;
            node_item_u* node = nodes[map_node(k) % PREFAB_MAX_NODES].get();
            if (!node)
                return false;
            kdop_item_u* beyond = node->forward_item.get();
            if (beyond == this)
                beyond = node->backward_item.get();
            // Only a road takes the vehicle on; anything else beyond the exit is no exit.
            road_item_u* road = as_road(beyond);
            if (!road || !road->segment)
                return false;
            // Leaving through the road's node 0 means driving the road from its start, which is a
            // positive lane; from the other end the lane is negative. Table entry 1 thus becomes
            // lane 2 or -2.
            const int32_t lane = road->get_node(0) == node ? int32_t(j + 1) : -int32_t(j + 1);
            if (lane < 0 && traffic_road_one_way(road))
                return false;
            *road_out = road;
            *lane_out = lane;
            return true;
        }
    }
    return false;
}

// On a prefab the vehicle's lane field holds a curve index, not a road lane, so it must be linked
// to its curve before this call. Signals and junction state are reset first, so nothing carries
// over from the previous item.
void prefab_item_u::ai_precache_vehicle(traffic_vehicle_t* v)
{
    const prefab_desc_u* desc = descriptor();
    if (!desc || v->lane < 0 || uint32_t(v->lane) >= desc->curve_count()) {
        v->removal = true;
        return;
    }
    const uint32_t c = uint32_t(v->lane);
    const float third = desc->curve_length(c) / 3.0f;
    v->curve_start = to_world(desc->curve_start(c));
    v->curve_end = to_world(desc->curve_end(c));
    // Directions are only rotated, while the end points also take the prefab's position. Both are
    // scaled by a third of the curve's length: a length of 30 gives a factor of 10.
    v->start_tangent = orientation.rotate(desc->curve_start_direction(c)) * third;
    v->end_tangent = orientation.rotate(desc->curve_end_direction(c)) * third;
    v->curve_length = desc->curve_length(c);
    v->junction_phase = -1;
    v->junction_light.clear();
    v->inner_indicator = v->outer_indicator = false;
    v->choose_speed();
    const uint8_t flags = desc->curve_flags(c);
    if (flags & CURVE_SIGNAL_A)
        v->inner_indicator = true;
    if (flags & CURVE_SIGNAL_B)
        v->outer_indicator = true;
}

void prefab_item_u::ai_advance_vehicle(traffic_vehicle_t* v, float dt)
{
    item_advance_vehicle(this, v, dt);
}

// Adds the distance driven and either places the vehicle on the curve or hands it on. At speed 10
// with dt 0.5, a vehicle at 28 on a curve of length 30 reaches 33, so dt comes back as 0.3.
kdop_item_u* prefab_item_u::advance_along_curve(traffic_vehicle_t* v, float* dt)
{
    v->distance_on_item += *dt * v->speed;
    // A curve without length gets 2, which counts as past its end, so the vehicle moves on at once
    // and nothing is divided by zero.
    v->curve_parameter = v->curve_length > 0.0f ? v->distance_on_item / v->curve_length : 2.0f;
    if (v->curve_parameter <= 1.0f) {
        vec3 p, d;
        smooth_curve(v->curve_start, v->start_tangent, v->curve_end, v->end_tangent, v->curve_parameter, &p, &d);
        v->placement.position = p;
        v->direction = d;
        v->placement.orientation.set_cartes(d);
        return nullptr;
    }
    *dt = v->speed > 0.0f ? (v->distance_on_item - v->curve_length) / v->speed : 0.0f;
    const prefab_desc_u* desc = descriptor();
    if (!desc || v->lane < 0 || uint32_t(v->lane) >= desc->curve_count()) {
        v->removal = true;
        return nullptr;
    }
    const uint32_t c = uint32_t(v->lane);
    if (desc->curve_flags(c) & CURVE_STOP)
        v->hold_timer = STOP_TIME;
    traffic_u* traffic = world_traffic();
    if (!traffic) {
        v->removal = true;
        return nullptr;
    }
    // A vehicle pulling a trailer takes the curves made for trailers where there are some.
    const int32_t next = next_curve(c, v->trailer != nullptr);
    kdop_item_u* item = this;
    if (next >= 0) {
        traffic->unlink_vehicle(v);
        traffic->link_vehicle_prefab(v, this, next);
    } else {
        road_item_u* road = nullptr;
        int32_t lane = 0;
        // The exit is looked up before unlinking, so a vehicle without one stays linked while it
        // is marked for removal.
        if (!find_exit(c, &road, &lane)) {
            v->removal = true;
            return nullptr;
        }
        traffic->unlink_vehicle(v);
        traffic->link_vehicle_road(v, road, lane);
        item = road;
    }
    // The overshoot is not added here; it goes back to the caller as time in dt, to be driven on
    // the new item. The set-up below reads the lane that linking has just assigned.
    v->distance_on_item = 0.0f;
    item->ai_set_lane_offsets(v);
    item->ai_precache_vehicle(v);
    return item;
}

namespace {

// Planning follows at most this many curves of a prefab for one vehicle: on a dense curve
// graph the paths within the look-ahead radius grow without end.
constexpr uint32_t PLAN_VISITS = 256;

// One step of planning from the curve, with the curves of the path that led to it and the
// visits left.
void plan_from(prefab_item_u& prefab, traffic_vehicle_t* v, uint32_t curve, array_dyn_t<uint32_t>& path,
               uint32_t& visits)
{
    const prefab_desc_u* desc = prefab.descriptor();
    if (!desc || curve >= desc->curve_count() || visits == 0)
        return;
    // The counter is shared by the whole recursion, so it limits the curves followed in total and
    // not the depth.
    --visits;
    const vec3 end = prefab.to_world(desc->curve_end(curve));
    // Measured straight from the vehicle to the curve's end. The caller has already listed this
    // curve, so one that reaches beyond the radius is still in the look-ahead, but nothing after
    // it is.
    if ((end - v->placement.position).length_squared() > prefab.look_ahead_sq)
        return;
    const uint32_t n = desc->curve_successor_count(curve);
    if (n == 0) {
        // The exit road is added only while the vehicle itself is on a prefab.
        if (!as_prefab(v->current_item.get()))
            return;
        road_item_u* road = nullptr;
        int32_t lane = 0;
        if (prefab.find_exit(curve, &road, &lane)) {
            traffic_look_t look;
            look.item = road;
            look.lane = lane;
            v->look_ahead.append(look);
        }
        return;
    }
    if (!path.append(curve))
        return;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t s = desc->curve_successor(curve, k);
        if (s >= desc->curve_count())
            continue;
        traffic_look_t look;
        look.item = &prefab;
        look.lane = int32_t(s);
        // Leaves the loop rather than the function, so that the curve is still taken off the path
        // below.
        if (!v->look_ahead.append(look))
            break;
        bool on_path = false;
        // Stops loops: if curve 2 leads to 5 and 5 back to 2, the second 2 is listed but not
        // followed. A curve reached by two separate branches is not on the path and can be
        // followed twice, which the visit limit keeps in bounds.
        for (uint32_t c : path)
            on_path = on_path || c == s;
        if (!on_path)
            plan_from(prefab, v, s, path, visits);
    }
    path.resize(path.count() - 1);
}

}  // namespace

// Each call starts with an empty path and a full visit count, and appends to the look-ahead
// without clearing it.
void prefab_item_u::plan_step(traffic_vehicle_t* v, uint32_t curve)
{
    array_dyn_t<uint32_t> path;
    uint32_t visits = PLAN_VISITS;
    plan_from(*this, v, curve, path, visits);
}

void prefab_item_u::ai_plan_route(traffic_vehicle_t* v)
{
    v->look_ahead.clear();
    v->conflicts.clear();
    const prefab_desc_u* desc = descriptor();
    if (!desc || v->lane < 0 || uint32_t(v->lane) >= desc->curve_count())
        return;
    const uint32_t c = uint32_t(v->lane);
    plan_step(v, c);
    if (desc->curve_successor_count(c) == 0)
        return;
    // The conflicts are the other curves that lead into the first successor: if curves 2 and 5
    // both lead to 7, a vehicle on 2 gets 5 as a conflict.
    const uint32_t first = desc->curve_successor(c, 0);
    if (first >= desc->curve_count())
        return;
    for (uint32_t k = 0; k < desc->curve_predecessor_count(first); ++k) {
        const uint32_t p = desc->curve_predecessor(first, k);
        if (p == c || p >= desc->curve_count())
            continue;
        traffic_look_t merging;
        merging.item = this;
        merging.lane = int32_t(p);
        v->conflicts.append(merging);
    }
}

}  // namespace morva
