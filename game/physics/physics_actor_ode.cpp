// ODE dynamic actor: one rigid body of the scene's world, linked back to its actor
#include "game/physics/physics_actor_ode.h"

#include <ode/ode.h>

#include "game/physics/ode_values.h"
#include "game/physics/physics_scene.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Puts the body's centre of mass at centre, turned to orientation.
void place_body(dBodyID body, const vec3& centre, const quat_t& orientation)
{
    dBodySetPosition(body, centre.x, centre.y, centre.z);
    // The library takes the rotation as its own dQuaternion array, hence the conversion.
    // dBodySetQuaternion also rebuilds the body's rotation matrix, so both forms of the
    // orientation stay in step.
    dQuaternion q;
    to_ode(q, orientation);
    dBodySetQuaternion(body, q);
}

}  // namespace

physics_actor_dynamic_ode_t::~physics_actor_dynamic_ode_t()
{
    if (m_body)
        dBodyDestroy(m_body);
}

// Must run while the library world still exists: dWorldDestroy frees the bodies left in it, and
// destroying one of them afterwards would free it twice.
void physics_actor_dynamic_ode_t::detach_from_scene()
{
    if (m_body)
        dBodyDestroy(m_body);
    // Clearing the handle keeps the destructor from destroying the body a second time and turns
    // the later force, mass and velocity calls into no-ops.
    m_body = nullptr;
    physics_actor_dynamic_t::detach_from_scene();
}

void physics_actor_dynamic_ode_t::set_scene(physics_scene_t* scene)
{
    physics_actor_dynamic_t::set_scene(scene);
    // An actor that already has a body keeps it, so a repeated call does not create a second one
    // and lose the first.
    if (!scene || m_body)
        return;
    m_body = dBodyCreate(scene->get_world());
    // Code that holds only the library body can get back to this actor through dBodyGetData.
    dBodySetData(m_body, this);
    // Copies the world's idle thresholds and also its auto-disable flag, so set_auto_sleep has to
    // come after it or the flag would be overwritten.
    dBodySetAutoDisableDefaults(m_body);
    set_auto_sleep(true);
    set_sleeping(true);
}

// Shifts the current placement to the previous one and reads the new one from the body. Two calls
// without a step between them make both equal, and interpolate then has no motion left to spread.
void physics_actor_dynamic_ode_t::capture()
{
    if (!m_body)
        return;
    m_previous = m_current;
    // The orientation is read first because the next line turns the centre offset by it. With a
    // centre at (5, 1, 0), no rotation and an offset of (0, 1, 0), the position becomes (5, 0, 0).
    m_current.orientation = ode_quat(dBodyGetQuaternion(m_body));
    m_current.position = ode_vec3(dBodyGetPosition(m_body)) - m_current.orientation.rotate(m_centre_offset);
}

// Blends the two captured placements into the render one and leaves the body alone. An f of 0
// gives the previous, 1 the current; x going from 2 to 4 at f = 0.25 gives 2.5. The position blend
// does not clamp f.
void physics_actor_dynamic_ode_t::interpolate(float f)
{
    m_render.position = m_previous.position * (1.0f - f) + m_current.position * f;
    m_render.orientation.slerp_generic(m_previous.orientation, m_current.orientation, f);
}

bool physics_actor_dynamic_ode_t::is_sleeping() const
{
    // An actor without a body counts as asleep.
    return !m_body || !dBodyIsEnabled(m_body);
}

bool physics_actor_dynamic_ode_t::get_gravity_enabled() const
{
    return m_body && dBodyGetGravityMode(m_body) != 0;
}

// The setting lives only in the body, so a call before set_scene is not remembered for the body
// created later.
void physics_actor_dynamic_ode_t::set_gravity_enabled(bool on)
{
    if (m_body)
        dBodySetGravityMode(m_body, on ? 1 : 0);
}

void physics_actor_dynamic_ode_t::set_mass(float mass)
{
    if (!m_body)
        return;
    if (!is_positive(mass)) {
        error("[phys] Refusing a body mass of %g", double(mass));
        return;
    }
    // The record is read back first so that only the mass changes; the inertia tensor and centre
    // go back as they were.
    dMass record;
    dBodyGetMass(m_body, &record);
    record.mass = mass;
    dBodySetMass(m_body, &record);
}

float physics_actor_dynamic_ode_t::get_mass() const
{
    if (!m_body)
        return 0.0f;
    dMass record;
    dBodyGetMass(m_body, &record);
    return float(record.mass);
}

void physics_actor_dynamic_ode_t::set_centre_offset(const vec3& offset)
{
    m_centre_offset = offset;
    if (m_scene)
        set_position(m_scene->to_local(m_current.position + m_current.orientation.rotate(offset)));
}

