// four-wheel vehicles: building the body, wheels and joints, placing them, the contact listeners and collision wear; the police car; registration
#include "game/vehicle/physics_vehicle_4wheel.h"

#include <cmath>
#include <limits>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/models/model_coll.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_links.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

namespace {

// Collision groups and surface materials of the vehicle's shapes.
constexpr uint32_t WHEEL_GROUP = 3;
constexpr uint32_t BODY_MATERIAL = 1;
constexpr uint32_t WHEEL_MATERIAL = 0;
// The group of the player's truck, and the offence of hitting the police car.
constexpr uint32_t PLAYER_TRUCK_GROUP = 1;
constexpr uint32_t POLICE_CAR_GROUP = 2;
constexpr uint32_t OFFENCE_HITTING_POLICE = 7;
constexpr float OFFENCE_AMOUNT = 100.0f;
// The least speed (m/s) at which the truck, moving towards the police car at a contact,
// drives into it; below it the truck stands or merely leans against the car.
constexpr float TRUCK_INTO_POLICE_MIN = 1.0f;
// The police car's turns: the lateral acceleration (m/s^2) it allows itself in a turn, well
// within the almost 6 its tyres give, so that it slows to a crawl to turn round on a road;
// the largest front wheel angle (radians), that of a full steering input; the wheel angle
// asked beyond what the tyres hold at which it brakes fully.
constexpr float POLICE_TURN_ACCELERATION = 3.0f;
constexpr float POLICE_MAX_WHEEL_ANGLE = 1.0f;
constexpr float POLICE_BRAKE_SPAN = 0.2f;
// The body's centre of mass above its reference point, and the box its mass fills.
const vec3 BODY_CENTRE_OFFSET(0.0f, 1.0f, 0.0f);
const vec3 BODY_MASS_BOX(4.0f, 2.0f, 8.0f);

// The linear velocity of a shape's actor in world units; none for a shape without one.
vec3 shape_velocity(const physics_shape_t* shape)
{
    const physics_actor_t* actor = shape ? shape->get_actor() : nullptr;
    if (!actor)
        return vec3(0.0f, 0.0f, 0.0f);
    const physics_scene_t* scene = shape->get_scene();
    return actor->body_get_linear_velocity() * (scene ? scene->get_scale() : 1.0f);
}

// Whether the player's truck drove into the police car at a contact of their shapes: the
// truck moves towards the car, along the contact's normal, at least TRUCK_INTO_POLICE_MIN
// and faster than the car moves towards the truck. A patrol car that runs into a standing
// truck, into the back of one driving on or into its side is no offence of the player's.
// `normal` moves `own` out of `other`.
bool truck_drove_into_police(const physics_shape_t* own, const physics_shape_t* other, const vec3& normal)
{
    const bool own_is_truck = own->get_group() == PLAYER_TRUCK_GROUP;
    const physics_shape_t* truck = own_is_truck ? own : other;
    const physics_shape_t* car = own_is_truck ? other : own;
    // From the truck towards the car.
    const vec3 towards_car = own_is_truck ? -normal : normal;
    const float truck_in = shape_velocity(truck).dot(towards_car);
    const float car_in = -shape_velocity(car).dot(towards_car);
    return truck_in >= TRUCK_INTO_POLICE_MIN && truck_in > car_in;
}

}  // namespace

MV_UNIT_DEFINE(physics_vehicle_4wheel_u)
MV_UNIT_DEFINE(physics_vehicle_police_u)

