// physics joints: two actors, or one actor and the world, held by one of seven kinds of constraint
#include "game/physics/physics_joint.h"

#include <ode/ode.h>

#include <initializer_list>

#include "game/physics/ode_values.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// A linear motor's force limit on each axis: unlimited in practice (bits 0x7F7D87D7).
constexpr float UNLIMITED_FORCE = 3.37e38f;
// An angular motor's torque limit on each axis.
constexpr dReal ANGULAR_MOTOR_TORQUE = 1.0;
// Two unit axes count as parallel when the square of the sine between them is below this.
constexpr double PARALLEL_LIMIT = 1e-6;

// A null result is meaningful: the library takes a null body as the static world.
dBodyID body_of(physics_actor_t* actor)
{
    return actor ? actor->get_body() : nullptr;
}

// Stops at the first bad axis. The kind operations call it before attach, so a refusal leaves the
// joint empty and free for another try.
bool usable_axes(const char* kind, std::initializer_list<vec3> axes)
{
    for (const vec3& axis : axes)
        if (!is_usable_axis(axis)) {
            error("[phys] Refusing a %s joint with axis (%g, %g, %g)", kind, double(axis.x), double(axis.y),
                  double(axis.z));
            return false;
        }
    return true;
}

// The vector must have a length; callers pass axes that went through usable_axes or vectors built
// from those.
vec3 unit(const vec3& v)
{
    vec3 u = v;
    u.normalize();
    return u;
}

bool parallel(const vec3& a, const vec3& b)
{
    // The cross product of two unit vectors has the sine of their angle as its length, so opposite
    // axes count as parallel too. The limit of 1e-6 is met at about 0.001 radians: 0.01 apart
    // gives 1e-4 and is not parallel.
    return double(unit(a).cross(unit(b)).length_squared()) < PARALLEL_LIMIT;
}

// The world x axis made perpendicular to the axis, or z when the axis lies along x.
vec3 perpendicular_to(const vec3& axis)
{
    const vec3 a = unit(axis);
    const vec3 reference = parallel(a, vec3(1.0f, 0.0f, 0.0f)) ? vec3(0.0f, 0.0f, 1.0f) : vec3(1.0f, 0.0f, 0.0f);
    // Takes away the reference's part along the axis and rescales the rest. For (0.6, 0.8, 0) the
    // dot product is 0.6, the remainder (0.64, -0.48, 0) and the result (0.8, -0.6, 0). The choice
    // of reference above keeps the remainder from vanishing.
    return unit(reference - a * reference.dot(a));
}

}  // namespace

// The derived destructor has already run, so remove_joint gets a joint whose library part is gone
// and must not call its pure virtual methods.
physics_joint_t::~physics_joint_t()
{
    if (m_scene)
        m_scene->remove_joint(this);
}

void physics_joint_t::detach_from_scene()
{
    // With the scene cleared, the destructor no longer calls remove_joint on a scene that is being
    // destroyed.
    m_scene = nullptr;
    m_scene_node = nullptr;
}

bool physics_joint_t::make_hinge2_world(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                                        const vec3& axis1, const vec3& axis2)
{
    // Without a scene there is no scale to convert by; the values go on unchanged and the kind
    // operation makes the refusal and its message.
    if (!m_scene)
        return make_hinge2(actor1, actor2, anchor, axis1, axis2);
    const float inverse = m_scene->get_inverse_scale();
    return make_hinge2(actor1, actor2, m_scene->to_local(anchor), axis1 * inverse, axis2 * inverse);
}

physics_joint_ode_t::~physics_joint_ode_t()
{
    if (m_joint)
        dJointDestroy(m_joint);
}

// Needs the library world still alive, since dWorldDestroy frees the joints in it. Clearing the
// handle then keeps the destructor from destroying the joint again.
void physics_joint_ode_t::detach_from_scene()
{
    if (m_joint)
        dJointDestroy(m_joint);
    m_joint = nullptr;
    physics_joint_t::detach_from_scene();
}

