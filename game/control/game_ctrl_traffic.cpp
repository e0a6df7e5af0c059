// game controller traffic hooks: the roads and prefabs that the map items build
// or drop join or leave AI traffic's queues
#include "game/control/game_ctrl.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/world_defs.h"
#include "game/traffic/traffic.h"

namespace morva {

namespace {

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
    const road_item_u* road = as_road(item);
    out->is_road = road != nullptr;
    if (!road)
        return true;
    out->look = road->look;
    const road_look_t* record = road_record_of(road);
    out->record_flags = record ? record->flags : 0;
    // The middle of the first lane of each side: half a lane width beyond the centre offset,
    // facing the side's direction of travel.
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

}  // namespace morva
