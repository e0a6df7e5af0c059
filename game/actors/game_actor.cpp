// player truck actor: construction, set-up, binding a truck, release, the truck queries and the class registration
#include "game/actors/game_actor.h"
#include "game/actors/game_actor_vo.h"
#include "game/actors/visual_interior.h"

#include "game/actors/actor_common.h"
#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/economy/player.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/scene/camera.h"
#include "game/scene/environment.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/cabin_glass.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

namespace {


// A headlight record: no ambient or specular light, a spot of exponent 12 and cutoff
// 80 degrees at the origin, constant attenuation 1, no quadratic attenuation.
void init_headlight(r_light_t& light, float diffuse, float linear_attenuation)
{
    // The record is made anew, so nothing of an earlier light stays in the fields not set below.
    light = r_light_t();
    for (int i = 0; i < 3; ++i)
        light.diffuse[i] = diffuse;
    light.diffuse[3] = 0.0f;
    // A fourth coordinate of 1 makes this a light with a position; 0 would mean a direction,
    // without spot or attenuation.
    light.position[3] = 1.0f;
    light.spot_exponent = 12.0f;
    light.spot_cutoff = 80.0f;
    light.constant_attenuation = 1.0f;
    light.linear_attenuation = linear_attenuation;
    light.quadratic_attenuation = 0.0f;
}

}  // namespace

MV_UNIT_DEFINE(game_actor_u)

game_actor_u::game_actor_u(unit_system_t* system) : unit_t(system)
{
    // The strength at distance d is diffuse / (1 + linear * d): at 100 the low beam gives 4 / 2.17
    // = 1.85 and the high beam 6 / 1.67 = 3.6.
    init_headlight(low_beam_light, 4.0f, 7.0f / 600.0f);
    init_headlight(high_beam_light, 6.0f, 1.0f / 150.0f);
    safe_truck_placement = IDENTITY_PLACEMENT;
    safe_trailer_placement = IDENTITY_PLACEMENT;
    safe_second_trailer_placement = IDENTITY_PLACEMENT;
    // The heads-up display shows this actor's truck; under a game controller it is
    // enabled with its mirrors hidden.
    hud = std::make_unique<game_hud_t>();
    hud->init(this);
    if (running_game_ctrl()) {
        hud->set_enabled(true);
        hud->set_mirrors_visible(false);
    }
    unit_system_t* units = get_system();
    free_camera.set(units->create_unit(debug_camera_u::unit_descriptor));
    left_mirror_camera.set(units->create_unit(mirror_camera_u::unit_descriptor));
    right_mirror_camera.set(units->create_unit(mirror_camera_u::unit_descriptor));
    init_joystick();
}

game_actor_u::~game_actor_u()
{
    release_all();
}

