// physics vehicle base: binding an owned vehicle, the order of one step, motion, odometer, ground probing and release
#include "game/vehicle/physics_vehicle.h"

#include <cmath>

#include "game/commands/game_cvars.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/scene/effect_packets.h"
#include "game/scene/scene_lights.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// A quarter of the vehicle's weight in kilonewtons per kilogram of mass.
constexpr float STATIC_LOAD_KN_PER_KG = 0.0024525f;
// The up direction of a body that counts as upright lies within 70° of the world's up.
constexpr float UPRIGHT_COSINE = 0.3420f;
// The odometer counts a unit once its fraction passes this.
constexpr float ODOMETER_ROLL = 1.1f;
// Ground probing: the ray of the current item and the ray of put_on_ground.
constexpr uint32_t ITEM_RAY_GROUP = 22;
// The ray starts 1 above the body's position, so it reaches 4 below it.
constexpr float ITEM_RAY_LENGTH = 5.0f;
constexpr uint32_t GROUND_RAY_GROUP = 0;
// This ray also starts 1 above the vehicle's position and so finds ground down to 19 below it.
constexpr float GROUND_RAY_LENGTH = 20.0f;
// The surface groups a vehicle takes its current item from: 12 to 19.
constexpr uint32_t FIRST_SURFACE_GROUP = 12;
constexpr uint32_t END_SURFACE_GROUP = 20;

// Gives null for a null unit, a dead one or one of another class. The descriptor test is what
// makes the static_cast valid, so it must stay in front of it.
template <class T>
T* unit_as(unit_base_t* unit)
{
    return unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor)
               ? static_cast<T*>(unit)
               : nullptr;
}

const placement_t IDENTITY_PLACEMENT(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));

}  // namespace

MV_UNIT_DEFINE(physics_vehicle_u)

physics_vehicle_u::~physics_vehicle_u()
{
    // After destroy this finds null pointers and empty references, so running the release twice
    // deletes nothing twice.
    release_all();
}

void physics_vehicle_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

// Joints go before the actors they connect, and shapes before the wheel actors and the body. Each
// pointer is nulled after its delete, which allows repeated calls and lets the other methods test
// for a missing body.
void physics_vehicle_u::release_bodies()
{
    set_held(false);
    for (physics_joint_t*& joint : joints) {
        delete joint;
        joint = nullptr;
    }
    for (physics_shape_t*& shape : wheel_shapes) {
        delete shape;
        shape = nullptr;
    }
    for (physics_actor_dynamic_t*& wheel : wheel_actors) {
        delete wheel;
        wheel = nullptr;
    }
    body_shapes.clear();
    delete body;
    body = nullptr;
}

void physics_vehicle_u::release_all()
{
    release_bodies();
    // The models go before the packets they hold counts on.
    front_wheel_models.clear();
    rear_wheel_models.clear();
    model.clear();
    wiper.clear();
    hood_model.clear();
    paint_packet.clear();
    light_packet.clear();
    vehicle.clear();
    definition.clear();
    transmission.clear();
    engine.clear();
    brakes.clear();
    wheels.clear();
    hood.clear();
    current_item.clear();
}

