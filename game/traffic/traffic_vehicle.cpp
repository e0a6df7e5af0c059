// traffic vehicle record: one AI vehicle slot of the traffic manager, its reset, its desired speed and its lane offsets along a curve
#include "game/traffic/traffic_vehicle.h"

#include <cmath>

#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_shape.h"
#include "game/scene/effect_packets.h"
#include "game/scene/scene_lights.h"
#include "game/traffic/traffic_roads.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "morvane/sound_unit.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// Miles per hour in metres per second.
constexpr float MPH = 0.44704f;

// The speed band and braking deceleration of a road speed class.
struct speed_band_t {
    float minimum_mph;
    float maximum_mph;
    float braking;
};
// Indexed by road_speed_class, not by the road type's speed category: update_speed_class maps
// category 1 to entry 0, 2 to entry 1 and 0 to entry 2, so both orders must change together.
constexpr speed_band_t SPEED_BANDS[3] = {{38.0f, 48.0f, 25.0f}, {60.0f, 80.0f, 25.0f}, {25.0f, 30.0f, 18.0f}};

}  // namespace

void traffic_vehicle_t::release_wheels()
{
    // Each pointer is nulled after its delete, so a second call, as when a reset follows a
    // recovery, deletes nothing twice.
    for (physics_joint_t*& joint : wheel_joints) {
        delete joint;
        joint = nullptr;
    }
    for (physics_shape_t*& shape : wheel_shapes) {
        delete shape;
        shape = nullptr;
    }
    for (physics_actor_dynamic_t*& actor : wheel_actors) {
        delete actor;
        actor = nullptr;
    }
}

void traffic_vehicle_t::release_owned()
{
    // The models go before the packets they hold counts on.
    body_model.clear();
    low_model.clear();
    for (owner_ptr_t<model_object_u>& wheel : wheel_models)
        wheel.clear();
    driver_model.clear();
    paint.clear();
    scene_light.clear();
    release_wheels();
    // The trailer's hitch holds the body: the trailer goes first.
    if (trailer)
        unit_base_t::destroy_unowned(trailer);
    trailer = nullptr;
    if (trailer_vehicle)
        unit_base_t::destroy_unowned(trailer_vehicle);
    trailer_vehicle = nullptr;
    // The shapes are deleted while the body actor still exists; clearing the array then drops the
    // dangling pointers.
    for (physics_shape_t* shape : shapes)
        delete shape;
    shapes.clear();
    delete body_actor;
    body_actor = nullptr;
    for (sound_u** sound : {&engine_sound, &horn_sound})
        if (*sound) {
            unit_base_t::destroy_unowned(*sound);
            *sound = nullptr;
        }
}

void traffic_vehicle_t::reset()
{
    // Must come before the assignment from a fresh record, which would overwrite the raw owning
    // pointers and leak what they point to.
    release_owned();
    // Saved by hand because the assignment sets every field to its default; an id of 0 would make
    // the slot pass for record 0 in the queue links.
    const uint32_t kept_id = id;
    const float kept[4] = {lateral_slope, lateral_base, height_base, height_slope};
    *this = traffic_vehicle_t();
    id = kept_id;
    lateral_slope = kept[0];
    lateral_base = kept[1];
    height_base = kept[2];
    height_slope = kept[3];
}

void traffic_vehicle_t::update_speed_class()
{
    // Without a road the class of the last road stays, and choose_speed still takes its cap from
    // it.
    const road_item_u* road = as_road(current_item.get());
    if (!road)
        return;
    switch (traffic_road_speed_category(road)) {
    case 1:
        road_speed_class = 0;
        break;
    case 2:
        road_speed_class = 1;
        break;
    case 0:
        road_speed_class = 2;
        break;
    default:
        break;
    }
}

void traffic_vehicle_t::choose_speed()
{
    update_speed_class();
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (road_speed_class < 3) {
        const speed_band_t& band = SPEED_BANDS[road_speed_class];
        minimum = band.minimum_mph * MPH;
        maximum = band.maximum_mph * MPH;
        braking_deceleration = band.braking;
    }
    if (const road_item_u* road = as_road(current_item.get())) {
        const uint32_t lanes = traffic_road_lane_count(road);
        // A road without lanes has no bands: the slowest speed of the class.
        if (lanes == 0) {
            desired_speed = minimum;
            return;
        }
        // The band is cut into one equal slice per lane. For class 0 with two lanes the step is
        // (48 - 38) / 2 = 5 mph; lane 2 with v_rand() at 0.5 gives 48 - 5 - 2.5 = 40.5 mph.
        const float step = (maximum - minimum) / float(lanes);
        // The sign is dropped, so lanes 1 and -1 share a slice.
        const int32_t magnitude = lane < 0 ? -lane : lane;
        desired_speed = maximum - float(magnitude - 1) * step - v_rand() * step;
    } else if (desired_speed > maximum) {
        // Off a road the speed carries over and is only ever lowered: in class 2, 48 mph becomes
        // 30 mph, while 20 mph stays.
        desired_speed = maximum;
    }
}

float traffic_vehicle_eval_speed(const traffic_vehicle_t* vehicle, float t)
{
    // With a slope of 2 and a base of 3, t = 0.5 gives 4 metres; a slope of 0.8 is ignored and the
    // base comes back for every t.
    if (std::fabs(vehicle->lateral_slope) > 1.0f)
        return vehicle->lateral_slope * t + vehicle->lateral_base;
    return vehicle->lateral_base;
}

float traffic_vehicle_eval_advance(const traffic_vehicle_t* vehicle, float t)
{
    // The threshold applies in centimetres, before scaling: slope 50, base 20 and t = 0.5 give 45
    // centimetres, returned as 0.45 metres.
    const float centimetres = std::fabs(vehicle->height_slope) > 1.0f ? vehicle->height_slope * t + vehicle->height_base
                                                                      : vehicle->height_base;
    return centimetres * 0.01f;
}

}  // namespace morva
