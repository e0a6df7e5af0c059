// vehicle links: what the physics vehicles ask of the world's player actor and of its police controller
#include "game/vehicle/vehicle_links.h"

namespace morva {

namespace {

vehicle_player_link_t* player_link = nullptr;
vehicle_police_link_t* police_link = nullptr;

}  // namespace

vehicle_player_link_t* vehicle_player_link()
{
    return player_link;
}

void set_vehicle_player_link(vehicle_player_link_t* link)
{
    player_link = link;
}

vehicle_police_link_t* vehicle_police_link()
{
    return police_link;
}

void set_vehicle_police_link(vehicle_police_link_t* link)
{
    police_link = link;
}

}  // namespace morva