// Binds the owned vehicle and its parts, checks what the vehicle cannot do without, then resets
// the wheel state and takes over colour, wear and fuel. A failure after the first check leaves the
// references bound so far in place; release_all clears them.
bool physics_vehicle_u::setup(physics_scene_t* target_scene, vehicle_u* owned)
{
    if (!owned || !owned->is_alive()) {
        error("[phys] A physics vehicle cannot be set up without an owned vehicle.");
        return false;
    }
    vehicle = owned;
    // The later accessory of a class replaces an earlier one.
    for (unsigned i = 0; i < owned->accessories.count(); ++i) {
        unit_base_t* accessory = owned->accessories.get(i);
        if (auto* e = unit_as<vehicle_engine_accessory_u>(accessory))
            engine = e;
        else if (auto* t = unit_as<vehicle_transmission_accessory_u>(accessory))
            transmission = t;
        else if (auto* b = unit_as<vehicle_brakes_accessory_u>(accessory))
            brakes = b;
        else if (auto* w = unit_as<vehicle_wheel_accessory_u>(accessory))
            wheels = w;
        else if (auto* h = unit_as<vehicle_hood_accessory_u>(accessory))
            hood = h;
    }
    definition = unit_as<driveable_vehicle_data_u>(owned->permanent_vehicle_data.get());
    scene = target_scene;
    if (!definition) {
        error("[phys] A physics vehicle is set up with an owned vehicle that names no driveable vehicle definition.");
        return false;
    }
    const char* name = definition->name.c_str();
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!(definition->wheel_radius > 0.0f)) {
        error("[phys] The vehicle definition '%s' has a wheel radius of %g: it cannot roll.", name,
              double(definition->wheel_radius));
        return false;
    }
    if (!scene) {
        error("[phys] The vehicle '%s' cannot be set up without a physics scene.", name);
        return false;
    }
    // Models from an earlier setup are kept, so a repeated call does not build them again.
    if (!model && !create_models())
        return false;

    // What is missing contributes nothing; each is said once here.
    if (!engine)
        warning("[phys] The vehicle '%s' has no engine: it gives no torque.", name);
    if (!transmission)
        warning("[phys] The vehicle '%s' has no transmission: it stays in neutral.", name);
    if (!brakes)
        warning("[phys] The vehicle '%s' has no brakes.", name);
    if (!hood)
        warning("[phys] The vehicle '%s' has no hood: collisions wear the other parts only.", name);
    m_reported_tyres = false;
    m_reported_degenerate = false;
    if (!wheels) {
        warning("[phys] The vehicle '%s' has no tyres: they give no grip.", name);
        m_reported_tyres = true;
    } else if (!tyre_set(false) || !tyre_set(true)) {
        warning("[phys] The tyres of the vehicle '%s' lack a set of seven coefficients: that direction gives no "
                "force.",
                name);
        m_reported_tyres = true;
    }

    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        wheel_contact[i] = false;
        wheel_spin[i] = 0.0f;
        wheel_slip[i] = 0.0f;
        wheel_rotation[i] = 0.0f;
        wheel_driven[i] = false;
        // The resting load on one wheel in kilonewtons: a mass of 8000 gives 8000 * 0.0024525 =
        // 19.62.
        const float fz = mass * STATIC_LOAD_KN_PER_KG;
        float B, C, D, E;
        tyre_coefficients(false, i, fz, &B, &C, &D, &E);
        tyre_coefficients(true, i, fz, &B, &C, &D, &E);
    }
    set_gear(1);
    set_color(owned->color);
    const float worn = (wheels ? wheels->wear : 0.0f) + (transmission ? transmission->wear : 0.0f) +
                       (engine ? engine->wear : 0.0f);
    // Wear lowers the condition by a random share. With a summed wear of 1.5 and a v_rand() of 0.5
    // it becomes 1 - 0.5 * 1.5 * 0.333, about 0.75. Brakes and hood do not count.
    condition = 1.0f - v_rand() * worn * 0.333f;
    condition = condition < 0.0f ? 0.0f : (condition > 1.0f ? 1.0f : condition);
    fuel = owned->fuel;
    return true;
}

// One physics step. A missing or sleeping body skips all of it, odometer and breakdowns included.
// update_motion runs early because the standstill test and the odometer below use the speed it
// stores.
void physics_vehicle_u::update(physics_actor_t*)
{
    if (!body || body->is_sleeping())
        return;
    update_surface_factors();
    update_motion();
    apply_wheel_forces();
    update_wheel_rotation();
    update_smoothed_acceleration();
    update_instrument_targets();
    // The two brake inputs are added, so 0.06 of each is enough to hold a vehicle slower than 0.5.
    if (parking_brake + brake > 0.1f && speed < 0.5f)
        hold_still();
    update_current_item();
    update_odometer();
    update_breakdowns(step_time());
}

float physics_vehicle_u::step_time() const
{
    // Without a scene this and steps_per_second fall back to the same rate of 60 steps a second;
    // keep the two in agreement.
    return scene ? scene->get_step_time() : 1.0f / 60.0f;
}

float physics_vehicle_u::steps_per_second() const
{
    return scene ? float(scene->get_step_count()) : 60.0f;
}

const chasis_data_u* physics_vehicle_u::chassis() const
{
    return definition ? unit_as<chasis_data_u>(definition->chasis_data.get()) : nullptr;
}

vec3 physics_vehicle_u::body_velocity() const
{
    if (!body)
        return vec3(0.0f, 0.0f, 0.0f);
    // The scene's scale turns the collision library's velocity into world units.
    // wheel_local_velocity does the same for a wheel in its own frame.
    return body->body_get_linear_velocity() * (scene ? scene->get_scale() : 1.0f);
}