void game_actor_u::destroy()
{
    // The parts are let go in release_all()'s order before the attributes are destroyed, which
    // would not keep to it.
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

bool game_actor_u::_call_post_load()
{
    if (!unit_t::_call_post_load())
        return false;
    // The constructor made the display before any saved switches were read, so its lamps have to
    // be set again from the loaded values.
    reapply_switches();
    return true;
}

void game_actor_u::create_cabin_sound(owner_ptr_t<sound_u>& slot, const char* path)
{
    // The old sound goes first, so the slot ends empty when the host has no sound interface or
    // cannot make the sound.
    slot.clear();
    sound_u* sound = _snd_create ? _snd_create(string(path), 0, VEHICLE_SOUND_TAG) : nullptr;
    // A sound the slot refuses would have no owner, so it is destroyed here.
    if (sound && !slot.set(sound))
        unit_base_t::destroy_unowned(sound);
}

void game_actor_u::setup(vehicle_u* vehicle, vehicle_u* trailer, vehicle_u* second_trailer,
                         const placement_t& placement)
{
    if (!vehicle || !vehicle->is_alive()) {
        error("[Actor] No vehicle data provided");
        return;
    }
    // From now on this is the player actor the vehicles ask (the truck's set-up already
    // does).
    set_vehicle_player_link(&m_link);
    set_vehicle(vehicle, placement);
    // The truck has to be in place first, since the trailer's hitch joint holds its body.
    restore_trailer(trailer, second_trailer);
    if (hud) {
        hud->set_beam_lamps(lights_on, low_beam);
        hud->set_motor_brake_lamp(engine_brake_on);
        hud->set_parking_brake_lamp(parking_brake_on);
    }
    set_camera_mode(2);
    create_cabin_sound(wiper_sound_right_to_left, "/sound/environment/wiper_r_to_l_1.ogg");
    create_cabin_sound(wiper_sound_left_to_right, "/sound/environment/wiper_l_to_r_1.ogg");
    create_cabin_sound(indicator_click_sound, "/sound/environment/click.ogg");
}

// The order is fixed: the interior, the old truck and what hangs on it, the new physics vehicle,
// then what is built from that vehicle (sounds, driver model, wipers, cameras, projectors). When
// the new truck cannot be made or set up, the method returns early with truck empty, and the
// queries give their defaults.
void game_actor_u::set_vehicle(vehicle_u* vehicle, const placement_t& placement)
{
    make_interior(vehicle);
    if (base_ctrl_u* current = base_ctrl_current(); current && current->environment)
        current->environment->notify_precipitation();
    // A hitched trailer lets go of the old truck's body before it goes, and takes the new
    // one at the end.
    const bool rehitch = is_trailer_attached();
    if (rehitch)
        detach_trailer();
    truck.clear();
    driver_model.clear();
    // Both channel numbers belonged to models that have just gone; -1 stands for no channel.
    driver_channel = -1;
    exterior_wiper_channel = -1;

    base_ctrl_u* world = base_ctrl_current();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    // A local owner holds the vehicle until its set-up has succeeded. An early return drops it, so
    // truck never holds a half-made one.
    owner_ptr_t<physics_vehicle_4wheel_u> made;
    made.set(get_system()->create_unit(physics_vehicle_4wheel_u::unit_descriptor));
    if (!made) {
        error("[Actor] The player's truck cannot be made.");
        return;
    }
    // Cleared ahead of setup(), so that the set-up already runs with the vehicle marked as the
    // player's.
    made->not_player = false;
    if (!scene || !made->setup(scene, vehicle)) {
        error("[Actor] The player's truck cannot be set up%s.", scene ? "" : ": there is no physics world");
        return;
    }
    truck.set(made.release());
    if (hud)
        hud->forget_gear();
    truck->set_placement(placement);
    // The interior shows its add-on parts for the truck's accessories. A saved career's
    // truck placement comes in as the placement: the world start passes the player's
    // unless the economy starts a new game.
    if (visual_interior_u* cabin = interior.get())
        cabin->update_addon_lamps(vehicle);

    init_sound_sets();
    // Read back from the truck, not copied from the argument, so it is the place the truck really
    // took.
    safe_truck_placement = truck->get_placement();
    // The new truck has not stood anywhere yet: until it does, a rescue looks for a road.
    stood_safely = false;
    create_driver_model();

    const driveable_vehicle_data_u* data = truck->definition.get();
    model_object_u* wiper = truck->wiper.get();
    unit_base_t* anim = data ? data->exterior_wiper_anim : nullptr;
    // The definition holds the animation as a plain unit, so its class is tested before the cast
    // to model_anim_u.
    if (wiper && anim && anim->is_alive() &&
        unit_system_t::inherits_from(anim->get_descriptor(), &model_anim_u::unit_descriptor)) {
        // From frame 0, playing on without an end frame.
        const int channel = wiper->add_animation(static_cast<model_anim_u*>(anim), 0, ACTOR_ANIM_CLEARED, -1, 1.0f);
        // The animation is added but held still until the wipers are switched on. The test for -1
        // must come before the cast, which would turn it into a huge channel index.
        if (channel != -1)
            wiper->pause_channel(unsigned(channel));
        exterior_wiper_channel = channel;
    }

    // The mode stays the same but is applied again, because the truck and the interior it works
    // with are new.
    set_camera_mode(camera_mode);
    // The new truck starts with engine and ignition off, whatever the old one was doing.
    switch_engine(false);
    ignition_on = false;
    place_mirror_cameras();
    create_projectors();
    if (wipers_on)
        update_wipers();
    if (rehitch)
        attach_trailer(false);
}

// The new truck takes the old one's place, or the identity placement when there was none.
// Placement and hitch state are read before truck.clear(), which drops the truck they come from.
void game_actor_u::change_vehicle(vehicle_u* vehicle)
{
    const placement_t placement = truck ? truck->get_placement() : IDENTITY_PLACEMENT;
    const bool rehitch = is_trailer_attached();
    // The trailer lets go here because the truck is cleared before set_vehicle() runs, too early
    // for that method's own detaching; it is hitched again at the end.
    if (rehitch)
        detach_trailer();
    truck.clear();
    // The career's player record takes the new truck and its place too. Without a game controller
    // as the current world there is no economy, and just the actor's truck changes.
    if (economy_u* economy = actor::current_economy(); economy && economy->player) {
        economy->player->truck_placement = placement;
        economy->player->assigned_truck = vehicle;
    }
    set_vehicle(vehicle, placement);
    if (rehitch)
        attach_trailer(false);
}

// Both destroy() and the destructor come through here, so each step must also work on an actor
// that has already been emptied.
void game_actor_u::release_all()
{
    // The display goes first, the cabin's interior after it.
    hud.reset();
    interior.clear();
    destroy_force_effects();
    // The link is taken back only while it is still this actor's, so another actor that has since
    // set its own keeps it.
    if (vehicle_player_link() == &m_link)
        set_vehicle_player_link(nullptr);
    // The set's loops belong to the definition, which outlives the actor: silence them.
    if (sound_group_data_u* set = sound_set.get())
        stop_truck_sounds(set);
    sound_set.clear();
    driver_model.clear();
    driver_channel = -1;
    // The trailer's hitch joint holds the truck's body: the trailer goes first.
    trailer.clear();
    truck.clear();
    shadow_projector.clear();
    low_beam_projector.clear();
    high_beam_projector.clear();
    // The mirror cameras lose their targets before they are released themselves.
    for (mirror_camera_u* mirror : {left_mirror_camera.get(), right_mirror_camera.get()})
        if (mirror)
            mirror->set_target(nullptr);
    if (base_ctrl_u* world = base_ctrl_current()) {
        // The world may be looking through this actor's free camera; its link is cleared before
        // the camera goes. Another active camera stays.
        if (world->active_camera.get() == free_camera.get())
            world->active_camera.clear();
    }
    free_camera.clear();
    left_mirror_camera.clear();
    right_mirror_camera.clear();
    wiper_sound_right_to_left.clear();
    wiper_sound_left_to_right.clear();
    indicator_click_sound.clear();
    previous_item.clear();
}

void game_actor_u::reapply_switches()
{
    if (hud) {
        hud->set_beam_lamps(lights_on, low_beam);
        hud->set_motor_brake_lamp(engine_brake_on);
        hud->set_parking_brake_lamp(parking_brake_on);
    }
    copy_truck_light();
    // The wiper switch is not carried over from a load: it starts off, so set_vehicle() leaves the
    // wiper animation paused.
    wipers_on = false;
}

service_display_t* game_actor_u::get_service_display() const
{
    // Null once release_all() has run, so callers have to test it.
    return hud.get();
}

physics_vehicle_4wheel_u* game_actor_u::live_truck() const
{
    // A truck counts only while it has its physics body. The queries below go through here and
    // fall back to the identity placement, zero vectors or null without one.
    physics_vehicle_4wheel_u* t = truck.get();
    return t && t->body ? t : nullptr;
}

placement_t game_actor_u::get_vehicle_placement() const
{
    const physics_vehicle_4wheel_u* t = live_truck();
    return t ? t->get_placement() : IDENTITY_PLACEMENT;
}

quat_t game_actor_u::get_vehicle_orientation() const
{
    return get_vehicle_placement().orientation;
}

void game_actor_u::get_focus_point(vec3* out) const
{
    const physics_vehicle_4wheel_u* t = live_truck();
    const placement_t at = get_vehicle_placement();
    // The centre is given in the truck's own axes, so it is turned into the world's before adding;
    // the 1.5 is added straight up in the world, however the truck leans. An unturned truck at
    // (10, 0, 0) with centre (0, 1, 0) gives (10, 2.5, 0).
    const vec3 centre = t ? at.orientation.rotate(t->size_center) : vec3(0.0f, 0.0f, 0.0f);
    *out = at.position + centre + vec3(0.0f, 1.5f, 0.0f);
}

void game_actor_u::get_velocity(vec3* out) const
{
    const physics_vehicle_4wheel_u* t = live_truck();
    *out = t ? t->body_velocity() : vec3(0.0f, 0.0f, 0.0f);
}

void game_actor_u::get_wheel_position(vec3* out, unsigned wheel) const
{
    const physics_vehicle_4wheel_u* t = live_truck();
    *out = t ? t->get_wheel_visual_placement(wheel).position : vec3(0.0f, 0.0f, 0.0f);
}

kdop_item_u* game_actor_u::get_current_item() const
{
    const physics_vehicle_4wheel_u* t = live_truck();
    return t ? t->get_current_item() : nullptr;
}

void game_actor_u::set_rain_intensity(float intensity)
{
    // Without an interior there is no glass to wet.
    if (visual_interior_u* cabin = interior.get())
        for (game_actor_glass_u* drops : {cabin->left_drops.get(), cabin->right_drops.get()})
            if (drops)
                drops->set_intensity(intensity);
}

// The trailer is told of the item itself but the projectors of its segment, so the call has to
// come while the item still has that segment.
void game_actor_u::on_item_removed(kdop_item_u* item)
{
    if (!item)
        return;
    if (trailer_actor_u* held = trailer.get())
        held->remove_shadow_receiver(item);
    for (projected_texture* projector : {shadow_projector.get(), low_beam_projector.get(), high_beam_projector.get()})
        if (projector)
            projector->remove_receiver(item->get_segment());
}

// The actor's classes are registered first, then the glass units and the interior. The result is
// always true and so tells nothing about a single registration.
bool register_actor_units(bindery_t& bindery)
{
    static const unit_descriptor_t* const classes[] = {
        &game_actor_u::unit_descriptor,
        &game_actor_vo_u::unit_descriptor,
        &game_actor_glass_u::unit_descriptor,
    };
    for (const unit_descriptor_t* descriptor : classes)
        bindery.update_unit(*descriptor, nullptr);
    register_glass_units(bindery);
    bindery.update_unit(visual_interior_u::unit_descriptor, nullptr);
    return true;
}

}  // namespace morva
