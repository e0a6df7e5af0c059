// career access: what the company, headquarters, parking and service items read of the running career and its truck
#include "game/management/item/career_access.h"

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/models/model_object.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "mvcore/math/placement_node.h"
#include "mvcore/math/rotations.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Gives map items a guarded view of the running game, so that they need no checks of their own.
// The lookups start at the current controller and step down to the career, the player's truck or
// the services panel, and a missing or dead link on the way gives null, false or zero. The marker
// helpers likewise pass over a null or dead model.
game_ctrl_u* career_game_ctrl()
{
    base_ctrl_u* world = base_ctrl_current();
    if (!world || !world->is_alive() || !unit_system_t::inherits_from(world->get_descriptor(), &game_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<game_ctrl_u*>(world);
}

economy_u* career_economy()
{
    game_ctrl_u* game = career_game_ctrl();
    economy_u* career = game ? game->economy.get() : nullptr;
    return career && career->is_alive() ? career : nullptr;
}

// False also without a career, so the callers then go on as in a normal game.
bool career_single_delivery()
{
    const economy_u* career = career_economy();
    return career && career->difficulty_level == 0;
}

bool career_truck(career_truck_t* out)
{
    base_ctrl_u* world = base_ctrl_current();
    game_actor_u* actor = world ? world->get_player_actor() : nullptr;
    if (!actor || !actor->is_alive())
        return false;
    // The checks all come before the first write to out, so a false result leaves it as it was.
    const physics_vehicle_4wheel_u* truck = actor->live_truck();
    if (!truck)
        return false;
    out->actor = actor;
    out->position = truck->get_placement().position;
    out->speed = truck->get_speed();
    const trailer_actor_u* trailer = actor->trailer.get();
    out->has_trailer = trailer && trailer->is_alive();
    // The actor is asked about the hitch only once the trailer is known to be live.
    out->trailer_hitched = out->has_trailer && actor->is_trailer_attached();
    return true;
}

service_display_t* career_service_display()
{
    game_ctrl_u* game = career_game_ctrl();
    return game ? game->get_service_display() : nullptr;
}

float career_frame_time()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_frame_time()) : 0.0f;
}

// Compare the result with a squared radius: points 3 and 4 apart along two axes give 25, not 5.
float distance_sq(const vec3& a, const vec3& b)
{
    const vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

void place_marker(model_object_u* marker, const vec3& position)
{
    if (!marker || !marker->is_alive())
        return;
    if (placement_node_t* node = marker->get_placement_node()) {
        node->set_absolute(placement_t(position, quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
        // The new placement is set first so that the update already works with it.
        marker->update();
    }
}

void animate_marker(model_object_u* marker)
{
    if (!marker || !marker->is_alive())
        return;
    // The animation moves on before the skinning, which is brought up to date from the new pose.
    marker->advance_animations(career_frame_time());
    marker->update_skinning();
}

void draw_marker(model_object_u* marker)
{
    if (marker && marker->is_alive() && marker->is_visible())
        marker->draw();
}

// Goes through angles so that the pitch is kept; the roll is set to zero. A null node is ignored.
void turn_node_yaw(node_item_u* node, float yaw)
{
    if (!node)
        return;
    ypr_t angles;
    angles.set_direction(node->unit_direction());
    angles.yaw += yaw;
    angles.roll = 0.0f;
    node->direction = angles.get_direction();
}

}  // namespace morva
