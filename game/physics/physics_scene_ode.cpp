// ODE physics scene: the world, the static and dynamic hash spaces, contacts through the group matrix, and the reused query ray
#include "game/physics/physics_scene_ode.h"

#include <ode/ode.h>

#include <new>

#include "game/physics/ode_values.h"
#include "game/physics/physics_actor_ode.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_listener.h"
#include "game/physics/physics_shape.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Contacts made for one pair of geometries, and hits kept for one ray test.
constexpr int MAX_CONTACTS = 10;

// A bounce flag is set only above this product of the two bounces.
constexpr float BOUNCE_THRESHOLD = 0.0001f;
// The incoming speed below which a bouncing contact does not bounce.
constexpr dReal BOUNCE_VELOCITY = 0.1;

}  // namespace

// Multiplying means either material can switch an effect off: a bounce of 0.5 against 0.5 gives
// 0.25 and sets the flag, while 0.5 against 0 gives 0 and leaves it clear. Likewise a friction of
// 0 on one side makes the contact frictionless. The library ignores the bounce fields when the
// flag is clear, so they can be filled in regardless.
dSurfaceParameters physics_contact_surface(const physics_material_t& a, const physics_material_t& b)
{
    const float bounce = a.bounce * b.bounce;
    dSurfaceParameters surface{};
    surface.mode = bounce > BOUNCE_THRESHOLD ? dContactBounce : 0;
    surface.mu = a.friction * b.friction;
    surface.bounce = bounce;
    surface.bounce_vel = BOUNCE_VELOCITY;
    return surface;
}

physics_scene_ode_t::physics_scene_ode_t()
{
    m_world = dWorldCreate();
    // New bodies copy these sleep settings from the world when they are created, so they are set
    // before any actor can exist. A time of 0 leaves the step count as the only idle condition.
    dWorldSetAutoDisableFlag(m_world, 1);
    dWorldSetAutoDisableLinearThreshold(m_world, 0.1);
    dWorldSetAutoDisableAngularThreshold(m_world, 0.1);
    dWorldSetAutoDisableSteps(m_world, 5);
    dWorldSetAutoDisableTime(m_world, 0);
    // Neither space has a parent, so each can be collided separately. The ray is put in no space,
    // which keeps it out of the collision passes of a step.
    m_dynamic_space = dHashSpaceCreate(nullptr);
    m_static_space = dHashSpaceCreate(nullptr);
    m_contacts = dJointGroupCreate(0);
    m_ray = dCreateRay(nullptr, 1.0);
}

// Leftover objects are detached first because destroying a space also destroys the geometries in
// it, and shapes would be left holding dead handles. The ray needs its own destroy call since no
// space contains it.
physics_scene_ode_t::~physics_scene_ode_t()
{
    detach_objects();
    dGeomDestroy(m_ray);
    dJointGroupDestroy(m_contacts);
    dSpaceDestroy(m_static_space);
    dSpaceDestroy(m_dynamic_space);
    dWorldDestroy(m_world);
}

// The vector goes to the library unconverted, so it is an acceleration in scene units.
void physics_scene_ode_t::set_gravity(const vec3& gravity)
{
    dWorldSetGravity(m_world, gravity.x, gravity.y, gravity.z);
}

// Allocation failure gives null rather than an exception, here and in the two factories below;
// enlist turns that into an error message and a null result.
physics_actor_dynamic_t* physics_scene_ode_t::new_dynamic_actor()
{
    return new (std::nothrow) physics_actor_dynamic_ode_t();
}

physics_shape_t* physics_scene_ode_t::new_shape()
{
    return new (std::nothrow) physics_shape_ode_t();
}

physics_joint_t* physics_scene_ode_t::new_joint()
{
    return new (std::nothrow) physics_joint_ode_t();
}

// The contact joints must exist before the solver runs and must be gone before the next pass, or
// old contacts would pile up and keep acting. The casts are valid because a space is itself a
// geometry in the library.
void physics_scene_ode_t::step_engine(float dt)
{
    dSpaceCollide(m_dynamic_space, this, near_callback);
    dSpaceCollide2(reinterpret_cast<dGeomID>(m_static_space), reinterpret_cast<dGeomID>(m_dynamic_space), this,
                   near_callback);
    dWorldQuickStep(m_world, dt);
    dJointGroupEmpty(m_contacts);
}

// The library takes a plain function, so the scene travels through the data pointer and the work
// goes on in the member.
void physics_scene_ode_t::near_callback(void* data, dGeomID a, dGeomID b)
{
    static_cast<physics_scene_ode_t*>(data)->collide_pair(a, b);
}

