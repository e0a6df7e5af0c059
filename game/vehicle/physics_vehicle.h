// physics vehicles: the simulated truck or car, its fields, driver inputs, per-step physics, tyres, drivetrain, instruments and visual models
#pragma once
#include <cstdint>

#include "game/physics/collision_shapes.h"
#include "game/physics/physics_listener.h"
#include "game/physics/physics_shape.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class bindery_t;
class chasis_data_u;
class driveable_vehicle_data_u;
class kdop_item_u;
class kivqpp_paint_u;
class model_desc_u;
class model_object_u;
class pacejka_data_u;
class physics_actor_dynamic_t;
class physics_actor_t;
class physics_joint_t;
class physics_scene_t;
class pp_array_t;
class pp_scene_light_u;
class physics_vehicle_u;
class vehicle_brakes_accessory_u;
class vehicle_engine_accessory_u;
class vehicle_hood_accessory_u;
class vehicle_transmission_accessory_u;
class vehicle_u;
class vehicle_wheel_accessory_u;

// The vehicle's mass in kilograms; no operation changes it.
constexpr float VEHICLE_MASS = 1200.0f;
// Wheels: 0 front left, 1 front right, 2 rear left, 3 rear right.
constexpr unsigned VEHICLE_WHEELS = 4;

// The listener a vehicle hangs on its physics objects: it passes a contact or a step
// unchanged to one operation of its vehicle.
class vehicle_delegate_t : public physics_listener_t {
public:
    using contact_entry_t = void (physics_vehicle_u::*)(physics_shape_t*, physics_shape_t*, const vec3&,
                                                        const vec3&);
    using step_entry_t = void (physics_vehicle_u::*)(physics_actor_t*);

    vehicle_delegate_t(physics_vehicle_u* vehicle, contact_entry_t entry) : m_vehicle(vehicle), m_contact(entry) {}
    vehicle_delegate_t(physics_vehicle_u* vehicle, step_entry_t entry) : m_vehicle(vehicle), m_step(entry) {}

    void notify(physics_shape_t* own, physics_shape_t* other, const vec3& position, const vec3& normal) override
    {
        if (m_contact)
            (m_vehicle->*m_contact)(own, other, position, normal);
    }
    void notify(physics_actor_t* actor) override
    {
        if (m_step)
            (m_vehicle->*m_step)(actor);
    }

    vehicle_delegate_t(const vehicle_delegate_t&) = delete;
    vehicle_delegate_t& operator=(const vehicle_delegate_t&) = delete;

private:
    physics_vehicle_u* m_vehicle;
    contact_entry_t m_contact = nullptr;
    step_entry_t m_step = nullptr;
};

// The pure magic formula of the tyre model: D × sin(C × atan(B·x − E × (B·x − atan(B·x)))).
float pacejka_magic_formula(float x, float B, float C, float D, float E);
// The friction ellipse of one wheel: when the lateral force's x and the longitudinal
// force's z, each over its limit (kN; a limit below 0.001 counts as 0.001), lie outside
// the unit circle, both are scaled back onto it.
void apply_friction_ellipse(vec3* lateral, vec3* longitudinal, float lateral_limit, float longitudinal_limit);

// The simulated body of a driven road vehicle: the player's truck, a preview truck, a
// parked truck, the police car. Set up from an owned vehicle and its definition, it turns
// the driver's inputs into forces on the rigid bodies that the four-wheel class builds,
// once per fixed step of its scene, and draws the definition's models from the bodies'
// placements. It has no file attributes; a vehicle without a body (never set up, or a
// refused set-up) does nothing in any operation. The fields are the owners' to read and
// (for the inputs) to write.
class physics_vehicle_u : public unit_t {
    MV_UNIT_CLASS_CORE(physics_vehicle_u, unit_t)
public:
    ~physics_vehicle_u() override;
    // Releases the physics objects (joints before the actors they join), then the packets,
    // the wheel models, the body, wiper and hood models and every reference.
    void destroy() override;