void physics_actor_dynamic_ode_t::set_position(const vec3& position)
{
    // Checked before anything is written, so a refused position leaves both the stored placements
    // and the body untouched.
    if (!is_usable_position(position)) {
        refuse_position(position);
        return;
    }
    // All three placements move together, otherwise interpolate would sweep the actor from its old
    // place to the new one.
    m_previous.position = m_current.position = m_render.position = position;
    if (!m_body)
        return;
    // The library positions a body by its centre of mass, the actor by its reference point.
    // Position (10, 0, 0) with offset (0, 1, 0) and no rotation puts the centre at (10, 1, 0).
    const vec3 centre = position + m_current.orientation.rotate(m_centre_offset);
    dBodySetPosition(m_body, centre.x, centre.y, centre.z);
}

void physics_actor_dynamic_ode_t::set_orientation(const quat_t& orientation)
{
    if (!is_usable_quat(orientation)) {
        refuse_orientation(orientation);
        return;
    }
    m_previous.orientation = m_current.orientation = m_render.orientation = orientation;
    if (!m_body)
        return;
    // The reference point stays where it is; the body's centre turns about it.
    const vec3 reference = ode_vec3(dBodyGetPosition(m_body)) -
                           ode_quat(dBodyGetQuaternion(m_body)).rotate(m_centre_offset);
    // The reference was taken from the body's old pose, so it must be computed before this call.
    // With the reference at the origin and offset (0, 1, 0), a half turn about x moves the centre
    // from (0, 1, 0) to (0, -1, 0).
    place_body(m_body, reference + orientation.rotate(m_centre_offset), orientation);
}

void physics_actor_dynamic_ode_t::set_placement(const placement_t& placement)
{
    // Both parts are checked before either is stored, so a bad position cannot leave a new
    // orientation half applied.
    if (!is_usable_quat(placement.orientation)) {
        refuse_orientation(placement.orientation);
        return;
    }
    if (!is_usable_position(placement.position)) {
        refuse_position(placement.position);
        return;
    }
    m_previous = m_current = m_render = placement;
    if (!m_body)
        return;
    place_body(m_body, placement.position + placement.orientation.rotate(m_centre_offset), placement.orientation);
    // A body put somewhere stands there: the motion and the pushes it gathered belong to
    // where it was. A moving body keeps its motion through set_position.
    dBodySetLinearVel(m_body, 0.0, 0.0, 0.0);
    dBodySetAngularVel(m_body, 0.0, 0.0, 0.0);
    // Force and torque gather in the body until the next step uses them, so without this a push
    // made before the move would still act at the new place.
    dBodySetForce(m_body, 0.0, 0.0, 0.0);
    dBodySetTorque(m_body, 0.0, 0.0, 0.0);
}

// This is the velocity of the centre of mass in the world frame; with a centre offset, the
// reference point of a spinning body moves differently.
vec3 physics_actor_dynamic_ode_t::body_get_linear_velocity() const
{
    return m_body ? ode_vec3(dBodyGetLinearVel(m_body)) : vec3(0.0f, 0.0f, 0.0f);
}

vec3 physics_actor_dynamic_ode_t::body_get_angular_velocity() const
{
    return m_body ? ode_vec3(dBodyGetAngularVel(m_body)) : vec3(0.0f, 0.0f, 0.0f);
}

void physics_actor_dynamic_ode_t::set_sleeping(bool on)
{
    if (!m_body)
        return;
    // Enabling also restarts the library's idle countdown, so a woken body does not fall asleep
    // again at once.
    if (on)
        dBodyDisable(m_body);
    else
        dBodyEnable(m_body);
}

void physics_actor_dynamic_ode_t::set_auto_sleep(bool on)
{
    if (m_body)
        dBodySetAutoDisableFlag(m_body, on ? 1 : 0);
}

bool physics_actor_dynamic_ode_t::get_auto_sleep() const
{
    return m_body && dBodyGetAutoDisableFlag(m_body) == 1;
}

// Takes the total mass, not a density, and full side lengths. A total of 12 with size (1, 2, 3)
// gives a moment about x of 12 / 12 × (2² + 3²) = 13.
void physics_actor_dynamic_ode_t::body_set_mass_box(float total, const vec3& size)
{
    if (!m_body)
        return;
    if (!is_positive(total) || !is_positive(size.x) || !is_positive(size.y) || !is_positive(size.z)) {
        error("[phys] Refusing a box mass of %g with size (%g, %g, %g)", double(total), double(size.x),
              double(size.y), double(size.z));
        return;
    }
    dMass record;
    dMassSetZero(&record);
    dMassSetBoxTotal(&record, total, size.x, size.y, size.z);
    dBodySetMass(m_body, &record);
}

