// trailers: the simulated trailer body on two wheels and a brace, its hitch, wheel friction and ground probe; the player's, double and traffic trailers
#pragma once
#include <cstdint>

#include "game/physics/collision_shapes.h"
#include "game/physics/physics_listener.h"
#include "game/physics/physics_shape.h"
#include "game/scene/projected_texture.h"
#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class kdop_item_u;
class model_object_u;
class physics_actor_dynamic_t;
class physics_actor_t;
class physics_joint_t;
class physics_scene_t;
class physics_shape_t;
class pp_scene_light_u;
class r_context_t;
class viewport_t;
class trailer_u;
class trailer_vehicle_data_u;
class vehicle_u;

// The listener a trailer hangs on its wheels and body shapes: a step of a wheel actor or
// a contact point of a body shape goes to the trailer unchanged.
class trailer_delegate_t : public physics_listener_t {
public:
    explicit trailer_delegate_t(trailer_u* trailer) : m_trailer(trailer) {}
    void notify(physics_shape_t* own, physics_shape_t* other, const vec3& position, const vec3& normal) override;
    void notify(physics_actor_t* actor) override;

    trailer_delegate_t(const trailer_delegate_t&) = delete;
    trailer_delegate_t& operator=(const trailer_delegate_t&) = delete;

private:
    trailer_u* m_trailer;
};

// One owned trailer in the physics scene: a body with the definition's collision shapes,
// two frictionless sphere wheels on suspension joints at the definition's last two rear
// wheel positions, and a brace sphere under the hook that holds the front up while no
// truck does. Only the pulling body moves it, through a ball joint at the hook; after
// every fixed step each wheel resists sliding sideways (and, unhitched, along its length)
// by forces the trailer computes. Nothing of a trailer is saved; a trailer without a body
// (never set up, or a refused set-up) does nothing in any operation.
class trailer_u : public unit_t {
    MV_UNIT_CLASS_CORE(trailer_u, unit_t)
public:
    ~trailer_u() override;
    // Releases the physics objects (joints before the actors they join), the models, the
    // scene light and the references.
    void destroy() override;

    // Binds the owned trailer, builds its models and its physics. False (reported) when
    // the vehicle has no usable trailer definition or its body model cannot be made for
    // the vehicle's look and variant ("Wrong trailer model!"): nothing else is built then.
    virtual bool setup(physics_scene_t* scene, vehicle_u* vehicle, vehicle_u* second_vehicle);
    // Per frame: wheel spin angle, lighting, then the ground probe every 0.3 s.
    virtual void update(float frame_time);
    // The body model and, with full detail, every wheel model.
    virtual void draw(bool full_detail);
    virtual void set_world_placement(const placement_t& placement);
    virtual void set_world_position(const vec3& position);
    // Traffic trailers drive their proxy after the point; others do nothing.
    virtual void follow_hitch_point(const vec3& position) { (void)position; }
    // Moves the trailer so that its hook lies on the world point, then joins it to the
    // actor there with a ball joint; the brace no longer collides. A second call replaces
    // the joint.
    virtual void hitch(physics_actor_t* actor, const vec3& position);
    virtual void unhitch();
    // Wheel friction after a fixed step of the wheel actor.
    virtual void on_wheel_step(physics_actor_t* wheel);
    // A contact point of a body shape; the base trailer does nothing.
    virtual void on_body_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position,
                                 const vec3& normal);
    // The component-wise largest extents of the body shapes (boxes their sizes, capsules
    // radius, radius, length); (0, 0, 0) without any.
    virtual vec3 get_size() const;
    virtual bool create_physics(physics_scene_t* scene, vehicle_u* vehicle);
    // Whether the trailer may stay hitched; always for the base trailer.
    virtual bool check_hitch() { return true; }
    // The trailer's projected shadow into the game's view; the base has none.
    virtual void draw_shadow(r_context_t* context) { (void)context; }
    // A map item goes: the shadow forgets it; the base has no shadow.
    virtual void remove_shadow_receiver(kdop_item_u* item) { (void)item; }

    bool is_attached() const { return hitch_joint != nullptr; }
    bool is_set_up() const { return body != nullptr; }
    // The body's world render placement.
    placement_t get_placement() const;
    // The rear axle centre (midpoint of the two wheels) with the body's orientation.
    placement_t get_center_placement() const;
    // The hook point in the world: body render position + the hook turned by its
    // render orientation.
    vec3 get_world_hook() const;
    void set_light_flags(uint32_t flags) { light_flags = flags; }
    uint32_t get_light_flags() const { return light_flags; }
    void add_light_flags(uint32_t bits) { light_flags |= bits; }
    void clear_light_flags(uint32_t bits) { light_flags &= ~bits; }
    // The definition of the bound vehicle, or null.
    trailer_vehicle_data_u* definition() const;
    // Probes the ground under the body now (and restarts the 0.3 s timer).
    void probe_ground();
    // Wheel angle, lighting and probe timer of one frame (the update without what derived
    // classes add).
    void update_base(float frame_time);
    // The scene light follows the ground: a road's tunnel light zone, else the sun shaded
    // by the item under the trailer; a change blends over.
    void update_lighting(float frame_time);

    owner_ptr_t<pp_scene_light_u> scene_light;
    ref_ptr_t<> ground_item;
    owner_ptr_t<model_object_u> body_model;
    physics_actor_dynamic_t* body = nullptr;
    float probe_timer = 0.0f;
    bool double_flag = false;
    ref_ptr_t<vehicle_u> vehicle;
    trailer_delegate_t wheel_listener{this};
    array_dyn_t<auto_ptr_t<physics_shape_t>> body_shapes;
    physics_actor_dynamic_t* wheels[2] = {};
    physics_shape_t* wheel_shapes[2] = {};
    physics_joint_t* wheel_joints[2] = {};
    physics_joint_t* hitch_joint = nullptr;
    owner_array_t<model_object_u> wheel_models;
    vec3 hook_point{0.0f, 0.0f, 0.0f};
    float wheel_angle = 0.0f;
    uint32_t light_flags = 0;
    uint32_t body_group = 4;
    uint32_t ground_group = 13;
    float grip_factor = 1.0f;
    physics_shape_t* brace = nullptr;
    float slide_limit = 0.8f;
    float suspension_softness = 0.002f;
    float wheel_drop = -0.05f;
    physics_scene_t* scene = nullptr;