vec3 physics_vehicle_u::wheel_local_velocity(unsigned wheel) const
{
    if (wheel >= VEHICLE_WHEELS || !wheel_actors[wheel])
        return vec3(0.0f, 0.0f, 0.0f);
    return wheel_actors[wheel]->get_local_velocity() * (scene ? scene->get_scale() : 1.0f);
}

// Needs a body: update checks for one before calling.
void physics_vehicle_u::update_motion()
{
    const vec3 v = body_velocity();
    velocity_dir = v;
    velocity_dir.normalize();
    const float v_length = v.length();
    // Drag acts against the motion and grows with the square of the speed: at 20 the force is 400
    // times cdrag, at 10 only 100 times.
    if (const chasis_data_u* data = chassis())
        body->add_force(-velocity_dir * (v_length * v_length * data->cdrag));
    // Taken before speed is overwritten, as it still holds the previous step's value. Going from
    // 10 to 10.1 in 1/60 s gives about 6.
    acceleration = (v_length - speed) / step_time();
    speed = v_length;
}

void physics_vehicle_u::update_wheel_rotation()
{
    const float dt = step_time();
    // The factor turns radians into degrees: a spin of 10 over 1/60 s takes about 9.55 degrees off
    // the angle. fmod keeps the sign, so the angle stays between -360 and 360 and may be negative.
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        wheel_rotation[i] = std::fmod(wheel_rotation[i] - dt * wheel_spin[i] * 57.295776f, 360.0f);
}

void physics_vehicle_u::update_smoothed_acceleration()
{
    const vec3 v = body_velocity();
    const float steps = steps_per_second();
    // Each step mixes one eighth of the new acceleration with seven eighths of the old average.
    // From 0, a steady acceleration of 8 gives 1, then (8 + 7) / 8 = 1.875, and so approaches 8.
    for (unsigned axis = 0; axis < 3; ++axis)
        smoothed_acceleration[axis] =
            ((v[axis] - previous_velocity[axis]) * steps + 7.0f * smoothed_acceleration[axis]) * 0.125f;
    // Stored after the loop, which needs the previous step's velocity for all three axes.
    previous_velocity = v;
}

void physics_vehicle_u::update_current_item()
{
    if (!body || !scene)
        return;
    physics_ray_hit_t hit;
    const vec3 start = scene->to_world(body->get_position()) + vec3(0.0f, 1.0f, 0.0f);
    // A miss keeps the last item and group, so a vehicle briefly off the ground still has a
    // current item.
    if (!scene->ray_cast(ITEM_RAY_GROUP, start, vec3(0.0f, -1.0f, 0.0f), ITEM_RAY_LENGTH, &hit) || !hit.shape)
        return;
    const uint32_t group = hit.shape->get_group();
    // Hits on other groups also keep the last item. The test guards the cast below, which relies
    // on the shape's owner being a map item.
    if (group < FIRST_SURFACE_GROUP || group >= END_SURFACE_GROUP)
        return;
    // The ground shapes of the surface groups belong to their map items.
    current_item = static_cast<kdop_item_u*>(hit.shape->get_owner());
    current_item_group = group;
}

kdop_item_u* physics_vehicle_u::get_current_item() const
{
    return current_item.get();
}

void physics_vehicle_u::update_odometer()
{
    vehicle_u* owned = vehicle.get();
    if (!owned)
        return;
    // The speed times 3.6 is a distance per hour, and 3600 brings it down to seconds. At 25 with a
    // unit factor of 1, one second adds 90 / 3600 = 0.025.
    owned->odometer_float_part += step_time() * (speed * 3.6f * speed_unit_factor) / 3600.0f;
    // Because only 1 is subtracted past 1.1, a fraction of 1.11 rolls over to 0.11 while 1.05
    // stays as it is. The loop also handles a step that adds several units.
    while (owned->odometer_float_part > ODOMETER_ROLL) {
        owned->odometer_float_part -= 1.0f;
        owned->odometer += 1;
    }
}

placement_t physics_vehicle_u::get_placement() const
{
    return body ? body->get_world_placement() : IDENTITY_PLACEMENT;
}

