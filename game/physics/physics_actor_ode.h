// ODE dynamic actor: one rigid body of the scene's world, linked back to its actor
#pragma once
#include "game/physics/physics_actor.h"

namespace morva {

class physics_actor_dynamic_ode_t : public physics_actor_dynamic_t {
public:
    // Destroys the body (the library detaches its geometries and joints).
    ~physics_actor_dynamic_ode_t() override;

    dBodyID get_body() const override { return m_body; }
    void capture() override;
    void interpolate(float f) override;
    bool is_sleeping() const override;
    bool get_gravity_enabled() const override;
    void set_gravity_enabled(bool on) override;
    void set_mass(float mass) override;
    float get_mass() const override;
    // Stores the offset and sets the position to the current one moved by the turned
    // offset, so the body's centre keeps lying at position + R(orientation) × offset.
    void set_centre_offset(const vec3& offset) override;
    // Creates the body in the scene's world with the world's sleep settings, asleep.
    void set_scene(physics_scene_t* scene) override;
    void set_position(const vec3& position) override;
    void set_orientation(const quat_t& orientation) override;
    void set_placement(const placement_t& placement) override;
    vec3 body_get_linear_velocity() const override;
    vec3 body_get_angular_velocity() const override;

    void set_sleeping(bool on) override;
    void set_auto_sleep(bool on) override;
    bool get_auto_sleep() const override;
    void body_set_mass_box(float total, const vec3& size) override;
    void body_set_mass_sphere(float total, float radius) override;
    void body_set_mass_capsule(float total, float length, float radius) override;
    void body_set_linear_velocity(const vec3& v) override;
    void body_set_angular_velocity(const vec3& w) override;
    void body_add_force(const vec3& f) override;
    void body_add_relative_force(const vec3& f) override;
    void body_add_force_at_position(const vec3& f, const vec3& p) override;
    void body_add_force_at_relative_position(const vec3& f, const vec3& p) override;
    void body_add_relative_force_at_position(const vec3& f, const vec3& p) override;
    void body_add_relative_force_at_relative_position(const vec3& f, const vec3& p) override;
    void body_set_force(const vec3& f) override;
    vec3 body_get_force() const override;
    void body_add_torque(const vec3& t) override;
    void body_add_relative_torque(const vec3& t) override;
    void body_set_torque(const vec3& t) override;
    vec3 body_get_torque() const override;

protected:
    void detach_from_scene() override;

private:
    dBodyID m_body = nullptr;
};

}  // namespace morva
