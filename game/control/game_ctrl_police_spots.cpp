// game controller police spots: whether the truck's roads lead to a road picked for a patrol car, and whether the spot there is free of moving bodies
#include "game/control/game_ctrl.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/road_network.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/vehicle/physics_vehicle_4wheel.h"

namespace morva {

namespace {

// How near a moving body may be to a spot where a police car is set down.
constexpr float SPAWN_CLEARANCE_SQ = 15.0f * 15.0f;

}  // namespace

bool game_ctrl_u::road_joins_truck(const economy_road_pick_t& pick) const
{
    const physics_vehicle_4wheel_u* truck = get_player_truck();
    if (!truck || !pick.item)
        return false;
    // The truck reaches the road only along the network of the road or prefab it stands on,
    // or, off the network, of the one at the nearest node.
    kdop_item_u* under = truck->get_current_item();
    if (!under || !(as_road(under) || as_prefab(under)))
        under = nearest_network_item(*this, truck->get_placement().position);
    return road_network_joined(pick.item, under);
}

bool game_ctrl_u::spot_clear_of_moving_bodies(const vec3& spot) const
{
    // A spot with a moving body near it (a traffic car spawned on the same piece) is not
    // clear: a car set down there would land on it and turn over. The scene's actors are
    // its bodies; the map's ground and buildings are shapes of no actor.
    if (!physics_scene)
        return true;
    for (vptrlist_node_t* node = physics_scene->first_actor(); node; node = node->next) {
        const physics_actor_t* body = static_cast<const physics_actor_t*>(node->ptr);
        if (body && !body->is_static() && (body->get_position() - spot).length_squared() < SPAWN_CLEARANCE_SQ)
            return false;
    }
    return true;
}

}  // namespace morva
