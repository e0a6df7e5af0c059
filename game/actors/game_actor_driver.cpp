// player truck actor: the driver figure in the cab, its packets and the driving animation that follows the steering
#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/models/model_desc.h"
#include "game/models/model_object.h"
#include "game/models/model_resource.h"
#include "game/scene/scene.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

constexpr const char* DRIVER_MODEL = "/vehicle/driver/man1.zmd";
constexpr const char* DRIVER_ANIMATION = "/vehicle/driver/driving.zma";
// A definition whose driver position lies closer to the origin than this (squared
// length) has no driver.
constexpr float DRIVER_MIN_DISTANCE_SQUARED = 0.1f;

}  // namespace

void game_actor_u::create_driver_model()
{
    driver_model.clear();
    driver_channel = -1;
    physics_vehicle_4wheel_u* t = live_truck();
    const driveable_vehicle_data_u* data = t ? t->definition.get() : nullptr;
    if (!data || data->driver_pos.length_squared() < DRIVER_MIN_DISTANCE_SQUARED)
        return;
    resource_tie_t<model_desc_u> descriptor = obtain_model_desc(string(DRIVER_MODEL));
    if (!descriptor) {
        error("[Actor] The driver model '%s' cannot be had: the cab stays empty.", DRIVER_MODEL);
        return;
    }
    driver_model.set(descriptor->create_object(0, 0, nullptr, false));
    model_object_u* driver = driver_model.get();
    if (!driver) {
        error("[Actor] The driver model '%s' gives no model object: the cab stays empty.", DRIVER_MODEL);
        return;
    }
    // The scene's common packets, its own model packet, and the truck's scene light, so
    // that the driver is lit as the truck is.
    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    if (!set || set->count() != scene_pp_array_t::SLOTS) {
        delete set;
        error("[Actor] No memory for the packets of the driver model.");
        driver_model.clear();
        return;
    }
    owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(set);
    if (t->light_packet)
        set->set(PP_SLOT_SCENE_LIGHT, t->light_packet.get());
    driver->set_parameter_packets(set, std::move(packet));

    resource_tie_t<model_anim_u> animation = obtain_model_anim(string(DRIVER_ANIMATION));
    driver_channel = driver->add_animation(animation.get(), 0, ACTOR_ANIM_CLEARED, -1, 1.0f);
    if (driver_channel != -1)
        driver->clear_track_end(unsigned(driver_channel));
}

void game_actor_u::update_driver_model()
{
    model_object_u* driver = driver_model.get();
    physics_vehicle_4wheel_u* t = live_truck();
    const driveable_vehicle_data_u* data = t ? t->definition.get() : nullptr;
    if (!driver || !data)
        return;
    const placement_t at = t->get_placement();
    const placement_t seat(at.position + at.orientation.rotate(data->driver_pos), at.orientation);
    if (driver_channel >= 0) {
        // The animation runs from the hands turned fully left (0 s) over straight ahead
        // (0.5 s) to fully right: the hands follow the steering.
        const unsigned channel = unsigned(driver_channel);
        driver->set_channel_frame(channel, 0);
        driver->clear_track_end(channel);
        driver->advance_channel(channel, actor::clamp(0.5f - 0.5f * t->get_steering_input(), 0.0f, 0.99f));
    }
    driver->update_skinning();
    driver->get_placement_node()->set_relative(seat);
    if (driver->is_visible()) {
        driver->update();
        driver->draw();
    }
}

}  // namespace morva
