// physics shapes: the collision geometry of an actor or a free piece of static geometry, with its group, material, owner and listener
#include "game/physics/physics_shape.h"

#include <climits>
#include <cstring>

#include "game/physics/ode_values.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

// Holds the part of a shape that does not depend on the physics library: argument checks, owned
// copies of mesh data, unit conversion and world placement. set_triangles copies a mesh and hands
// the copies to the virtual make_trimesh, while the world-unit operations scale their sizes and
// call make_sphere, make_box or make_capsule. The world getters read the actor's render placement,
// or m_static when there is no actor. The destructor frees the mesh copies, so a derived
// destructor, which runs earlier, must already have destroyed library objects built over them.
physics_shape_t::~physics_shape_t()
{
    if (mem_sys_free) {
        mem_sys_free(m_vertices);
        mem_sys_free(m_indices);
    }
    m_vertices = nullptr;
    m_indices = nullptr;
    if (m_scene)
        m_scene->remove_shape(this);
}

void physics_shape_t::detach_from_scene()
{
    // With m_scene null the destructor skips remove_shape, so a shape may outlive its scene. The
    // mesh copies stay until then, and the world getters fall back to the static placement.
    m_scene = nullptr;
    m_scene_node = nullptr;
    m_actor = nullptr;
}

bool physics_shape_t::is_usable_mesh(const vec3* vertices, uint32_t vertex_count, const uint32_t* indices,
                                     uint32_t index_count)
{
    // The library counts in int and stops on a mesh without triangles.
    if (vertex_count == 0 || index_count == 0 || index_count % 3 != 0 || !vertices || !indices ||
        vertex_count > INT_MAX || index_count > INT_MAX) {
        error("[phys] Refusing a triangle mesh of %u vertices and %u indices", vertex_count, index_count);
        return false;
    }
    // Reached after the pointers and counts have passed. With 4 vertices the highest usable index
    // is 3; a single index of 4 refuses the whole mesh.
    for (uint32_t i = 0; i < index_count; ++i)
        if (indices[i] >= vertex_count) {
            error("[phys] Refusing a triangle mesh: index %u is %u, past its %u vertices", i, indices[i],
                  vertex_count);
            return false;
        }
    return true;
}

void physics_shape_t::set_material(uint32_t material)
{
    // A refused value leaves the earlier material in place.
    if (material >= PHYSICS_MATERIALS) {
        error("[phys] Surface material %u is out of range", material);
        return;
    }
    m_material = material;
}

void physics_shape_t::set_group(uint32_t group)
{
    if (group >= PHYSICS_GROUPS) {
        error("[phys] Collision group %u is out of range", group);
        return;
    }
    m_group = group;
}

void physics_shape_t::set_static_placement(const placement_t& placement)
{
    // Checked before either setter runs, so a bad orientation cannot leave the shape moved but not
    // turned.
    if (!is_usable_quat(placement.orientation)) {
        error("[phys] Refusing a shape orientation (%g, %g, %g, %g)", double(placement.orientation.w),
              double(placement.orientation.x), double(placement.orientation.y), double(placement.orientation.z));
        return;
    }
    const vec3 position = m_scene ? m_scene->to_local(placement.position) : placement.position;
    set_static_position(position);
    set_static_orientation(placement.orientation);
}

bool physics_shape_t::set_triangles(physics_actor_t* actor, const vec3* vertices, uint32_t vertex_count,
                                    const uint32_t* indices, uint32_t index_count, const placement_t* placement)
{
    // Must come before m_vertices and m_indices are replaced, because an existing mesh's collision
    // data may still be using those arrays.
    if (m_kind != KIND_NONE) {
        error("[phys] Refusing a triangle mesh on a shape that already has kind %u", m_kind);
        return false;
    }
    if (!is_usable_mesh(vertices, vertex_count, indices, index_count))
        return false;
    if (!mem_sys_alloc) {
        error("[phys] The host's system allocator is not bound");
        return false;
    }
    vec3* vertex_copy = static_cast<vec3*>(mem_sys_alloc(size_t(vertex_count) * sizeof(vec3)));
    uint32_t* index_copy = static_cast<uint32_t*>(mem_sys_alloc(size_t(index_count) * sizeof(uint32_t)));
    // One allocation can succeed while the other fails, so both pointers are handed back.
    if (!vertex_copy || !index_copy) {
        error("[phys] Out of memory for a triangle mesh of %u vertices and %u indices", vertex_count, index_count);
        mem_sys_free(vertex_copy);
        mem_sys_free(index_copy);
        return false;
    }
    memcpy(vertex_copy, vertices, size_t(vertex_count) * sizeof(vec3));
    memcpy(index_copy, indices, size_t(index_count) * sizeof(uint32_t));
    // The shape takes over the copies before the geometry is made, and make_trimesh gets these
    // pointers rather than the caller's, whose arrays may go away after this call. m_kind is still
    // KIND_NONE here, as the kind operation requires.
    m_vertices = vertex_copy;
    m_vertex_count = vertex_count;
    m_indices = index_copy;
    m_index_count = index_count;
    if (make_trimesh(actor, m_vertices, m_vertex_count, m_indices, m_index_count, placement))
        return true;
    // A refusal, for example of an unusable placement, puts the mesh fields back to empty so that
    // nothing later reads freed vertices.
    mem_sys_free(m_vertices);
    mem_sys_free(m_indices);
    m_vertices = nullptr;
    m_indices = nullptr;
    m_vertex_count = m_index_count = 0;
    return false;
}

