// game controller traffic hooks: the roads and prefabs that the map items build
// or drop join or leave AI traffic's queues
#include "game/control/game_ctrl.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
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
