// physics actors: the things shapes and joints attach to, with their step, previous and render placements
#pragma once
#include <ode/common.h>

#include <cstdint>

#include "mvcore/collections/list.h"
#include "mvcore/math/placement.h"

namespace morva {

class physics_listener_t;
class physics_scene_t;

// An actor keeps the previous and the current placement of the last two fixed steps and
// a render placement between them. Its position is its reference point (the model origin
// of its owner); a dynamic actor's body centre lies at position + R(orientation) × centre
// offset. Everything is in scene units; the world-unit forms convert through the scene.
// Actors are made by their scene (create_dynamic_actor, create_static_actor) and deleted
// by whoever asked for them.
class physics_actor_t {
public:
    physics_actor_t() = default;
    // Takes the actor off its scene's list.
    virtual ~physics_actor_t();

    virtual bool is_static() const = 0;
    // The library body; null for a static actor.
    virtual dBodyID get_body() const { return nullptr; }
    // After a fixed step: previous = current, current read from the body.
    virtual void capture() {}
    // Render placement between previous (f = 0) and current (f = 1).
    virtual void interpolate(float f) { (void)f; }
    virtual bool is_sleeping() const { return true; }
    virtual bool get_gravity_enabled() const { return false; }
    virtual void set_gravity_enabled(bool on) { (void)on; }
    // Replaces the total mass and keeps the centre and the inertia; a mass that is not a
    // positive number is refused.
    virtual void set_mass(float mass) { (void)mass; }
    virtual float get_mass() const { return 0.0f; }
    virtual void set_centre_offset(const vec3& offset);
    // Debug axes at the render placement (mode 0: nothing).
    virtual void draw(uint32_t mode);
    virtual void set_scene(physics_scene_t* scene) { m_scene = scene; }
    virtual physics_scene_t* get_scene() const { return m_scene; }
    virtual void set_listener(physics_listener_t* listener) { m_listener = listener; }
    // A move that keeps the body's motion (the scene's origin shift uses it).
    virtual void set_position(const vec3& position) = 0;
    // Orientations that are zero or not finite are refused; the actor keeps its state.
    virtual void set_orientation(const quat_t& orientation) = 0;
    // Puts the actor there at rest: a body loses its velocities and gathered forces.
    virtual void set_placement(const placement_t& placement) = 0;
    virtual const vec3& get_render_position() const { return m_render.position; }
    virtual const quat_t& get_render_orientation() const { return m_render.orientation; }
    virtual const vec3& get_position() const { return m_current.position; }
    virtual const quat_t& get_orientation() const { return m_current.orientation; }
    virtual vec3 body_get_linear_velocity() const { return vec3(0.0f, 0.0f, 0.0f); }
    virtual vec3 body_get_angular_velocity() const { return vec3(0.0f, 0.0f, 0.0f); }

    physics_listener_t* get_listener() const { return m_listener; }
    const vec3& get_centre_offset() const { return m_centre_offset; }
    const placement_t& get_render_placement() const { return m_render; }
    const placement_t& get_current_placement() const { return m_current; }
    const placement_t& get_previous_placement() const { return m_previous; }

    // World-unit forms.
    placement_t placement_to_world(const placement_t& placement) const;
    // The linear velocity in the actor's own frame (by the inverse render orientation).
    vec3 get_local_velocity() const;
    void set_world_position(const vec3& position);
    void set_world_placement(const placement_t& placement);

    physics_actor_t(const physics_actor_t&) = delete;
    physics_actor_t& operator=(const physics_actor_t&) = delete;

protected:
    // The scene is destroyed while the actor is left: the actor lets go of the scene and
    // of its library objects.
    virtual void detach_from_scene();

    physics_listener_t* m_listener = nullptr;
    placement_t m_previous{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    placement_t m_current{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    placement_t m_render{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    placement_t m_world_render{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    placement_t m_world_current{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    physics_scene_t* m_scene = nullptr;
    vec3 m_centre_offset{0.0f, 0.0f, 0.0f};

private:
    friend class physics_scene_t;
    vptrlist_node_t* m_scene_node = nullptr;
};

// An actor without a body: it carries the placement of its shapes, which sit in the
// scene's static space and move and turn together with it.
class physics_actor_static_t : public physics_actor_t {
public:
    bool is_static() const override { return true; }
    void set_position(const vec3& position) override;
    void set_orientation(const quat_t& orientation) override;
    void set_placement(const placement_t& placement) override;
};

// An actor that is one rigid body. Created asleep at the identity placement with the
// library's default mass (1, unit inertia) until its owner sets one.
class physics_actor_dynamic_t : public physics_actor_t {
public:
    bool is_static() const override { return false; }

    virtual void set_sleeping(bool on) = 0;
    virtual void set_auto_sleep(bool on) = 0;
    virtual bool get_auto_sleep() const = 0;
    // Mass set-ups from a total and the dimensions; totals and dimensions that are not
    // positive numbers are refused (a capsule's length may be 0).
    virtual void body_set_mass_box(float total, const vec3& size) = 0;
    virtual void body_set_mass_sphere(float total, float radius) = 0;
    virtual void body_set_mass_capsule(float total, float length, float radius) = 0;
    virtual void body_set_linear_velocity(const vec3& v) = 0;
    virtual void body_set_angular_velocity(const vec3& w) = 0;
    // Forces and torques gather in the body until the next engine step. A relative
    // position is in the actor's own axes from its reference point, which lies the centre
    // offset away from the body's centre of mass.
    virtual void body_add_force(const vec3& f) = 0;
    virtual void body_add_relative_force(const vec3& f) = 0;
    virtual void body_add_force_at_position(const vec3& f, const vec3& p) = 0;
    virtual void body_add_force_at_relative_position(const vec3& f, const vec3& p) = 0;
    virtual void body_add_relative_force_at_position(const vec3& f, const vec3& p) = 0;
    virtual void body_add_relative_force_at_relative_position(const vec3& f, const vec3& p) = 0;
    virtual void body_set_force(const vec3& f) = 0;
    virtual vec3 body_get_force() const = 0;
    virtual void body_add_torque(const vec3& t) = 0;
    virtual void body_add_relative_torque(const vec3& t) = 0;
    virtual void body_set_torque(const vec3& t) = 0;
    virtual vec3 body_get_torque() const = 0;

    // World-unit forms. The force and velocity forms wake a sleeping body first.
    const placement_t& get_world_placement();
    const placement_t& get_world_placement2();
    void add_force(const vec3& f);
    void add_relative_force(const vec3& f);
    void set_force(const vec3& f);
    void set_linear_velocity(const vec3& v);
    void set_mass_box(float total, const vec3& size);
    // By shape kind: 1 sphere (dims: radius), 2 box (dims: size), 4 capsule (dims:
    // radius, length); other kinds change nothing.
    void set_mass_from_shape(float total, uint32_t kind, const float* dims);
};

}  // namespace morva
