// player truck actor, trailer side: creating, restoring, hitching and watching the player's trailer, safe placements and the teleport
#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"

#include "game/actors/actor_common.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/economy/player.h"
#include "game/management/base_ctrl.h"
#include "game/physics/physics_actor.h"
#include "game/scene/camera.h"
#include "game/screens/game_texts.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

const placement_t DEFAULT_PLACEMENT(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
// The surfaces a safe placement is taken on: roads and the ground beside them.
constexpr uint32_t FIRST_SAFE_SURFACE = 13;
constexpr uint32_t LAST_SAFE_SURFACE = 15;

// The economy's player of the current world, or null.
player_u* economy_player()
{
    economy_u* economy = actor::current_economy();
    return economy ? economy->player.get() : nullptr;
}

bool has_double(const player_u* player)
{
    return player && player->assigned_double_trailer.get() != nullptr;
}

}  // namespace

void game_actor_u::create_trailer(vehicle_u* vehicle, vehicle_u* second, const placement_t& placement)
{
    if (!vehicle)
        return;
    trailer.clear();
    base_ctrl_u* world = base_ctrl_current();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    owner_ptr_t<trailer_actor_u> made;
    made.set(get_system()->create_unit(second ? trailer_double_actor_u::unit_descriptor
                                              : trailer_actor_u::unit_descriptor));
    // A trailer whose set-up is refused (reported by it) is dropped.
    if (!made || !scene || !made->setup(scene, vehicle, second))
        return;
    trailer.set(made.release());
    trailer->set_world_placement(placement);
    store_trailer_placement();
}

void game_actor_u::create_trailer_at_spot(vehicle_u* vehicle, vehicle_u* second, const placement_t& spot)
{
    create_trailer(vehicle, second, spot);
    trailer_actor_u* held = trailer.get();
    if (!held)
        return;
    // get_size of a double already counts both trailers.
    const float length = held->get_size().z;
    const vec3 back = spot.orientation.rotate(vec3(0.0f, 0.0f, -0.5f * length));
    held->set_world_placement(placement_t(spot.position + back, spot.orientation));
    store_trailer_placement();
}

void game_actor_u::restore_trailer(vehicle_u* vehicle, vehicle_u* second)
{
    if (!vehicle)
        return;
    create_trailer(vehicle, second, DEFAULT_PLACEMENT);
    trailer_actor_u* held = trailer.get();
    if (player_u* player = economy_player(); player && held) {
        if (player->trailer_placement.position.length_squared() >= 1.0f) {
            held->set_world_placement(player->trailer_placement);
        } else if (player->assigned_trailer_connected) {
            // No placement was saved (a template career): a trailer to be hitched takes the
            // truck's placement, so that the hitch below puts it in line behind the truck.
            // Left at the default orientation it would face against a truck started turned
            // away from it, and the trailer watch would let go of it at the first update.
            if (const physics_vehicle_4wheel_u* t = live_truck())
                held->set_world_placement(t->get_placement());
        }
        if (has_double(player)) {
            // The second trailer stands where it was saved; without a placement of its own
            // (under a metre from the origin, as for the first) it stays behind the first.
            auto* combination = static_cast<trailer_double_actor_u*>(held);
            if (held->double_flag && combination->second_trailer) {
                if (player->trailer_double_placement.position.length_squared() >= 1.0f)
                    combination->second_trailer->set_world_placement(player->trailer_double_placement);
                safe_second_trailer_placement = combination->second_trailer->get_placement();
            } else {
                safe_second_trailer_placement = player->trailer_double_placement;
            }
        }
        if (player->assigned_trailer_connected && held->is_set_up())
            attach_trailer(false);
    }
    if (held)
        safe_trailer_placement = held->get_placement();
}

void game_actor_u::remove_trailer()
{
    trailer.clear();
}

bool game_actor_u::get_hook_position(vec3* out) const
{
    const physics_vehicle_4wheel_u* t = live_truck();
    const driveable_vehicle_data_u* data = t ? t->definition.get() : nullptr;
    if (!data)
        return false;
    const placement_t at = t->get_placement();
    *out = at.position + at.orientation.rotate(data->thook_position);
    return true;
}