void physics_scene_ode_t::collide_pair(dGeomID a, dGeomID b)
{
    // A space inside a space arrives here as one geometry; colliding it again brings its contents
    // back through the callback until both sides are plain geometries.
    if (dGeomIsSpace(a) || dGeomIsSpace(b)) {
        dSpaceCollide2(a, b, this, near_callback);
        return;
    }
    dBodyID body_a = dGeomGetBody(a);
    dBodyID body_b = dGeomGetBody(b);
    // Static against static, two shapes of one body, and bodies held by a joint of their
    // own never touch.
    if (body_a == body_b)
        return;
    // Contact joints are left out of the test because an earlier pair of shapes on the same two
    // bodies may already have made some in this step. Counting them would drop the contacts of
    // every later pair.
    if (body_a && body_b && dAreConnectedExcluding(body_a, body_b, dJointTypeContact))
        return;
    physics_shape_t* shape_a = static_cast<physics_shape_t*>(dGeomGetData(a));
    physics_shape_t* shape_b = static_cast<physics_shape_t*>(dGeomGetData(b));
    if (!shape_a || !shape_b)
        return;
    // Done before dCollide so that filtered pairs cost no contact generation and reach no
    // listener.
    if (!groups_collide(shape_a->get_group(), shape_b->get_group()) || !shape_a->is_enabled() ||
        !shape_b->is_enabled())
        return;

    const dSurfaceParameters surface =
        physics_contact_surface(get_material(shape_a->get_material()), get_material(shape_b->get_material()));

    dContact contacts[MAX_CONTACTS];
    // The library writes contact geometries, but here each sits inside a larger dContact, so the
    // stride is the size of the whole contact.
    const int count = dCollide(a, b, MAX_CONTACTS, &contacts[0].geom, sizeof(dContact));
    if (count < 1)
        return;
    // Read once per pair, so a listener replaced during a notification takes effect from the next
    // pair.
    physics_listener_t* listener_a = shape_a->get_listener();
    physics_listener_t* listener_b = shape_b->get_listener();
    for (int i = 0; i < count; ++i) {
        dContact& contact = contacts[i];
        contact.surface = surface;
        dJointID joint = dJointCreateContact(m_world, m_contacts, &contact);
        // A null body stands for the fixed world, so a shape without a body still holds up the
        // other one.
        dJointAttach(joint, body_a, body_b);
        if (listener_a || listener_b) {
            const vec3 position = ode_vec3(contact.geom.pos);
            const vec3 normal = ode_vec3(contact.geom.normal);
            if (listener_a)
                listener_a->notify(shape_a, shape_b, position, normal);
            // The library's normal pushes the first geometry out of the second, so the second
            // shape gets it reversed. If a rests on b with normal (0, 1, 0), b is told (0, -1, 0).
            if (listener_b)
                listener_b->notify(shape_b, shape_a, position, -normal);
        }
    }
}

bool physics_scene_ode_t::ray_cast_nearest(uint32_t group, const vec3& start, const vec3& direction, float length,
                                           physics_ray_hit_t* hit)
{
    (void)group;
    // The hit is cleared before the checks, so a refused ray and a miss both leave a null shape
    // and the no-hit depth.
    hit->position = vec3(0.0f, 0.0f, 0.0f);
    hit->normal = vec3(0.0f, 0.0f, 0.0f);
    hit->depth = PHYSICS_NO_HIT_DEPTH;
    hit->shape = nullptr;
    if (!is_usable_axis(direction) || !is_finite(start) || !is_finite(length)) {
        error("[phys] Refusing a ray with direction (%g, %g, %g) and length %g", double(direction.x),
              double(direction.y), double(direction.z), double(length));
        return false;
    }
    dGeomRaySetLength(m_ray, length);
    dGeomRaySet(m_ray, start.x, start.y, start.z, direction.x, direction.y, direction.z);
    // Shares the caller's result with the callbacks for the length of the two queries. Both spaces
    // write to the same hit, so the second pass can only replace it with something nearer. The ray
    // and this pointer are single members, so queries on one scene cannot overlap.
    m_hit = hit;
    dSpaceCollide2(m_ray, reinterpret_cast<dGeomID>(m_static_space), this, ray_callback);
    dSpaceCollide2(m_ray, reinterpret_cast<dGeomID>(m_dynamic_space), this, ray_callback);
    m_hit = nullptr;
    return hit->shape != nullptr;
}

// The library may hand over the pair in either order; putting the ray first settles which way the
// normal faces.
void physics_scene_ode_t::ray_callback(void* data, dGeomID a, dGeomID b)
{
    physics_scene_ode_t* scene = static_cast<physics_scene_ode_t*>(data);
    if (dGeomGetClass(a) == dRayClass)
        scene->test_ray(a, b);
    else if (dGeomGetClass(b) == dRayClass)
        scene->test_ray(b, a);
}

// Handles nested spaces by querying them again. Shapes are filtered by the scene's ray group
// through the same matrix that contacts use.
void physics_scene_ode_t::test_ray(dGeomID ray, dGeomID other)
{
    if (dGeomIsSpace(other)) {
        dSpaceCollide2(ray, other, this, ray_callback);
        return;
    }
    physics_shape_t* shape = static_cast<physics_shape_t*>(dGeomGetData(other));
    if (!shape || !shape->is_enabled() || !groups_collide(get_ray_group(), shape->get_group()))
        return;
    // With the ray first the library gives the surface normal facing the ray's start.
    dContactGeom contacts[MAX_CONTACTS];
    const int count = dCollide(ray, other, MAX_CONTACTS, contacts, sizeof(dContactGeom));
    for (int i = 0; i < count; ++i) {
        const float depth = float(contacts[i].depth);
        // Depth is the distance along the ray. Hits at 5, 3 and 4 store 5, then 3, and skip 4; on
        // a tie the hit found first stays. The no-hit depth set at the start is large enough for a
        // first real hit to pass.
        if (depth < m_hit->depth) {
            m_hit->position = ode_vec3(contacts[i].pos);
            m_hit->normal = ode_vec3(contacts[i].normal);
            m_hit->depth = depth;
            m_hit->shape = shape;
        }
    }
}

}  // namespace morva
