// physics scene: one simulated world with its fixed step, materials, collision groups, unit conversions and ray queries
#pragma once
#include <ode/common.h>

#include <cstdint>

#include "mvcore/collections/list.h"
#include "mvcore/math/placement.h"

namespace morva {

class physics_server_t;
class physics_actor_t;
class physics_actor_dynamic_t;
class physics_actor_static_t;
class physics_shape_t;
class physics_joint_t;

// Collision groups and surface materials are small numbers below this.
constexpr uint32_t PHYSICS_GROUPS = 32;
constexpr uint32_t PHYSICS_MATERIALS = 32;

// A surface material: contacts multiply the bounces and the frictions of their two
// shapes' materials; the third value is kept and never read.
struct physics_material_t {
    float bounce = 0.0f;
    float friction = 0.0f;
    float extra = 0.0f;
};

// The nearest hit of a ray query. The normal is the surface normal at the hit, facing the
// ray's start; depth is the distance from the start. Shape is null when nothing was hit.
struct physics_ray_hit_t {
    vec3 position;
    vec3 normal;
    float depth;
    physics_shape_t* shape;
};

// The depth of a ray query that hit nothing (bits 0x7F7D87D7).
constexpr float PHYSICS_NO_HIT_DEPTH = 3.37e38f;

// A scene keeps its objects in three lists (insertion order, nodes from pools of 256) but
// owns none of them: whoever asks for an actor, shape or joint deletes it, and its
// destructor takes it off the list. Every operation of actors, shapes and joints is in
// scene units; a scene has an origin (a world position) and a scale s (world units per
// scene unit), and the world-unit forms convert through them.
class physics_scene_t {
public:
    physics_scene_t();
    // Reports every list still holding objects and detaches the scene from its server.
    // Objects left over are cut off from the scene and the library (see detach_objects)
    // so that deleting them later is harmless.
    virtual ~physics_scene_t();

    virtual void init(physics_server_t* server, float scale);
    virtual dWorldID get_world() const = 0;
    virtual dSpaceID get_static_space() const = 0;
    virtual dSpaceID get_dynamic_space() const = 0;
    // n fixed steps per second (step time 1/n); 0 is refused.
    virtual void set_step_count(uint32_t n);
    // With draw mode 1 every shape and then every actor draws itself as debug lines.
    virtual void draw();
    virtual void set_material(uint32_t index, const physics_material_t& material);
    // Scene-unit ray query against the shapes whose group collides with the ray group;
    // the group argument is not read (set_ray_group decides). True with the nearest hit.
    virtual bool ray_cast_nearest(uint32_t group, const vec3& start, const vec3& direction, float length,
                                  physics_ray_hit_t* hit) = 0;
    virtual void set_gravity(const vec3& gravity) = 0;
    // Factories of the implementation: a new object, or null.
    virtual physics_actor_dynamic_t* new_dynamic_actor() = 0;
    virtual physics_shape_t* new_shape() = 0;
    virtual physics_joint_t* new_joint() = 0;
    // One simulation step of dt seconds: collide, solve, drop the step's contacts.
    virtual void step_engine(float dt) = 0;

    // Adds dt to the accumulator and runs a fixed step while the accumulator is strictly
    // greater than the step time, each followed by every actor's capture and step
    // listener; then every actor interpolates its render placement by what is left. The
    // accumulator and the step time are single-precision floats.
    void step(float dt);
    uint32_t get_step_count() const { return m_step_count; }
    float get_step_time() const { return m_step_time; }
    float get_accumulator() const { return m_accumulator; }

    const physics_material_t& get_material(uint32_t index) const;
    // The matrix is symmetric; set_group_collision_all sets a whole row and column, the
    // group with itself included. Groups at or above 32 are refused (and never collide).
    void set_group_collision(uint32_t a, uint32_t b, bool on);
    void set_group_collision_all(uint32_t group, bool on);
    bool groups_collide(uint32_t a, uint32_t b) const;
    void set_draw_mode(uint32_t mode) { m_draw_mode = mode; }
    uint32_t get_draw_mode() const { return m_draw_mode; }
    void set_ray_group(uint32_t group) { m_ray_group = group; }
    uint32_t get_ray_group() const { return m_ray_group; }