bool physics_joint_ode_t::can_make(const char* kind, physics_actor_t* actor1, physics_actor_t* actor2)
{
    // A second kind would overwrite m_joint and leave the first library joint in the world with no
    // owner.
    if (m_kind != KIND_NONE) {
        error("[phys] Refusing to make a %s joint of a joint that already has kind %u", kind, m_kind);
        return false;
    }
    if (!m_scene) {
        error("[phys] Refusing to make a %s joint without a scene", kind);
        return false;
    }
    // Two null actors pass this test; the kinds that cannot do without a body check for that
    // themselves.
    if (actor1 && actor1 == actor2) {
        error("[phys] Refusing a %s joint of an actor with itself", kind);
        return false;
    }
    return true;
}

// Has to come before anchors and axes are set, because the library converts those into the frames
// of the bodies attached at that moment.
void physics_joint_ode_t::attach(uint32_t kind, dJointID joint, physics_actor_t* actor1, physics_actor_t* actor2)
{
    m_kind = kind;
    m_joint = joint;
    dJointAttach(joint, body_of(actor1), body_of(actor2));
}

bool physics_joint_ode_t::make_ball(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor)
{
    if (!can_make("ball", actor1, actor2))
        return false;
    // The null group makes this a single joint that lives until dJointDestroy, which the
    // destructor or detach_from_scene calls.
    attach(KIND_BALL, dJointCreateBall(m_scene->get_world(), nullptr), actor1, actor2);
    dJointSetBallAnchor(m_joint, anchor.x, anchor.y, anchor.z);
    return true;
}

bool physics_joint_ode_t::make_hinge(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                                     const vec3& axis)
{
    if (!can_make("hinge", actor1, actor2) || !usable_axes("hinge", {axis}))
        return false;
    attach(KIND_HINGE, dJointCreateHinge(m_scene->get_world(), nullptr), actor1, actor2);
    dJointSetHingeAnchor(m_joint, anchor.x, anchor.y, anchor.z);
    // The pose of the bodies at this call becomes angle 0, from which the stops of set_limits are
    // measured.
    dJointSetHingeAxis(m_joint, axis.x, axis.y, axis.z);
    return true;
}

bool physics_joint_ode_t::make_hinge2(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                                      const vec3& axis1, const vec3& axis2)
{
    if (!can_make("hinge2", actor1, actor2) || !usable_axes("hinge2", {axis1, axis2}))
        return false;
    // This comes before the library joint is created, so a refusal has nothing to undo.
    if (!body_of(actor1) || !body_of(actor2)) {
        error("[phys] Refusing a hinge2 joint without two bodies");
        return false;
    }
    // The library would stop on parallel axes: the axle then lies across the suspension
    // axis, along world x where it can.
    const vec3 axle = parallel(axis1, axis2) ? perpendicular_to(axis1) : axis2;
    attach(KIND_HINGE2, dJointCreateHinge2(m_scene->get_world(), nullptr), actor1, actor2);
    dJointSetHinge2Anchor(m_joint, anchor.x, anchor.y, anchor.z);
    dVector3 first, second;
    to_ode(first, axis1);
    to_ode(second, axle);
    // Both axes go in with one call, so the library never sees a new axis paired with an old one
    // that might be parallel to it.
    dJointSetHinge2Axes(m_joint, first, second);
    return true;
}

bool physics_joint_ode_t::make_slider(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                                      const vec3& axis)
{
    (void)anchor;
    if (!can_make("slider", actor1, actor2) || !usable_axes("slider", {axis}))
        return false;
    attach(KIND_SLIDER, dJointCreateSlider(m_scene->get_world(), nullptr), actor1, actor2);
    // Only a direction is needed, as the bodies' current offset becomes position 0 of the slide.
    dJointSetSliderAxis(m_joint, axis.x, axis.y, axis.z);
    return true;
}

bool physics_joint_ode_t::make_universal(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& anchor,
                                         const vec3& axis1, const vec3& axis2)
{
    if (!can_make("universal", actor1, actor2) || !usable_axes("universal", {axis1, axis2}))
        return false;
    attach(KIND_UNIVERSAL, dJointCreateUniversal(m_scene->get_world(), nullptr), actor1, actor2);
    dJointSetUniversalAnchor(m_joint, anchor.x, anchor.y, anchor.z);
    // Axis 1 is fixed to the first body and axis 2 to the second, each turning with its own body
    // from here on.
    dJointSetUniversalAxis1(m_joint, axis1.x, axis1.y, axis1.z);
    dJointSetUniversalAxis2(m_joint, axis2.x, axis2.y, axis2.z);
    return true;
}