// Solid sphere: the moment about each axis is 0.4 × total × radius², so 10 with radius 0.5 gives
// 1.
void physics_actor_dynamic_ode_t::body_set_mass_sphere(float total, float radius)
{
    if (!m_body)
        return;
    if (!is_positive(total) || !is_positive(radius)) {
        error("[phys] Refusing a sphere mass of %g with radius %g", double(total), double(radius));
        return;
    }
    dMass record;
    dMassSetZero(&record);
    dMassSetSphereTotal(&record, total, radius);
    dBodySetMass(m_body, &record);
}

void physics_actor_dynamic_ode_t::body_set_mass_capsule(float total, float length, float radius)
{
    if (!m_body)
        return;
    // Length may be 0, unlike the radius: the capsule then becomes a plain sphere.
    if (!is_positive(total) || !is_positive(radius) || !is_finite(length) || length < 0.0f) {
        error("[phys] Refusing a capsule mass of %g with length %g and radius %g", double(total), double(length),
              double(radius));
        return;
    }
    dMass record;
    dMassSetZero(&record);
    // Direction 3 is the body's z axis. The length covers the cylinder without its caps, so length
    // 1 with radius 0.5 spans 2 along z.
    dMassSetCapsuleTotal(&record, total, 3, radius, length);
    dBodySetMass(m_body, &record);
}

void physics_actor_dynamic_ode_t::body_set_linear_velocity(const vec3& v)
{
    if (m_body)
        dBodySetLinearVel(m_body, v.x, v.y, v.z);
}

void physics_actor_dynamic_ode_t::body_set_angular_velocity(const vec3& w)
{
    if (m_body)
        dBodySetAngularVel(m_body, w.x, w.y, w.z);
}

// Adds to the force gathered for the next step, acting at the centre of mass in world axes, so it
// causes no turning.
void physics_actor_dynamic_ode_t::body_add_force(const vec3& f)
{
    if (m_body)
        dBodyAddForce(m_body, f.x, f.y, f.z);
}

void physics_actor_dynamic_ode_t::body_add_relative_force(const vec3& f)
{
    if (m_body)
        dBodyAddRelForce(m_body, f.x, f.y, f.z);
}

void physics_actor_dynamic_ode_t::body_add_force_at_position(const vec3& f, const vec3& p)
{
    if (m_body)
        dBodyAddForceAtPos(m_body, f.x, f.y, f.z, p.x, p.y, p.z);
}

void physics_actor_dynamic_ode_t::body_add_force_at_relative_position(const vec3& f, const vec3& p)
{
    if (!m_body)
        return;
    // Callers measure p from the reference point in the body's axes, while the library measures
    // from the centre of mass. With offset (0, 1, 0), p = (0, 1, 0) becomes the zero vector and
    // the force adds no torque.
    const vec3 point = p - m_centre_offset;
    dBodyAddForceAtRelPos(m_body, f.x, f.y, f.z, point.x, point.y, point.z);
}

// The force is in the body's axes but p is a world point, so no centre offset is taken off.
void physics_actor_dynamic_ode_t::body_add_relative_force_at_position(const vec3& f, const vec3& p)
{
    if (m_body)
        dBodyAddRelForceAtPos(m_body, f.x, f.y, f.z, p.x, p.y, p.z);
}

void physics_actor_dynamic_ode_t::body_add_relative_force_at_relative_position(const vec3& f, const vec3& p)
{
    if (!m_body)
        return;
    // The same shift from reference point to centre of mass as above; here the force is in the
    // body's axes too.
    const vec3 point = p - m_centre_offset;
    dBodyAddRelForceAtRelPos(m_body, f.x, f.y, f.z, point.x, point.y, point.z);
}

// Replaces what has gathered since the last step instead of adding to it.
void physics_actor_dynamic_ode_t::body_set_force(const vec3& f)
{
    if (m_body)
        dBodySetForce(m_body, f.x, f.y, f.z);
}

// Reads the gathered force, which the library clears after each step, so it has to be read before
// stepping.
vec3 physics_actor_dynamic_ode_t::body_get_force() const
{
    return m_body ? ode_vec3(dBodyGetForce(m_body)) : vec3(0.0f, 0.0f, 0.0f);
}

void physics_actor_dynamic_ode_t::body_add_torque(const vec3& t)
{
    if (m_body)
        dBodyAddTorque(m_body, t.x, t.y, t.z);
}

void physics_actor_dynamic_ode_t::body_add_relative_torque(const vec3& t)
{
    if (m_body)
        dBodyAddRelTorque(m_body, t.x, t.y, t.z);
}

void physics_actor_dynamic_ode_t::body_set_torque(const vec3& t)
{
    if (m_body)
        dBodySetTorque(m_body, t.x, t.y, t.z);
}

vec3 physics_actor_dynamic_ode_t::body_get_torque() const
{
    return m_body ? ode_vec3(dBodyGetTorque(m_body)) : vec3(0.0f, 0.0f, 0.0f);
}

}  // namespace morva