void game_actor_u::attach_trailer(bool check_distance)
{
    trailer_actor_u* held = trailer.get();
    physics_vehicle_4wheel_u* t = live_truck();
    vec3 hook;
    if (!held || !held->is_set_up() || !t || !get_hook_position(&hook))
        return;
    if (check_distance && !held->is_hook_near())
        return;
    held->hitch(t->body, hook);
}

bool game_actor_u::hitch_truck_in_front_of_trailer()
{
    trailer_actor_u* held = trailer.get();
    physics_vehicle_4wheel_u* t = live_truck();
    const driveable_vehicle_data_u* data = t ? t->definition.get() : nullptr;
    if (!held || !held->is_set_up() || !data)
        return false;
    const quat_t heading = held->get_placement().orientation;
    t->set_placement(placement_t(held->get_world_hook() - heading.rotate(data->thook_position), heading));
    attach_trailer(false);
    store_trailer_placement();
    return true;
}

void game_actor_u::detach_trailer()
{
    if (trailer_actor_u* held = trailer.get(); held && held->is_set_up())
        held->unhitch();
}

unsigned game_actor_u::get_trailer_placements(placement_t out[2]) const
{
    const trailer_actor_u* held = trailer.get();
    if (!held || !held->is_set_up())
        return 0;
    unsigned count = 0;
    out[count++] = held->get_placement();
    if (held->double_flag) {
        const auto* combination = static_cast<const trailer_double_actor_u*>(held);
        if (const trailer_actor_u* second = combination->second_trailer.get(); second && second->is_set_up())
            out[count++] = second->get_placement();
    }
    return count;
}

bool game_actor_u::is_trailer_attached() const
{
    const trailer_actor_u* held = trailer.get();
    return held && held->is_attached();
}

void game_actor_u::store_trailer_placement()
{
    trailer_actor_u* held = trailer.get();
    if (!held || !held->is_set_up())
        return;
    safe_trailer_placement = held->get_placement();
    if (has_double(economy_player()) && held->double_flag) {
        auto* combination = static_cast<trailer_double_actor_u*>(held);
        if (combination->second_trailer && combination->second_trailer->is_set_up())
            safe_second_trailer_placement = combination->second_trailer->get_placement();
    }
}

void game_actor_u::record_safe_placement()
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t || !t->is_upright() || t->surface_group < FIRST_SAFE_SURFACE || t->surface_group > LAST_SAFE_SURFACE ||
        !t->all_wheels_on_ground)
        return;
    safe_truck_placement = t->get_placement();
    stood_safely = true;
    store_trailer_placement();
}

void game_actor_u::move_vehicle_to_camera()
{
    physics_vehicle_4wheel_u* t = live_truck();
    debug_camera_u* camera = free_camera.get();
    if (!t || camera_mode != 0 || !camera)
        return;
    const vec3 target = camera->get_placement().position;
    // The rig lands at rest: placements, not moves, so that it drops the motion it had.
    quat_t heading = DEFAULT_PLACEMENT.orientation;
    if (trailer_actor_u* held = trailer.get(); held && held->is_set_up()) {
        const placement_t at = held->get_placement();
        held->set_world_placement(placement_t(target + (at.position - t->get_placement().position), at.orientation));
        heading = t->get_placement().orientation;
    }
    t->set_placement(placement_t(target, heading));
}

void game_actor_u::update_trailer(float dt)
{
    trailer_actor_u* held = trailer.get();
    physics_vehicle_4wheel_u* t = live_truck();
    if (!held || !held->is_set_up())
        return;
    held->set_light_flags(held->is_attached() && t ? t->get_light_flags() : 0u);
    held->update(dt);
    if (held->is_attached() && !held->check_hitch()) {
        held->unhitch();
        if (hud)
            hud->show_message("@@ui_trailer_lost@@", 5.0f);
    }
    // The prompts follow the trailer: unloading while hitched at the unload point,
    // attaching while the hooks are near.
    if (!hud)
        return;
    if (held->is_attached()) {
        economy_u* economy = actor::current_economy();
        const player_u* player = economy ? economy->player.get() : nullptr;
        hud->show_trailer_hint(false, player && player->is_at_unload_point());
    } else {
        hud->show_trailer_hint(true, held->is_hook_near());
    }
}

}  // namespace morva
