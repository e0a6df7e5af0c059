// physics joints: two actors, or one actor and the world, held by one of seven kinds of constraint
#pragma once
#include <ode/common.h>

#include <cstdint>

#include "mvcore/collections/list.h"
#include "mvcore/math/vec_names.h"

namespace morva {

class physics_actor_t;
class physics_scene_t;

// A joint is made empty by its scene's create_joint; exactly one kind operation then
// makes and attaches the library joint (a second one is refused). A null actor (or a
// static one, which has no body) stands for the world. Anchors and axes are in scene
// units and the scene's world frame. Kind operations whose values the library would stop
// on are refused with a message and leave the joint empty: zero or non-finite axes, both
// actors the same, a hinge2 without two bodies, an angular motor without a body.
class physics_joint_t {
public:
    enum kind_t : uint32_t {
        KIND_NONE = 0,
        KIND_BALL = 1,
        KIND_SLIDER = 2,
        KIND_HINGE = 3,
        KIND_HINGE2 = 4,
        KIND_UNIVERSAL = 5,
        KIND_LINEAR_MOTOR = 6,
        KIND_ANGULAR_MOTOR = 7,
    };

    physics_joint_t() = default;
    // Takes the joint off its scene's list.
    virtual ~physics_joint_t();

    virtual dJointID get_joint() const = 0;
    virtual void draw(uint32_t mode) { (void)mode; }
    virtual void set_scene(physics_scene_t* scene) { m_scene = scene; }
    // Suspension of a hinge2 joint; other kinds refuse it.
    virtual void set_suspension_erp(float value) = 0;
    virtual void set_suspension_cfm(float value) = 0;
    // Stops of one axis, the high one set first: axis 0 the first axis of a hinge, hinge2
    // or universal joint, any other axis the second of a hinge2 or universal joint (a
    // hinge has none). Other kinds have no stops.
    virtual void set_limits(uint32_t axis, float high, float low) = 0;
    // Target velocities along the three axes of a linear motor; other kinds refuse it.
    virtual void set_motor_velocity(const vec3& velocity) = 0;
    virtual bool make_ball(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor) = 0;
    virtual bool make_hinge(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                            const vec3& axis) = 0;
    // Axis 1 turns with actor 1 (the suspension and steering axis), axis 2 with actor 2
    // (the axle). When axis 2 is parallel to axis 1 the world x axis made perpendicular to
    // axis 1 takes its place (z when axis 1 lies along x).
    virtual bool make_hinge2(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                             const vec3& axis1, const vec3& axis2) = 0;
    // The anchor is not used by a slider.
    virtual bool make_slider(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                             const vec3& axis) = 0;
    virtual bool make_universal(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                                const vec3& axis1, const vec3& axis2) = 0;
    // Three world axes with unlimited force, target velocity 0 until set_motor_velocity.
    virtual bool make_linear_motor(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& axis1,
                                   const vec3& axis2, const vec3& axis3) = 0;
    // Drives the relative turning of the two actors towards 0 about the axis (relative
    // to actor 1) and two axes perpendicular to it, with a torque of at most 1 each.
    virtual bool make_angular_motor(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& axis) = 0;
    // Holds the actor's body still across the level against the world: a linear motor on
    // the world x and z axes with unlimited force and target velocity 0, which leaves the
    // body free to fall and settle along y and to turn. The actor needs a body.
    virtual bool make_level_hold(physics_actor_t* actor) = 0;
    // The first body's anchor of a hinge, hinge2 or universal joint; (0, 0, 0) for others.
    virtual vec3 get_anchor() const = 0;

    // World-unit form of make_hinge2: the anchor through to_local, the axes by the
    // inverse scale.
    bool make_hinge2_world(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor, const vec3& axis1,
                           const vec3& axis2);

    uint32_t get_kind() const { return m_kind; }
    physics_scene_t* get_scene() const { return m_scene; }

    physics_joint_t(const physics_joint_t&) = delete;
    physics_joint_t& operator=(const physics_joint_t&) = delete;

protected:
    // The scene is destroyed while the joint is left: the joint lets go of the scene and
    // of its library joint.
    virtual void detach_from_scene();

    physics_scene_t* m_scene = nullptr;
    uint32_t m_kind = KIND_NONE;

private:
    friend class physics_scene_t;
    vptrlist_node_t* m_scene_node = nullptr;
};

class physics_joint_ode_t : public physics_joint_t {
public:
    ~physics_joint_ode_t() override;

    dJointID get_joint() const override { return m_joint; }
    void set_suspension_erp(float value) override;
    void set_suspension_cfm(float value) override;
    void set_limits(uint32_t axis, float high, float low) override;
    void set_motor_velocity(const vec3& velocity) override;
    bool make_ball(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor) override;
    bool make_hinge(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor, const vec3& axis) override;
    bool make_hinge2(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor, const vec3& axis1,
                     const vec3& axis2) override;
    bool make_slider(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                     const vec3& axis) override;
    bool make_universal(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor, const vec3& axis1,
                        const vec3& axis2) override;
    bool make_linear_motor(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& axis1, const vec3& axis2,
                           const vec3& axis3) override;
    bool make_angular_motor(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& axis) override;
    bool make_level_hold(physics_actor_t* actor) override;
    vec3 get_anchor() const override;

protected:
    void detach_from_scene() override;

private:
    // The checks every kind shares: no joint yet, a scene, two different actors.
    bool can_make(const char* kind, physics_actor_t* actor1, physics_actor_t* actor2);
    // Stores the kind and attaches the new library joint to the actors' bodies.
    void attach(uint32_t kind, dJointID joint, physics_actor_t* actor1, physics_actor_t* actor2);

    dJointID m_joint = nullptr;
};

}  // namespace morva
