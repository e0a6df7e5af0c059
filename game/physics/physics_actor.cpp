// physics actors: the things shapes and joints attach to, with their step, previous and render placements
#include "game/physics/physics_actor.h"

#include "game/physics/ode_values.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/debug_lines.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_matrix.h"

namespace morva {

namespace {

// Debug axes: half a unit along x, y and z, not scaled.
constexpr float AXIS_LENGTH = 0.5f;
constexpr uint32_t AXIS_X_COLOUR = 0xFF0000FFu;
constexpr uint32_t AXIS_Y_COLOUR = 0xFF00FF00u;
constexpr uint32_t AXIS_Z_COLOUR = 0xFFFF0000u;

}  // namespace

// An actor that outlives its scene has had m_scene cleared by detach_from_scene, so it skips this
// call. Otherwise the scene's list would keep a pointer to a deleted actor.
physics_actor_t::~physics_actor_t()
{
    if (m_scene)
        m_scene->remove_actor(this);
}

// Clears the scene and the list node together, since neither may be used once the scene is gone.
void physics_actor_t::detach_from_scene()
{
    m_scene = nullptr;
    m_scene_node = nullptr;
}

// Only stores the value. A static actor's shapes take up a new offset at the next set_position or
// set_placement, not here.
void physics_actor_t::set_centre_offset(const vec3& offset)
{
    m_centre_offset = offset;
}

// Every mode other than 0 draws the same axes. The matrix carries the actor's render placement in
// world units, so the lines themselves start at a local origin.
void physics_actor_t::draw(uint32_t mode)
{
    if (mode == 0 || !m_scene)
        return;
    gfx_push();
    gfx_translate(m_scene->to_world(m_render.position));
    gfx_qrotate(m_render.orientation);
    const vec3 origin(0.0f, 0.0f, 0.0f);
    debug_lines_add_line(origin, vec3(AXIS_LENGTH, 0.0f, 0.0f), AXIS_X_COLOUR, nullptr);
    debug_lines_add_line(origin, vec3(0.0f, AXIS_LENGTH, 0.0f), AXIS_Y_COLOUR, nullptr);
    debug_lines_add_line(origin, vec3(0.0f, 0.0f, AXIS_LENGTH), AXIS_Z_COLOUR, nullptr);
    gfx_pop();
}

// Without a scene there is no conversion to apply, so the placement comes back unchanged.
placement_t physics_actor_t::placement_to_world(const placement_t& placement) const
{
    if (!m_scene)
        return placement;
    return m_scene->placement_to_world(placement);
}

vec3 physics_actor_t::get_local_velocity() const
{
    // Inverts a copy, because invert works in place and m_render must stay as it is. For an actor
    // turned 90 degrees about z, a velocity of (0, 1, 0) comes out as (1, 0, 0).
    quat_t inverse = m_render.orientation;
    inverse.invert();
    return inverse.rotate(body_get_linear_velocity());
}

// Does nothing without a scene, while a static actor's set_position would still store a position
// then.
void physics_actor_t::set_world_position(const vec3& position)
{
    if (m_scene)
        set_position(m_scene->to_local(position));
}

void physics_actor_t::set_world_placement(const placement_t& placement)
{
    if (m_scene)
        set_placement(m_scene->placement_to_local(placement));
}

// A static actor's shapes stand at its world position plus its centre offset; each keeps
// its own offset inside its geometry transform, so they move and turn as one.
void physics_actor_static_t::set_position(const vec3& position)
{
    // Refused before anything is stored, so the three placements and the shapes stay consistent
    // with each other.
    if (!is_usable_position(position)) {
        refuse_position(position);
        return;
    }
    // All three placements change together, so no stale position remains to blend from.
    m_previous.position = m_current.position = m_render.position = position;
    if (!m_scene)
        return;
    // The centre offset is in world units here and is added as it stands, not turned by the
    // orientation. The sum goes back through to_local below because set_static_position takes
    // scene units.
    const vec3 world = m_scene->to_world(position) + m_centre_offset;
    // The scene keeps one list for the shapes of all its actors, so the walk visits each shape and
    // picks out this actor's.
    for (vptrlist_node_t* node = m_scene->first_shape(); node; node = node->next) {
        physics_shape_t* shape = static_cast<physics_shape_t*>(node->ptr);
        if (shape->get_actor() == this)
            shape->set_static_position(m_scene->to_local(world));
    }
}

void physics_actor_static_t::set_orientation(const quat_t& orientation)
{
    if (!is_usable_quat(orientation)) {
        refuse_orientation(orientation);
        return;
    }
    // Only the orientations change; the positions of the actor and its shapes are left alone.
    m_previous.orientation = m_current.orientation = m_render.orientation = orientation;
    if (!m_scene)
        return;
    for (vptrlist_node_t* node = m_scene->first_shape(); node; node = node->next) {
        physics_shape_t* shape = static_cast<physics_shape_t*>(node->ptr);
        if (shape->get_actor() == this)
            shape->set_static_orientation(orientation);
    }
}

void physics_actor_static_t::set_placement(const placement_t& placement)
{
    // Both halves are checked before either is stored, so a bad position can't leave the actor
    // with only the new orientation.
    if (!is_usable_quat(placement.orientation)) {
        refuse_orientation(placement.orientation);
        return;
    }
    if (!is_usable_position(placement.position)) {
        refuse_position(placement.position);
        return;
    }
    m_previous = m_current = m_render = placement;
    if (!m_scene)
        return;
    // This placement stays in world units, as set_static_placement expects, unlike the scene-unit
    // position handed over in set_position.
    const placement_t world(m_scene->to_world(placement.position) + m_centre_offset, placement.orientation);
    for (vptrlist_node_t* node = m_scene->first_shape(); node; node = node->next) {
        physics_shape_t* shape = static_cast<physics_shape_t*>(node->ptr);
        if (shape->get_actor() == this)
            shape->set_static_placement(world);
    }
}

// Returns a reference to a member that is refilled on each call, so a caller that needs an older
// value must copy it. get_world_placement2 uses a separate member, so the two results don't
// overwrite each other.
const placement_t& physics_actor_dynamic_t::get_world_placement()
{
    m_world_render = placement_to_world(m_render);
    return m_world_render;
}

const placement_t& physics_actor_dynamic_t::get_world_placement2()
{
    m_world_current = placement_to_world(m_current);
    return m_world_current;
}

namespace {

// An actor without a scene gets a factor of 1, which leaves its values unscaled.
float inverse_scale_of(const physics_scene_t* scene)
{
    return scene ? scene->get_inverse_scale() : 1.0f;
}

}  // namespace

// World units become scene units through the inverse scale: at 0.5, a force of (0, 10, 0) reaches
// the body as (0, 5, 0).
void physics_actor_dynamic_t::add_force(const vec3& f)
{
    if (is_sleeping())
        set_sleeping(false);
    body_add_force(f * inverse_scale_of(m_scene));
}

void physics_actor_dynamic_t::add_relative_force(const vec3& f)
{
    if (is_sleeping())
        set_sleeping(false);
    body_add_relative_force(f * inverse_scale_of(m_scene));
}

void physics_actor_dynamic_t::set_force(const vec3& f)
{
    if (is_sleeping())
        set_sleeping(false);
    body_set_force(f * inverse_scale_of(m_scene));
}

void physics_actor_dynamic_t::set_linear_velocity(const vec3& v)
{
    if (is_sleeping())
        set_sleeping(false);
    body_set_linear_velocity(v * inverse_scale_of(m_scene));
}

// Only the size is converted; the total mass is passed as given. Unlike the force forms, this
// doesn't wake the body.
void physics_actor_dynamic_t::set_mass_box(float total, const vec3& size)
{
    body_set_mass_box(total, size * inverse_scale_of(m_scene));
}

// The kind decides how many values of dims are read: one for a sphere, three for a box, two for a
// capsule. The caller must supply at least that many.
void physics_actor_dynamic_t::set_mass_from_shape(float total, uint32_t kind, const float* dims)
{
    const float inverse = inverse_scale_of(m_scene);
    switch (kind) {
    case physics_shape_t::KIND_SPHERE:
        body_set_mass_sphere(total, dims[0] * inverse);
        break;
    case physics_shape_t::KIND_BOX:
        // The raw size is passed because set_mass_box applies the inverse scale itself. Scaling
        // here too would turn a side of 2 at 0.5 into 0.5 instead of 1.
        set_mass_box(total, vec3(dims[0], dims[1], dims[2]));
        break;
    case physics_shape_t::KIND_CAPSULE:
        // dims holds radius then length, but the body takes length first. With dims of 0.5 and 2
        // and a factor of 1, the call gets length 2 and radius 0.5.
        body_set_mass_capsule(total, dims[1] * inverse, dims[0] * inverse);
        break;
    default:
        break;
    }
}

}  // namespace morva