void physics_vehicle_u::put_on_ground()
{
    if (!body || !definition)
        return;
    base_ctrl_u* world = base_ctrl_current();
    if (!world || !world->physics_scene) {
        warning("[phys] The vehicle '%s' is not put on the ground: there is no world.", definition->name.c_str());
        return;
    }
    const vec3 start = get_placement().position + vec3(0.0f, 1.0f, 0.0f);
    world->visit_items_near(start, vec3(1.0f, 40.0f, 1.0f));
    physics_ray_hit_t hit;
    if (!world->physics_scene->ray_cast(GROUND_RAY_GROUP, start, vec3(0.0f, -1.0f, 0.0f), GROUND_RAY_LENGTH, &hit))
        return;
    // The reference point goes where the lowest wheel rests on the ground, so that no
    // wheel starts inside it: a wheel whose centre lies on the ground's surface has no
    // contact normal in the collision library, which then stops the program. Without
    // wheel positions it goes a wheel radius below the hit.
    const float r = definition->wheel_radius;
    // Finds the lowest wheel bottom relative to the reference point. With a radius of 0.5 and
    // centres at 0.4 and 0.5 it is -0.1, so ground at height 10 puts the vehicle at 10.1. The
    // found flag is needed because a bottom above 0 would never replace the starting value.
    float lowest = 0.0f;
    bool found = false;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        vec3 at;
        if (definition_wheel_position(i, &at) && (!found || at.y - r < lowest)) {
            lowest = at.y - r;
            found = true;
        }
    }
    set_position(vec3(hit.position.x, hit.position.y - (found ? lowest : r), hit.position.z));
    hold_still();
}

// Without a body the vehicle counts as upright. The y of the rotated up vector is the cosine of
// the tilt: 60° gives 0.5 and passes, 75° gives about 0.26 and does not.
bool physics_vehicle_u::is_upright() const
{
    if (!body)
        return true;
    const vec3 up = body->get_render_orientation().rotate(vec3(0.0f, 1.0f, 0.0f));
    return up.y >= UPRIGHT_COSINE;
}

// The sign picks which front wheel turns 10% further: 0.5 gives angles of 0.55 and 0.5, -0.5 gives
// -0.5 and -0.55. Zero takes the second branch and sets both to 0.
void physics_vehicle_u::set_steering(float s)
{
    steering_input = s;
    if (s > 0.0f) {
        wheel_angle[0] = 1.1f * s;
        wheel_angle[1] = s;
    } else {
        wheel_angle[0] = s;
        wheel_angle[1] = 1.1f * s;
    }
}

// False leaves the output untouched, so callers must test the result before using the position.
bool physics_vehicle_u::definition_wheel_position(unsigned wheel, vec3* out) const
{
    const driveable_vehicle_data_u* data = definition.get();
    if (!data || wheel >= VEHICLE_WHEELS)
        return false;
    if (wheel < 2) {
        if (data->fwheel_positions.count() < 2)
            return false;
        *out = data->fwheel_positions[wheel];
        return true;
    }
    // The rear wheels use the last two entries of the list, whatever its length: with four entries
    // wheel 2 reads index 2 and wheel 3 index 3, with two entries they read 0 and 1.
    const unsigned n = data->rwheel_positions.count();
    if (n < 2)
        return false;
    *out = data->rwheel_positions[n - 2 + (wheel - 2)];
    return true;
}

void physics_vehicle_u::on_contact(physics_shape_t*, physics_shape_t*, const vec3&, const vec3&) {}

void physics_vehicle_u::on_wheel_contact(physics_shape_t*, physics_shape_t*, const vec3&, const vec3&) {}

// Spreads one collision over the parts by fixed shares: a d of 0.4 adds 0.32 to the hood, 0.2 to
// the engine and 0.1 to each of the rest. The wear is written to the owned vehicle's own
// accessories, where a later setup reads it for the condition.
void physics_vehicle_u::add_collision_wear(float d)
{
    auto wear = [](vehicle_complex_accessory_u* part, float amount) {
        if (!part)
            return;
        // Wear is capped at 1, and a part the vehicle lacks is skipped without passing its share
        // to the others.
        const float worn = part->wear + amount;
        part->wear = worn > 1.0f ? 1.0f : worn;
    };
    wear(hood.get(), 0.8f * d);
    wear(engine.get(), 0.5f * d);
    wear(transmission.get(), 0.25f * d);
    wear(brakes.get(), 0.25f * d);
    wear(wheels.get(), 0.25f * d);
}

}  // namespace morva
