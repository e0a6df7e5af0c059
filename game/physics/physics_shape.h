// physics shapes: the collision geometry of an actor or a free piece of static geometry, with its group, material, owner and listener
#pragma once
#include <ode/common.h>
#include <ode/collision_trimesh.h>

#include <cstdint>

#include "mvcore/collections/list.h"
#include "mvcore/math/placement.h"

namespace morva {

class physics_actor_t;
class physics_listener_t;
class physics_scene_t;

// A shape is made empty by its scene's create_shape; exactly one kind operation then
// makes its geometry (a second one is refused). Dimensions are in scene units: sphere
// (radius), box (full side lengths), plane (a, b, c, d of ax + by + cz = d), capsule
// (radius, length of the cylinder part along local z). The placement of a kind operation
// is relative to the actor's reference point and may be null (identity); the actor may
// be null (free static geometry, placed by the static operations). A shape must be
// deleted before its actor or together with it.
class physics_shape_t {
public:
    enum kind_t : uint32_t {
        KIND_NONE = 0,
        KIND_SPHERE = 1,
        KIND_BOX = 2,
        KIND_PLANE = 3,
        KIND_CAPSULE = 4,
        KIND_TRIMESH = 5,
    };

    physics_shape_t() = default;
    // Frees the triangle copies and takes the shape off its scene's list.
    virtual ~physics_shape_t();

    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool is_enabled() const = 0;
    virtual dGeomID get_geom() const = 0;
    virtual physics_actor_t* get_actor() const { return m_actor; }
    // Debug lines of the shape at its world placement (mode 0: nothing).
    virtual void draw(uint32_t mode);
    virtual void set_listener(physics_listener_t* listener) { m_listener = listener; }
    // Surface material below 32; others are refused.
    virtual void set_material(uint32_t material);
    // Placing a shape without a body; a plane cannot be placed and refuses them.
    virtual void set_static_position(const vec3& position) = 0;
    virtual void set_static_orientation(const quat_t& orientation) = 0;
    // The position in world units, the orientation as it is.
    virtual void set_static_placement(const placement_t& placement);
    // Sizes below 0, orientations that are zero or not finite and a second kind
    // operation are refused: false, with a message, and the shape stays empty.
    virtual bool make_sphere(physics_actor_t* actor, float radius, const placement_t* placement) = 0;
    virtual bool make_box(physics_actor_t* actor, const vec3& size, const placement_t* placement) = 0;
    // A plane never gets a body, position or orientation: with an actor or a placement it
    // becomes a fixed plane of the static space, with a warning.
    virtual bool make_plane(physics_actor_t* actor, float a, float b, float c, float d,
                            const placement_t* placement) = 0;
    virtual bool make_capsule(physics_actor_t* actor, float length, float radius, const placement_t* placement) = 0;
    // Builds the library's collision structure over the shape's own triangle copies.
    virtual bool make_trimesh(physics_actor_t* actor, const vec3* vertices, uint32_t vertex_count,
                              const uint32_t* indices, uint32_t index_count, const placement_t* placement) = 0;

    // Copies the vertices (three floats each) and the indices (three per triangle) into
    // the shape and makes a triangle mesh of the copies. A mesh without triangles, an
    // index count that is not a multiple of 3 or an index at or past the vertex count is
    // refused.
    bool set_triangles(physics_actor_t* actor, const vec3* vertices, uint32_t vertex_count, const uint32_t* indices,
                       uint32_t index_count, const placement_t* placement);

    // Collision group below 32; others are refused.
    void set_group(uint32_t group);
    uint32_t get_group() const { return m_group; }
    uint32_t get_material() const { return m_material; }
    physics_listener_t* get_listener() const { return m_listener; }
    void set_owner(void* owner) { m_owner = owner; }
    void* get_owner() const { return m_owner; }
    void set_user_value(uint32_t value) { m_user_value = value; }
    uint32_t get_user_value() const { return m_user_value; }
    uint32_t get_kind() const { return m_kind; }
    const float* get_dimensions() const { return m_dimensions; }
    physics_scene_t* get_scene() const { return m_scene; }
    const placement_t& get_local_placement() const { return m_local; }
    const vec3& get_static_position() const { return m_static.position; }
    const quat_t& get_static_orientation() const { return m_static.orientation; }
    const vec3* get_vertices() const { return m_vertices; }
    uint32_t get_vertex_count() const { return m_vertex_count; }
    const uint32_t* get_indices() const { return m_indices; }
    uint32_t get_index_count() const { return m_index_count; }

