// traffic vehicle record: one AI vehicle slot of the traffic manager, its reset, its desired speed and its lane offsets along a curve
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class kdop_item_u;
class kivqpp_paint_u;
class model_object_u;
class physics_actor_dynamic_t;
class physics_joint_t;
class physics_shape_t;
class pp_scene_light_u;
class sound_u;
class node_item_u;
class traffic_vehicle_data_u;
class trailer_traffic_u;
class vehicle_u;

// Vehicle states.
enum traffic_state_t : uint32_t {
    TRAFFIC_DRIVING = 0,
    TRAFFIC_CRASHED = 1,
    TRAFFIC_RECOVERING = 2,
};

// Light flag bits of a vehicle.
enum traffic_light_flag_t : uint32_t {
    TRAFFIC_LIGHT_HEAD = 0x1,
    TRAFFIC_LIGHT_BRAKE = 0x2,
    TRAFFIC_LIGHT_INNER = 0x4,
    TRAFFIC_LIGHT_OUTER = 0x8,
};

// The number of vehicle slots of the traffic.
constexpr uint32_t TRAFFIC_SLOTS = 150;
// No vehicle in a queue link.
constexpr int32_t TRAFFIC_NONE = -1;
// The camera distance of a vehicle never checked.
constexpr float TRAFFIC_FAR = 3.4028235e38f;

// A map item a vehicle looks into ahead of its own: a road lane or a prefab curve.
struct traffic_look_t {
    ref_ptr_t<kdop_item_u> item;
    int32_t lane = 0;
};

// One AI vehicle slot. The record with index i of the traffic has id i; the queue links hold ids.
// Road and prefab items move the vehicle along the curve of its lane; the traffic decides speeds,
// spawns, removes and queues.
struct traffic_vehicle_t {
    // Empties the slot: every field back to its reset value, references dropped. The id and the
    // lane offset parameters are kept.
    void reset();

    // The road speed class from the road type's speed category (1 gives 0, 2 gives 1, 0 gives 2;
    // others and prefabs leave it).
    void update_speed_class();
    // The desired speed and braking deceleration when the vehicle enters an item: on a road a band
    // of the class's speeds by lane (the innermost lane fastest), on a prefab the speed capped at
    // the class's maximum.
    void choose_speed();
    // Target speed := desired speed + extra speed.
    void recompute_target() { target_speed = desired_speed + extra_speed; }

    ref_ptr_t<node_item_u> entry_node;
    uint32_t id = 0;
    int32_t ahead = TRAFFIC_NONE;
    int32_t behind = TRAFFIC_NONE;
    ref_ptr_t<kdop_item_u> current_item;
    int32_t lane = 0;
    float distance_on_item = 0.0f;
    float rejoin_distance = 0.0f;
    float curve_length = 0.0f;
    float curve_parameter = 0.0f;
    placement_t placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    float body_pitch = 0.0f;
    bool lock = false;
    placement_t previous_placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    placement_t render_placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    vec3 direction{1.0f, 0.0f, 0.0f};
    float wheel_angle = 0.0f;
    float wheel_radius = 1.0f;
    vec3 curve_start{0.0f, 0.0f, 0.0f};
    vec3 curve_end{0.0f, 0.0f, 0.0f};
    vec3 start_tangent{0.0f, 0.0f, 0.0f};
    vec3 end_tangent{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    float desired_speed = 0.0f;
    float extra_speed = 0.0f;
    float target_speed = 0.0f;
    float braking_deceleration = 0.0f;
    ref_ptr_t<traffic_vehicle_data_u> definition;
    vec3 box_size{0.0f, 0.0f, 0.0f};
    vec3 wheel_offsets[6] = {};
    vec3 hitch_offset{0.0f, 0.0f, 0.0f};
    uint32_t state = TRAFFIC_DRIVING;
    bool moved = false;
    bool removal = true;
    float length_value = -1.0f;
    bool obstacle_known = false;
    float obstacle_distance_sq = 0.0f;
    float obstacle_speed = 0.0f;
    float safe_distance_sq = 0.0f;
    float previous_ratio = 0.0f;
    uint32_t wheel_count = 0;
    bool build_wheels = false;
    int32_t junction_phase = -1;
    ref_ptr_t<> junction_light;
    array_dyn_t<traffic_look_t> look_ahead;
    array_dyn_t<traffic_look_t> conflicts;
    uint32_t light_flags = 0;
    bool inner_indicator = false;
    bool outer_indicator = false;
    float brake_light_timer = 0.0f;
    float lane_change_timer = -1.0f;
    uint32_t detail_level = 0;
    uint32_t road_speed_class = 0;
    float hold_timer = 0.0f;
    bool visible = false;
    bool has_hitch = false;
    float model_delay = 0.0f;
    vec3 driver_offset{0.0f, 0.0f, 0.0f};
    float recovery_timer = 0.0f;
    // Lateral offset (metres) and height offset (centimetres) along the curve, set by the item the
    // vehicle drives on; kept by a reset.
    float lateral_slope = 0.0f;
    float lateral_base = 0.0f;
    float height_base = 0.0f;
    float height_slope = 0.0f;
    float camera_distance_sq = TRAFFIC_FAR;
    bool braking = false;
    // Owned by the record and released by reset: the body actor and its shapes (the shapes go
    // first), the engine and horn sounds.
    physics_actor_dynamic_t* body_actor = nullptr;
    array_dyn_t<physics_shape_t*> shapes;
    sound_u* engine_sound = nullptr;
    sound_u* horn_sound = nullptr;
    // Owned as well: the trailer of an attachable vehicle and its vehicle record.
    trailer_traffic_u* trailer = nullptr;
    vehicle_u* trailer_vehicle = nullptr;
    // The models, made once the model delay has run out: the body, its low-detail model (none
    // without a `lod`), up to six wheels and the driver of a vehicle with a hitch; the paint
    // and scene light packets they share.
    owner_ptr_t<model_object_u> body_model;
    owner_ptr_t<model_object_u> low_model;
    owner_ptr_t<model_object_u> wheel_models[6];
    owner_ptr_t<model_object_u> driver_model;
    owner_ptr_t<kivqpp_paint_u> paint;
    owner_ptr_t<pp_scene_light_u> scene_light;
    // The physics wheels of a crashed vehicle, built in its first crashed step. Recovery takes
    // the joints, shapes and actors away (in that order: no joint outlives its actors).
    physics_actor_dynamic_t* wheel_actors[4] = {};
    physics_shape_t* wheel_shapes[4] = {};
    physics_joint_t* wheel_joints[4] = {};
    // The crash left its trailer to be unhitched and darkened in the next crashed step (the
    // crash happens inside the physics step, where nothing may be destroyed).
    bool unhitch_pending = false;

    // Takes the physics wheels away: joints first, then the shapes and the actors.
    void release_wheels();

private:
    // Lets go of the trailer and its vehicle record, the models, the physics wheels, the body,
    // its shapes and the sounds.
    void release_owned();
};

// The lateral lane offset at curve parameter t in metres: the slope is used only when it is steeper
// than 1 m over the curve.
float traffic_vehicle_eval_speed(const traffic_vehicle_t* vehicle, float t);
// The height offset at curve parameter t in metres (the parameters are centimetres); the slope is
// used only when it is steeper than 1 cm over the curve.
float traffic_vehicle_eval_advance(const traffic_vehicle_t* vehicle, float t);

}  // namespace morva
