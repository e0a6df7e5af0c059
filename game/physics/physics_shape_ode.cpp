// ODE shapes: the kind operations that make a shape's geometry, with its offset when that is not negligible, and its static placement
#include "game/physics/physics_shape.h"

#include <ode/ode.h>

#include "game/physics/ode_values.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// An offset whose square is below this share of the shape's own size squared is
// negligible: the geometry then keeps no offset.
constexpr float OFFSET_SHARE = 0.0001f;

}  // namespace

// Makes, places and destroys the ODE geometry behind a shape. A sphere, box, capsule or mesh
// passes can_make and its own size checks, then begin_kind records the kind and offset and picks
// the space, and finish_kind ties the new geometry to the actor's body or gives it a static
// placement. A plane passes can_make but sets its few fields itself. m_kind marks a shape as made,
// and m_has_offset sends later static moves through place_static. The destructor destroys the
// geometry here because the base destructor then frees the vertices that the mesh data points to.
physics_shape_ode_t::~physics_shape_ode_t()
{
    destroy_geoms();
}

void physics_shape_ode_t::destroy_geoms()
{
    // The mesh data goes after the geometry that uses it.
    if (m_geom)
        dGeomDestroy(m_geom);
    if (m_mesh)
        dGeomTriMeshDataDestroy(m_mesh);
    // Clearing the handles lets this run twice, once when the scene detaches the shape and again
    // in the destructor.
    m_geom = nullptr;
    m_mesh = nullptr;
}

void physics_shape_ode_t::detach_from_scene()
{
    // m_kind is not reset, so a detached shape still refuses a new kind operation, while enable
    // and disable do nothing on its null geometry.
    destroy_geoms();
    physics_shape_t::detach_from_scene();
}

void physics_shape_ode_t::enable()
{
    if (m_geom)
        dGeomEnable(m_geom);
}

void physics_shape_ode_t::disable()
{
    if (m_geom)
        dGeomDisable(m_geom);
}

bool physics_shape_ode_t::is_enabled() const
{
    // An empty or detached shape reads as disabled.
    return m_geom && dGeomIsEnabled(m_geom) == 1;
}

void physics_shape_ode_t::place_static()
{
    // Works on copies, so m_static stays the reference placement and repeated calls do not add the
    // offset twice. With the reference at (10, 0, 0) turned 90 degrees about z, an offset of (1,
    // 0, 0) puts the geometry at (10, 1, 0). The caller makes sure there is a placeable geometry.
    vec3 position = m_static.position;
    quat_t orientation = m_static.orientation;
    if (m_has_offset) {
        position += m_static.orientation.rotate(m_offset);
        orientation = m_static.orientation * m_local.orientation;
    }
    dGeomSetPosition(m_geom, position.x, position.y, position.z);
    dQuaternion q;
    to_ode(q, orientation);
    dGeomSetQuaternion(m_geom, q);
}

void physics_shape_ode_t::set_static_position(const vec3& position)
{
    // ODE planes are not placeable, so position calls on them are not allowed.
    if (!m_geom || m_kind == KIND_PLANE) {
        error("[phys] Refusing to place a shape of kind %u", m_kind);
        return;
    }
    // Stored first because place_static reads it. On a geometry with a body, the direct ODE call
    // below moves the body as well.
    m_static.position = position;
    if (m_has_offset && !dGeomGetBody(m_geom))
        place_static();
    else
        dGeomSetPosition(m_geom, position.x, position.y, position.z);
}

void physics_shape_ode_t::set_static_orientation(const quat_t& orientation)
{
    if (!m_geom || m_kind == KIND_PLANE) {
        error("[phys] Refusing to turn a shape of kind %u", m_kind);
        return;
    }
    if (!is_usable_quat(orientation)) {
        error("[phys] Refusing a shape orientation (%g, %g, %g, %g)", double(orientation.w), double(orientation.x),
              double(orientation.y), double(orientation.z));
        return;
    }
    m_static.orientation = orientation;
    // Turning a shape with an offset also moves it, since the offset swings round the reference
    // point; place_static therefore sets position and orientation together.
    if (m_has_offset && !dGeomGetBody(m_geom)) {
        place_static();
        return;
    }
    dQuaternion q;
    to_ode(q, orientation);
    dGeomSetQuaternion(m_geom, q);
}