bool physics_vehicle_4wheel_u::setup(physics_scene_t* target_scene, vehicle_u* owned)
{
    if (!physics_vehicle_u::setup(target_scene, owned))
        return false;
    const driveable_vehicle_data_u* data = definition.get();
    const char* name = data->name.c_str();
    vec3 positions[VEHICLE_WHEELS];
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        if (!definition_wheel_position(i, &positions[i])) {
            error("[phys] The vehicle definition '%s' lacks two front or two rear wheel positions.", name);
            return false;
        }
    }
    drive_factor = 0.5f;
    const bool front_drive = engine && engine->front_wheel_engine;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        wheel_driven[i] = front_drive ? i < 2 : i >= 2;

    // The body; whatever the vehicle held before goes first.
    release_bodies();
    body = scene->create_dynamic_actor();
    if (!body) {
        error("[phys] The vehicle '%s' gets no body.", name);
        return false;
    }
    body->set_centre_offset(BODY_CENTRE_OFFSET);
    body->set_auto_sleep(false);
    body->set_sleeping(false);
    model_coll_u* collision = nullptr;
    if (data->collision &&
        unit_system_t::inherits_from(data->collision->get_descriptor(), &model_coll_u::unit_descriptor))
        collision = static_cast<model_coll_u*>(data->collision);
    if (!collision ||
        !build_collision_shapes_by_token(collision, owned->look, owned->variant, scene, body, body_shapes))
        warning("[phys] The body of the vehicle '%s' lacks some of its collision shapes.", name);
    for (unsigned i = 0; i < body_shapes.count(); ++i) {
        physics_shape_t* shape = body_shapes[i].get();
        shape->set_group(body_group);
        shape->set_material(BODY_MATERIAL);
        shape->set_listener(&body_contact_listener);
        shape->set_owner(this);
    }
    body->set_mass_box(mass, BODY_MASS_BOX);
    body->set_listener(&step_listener);

    const float radius = data->wheel_radius * scene->get_inverse_scale();
    const float uplift = chassis() ? chassis()->uplift : 0.0f;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        physics_actor_dynamic_t* wheel = scene->create_dynamic_actor();
        physics_shape_t* sphere = wheel ? scene->create_shape() : nullptr;
        if (!sphere) {
            delete wheel;
            error("[phys] The vehicle '%s' gets no wheel %u.", name, i);
            release_bodies();
            return false;
        }
        wheel->body_set_mass_sphere(data->wheel_mass, radius);
        wheel->set_auto_sleep(false);
        wheel->set_sleeping(false);
        sphere->set_group(WHEEL_GROUP);
        sphere->make_sphere(wheel, radius, nullptr);
        sphere->set_listener(&wheel_contact_listener);
        sphere->set_material(WHEEL_MATERIAL);
        sphere->set_owner(this);
        wheel->set_position(scene->to_local(BODY_CENTRE_OFFSET + positions[i] + vec3(0.0f, uplift, 0.0f)));
        wheel_actors[i] = wheel;
        wheel_shapes[i] = sphere;
    }
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        physics_joint_t* joint = scene->create_joint();
        if (!joint) {
            error("[phys] The vehicle '%s' gets no suspension for wheel %u.", name, i);
            release_bodies();
            return false;
        }
        const vec3 up(0.0f, 1.0f, 0.0f);
        joint->make_hinge2_world(wheel_actors[i], body, wheel_actors[i]->get_world_placement2().position, up, up);
        if (const chasis_data_u* data_chassis = chassis()) {
            joint->set_suspension_cfm(data_chassis->cfm);
            joint->set_suspension_erp(data_chassis->erp);
        }
        joints[i] = joint;
    }
    compute_size();
    return true;
}

void physics_vehicle_4wheel_u::compute_size()
{
    const float scale = scene ? scene->get_scale() : 1.0f;
    vec3 largest(0.0f, 0.0f, 0.0f);
    for (unsigned i = 0; i < body_shapes.count(); ++i) {
        const physics_shape_t* shape = body_shapes[i].get();
        const float* d = shape->get_dimensions();
        vec3 extent(0.0f, 0.0f, 0.0f);
        switch (shape->get_kind()) {
        case physics_shape_t::KIND_BOX:
            extent = vec3(d[0], d[1], d[2]);
            break;
        case physics_shape_t::KIND_SPHERE:
            extent = vec3(2.0f * d[0], 2.0f * d[0], 2.0f * d[0]);
            break;
        case physics_shape_t::KIND_CAPSULE:
            extent = vec3(2.0f * d[0], 2.0f * d[0], d[1] + 2.0f * d[0]);
            break;
        case physics_shape_t::KIND_TRIMESH: {
            const vec3* v = shape->get_vertices();
            if (!v || !shape->get_vertex_count())
                break;
            vec3 low = v[0], high = v[0];
            for (uint32_t n = 1; n < shape->get_vertex_count(); ++n) {
                low = low.min(v[n]);
                high = high.max(v[n]);
            }
            extent = high - low;
            break;
        }
        default:
            break;
        }
        largest = largest.max(extent * scale);
    }
    size = largest;
    size_center = vec3(0.0f, 0.0f, 0.5f * size.z);
}

void physics_vehicle_4wheel_u::set_placement(const placement_t& placement)
{
    if (!body)
        return;
    body->set_world_placement(placement);
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        vec3 at;
        if (!wheel_actors[i] || !definition_wheel_position(i, &at))
            continue;
        wheel_actors[i]->set_world_placement(
            placement_t(placement.position + placement.orientation.rotate(at), placement.orientation));
    }
    // Placed, the vehicle stands: its wheels stop spinning too. Whether they stand on
    // ground there the next step's contacts tell; until then they are not taken to.
    stop();
    all_wheels_on_ground = false;
    contact_count = 0;
    for (bool& contact : wheel_contact)
        contact = false;
}