protected:
    bool create_models();
    // Shows "brace_on" or "brace_off" of the body model and hides the other.
    void show_brace_parts(bool hitched);
    // The wheel position of simulated wheel i (0 or 1) on the definition.
    vec3 simulated_wheel_position(unsigned i) const;
    void release_physics();
    void release_all();
};

// The player's trailer: the base trailer with drag on its body, wear of the owned trailer
// on impacts during a job, and the tests whether its hook is near the truck's and whether
// the truck keeps it.
class trailer_actor_u : public trailer_u {
    MV_UNIT_CLASS(trailer_actor_u, trailer_u)
public:
    bool setup(physics_scene_t* scene, vehicle_u* vehicle, vehicle_u* second_vehicle) override;
    void update(float frame_time) override;
    // The base wheel step, then the body drag.
    void on_wheel_step(physics_actor_t* wheel) override;
    // Trailer wear on a job; the impact for the player's actor while hitched.
    void on_body_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position,
                         const vec3& normal) override;
    // Without a live player truck true; else false when the trailer turns more than 108°
    // against the truck or tilts more than 50°.
    bool check_hitch() override;
    // Whether the hitch test passes and the trailer's hook lies within 1.2 of the player
    // truck's hook.
    bool is_hook_near();
    // The shadow under the body while it stands upright enough (|up.y| at least 0.5).
    void draw_shadow(r_context_t* context) override;
    void remove_shadow_receiver(kdop_item_u* item) override;
    // The shadow's receivers gathered, its screen rectangle in the view (false when none
    // is left or there is no camera) and its texture matrix.
    bool prepare_shadow(rect_t* rect, mat4* texture, const viewport_t& view);

    trailer_delegate_t contact_listener{this};
    owner_ptr_t<projected_texture> shadow;
};

// The player's double combination: a player trailer that pulls a second one and loses it
// when the two turn more than 108° against each other.
class trailer_double_actor_u : public trailer_actor_u {
    MV_UNIT_CLASS_CORE(trailer_double_actor_u, trailer_actor_u)
public:
    explicit trailer_double_actor_u(unit_system_t* system);
    // The second trailer (hitched to this body) goes first.
    void destroy() override;
    bool setup(physics_scene_t* scene, vehicle_u* vehicle, vehicle_u* second_vehicle) override;
    void update(float frame_time) override;
    void draw(bool full_detail) override;
    // Its own shadow, then the second trailer's.
    void draw_shadow(r_context_t* context) override;
    void set_world_placement(const placement_t& placement) override;
    void set_world_position(const vec3& position) override;
    // The base size with the length doubled.
    vec3 get_size() const override;
    bool check_hitch() override;

    // Where the second trailer hooks on: the definition's truck hook turned by the body's
    // render orientation, from its render position.
    vec3 second_hitch_point() const;

    bool lost = false;
    owner_ptr_t<trailer_actor_u> second_trailer;
};

// A trailer behind an AI truck: hitched to an invisible proxy body that a linear motor of
// unlimited force drives after the truck's hitch point. The player's truck touching it
// is an offence.
class trailer_traffic_u : public trailer_u {
    MV_UNIT_CLASS_CORE(trailer_traffic_u, trailer_u)
public:
    explicit trailer_traffic_u(unit_system_t* system);
    ~trailer_traffic_u() override;
    // The proxy motor and the proxy go first.
    void destroy() override;
    bool setup(physics_scene_t* scene, vehicle_u* vehicle, vehicle_u* second_vehicle) override;
    void update(float frame_time) override;
    // Hitches to the proxy (not to the given actor) at the point. Without a proxy (after
    // an unhitch) nothing happens.
    void hitch(physics_actor_t* actor, const vec3& position) override;
    // Drives the proxy after the point (1/30 s steps); a proxy more than 2 behind the last
    // point unhitches the trailer. Nothing without a proxy or unhitched.
    void follow_hitch_point(const vec3& position) override;
    // The base unhitch; the proxy goes and the body shapes take group 4.
    void unhitch() override;
    // True while upright within 50°; else the trailer unhitches itself.
    bool check_hitch() override;
    // One offence 0 of 20 for a touch of the player's truck, then 5 s of quiet.
    void on_body_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position,
                         const vec3& normal) override;

    physics_actor_dynamic_t* proxy = nullptr;
    physics_joint_t* proxy_motor = nullptr;
    vec3 hitch_target{0.0f, 0.0f, 0.0f};
    trailer_delegate_t contact_listener{this};
    float police_cooldown = 0.0f;

private:
    void release_proxy();
};

}  // namespace morva