bool physics_shape_ode_t::can_make(const char* kind, const placement_t* placement)
{
    // These checks change nothing, so a shape refused for its placement can be tried again with a
    // better one. The scene is required because the geometry goes into one of its spaces.
    if (m_kind != KIND_NONE) {
        error("[phys] Refusing to make a %s of a shape that already has kind %u", kind, m_kind);
        return false;
    }
    if (!m_scene) {
        error("[phys] Refusing to make a %s of a shape without a scene", kind);
        return false;
    }
    if (placement && (!is_usable_quat(placement->orientation) || !is_finite(placement->position))) {
        error("[phys] Refusing a %s placed at (%g, %g, %g) turned (%g, %g, %g, %g)", kind,
              double(placement->position.x), double(placement->position.y), double(placement->position.z),
              double(placement->orientation.w), double(placement->orientation.x), double(placement->orientation.y),
              double(placement->orientation.z));
        return false;
    }
    return true;
}

// Stores the kind, the actor and the local placement, lets the first offset shape of a
// fresh dynamic actor move the body's centre onto it, works out the offset from the
// actor's centre and whether it is negligible (below threshold squared, unturned), and
// gives the space the geometry goes into.
dSpaceID physics_shape_ode_t::begin_kind(uint32_t kind, physics_actor_t* actor, const placement_t* placement,
                                         float threshold)
{
    // Nothing sets m_kind back after this, so callers finish checking their arguments before they
    // get here.
    m_kind = kind;
    m_actor = actor;
    m_local = placement ? *placement : placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    // m_actor is already set, so the count can include this shape, hence the limit of 2.
    if (actor && !actor->is_static() && placement && actor->get_centre_offset() == vec3(0.0f, 0.0f, 0.0f) &&
        m_scene->count_shapes_of(actor) < 2)
        actor->set_centre_offset(placement->position);
    // Worked out after the centre may have moved above. With the actor's centre at (0, 0, 1), a
    // shape at (0, 0, 1) has no offset and one at (0, 0, 3) has (0, 0, 2).
    m_offset = m_local.position;
    if (actor)
        m_offset -= actor->get_centre_offset();
    // The threshold is itself a squared length. For a sphere of radius 1 it is 0.0001, so an
    // offset of 0.005 (square 0.000025) is dropped and one of 0.02 (square 0.0004) is kept. A
    // threshold of zero keeps even a zero offset.
    m_has_offset = !m_local.orientation.is_identity() || !(m_offset.length_squared() < threshold);
    // The choice depends on having an actor, not on its being dynamic, so shapes of static actors
    // go into the dynamic space too.
    return actor ? m_scene->get_dynamic_space() : m_scene->get_static_space();
}

void physics_shape_ode_t::finish_kind(dGeomID geom)
{
    m_geom = geom;
    // Lets code that gets a geometry back from ODE find its shape.
    dGeomSetData(m_geom, this);
    if (m_actor && !m_actor->is_static()) {
        if (!m_actor->get_body())
            return;
        // ODE accepts an offset only on a geometry that already has a body, so this comes before
        // the offset calls.
        dGeomSetBody(m_geom, m_actor->get_body());
        if (m_has_offset) {
            dGeomSetOffsetPosition(m_geom, m_offset.x, m_offset.y, m_offset.z);
            dQuaternion q;
            to_ode(q, m_local.orientation);
            dGeomSetOffsetQuaternion(m_geom, q);
        }
        return;
    }
    // The setters behind set_static_placement need m_geom and m_kind, both set by now, and they
    // apply the offset themselves. A free shape still has the identity m_static, so place_static
    // puts it at its own local placement.
    if (m_actor)
        set_static_placement(m_actor->placement_to_world(m_actor->get_current_placement()));
    else if (m_has_offset)
        place_static();
}