bool physics_joint_ode_t::make_linear_motor(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& axis1,
                                            const vec3& axis2, const vec3& axis3)
{
    if (!can_make("linear motor", actor1, actor2) || !usable_axes("linear motor", {axis1, axis2, axis3}))
        return false;
    attach(KIND_LINEAR_MOTOR, dJointCreateLMotor(m_scene->get_world(), nullptr), actor1, actor2);
    dJointSetLMotorNumAxes(m_joint, 3);
    const vec3* axes[3] = {&axis1, &axis2, &axis3};
    // The 0 after the index ties each axis to the world frame, so the axes do not turn with either
    // body.
    for (int i = 0; i < 3; ++i)
        dJointSetLMotorAxis(m_joint, i, 0, axes[i]->x, axes[i]->y, axes[i]->z);
    // A motor's force limit starts at 0, which leaves it without effect; each axis needs its own
    // limit before it can hold or drive.
    dJointSetLMotorParam(m_joint, dParamFMax, UNLIMITED_FORCE);
    dJointSetLMotorParam(m_joint, dParamFMax2, UNLIMITED_FORCE);
    dJointSetLMotorParam(m_joint, dParamFMax3, UNLIMITED_FORCE);
    return true;
}

bool physics_joint_ode_t::make_angular_motor(physics_actor_t* actor1, physics_actor_t* actor2, const vec3& axis)
{
    if (!can_make("angular motor", actor1, actor2) || !usable_axes("angular motor", {axis}))
        return false;
    // One body is enough, the other side being the world, but with none there is nothing to turn.
    if (!body_of(actor1) && !body_of(actor2)) {
        error("[phys] Refusing an angular motor joint without a body");
        return false;
    }
    // Three axes in user mode: the given one and two across it, each held at velocity 0.
    const vec3 first = unit(axis);
    const vec3 second = perpendicular_to(first);
    // The first two are unit length and perpendicular, so their cross product needs no
    // normalizing. Axis (0, 1, 0) gives second (1, 0, 0) and third (0, 0, -1).
    const vec3 third = first.cross(second);
    attach(KIND_ANGULAR_MOTOR, dJointCreateAMotor(m_scene->get_world(), nullptr), actor1, actor2);
    dJointSetAMotorMode(m_joint, dAMotorUser);
    dJointSetAMotorNumAxes(m_joint, 3);
    const vec3* axes[3] = {&first, &second, &third};
    // The 1 after the index ties each axis to the first body, so the set turns with it, unlike the
    // world axes of the linear motors.
    for (int i = 0; i < 3; ++i)
        dJointSetAMotorAxis(m_joint, i, 1, axes[i]->x, axes[i]->y, axes[i]->z);
    dJointSetAMotorParam(m_joint, dParamVel, 0);
    dJointSetAMotorParam(m_joint, dParamVel2, 0);
    dJointSetAMotorParam(m_joint, dParamVel3, 0);
    // The small limit makes the motor act like friction: it slows relative turning, while a
    // stronger torque still overcomes it.
    dJointSetAMotorParam(m_joint, dParamFMax, ANGULAR_MOTOR_TORQUE);
    dJointSetAMotorParam(m_joint, dParamFMax2, ANGULAR_MOTOR_TORQUE);
    dJointSetAMotorParam(m_joint, dParamFMax3, ANGULAR_MOTOR_TORQUE);
    return true;
}