    // Each appends the new object to its list; null (with an error) when the
    // implementation cannot make one.
    physics_actor_dynamic_t* create_dynamic_actor();
    physics_actor_static_t* create_static_actor();
    physics_shape_t* create_shape();
    physics_joint_t* create_joint();
    // Called by the objects' destructors: takes the object off its list; an object the
    // scene does not list is reported and nothing changes.
    void remove_actor(physics_actor_t* actor);
    void remove_shape(physics_shape_t* shape);
    void remove_joint(physics_joint_t* joint);
    // The number of listed shapes that belong to the actor.
    uint32_t count_shapes_of(const physics_actor_t* actor) const;
    uint32_t get_actor_count() const { return m_actors.get_count(); }
    uint32_t get_shape_count() const { return m_shapes.get_count(); }
    uint32_t get_joint_count() const { return m_joints.get_count(); }

    // World and scene units.
    vec3 to_local(const vec3& world) const { return (world - m_origin) * m_inverse_scale; }
    vec3 to_world(const vec3& local) const { return local * m_scale + m_origin; }
    placement_t placement_to_world(const placement_t& local) const;
    placement_t placement_to_local(const placement_t& world) const;
    float get_scale() const { return m_scale; }
    float get_inverse_scale() const { return m_inverse_scale; }
    const vec3& get_origin() const { return m_origin; }
    // Moves the origin, keeping every actor and every shape without an actor where it
    // stands in the world; shapes of actors follow their actors.
    void set_origin(const vec3& origin);

    // World-unit ray query: the nearest hit of the shapes whose group collides with group,
    // its position and depth in world units. A zero direction is refused (no hit).
    bool ray_cast(uint32_t group, const vec3& start, const vec3& direction, float length, physics_ray_hit_t* hit);

    // The first list nodes, for walking the objects in order; the nodes hold the objects.
    vptrlist_node_t* first_actor() const { return m_actors.get_first(); }
    vptrlist_node_t* first_shape() const { return m_shapes.get_first(); }
    vptrlist_node_t* first_joint() const { return m_joints.get_first(); }

    physics_server_t* get_server() const { return m_server; }
    // Writes the counts of actors, awake actors, shapes and enabled shapes.
    void print_info() const;

    physics_scene_t(const physics_scene_t&) = delete;
    physics_scene_t& operator=(const physics_scene_t&) = delete;

protected:
    // Cuts every listed object off from the scene and the library, for a scene destroyed
    // while objects are left; the implementation calls it before it destroys its world.
    void detach_objects();
private:
    friend class physics_server_t;

    // Appends a new item to the list, keeping its node in the item: the item, or null with
    // "Unable to create <what>!" (the item deleted) when there is none or the list cannot
    // take it.
    template <class T>
    static T* enlist(vptrlist_t& list, T* item, const char* what);
    // Takes the item off the list by the node it keeps; one not on the list is reported.
    template <class T>
    static void delist(vptrlist_t& list, T* item, const char* what);

    vec3 m_origin{0.0f, 0.0f, 0.0f};
    float m_scale = 1.0f;
    float m_inverse_scale = 1.0f;
    bmem_manager_t m_actor_pool, m_shape_pool, m_joint_pool;
    vptrlist_t m_actors, m_shapes, m_joints;
    physics_server_t* m_server = nullptr;
    physics_material_t m_materials[PHYSICS_MATERIALS];
    bool m_groups[PHYSICS_GROUPS][PHYSICS_GROUPS];
    uint32_t m_draw_mode = 0;
    uint32_t m_ray_group = 0;
    float m_accumulator = 0.0f;
    uint32_t m_step_count = 30;
    float m_step_time = 1.0f / 30.0f;
};

}  // namespace morva
