// model collision shapes: the shape collector that turns a collision description's shapes into physics shapes of a scene
#include "game/physics/collision_shapes.h"

#include <new>

#include "game/models/model_coll.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "mvcore/messages.h"

namespace morva {

// Nothing is checked here. With a null scene begin_shape gives null, so each add operation returns
// false; a null actor selects free shapes.
physics_shape_desc_t::physics_shape_desc_t(physics_scene_t* scene, physics_actor_t* actor)
    : m_scene(scene), m_actor(actor)
{
}

physics_shape_desc_t::~physics_shape_desc_t()
{
    // The list holds plain pointers that the builder owns until hand_over empties it, so a builder
    // dropped early frees its shapes here.
    for (physics_shape_t* shape : m_shapes)
        delete shape;
}

physics_shape_t* physics_shape_desc_t::begin_shape()
{
    return m_scene ? m_scene->create_shape() : nullptr;
}

// Takes over the shape whatever the outcome: it is either stored in m_shapes or deleted. Callers
// must not touch the pointer after this call.
bool physics_shape_desc_t::finish_shape(physics_shape_t* shape, bool made, uint32_t material, uint32_t user)
{
    // The order of the test matters: a shape that was not made is never appended, and one that
    // could not be appended is deleted, since nothing else would own it.
    if (!made || !m_shapes.append(shape)) {
        delete shape;
        return false;
    }
    shape->set_material(material);
    shape->set_user_value(user);
    return true;
}

// Scales the centre, turns it by the builder's orientation, then adds the builder's position. With
// position (10, 0, 0), no turn and scale 2, a centre of (1, 0, 0) lands at (12, 0, 0). The result
// is in world units.
placement_t physics_shape_desc_t::free_placement(const vec3& centre, const quat_t& orientation) const
{
    return placement_t(m_placement.position + m_placement.orientation.rotate(centre * m_scale),
                       m_placement.orientation * orientation);
}

// Shared path of the box, capsule and sphere: begin a shape, let one of the two callables give it
// its geometry, then pass it to finish_shape. Exactly one callable runs, chosen by whether there
// is an actor.
template <class attached_fn, class free_fn>
bool physics_shape_desc_t::add_placed(uint32_t material, uint32_t user, const vec3& position,
                                      const quat_t& orientation, attached_fn attached, free_fn free)
{
    physics_shape_t* shape = begin_shape();
    if (!shape)
        return false;
    bool made;
    // On an actor the callable gets the sizes untouched in world units along with the element's
    // local placement; the builder's own placement and scale play no part.
    if (m_actor) {
        const placement_t local(position, orientation);
        made = attached(shape, &local);
    } else {
        // The factor turns world sizes into scene sizes: with scale 1 and an inverse scene scale
        // of 0.5, a box side of 4 is made as 2. Only the sizes take this factor; the placement set
        // below stays in world units.
        made = free(shape, m_scale * m_scene->get_inverse_scale());
        if (made)
            shape->set_static_placement(free_placement(position, orientation));
    }
    return finish_shape(shape, made, material, user);
}

bool physics_shape_desc_t::add_box(uint32_t material, uint32_t user, const vec3& position, const quat_t& orientation,
                                   const vec3& size)
{
    return add_placed(
        material, user, position, orientation,
        [&](physics_shape_t* shape, const placement_t* local) { return shape->make_box_world(m_actor, size, local); },
        [&](physics_shape_t* shape, float factor) { return shape->make_box(nullptr, size * factor, nullptr); });
}

bool physics_shape_desc_t::add_capsule(uint32_t material, uint32_t user, const vec3& position,
                                       const quat_t& orientation, float radius, float length)
{
    return add_placed(
        material, user, position, orientation,
        [&](physics_shape_t* shape, const placement_t* local) {
            // The shape takes length before radius, the reverse of this method's own parameters.
            // Both are floats, so a swap would compile unnoticed.
            return shape->make_capsule_world(m_actor, length, radius, local);
        },
        [&](physics_shape_t* shape, float factor) {
            return shape->make_capsule(nullptr, length * factor, radius * factor, nullptr);
        });
}

bool physics_shape_desc_t::add_sphere(uint32_t material, uint32_t user, const vec3& position, float radius)
{
    // A sphere looks the same however it is turned, so the identity orientation is passed.
    return add_placed(
        material, user, position, quat_t(1.0f, 0.0f, 0.0f, 0.0f),
        [&](physics_shape_t* shape, const placement_t* local) {
            return shape->make_sphere_world(m_actor, radius, local);
        },
        [&](physics_shape_t* shape, float factor) { return shape->make_sphere(nullptr, radius * factor, nullptr); });
}

bool physics_shape_desc_t::add_plane(uint32_t material, uint32_t user, const float (&plane)[4])
{
    physics_shape_t* shape = begin_shape();
    if (!shape)
        return false;
    const bool made = shape->make_plane(m_actor, plane[0], plane[1], plane[2], plane[3], nullptr);
    return finish_shape(shape, made, material, user);
}

// Widens the indices into a temporary array, builds the triangles from it and frees it again.
// Unlike the other solids it skips add_placed, because the vertices already carry the positions.
bool physics_shape_desc_t::add_mesh(uint32_t material, uint32_t user, uint32_t vertex_count, uint32_t index_count,
                                    const vec3* vertices, const uint16_t* indices)
{
    physics_shape_t* shape = begin_shape();
    if (!shape)
        return false;
    // With no indices the pointer stays null without counting as a failure, which is why the test
    // below also looks at index_count. The nothrow form makes exhaustion a null instead of an
    // exception.
    uint32_t* widened = index_count ? new (std::nothrow) uint32_t[index_count] : nullptr;
    if (index_count && !widened) {
        error("[phys] Out of memory for %u mesh indices", index_count);
        // This path leaves before finish_shape, so the shape has to be deleted here or it would
        // leak.
        delete shape;
        return false;
    }
    for (uint32_t i = 0; i < index_count; ++i)
        widened[i] = indices[i];
    bool made = shape->set_triangles(m_actor, vertices, vertex_count, widened, index_count, nullptr);
    // Freed before the result is examined, so success and failure both release it.
    delete[] widened;
    if (made && !m_actor)
        shape->set_static_placement(m_placement);
    return finish_shape(shape, made, material, user);
}

// Moves ownership shape by shape. The target grows by one empty entry first and only then takes
// the pointer, so a failed resize leaves its earlier entries as they were.
void physics_shape_desc_t::hand_over(physics_shape_array_t& shapes)
{
    for (physics_shape_t* shape : m_shapes) {
        if (!shapes.resize(shapes.count() + 1)) {
            error("[phys] Out of memory for the collision shape array; a shape is dropped");
            delete shape;
            // Only this shape is lost; the following ones are still tried.
            continue;
        }
        shapes.last().reset(shape);
    }
    // Forgets the pointers without deleting the shapes. Without this the destructor would delete
    // shapes the target array now owns.
    m_shapes.clear();
}

bool build_collision_shapes(model_coll_u* description, int32_t look, int32_t variant, physics_scene_t* scene,
                            physics_actor_t* actor, physics_shape_array_t& shapes)
{
    if (!description) {
        error("[phys] No collision description to build shapes from");
        return false;
    }
    physics_shape_desc_t builder(scene, actor);
    const bool result = description->build_shapes(&builder, look, variant);
    // Runs even when the walk failed, so a false result can still leave newly built shapes at the
    // end of the caller's array.
    builder.hand_over(shapes);
    return result;
}

bool build_collision_shapes_by_token(model_coll_u* description, token_t look, token_t variant,
                                     physics_scene_t* scene, physics_actor_t* actor, physics_shape_array_t& shapes)
{
    // Checked here as well as in build_collision_shapes, because the look-ups below already use
    // the description.
    if (!description) {
        error("[phys] No collision description to build shapes from");
        return false;
    }
    // The look-ups report a name the description does not have.
    const int32_t look_index = description->find_look(look);
    const int32_t variant_index = description->find_variant(variant);
    // Both look-ups have run by now, so a call with two unknown names gets both reported. A
    // negative index means not found.
    if (look_index < 0 || variant_index < 0)
        return false;
    return build_collision_shapes(description, look_index, variant_index, scene, actor, shapes);
}

}  // namespace morva