bool physics_shape_ode_t::make_sphere(physics_actor_t* actor, float radius, const placement_t* placement)
{
    if (!can_make("sphere", placement))
        return false;
    if (!is_finite(radius) || radius < 0.0f) {
        error("[phys] Refusing a sphere of radius %g", double(radius));
        return false;
    }
    m_dimensions[0] = radius;
    // The threshold grows with the radius squared, so the largest offset ignored is about one
    // hundredth of the radius.
    dSpaceID space = begin_kind(KIND_SPHERE, actor, placement, OFFSET_SHARE * radius * radius);
    finish_kind(dCreateSphere(space, radius));
    return true;
}

bool physics_shape_ode_t::make_box(physics_actor_t* actor, const vec3& size, const placement_t* placement)
{
    if (!can_make("box", placement))
        return false;
    if (!is_finite(size) || size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) {
        error("[phys] Refusing a box of size (%g, %g, %g)", double(size.x), double(size.y), double(size.z));
        return false;
    }
    m_dimensions[0] = size.x;
    m_dimensions[1] = size.y;
    m_dimensions[2] = size.z;
    // Measured against the box's diagonal: sides 1, 2 and 2 give a squared length of 9, so offsets
    // shorter than about 0.03 are dropped.
    dSpaceID space = begin_kind(KIND_BOX, actor, placement, OFFSET_SHARE * size.length_squared());
    finish_kind(dCreateBox(space, size.x, size.y, size.z));
    return true;
}

bool physics_shape_ode_t::make_plane(physics_actor_t* actor, float a, float b, float c, float d,
                                     const placement_t* placement)
{
    // The placement is not passed on for checking because a plane ignores it.
    if (!can_make("plane", nullptr))
        return false;
    if (actor || placement)
        warning("[phys] A plane cannot be attached or placed; it stays fixed in the static geometry");
    m_dimensions[0] = a;
    m_dimensions[1] = b;
    m_dimensions[2] = c;
    m_dimensions[3] = d;
    // begin_kind is skipped, so m_local stays the identity and no offset is recorded.
    m_kind = KIND_PLANE;
    m_actor = nullptr;
    m_geom = dCreatePlane(m_scene->get_static_space(), a, b, c, d);
    dGeomSetData(m_geom, this);
    return true;
}

bool physics_shape_ode_t::make_capsule(physics_actor_t* actor, float length, float radius,
                                       const placement_t* placement)
{
    if (!can_make("capsule", placement))
        return false;
    if (!is_finite(length) || !is_finite(radius) || length < 0.0f || radius < 0.0f) {
        error("[phys] Refusing a capsule of length %g and radius %g", double(length), double(radius));
        return false;
    }
    // Radius first, then length, the reverse of the argument order; drawing and get_world_box read
    // them this way.
    m_dimensions[0] = radius;
    m_dimensions[1] = length;
    // Only the cylinder length counts here: length 2 drops offsets under about 0.02, while length
    // 0 keeps every offset.
    dSpaceID space = begin_kind(KIND_CAPSULE, actor, placement, OFFSET_SHARE * length * length);
    finish_kind(dCreateCapsule(space, radius, length));
    return true;
}

bool physics_shape_ode_t::make_trimesh(physics_actor_t* actor, const vec3* vertices, uint32_t vertex_count,
                                       const uint32_t* indices, uint32_t index_count, const placement_t* placement)
{
    if (!can_make("triangle mesh", placement))
        return false;
    // Repeated here because this operation can be called without set_triangles. It also keeps both
    // counts within int for the casts below.
    if (!is_usable_mesh(vertices, vertex_count, indices, index_count))
        return false;
    // A fixed threshold, whatever the mesh's size: offsets under about 0.01 scene units are
    // dropped.
    dSpaceID space = begin_kind(KIND_TRIMESH, actor, placement, OFFSET_SHARE);
    m_mesh = dGeomTriMeshDataCreate();
    // ODE keeps pointers to these arrays instead of copying them, so they must outlive m_mesh. The
    // strides are one vec3 per vertex and three indices, 12 bytes, per triangle.
    dGeomTriMeshDataBuildSingle(m_mesh, vertices, int(sizeof(vec3)), int(vertex_count), indices, int(index_count),
                                int(3 * sizeof(uint32_t)));
    finish_kind(dCreateTriMesh(space, m_mesh, nullptr, nullptr, nullptr));
    return true;
}

}  // namespace morva