const vec3& physics_shape_t::get_world_position()
{
    if (!m_actor)
        return m_static.position;
    const placement_t world = m_actor->placement_to_world(m_actor->get_render_placement());
    m_world.position = world.position + world.orientation.rotate(m_local.position);
    return m_world.position;
}

const quat_t& physics_shape_t::get_world_orientation()
{
    if (!m_actor)
        return m_static.orientation;
    // The actor's turn stands on the left, so the shape's local turn is applied first and the
    // actor's on top of it.
    m_world.orientation = m_actor->get_render_orientation() * m_local.orientation;
    return m_world.orientation;
}

bool physics_shape_t::get_world_box(placement_t* centre, vec3* half_size)
{
    const float scale = m_scene ? m_scene->get_scale() : 1.0f;
    // The meaning of the entries depends on the kind: full sides for a box, the radius for a
    // sphere, the radius and then the cylinder length for a capsule.
    const float* d = m_dimensions;
    vec3 middle(0.0f, 0.0f, 0.0f);
    vec3 half;
    switch (m_kind) {
    case KIND_BOX:
        half = vec3(d[0], d[1], d[2]) * 0.5f;
        break;
    case KIND_SPHERE:
        half = vec3(d[0], d[0], d[0]);
        break;
    case KIND_CAPSULE:
        // The caps add one radius at each end of the cylinder: radius 0.5 and length 2 give half
        // sizes (0.5, 0.5, 1.5).
        half = vec3(d[0], d[0], d[1] * 0.5f + d[0]);
        break;
    case KIND_TRIMESH: {
        if (!m_vertices || !m_vertex_count)
            return false;
        // Starting from the first vertex rather than zero keeps the origin out of the box unless
        // the mesh reaches it. Vertices with x from 1 to 5 give a middle of 3 and a half size of
        // 2.
        vec3 low = m_vertices[0], high = m_vertices[0];
        for (uint32_t n = 1; n < m_vertex_count; ++n) {
            low = low.min(m_vertices[n]);
            high = high.max(m_vertices[n]);
        }
        middle = (low + high) * 0.5f;
        half = (high - low) * 0.5f;
        break;
    }
    default:
        // The two outputs are left unwritten on false.
        return false;
    }
    // The middle is in scene units along the shape's own axes, so it is scaled and then turned
    // before being added. The half sizes are scaled but not turned, since they are measured along
    // the box's own axes.
    const vec3 position = get_world_position();
    const quat_t orientation = get_world_orientation();
    *centre = placement_t(position + orientation.rotate(middle * scale), orientation);
    *half_size = half * scale;
    return true;
}

placement_t physics_shape_t::placement_to_local(const placement_t& world) const
{
    return m_scene ? m_scene->placement_to_local(world) : world;
}

namespace {

// The placement argument of a world-unit kind operation, in scene units, or none.
const placement_t* local_placement(const physics_shape_t* shape, const placement_t* world, placement_t* local)
{
    // Null stays null, so the kind operation can still tell that no placement was given. Otherwise
    // the result points into the caller's variable, which has to live until the kind operation
    // returns.
    if (!world)
        return nullptr;
    *local = shape->placement_to_local(*world);
    return local;
}

float inverse_scale_of(const physics_scene_t* scene)
{
    // Without a scene the sizes go on unchanged, and it is left to the kind operation to refuse
    // the shape.
    return scene ? scene->get_inverse_scale() : 1.0f;
}

}  // namespace

bool physics_shape_t::make_sphere_world(physics_actor_t* actor, float radius, const placement_t* placement)
{
    placement_t local;
    return make_sphere(actor, radius * inverse_scale_of(m_scene), local_placement(this, placement, &local));
}

bool physics_shape_t::make_box_world(physics_actor_t* actor, const vec3& size, const placement_t* placement)
{
    placement_t local;
    return make_box(actor, size * inverse_scale_of(m_scene), local_placement(this, placement, &local));
}

bool physics_shape_t::make_capsule_world(physics_actor_t* actor, float length, float radius,
                                         const placement_t* placement)
{
    placement_t local;
    // Length and radius share one factor, which keeps the capsule's proportions: with an inverse
    // scale of 0.5, length 4 and radius 1 become 2 and 0.5.
    const float inverse = inverse_scale_of(m_scene);
    return make_capsule(actor, length * inverse, radius * inverse, local_placement(this, placement, &local));
}

}  // namespace morva