    // Without an actor the static placement; with one, the actor's render placement in
    // world units and the shape's local placement on top (kept until the next call).
    const vec3& get_world_position();
    const quat_t& get_world_orientation();
    // The box around the shape in the world, as those two place it: the placement of the
    // box's centre and its half sizes along the box's own axes, in world units (a box's
    // own, the box around a sphere, a capsule or a mesh's vertices). False for a plane, an
    // empty shape or a mesh without vertices.
    bool get_world_box(placement_t* centre, vec3* half_size);

    // World-unit kind operations: sizes times the scene's inverse scale, the placement's
    // position through the scene's to_local.
    bool make_sphere_world(physics_actor_t* actor, float radius, const placement_t* placement);
    bool make_box_world(physics_actor_t* actor, const vec3& size, const placement_t* placement);
    bool make_capsule_world(physics_actor_t* actor, float length, float radius, const placement_t* placement);
    placement_t placement_to_local(const placement_t& world) const;

    physics_shape_t(const physics_shape_t&) = delete;
    physics_shape_t& operator=(const physics_shape_t&) = delete;

protected:
    // The scene is destroyed while the shape is left: the shape lets go of the scene and
    // of its library objects.
    virtual void detach_from_scene();
    virtual void draw_trimesh(uint32_t colour);
    // A mesh with triangles whose indices all name one of its vertices; others are
    // reported.
    static bool is_usable_mesh(const vec3* vertices, uint32_t vertex_count, const uint32_t* indices,
                               uint32_t index_count);

    physics_listener_t* m_listener = nullptr;
    float m_dimensions[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    physics_scene_t* m_scene = nullptr;
    physics_actor_t* m_actor = nullptr;
    uint32_t m_kind = KIND_NONE;
    placement_t m_local{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    placement_t m_static{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    placement_t m_world{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    uint32_t m_material = 0;
    uint32_t m_group = 0;
    vec3* m_vertices = nullptr;
    uint32_t m_vertex_count = 0;
    uint32_t* m_indices = nullptr;
    uint32_t m_index_count = 0;
    void* m_owner = nullptr;
    uint32_t m_user_value = 0;

private:
    friend class physics_scene_t;
    vptrlist_node_t* m_scene_node = nullptr;
};

// The ODE shape: one geometry in a space. When the shape's offset or turn is not
// negligible the geometry keeps it: on a body as the library's geometry offset, without
// one by standing at its static placement with the offset applied on top, so the shapes
// of a static actor move and turn as one.
class physics_shape_ode_t : public physics_shape_t {
public:
    ~physics_shape_ode_t() override;

    void enable() override;
    void disable() override;
    bool is_enabled() const override;
    dGeomID get_geom() const override { return m_geom; }
    void set_static_position(const vec3& position) override;
    void set_static_orientation(const quat_t& orientation) override;
    bool make_sphere(physics_actor_t* actor, float radius, const placement_t* placement) override;
    bool make_box(physics_actor_t* actor, const vec3& size, const placement_t* placement) override;
    bool make_plane(physics_actor_t* actor, float a, float b, float c, float d,
                    const placement_t* placement) override;
    bool make_capsule(physics_actor_t* actor, float length, float radius, const placement_t* placement) override;
    bool make_trimesh(physics_actor_t* actor, const vec3* vertices, uint32_t vertex_count, const uint32_t* indices,
                      uint32_t index_count, const placement_t* placement) override;

    // Whether the geometry keeps an offset from the shape's reference placement.
    bool has_offset() const { return m_has_offset; }

protected:
    void detach_from_scene() override;

private:
    // The steps every kind shares before and after its geometry is made.
    bool can_make(const char* kind, const placement_t* placement);
    dSpaceID begin_kind(uint32_t kind, physics_actor_t* actor, const placement_t* placement, float threshold);
    void finish_kind(dGeomID geom);
    // Puts a bodiless geometry at its static placement with its offset on top.
    void place_static();
    void destroy_geoms();

    dGeomID m_geom = nullptr;
    dTriMeshDataID m_mesh = nullptr;
    bool m_has_offset = false;
    vec3 m_offset{0.0f, 0.0f, 0.0f};
};

}  // namespace morva