void physics_vehicle_4wheel_u::set_position(const vec3& position)
{
    if (!body || !scene)
        return;
    body->set_position(scene->to_local(position));
    const quat_t& turn = body->get_orientation();
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        vec3 at;
        if (!wheel_actors[i] || !definition_wheel_position(i, &at))
            continue;
        wheel_actors[i]->set_position(scene->to_local(position + turn.rotate(at)));
    }
}

void physics_vehicle_4wheel_u::on_wheel_contact(physics_shape_t* own, physics_shape_t* other, const vec3&,
                                                const vec3&)
{
    const bool own_is_wheel = own->get_group() == WHEEL_GROUP;
    surface_group = (own_is_wheel ? other : own)->get_group();
    const physics_shape_t* wheel = own_is_wheel ? own : other;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        if (wheel_shapes[i] == wheel) {
            wheel_contact[i] = true;
            ++contact_count;
        }
    }
}

void physics_vehicle_4wheel_u::on_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position,
                                          const vec3&)
{
    add_collision_wear((shape_velocity(other) - shape_velocity(own)).length() * 0.0001f);
    if (vehicle_player_link_t* player = vehicle_player_link()) {
        physics_shape_t* foreign = own->get_actor() == body ? other : own;
        player->receive_impact(foreign, scene ? scene->to_world(position) : position);
    }
}

physics_vehicle_police_u::physics_vehicle_police_u(unit_system_t* system) : physics_vehicle_4wheel_u(system)
{
    body_group = POLICE_CAR_GROUP;
}

float physics_vehicle_police_u::wheelbase() const
{
    vec3 front, rear;
    return definition_wheel_position(0, &front) && definition_wheel_position(2, &rear) ? std::fabs(front.z - rear.z)
                                                                                         : 0.0f;
}

float physics_vehicle_police_u::grip_wheel_angle(float speed_now) const
{
    const float base = wheelbase();
    if (!(base > 0.0f) || speed_now < 0.1f)
        return POLICE_MAX_WHEEL_ANGLE;
    // The path of radius r = base / tan(angle) at this speed asks for speed^2 / r.
    const float angle = std::atan(base * POLICE_TURN_ACCELERATION / (speed_now * speed_now));
    return angle < POLICE_MAX_WHEEL_ANGLE ? angle : POLICE_MAX_WHEEL_ANGLE;
}

void physics_vehicle_police_u::update(physics_actor_t* actor)
{
    const float asked_throttle = throttle;
    const float asked_brake = brake;
    const float asked_angle[2] = {wheel_angle[0], wheel_angle[1]};
    const float now = body_velocity().length();
    const float held = grip_wheel_angle(now);
    const float asked = std::fabs(steering_input);
    if (asked > held) {
        // Too fast for the turn: the car brakes the harder the more it was asked to turn,
        // and leaves its tyres to the brakes: the wheels turn the less, below what the
        // tyres hold at this speed, the further the turn is out of reach.
        const float scale = (held / asked) * (held / asked);
        wheel_angle[0] *= scale;
        wheel_angle[1] *= scale;
        throttle = 0.0f;
        const float slow_down = (asked - held) / POLICE_BRAKE_SPAN;
        brake = std::fmax(brake, slow_down < 1.0f ? slow_down : 1.0f);
    }
    physics_vehicle_4wheel_u::update(actor);
    throttle = asked_throttle;
    brake = asked_brake;
    wheel_angle[0] = asked_angle[0];
    wheel_angle[1] = asked_angle[1];
}

void physics_vehicle_police_u::on_contact(physics_shape_t* own, physics_shape_t* other, const vec3&,
                                          const vec3& normal)
{
    if (own->get_group() != PLAYER_TRUCK_GROUP && other->get_group() != PLAYER_TRUCK_GROUP)
        return;
    if (!truck_drove_into_police(own, other, normal))
        return;
    if (vehicle_police_link_t* police = vehicle_police_link()) {
        police->add_offence(OFFENCE_HITTING_POLICE, OFFENCE_AMOUNT);
        return;
    }
    static bool said = false;
    if (!said) {
        said = true;
        warning("[game] The player's truck hit the police car, but no police controller takes the offence.");
    }
}

bool register_vehicle_units(bindery_t& bindery)
{
    static const unit_descriptor_t* const classes[] = {
        &physics_vehicle_4wheel_u::unit_descriptor,
        &physics_vehicle_police_u::unit_descriptor,
        // The double trailer is made through its descriptor only.
        &trailer_u::unit_descriptor,
        &trailer_actor_u::unit_descriptor,
        &trailer_traffic_u::unit_descriptor,
    };
    for (const unit_descriptor_t* descriptor : classes)
        bindery.update_unit(*descriptor, nullptr);
    return true;
}

}  // namespace morva