bool physics_joint_ode_t::make_level_hold(physics_actor_t* actor)
{
    // The null second actor stands for the world, which the body is held against.
    if (!can_make("level hold", actor, nullptr))
        return false;
    if (!body_of(actor)) {
        error("[phys] Refusing a level hold joint without a body");
        return false;
    }
    // The kind is shared with make_linear_motor, so set_motor_velocity is accepted here as well.
    // Its x component drives world x, and its y component drives world z, the second axis set
    // below.
    attach(KIND_LINEAR_MOTOR, dJointCreateLMotor(m_scene->get_world(), nullptr), actor, nullptr);
    dJointSetLMotorNumAxes(m_joint, 2);
    dJointSetLMotorAxis(m_joint, 0, 0, 1, 0, 0);
    dJointSetLMotorAxis(m_joint, 1, 0, 0, 0, 1);
    dJointSetLMotorParam(m_joint, dParamFMax, UNLIMITED_FORCE);
    dJointSetLMotorParam(m_joint, dParamFMax2, UNLIMITED_FORCE);
    return true;
}

void physics_joint_ode_t::set_suspension_erp(float value)
{
    // The parameter call is valid only on a hinge2 library joint; the test also turns away an
    // empty joint, whose handle is null.
    if (m_kind != KIND_HINGE2) {
        error("[phys] Refusing suspension ERP on a joint of kind %u", m_kind);
        return;
    }
    // ERP is the share of the suspension's position error corrected in each step, so a higher
    // value pulls the wheel back faster.
    dJointSetHinge2Param(m_joint, dParamSuspensionERP, value);
}

void physics_joint_ode_t::set_suspension_cfm(float value)
{
    if (m_kind != KIND_HINGE2) {
        error("[phys] Refusing suspension CFM on a joint of kind %u", m_kind);
        return;
    }
    // CFM lets the constraint give way in proportion to the force on it: a larger value makes a
    // softer suspension.
    dJointSetHinge2Param(m_joint, dParamSuspensionCFM, value);
}

void physics_joint_ode_t::set_limits(uint32_t axis, float high, float low)
{
    switch (m_kind) {
    case KIND_HINGE:
        // A hinge turns about one axis only, so a call for any other axis is dropped without a
        // message. Stops are in radians: 0.5 and -0.5 allow about 28.6 degrees each way.
        if (axis == 0) {
            dJointSetHingeParam(m_joint, dParamHiStop, high);
            dJointSetHingeParam(m_joint, dParamLoStop, low);
        }
        break;
    case KIND_HINGE2:
        // Any nonzero axis number selects the second set of stops, not just 1.
        dJointSetHinge2Param(m_joint, axis == 0 ? dParamHiStop : dParamHiStop2, high);
        dJointSetHinge2Param(m_joint, axis == 0 ? dParamLoStop : dParamLoStop2, low);
        break;
    case KIND_UNIVERSAL:
        dJointSetUniversalParam(m_joint, axis == 0 ? dParamHiStop : dParamHiStop2, high);
        dJointSetUniversalParam(m_joint, axis == 0 ? dParamLoStop : dParamLoStop2, low);
        break;
    // An empty joint also lands here, so no parameter call is made with a null handle.
    default:
        break;
    }
}

void physics_joint_ode_t::set_motor_velocity(const vec3& velocity)
{
    if (m_kind != KIND_LINEAR_MOTOR) {
        error("[phys] Refusing a motor velocity on a joint of kind %u", m_kind);
        return;
    }
    // The components follow the order in which the axes were given to the motor; they are not
    // world x, y and z unless the axes were.
    dJointSetLMotorParam(m_joint, dParamVel, velocity.x);
    dJointSetLMotorParam(m_joint, dParamVel2, velocity.y);
    dJointSetLMotorParam(m_joint, dParamVel3, velocity.z);
}

vec3 physics_joint_ode_t::get_anchor() const
{
    dVector3 anchor;
    // The library works the anchor out from the body's current pose, so the result follows the
    // body as it moves.
    switch (m_kind) {
    case KIND_HINGE:
        dJointGetHingeAnchor(m_joint, anchor);
        return ode_vec3(anchor);
    case KIND_HINGE2:
        dJointGetHinge2Anchor(m_joint, anchor);
        return ode_vec3(anchor);
    case KIND_UNIVERSAL:
        dJointGetUniversalAnchor(m_joint, anchor);
        return ode_vec3(anchor);
    default:
        // Ball joints end up here too. The zero vector looks the same as an anchor at the origin,
        // so callers who need to tell them apart must check get_kind.
        return vec3(0.0f, 0.0f, 0.0f);
    }
}

}  // namespace morva