    // Binds the owned vehicle, its accessories and definition, creates the models and
    // resets the per-wheel state. False (reported) when the vehicle has no usable
    // driveable definition or its body model cannot be made: nothing else happens then.
    virtual bool setup(physics_scene_t* scene, vehicle_u* vehicle);
    // One fixed step of the vehicle (the step listener's target); nothing while the body
    // sleeps.
    virtual void update(physics_actor_t* actor);
    // The body's interpolated placement in world units.
    virtual placement_t get_placement() const;
    virtual void set_placement(const placement_t& placement) { (void)placement; }
    virtual void set_position(const vec3& position) { (void)position; }
    // Whether the spring brake holds the driven wheels: never while the parking brake is
    // on, else when the air pressure reads below 45.
    virtual bool is_spring_brake_applied() const;
    // Whether the service brakes have the air they act with: while the air pressure reads
    // above 0.05.
    virtual bool has_brake_air() const;
    // A contact point of a body shape; the base class does nothing.
    virtual void on_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position, const vec3& normal);
    // A contact point of a wheel sphere; the base class does nothing.
    virtual void on_wheel_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position,
                                  const vec3& normal);

    // --- the step, in its order ---
    void update_surface_factors();
    void update_motion();
    void apply_wheel_forces();
    void update_wheel_rotation();
    void update_smoothed_acceleration();
    void update_instrument_targets();
    void update_current_item();
    void update_odometer();
    void update_breakdowns(float dt);

    // --- placement and ground ---
    // Moves the vehicle onto the ground below it (a ray 20 m down from 1 m above its
    // reference point, in the current world's scene) and holds it still; a miss, or no
    // world, leaves it where it is.
    void put_on_ground();
    // Whether the body's up direction lies within 70° of the world's up.
    bool is_upright() const;
    kdop_item_u* get_current_item() const;
    uint32_t get_current_item_group() const { return current_item_group; }
    physics_actor_dynamic_t* get_body() const { return body; }
    const vec3& get_size() const { return size; }

    // --- driver inputs ---
    // The inside wheel of the turn gets the larger angle (1.1 × s).
    void set_steering(float s);
    void set_engine_brake(float v) { engine_brake = v; }
    void set_parking_brake(float v) { parking_brake = v; }
    float get_throttle() const { return throttle; }
    float get_clutch() const { return clutch; }
    float get_brake() const { return brake; }
    float get_steering_input() const { return steering_input; }
    float get_steering_wheel() const { return steering_wheel; }
    float get_speed() const { return speed; }
    float get_speed_kmh() const { return speed * 3.6f; }
    void set_light_flags(uint32_t bits) { light_flags = bits; }
    void add_light_flags(uint32_t bits) { light_flags |= bits; }
    void clear_light_flags(uint32_t bits) { light_flags &= ~bits; }
    uint32_t get_light_flags() const { return light_flags; }
    void add_particle_flags(uint32_t bits) { particle_flags |= bits; }
    void clear_particle_flags(uint32_t bits) { particle_flags &= ~bits; }

    // --- tyre model ---
    // (mass / 4 + wheel mass) × 9.81 N when a rear wheel touched the ground in this step,
    // else 0; the same for every wheel.
    float get_wheel_load(unsigned wheel) const;
    // The four coefficients of one direction (longitudinal or lateral) of a wheel at the
    // load Fz (kN), formed in the order C, D (recording the wheel's limit of that
    // direction), E, B. False when the force of that direction is 0: no usable tyre set,
    // or C × D or a[3] is 0 (reported once per vehicle).
    bool tyre_coefficients(bool lateral, unsigned wheel, float fz, float* B, float* C, float* D, float* E);

    // --- drivetrain ---
    float get_total_ratio(int32_t g) const;
    float get_rpm_for_gear(int32_t g) const;
    // Changes gear (the engine speed follows the ratios) when the transmission is there,
    // is not broken and has the gear; otherwise nothing changes.
    void set_gear(int32_t g);
    int32_t get_gear() const { return gear; }
    float get_rpm() const { return rpm; }
    float get_engine_torque(float r, float t) const;
    void approach_rpm(float target, float rate);
    // The wheel's longitudinal tyre force (vehicle frame, newtons) into out; steer is the
    // wheel's steering angle in degrees.
    void compute_wheel_forces(vec3* out, unsigned wheel, float steer);

    // --- wheel forces ---
    void compute_lateral_force(vec3* out, unsigned wheel, float steer);
    void compute_low_speed_lateral_force(vec3* out, unsigned wheel, float steer);
    // Zeroes the velocities of the body and the wheels (and, without throttle, their
    // forces), waking them first.
    void hold_still();
    // While held, a joint to the world keeps the body from moving across the level: the
    // vehicle stands where it is, also on a slope and with a trailer pulling at it, and
    // still settles on its wheels. Letting go removes the joint; both are no-ops when the
    // vehicle is already so (or has no body).
    void set_held(bool held);
    bool is_held() const { return hold_joint != nullptr; }
    // Zeroes the linear velocities, the wheel spins, the speed and the acceleration.
    void stop();

    // --- instruments and breakdowns ---
    void update_instruments(float dt);
    void roll_oil_pressure();
    void roll_water_temp();
    void roll_pyrometer();
    bool is_fuel_low() const { return fuel < 0.1f; }
    bool is_water_temp_high() const { return water_temp > 230.0f; }
    bool is_battery_low() const { return battery < 0.15f; }
    bool is_engine_broken() const;
    bool is_transmission_broken() const;

    // --- paint and visuals ---
    // Splits a colour (red in bits 0-7 ... alpha in 24-31) into four channels of 0..1.
    void set_color(uint32_t packed);
    // Stores the colour, packed, in the owned vehicle and in the paint packet.
    void set_color_rgba(float r, float g, float b, float a);
    // Whether the body model shows its default look; sets the paint's use-colour flag.
    bool is_default_look();
    // Places the models from the bodies and queues them for drawing, when the body
    // model is in the view.
    void update_visual();
    // Skinning, placement and hookups of the body model.
    void update_model();
    placement_t get_wheel_visual_placement(unsigned wheel) const;

    // --- collision wear ---
    // Adds wear to the accessories by their shares, each at most 1.
    void add_collision_wear(float d);

    // The body's linear velocity in world units.
    vec3 body_velocity() const;
    // The linear velocity of a wheel actor in its own frame, in world units.
    vec3 wheel_local_velocity(unsigned wheel) const;
    // The step time and step count of the vehicle's scene.
    float step_time() const;
    float steps_per_second() const;

    // The bodies and shapes (created by the four-wheel class).
    physics_actor_dynamic_t* body = nullptr;
    owner_ptr_t<pp_scene_light_u> light_packet;
    float wheel_slip[VEHICLE_WHEELS] = {};
    uint32_t contact_count = 0;
    uint32_t surface_group = 13;
    bool not_player = true;
    owner_ptr_t<model_object_u> model;
    owner_ptr_t<model_object_u> wiper;
    owner_ptr_t<model_object_u> hood_model;
    bool all_wheels_on_ground = false;
    vec3 smoothed_acceleration{0.0f, 0.0f, 0.0f};
    ref_ptr_t<vehicle_u> vehicle;
    ref_ptr_t<driveable_vehicle_data_u> definition;
    ref_ptr_t<vehicle_transmission_accessory_u> transmission;
    ref_ptr_t<vehicle_engine_accessory_u> engine;
    ref_ptr_t<vehicle_brakes_accessory_u> brakes;
    ref_ptr_t<vehicle_wheel_accessory_u> wheels;
    ref_ptr_t<vehicle_hood_accessory_u> hood;
    array_dyn_t<auto_ptr_t<physics_shape_t>> body_shapes;
    vec3 size{0.0f, 0.0f, 0.0f};
    vec3 size_center{0.0f, 0.0f, 0.0f};
    // Instrument values.
    float tachometer = 0.0f;
    float oil_psi = 0.0f;
    float water_temp = 0.0f;
    float battery = 0.0f;
    float pyrometer = 0.0f;
    float air_psi = 0.0f;
    float fuel = 0.0f;
    float generic = 0.0f;
    physics_actor_dynamic_t* wheel_actors[VEHICLE_WHEELS] = {};
    owner_array_t<model_object_u> front_wheel_models;
    owner_array_t<model_object_u> rear_wheel_models;
    owner_ptr_t<kivqpp_paint_u> paint_packet;
    physics_scene_t* scene = nullptr;
    vehicle_delegate_t step_listener{this, &physics_vehicle_u::update};
    physics_shape_t* wheel_shapes[VEHICLE_WHEELS] = {};
    physics_joint_t* joints[VEHICLE_WHEELS] = {};
    // The joint of set_held while the vehicle is held.
    physics_joint_t* hold_joint = nullptr;
    // Driver inputs.
    float steering_input = 0.0f;
    float throttle = 0.0f;
    float clutch = 0.0f;
    float brake = 0.0f;
    float engine_brake = 0.0f;
    float parking_brake = 0.0f;
    int32_t gear = 0;
    float wheel_angle[2] = {0.0f, 0.0f};
    // Motion.
    vec3 velocity_dir{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    float acceleration = 0.0f;
    float rpm = 0.0f;
    float drive_factor = 0.0f;
    bool wheel_contact[VEHICLE_WHEELS] = {};
    float wheel_spin[VEHICLE_WHEELS] = {};
    float wheel_rotation[VEHICLE_WHEELS] = {};
    bool wheel_driven[VEHICLE_WHEELS] = {};
    float lateral_limit[VEHICLE_WHEELS] = {};
    float longitudinal_limit[VEHICLE_WHEELS] = {};
    ref_ptr_t<kdop_item_u> current_item;
    uint32_t current_item_group = 0;
    uint32_t light_flags = 0;
    uint32_t particle_flags = 0;
    float mass = VEHICLE_MASS;
    float surface_grip = 1.0f;
    float surface_rear_grip = 1.0f;
    vec3 previous_velocity{0.0f, 0.0f, 0.0f};
    // Instrument and breakdown state.
    float condition = 0.0f;
    float tachometer_target = 0.0f;
    float oil_target = 0.0f;
    float water_target = 0.0f;
    float battery_target = 0.0f;
    float pyrometer_target = 0.0f;
    float fuel_target = 0.0f;
    float generic_target = 0.0f;
    float max_air_pressure = 0.0f;
    uint32_t instrument_step = 0;
    float instrument_timer = 10.0f;
    float air_fraction = 1.0f;
    bool air_refill_pending = false;
    float steering_wheel = 0.0f;
    float breakdown_timer = 0.0f;

protected:
    // The body model, wiper, hood and wheel models with their hookups and packets; false
    // (reported) when the body model cannot be made.
    bool create_models();
    void show_addon_parts();
    // The packet arrays of every model.
    bool setup_visuals();
    // A new model object of a definition model by the owned vehicle's look and variant
    // (tokens), or by the first look and variant.
    owner_ptr_ret_t<model_object_u> make_model(unit_base_t* descriptor, bool vehicle_look) const;
    // A packet array for a further model: its own model packet, the shared paint and
    // light packets and, for the player's truck, the scene's packet for its own truck.
    bool give_shared_packets(model_object_u* object);
    // Deletes the joints (the hold's too), wheel shapes, wheel actors, body shapes and the
    // body.
    void release_bodies();
    void release_all();
    // The wheel's position on the definition: the front positions 0 and 1, the last two
    // rear positions.
    bool definition_wheel_position(unsigned wheel, vec3* out) const;
    const chasis_data_u* chassis() const;
    // The set of a direction of the fitted tyres, when it has the seven coefficients.
    const pacejka_data_u* tyre_set(bool lateral) const;

    // Faults reported once per vehicle.
    bool m_reported_tyres = false;
    bool m_reported_degenerate = false;
};

// Registers (or, in the unregister phase, unregisters) the vehicle classes: the
// four-wheel vehicle, the police car and the trailers (the double trailer is made through its
// descriptor only). Always true.
bool register_vehicle_units(bindery_t& bindery);

}  // namespace morva
