// crashed traffic vehicles: the contact handler of the AI bodies, the crash, the crashed step with its physics wheels and their friction, and the recovery back onto the lane
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_host.h"
#include "game/vehicle/trailer.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Collision groups: the player's truck, crashed wheels, driving and crashed AI bodies.
constexpr uint32_t PLAYER_GROUP = 1;
constexpr uint32_t WHEEL_GROUP = 5;
constexpr uint32_t DRIVING_GROUP = 6;
constexpr uint32_t CRASHED_GROUP = 7;
// The police offence of touching an AI vehicle, and its amount.
constexpr uint32_t CRASH_OFFENCE = 0;
constexpr uint32_t CRASH_OFFENCE_AMOUNT = 20;
// Upper end of the wait before a recovery is tried; on_contact() draws a random share of it, so a
// draw of 0.4 gives 2.
constexpr float RECOVERY_WAIT = 5.0f;
constexpr float CRASH_SPEED = 10.0f;
// Physics wheels: mass, the drop below the locator, suspension and surface.
constexpr float WHEEL_MASS = 10.0f;
constexpr float WHEEL_DROP = 0.1f;
constexpr float SUSPENSION_CFM = 0.002f;
constexpr float SUSPENSION_ERP = 0.9f;
constexpr uint32_t WHEEL_MATERIAL = 0;
constexpr float BODY_DAMPING = 0.99f;
const vec3 NEAR_EXTENTS(2.0f, 2.0f, 6.0f);
constexpr float PITCH_RATE = 0.122173f;
// Wheel friction: saturation of the sideways and lengthwise slide, and the force per unit.
constexpr float SIDE_SLIDE = 0.5f;
constexpr float LENGTH_SLIDE = 0.25f;
constexpr float FRICTION_FACTOR = 400.0f * 0.15f;
// Recovery: 8 m from the curve's end and from the lane point, within 40 degrees of the lane.
constexpr float RECOVERY_REACH_SQ = 64.0f;
constexpr float RECOVERY_COSINE = 0.76604444f;
constexpr float RECOVERY_SPEED = 10.0f;

// Cuts v to the range from -limit to limit, so the limit must not be negative: clamp(-2, 0.5)
// gives -0.5.
float clamp(float v, float limit)
{
    return v > limit ? limit : v < -limit ? -limit : v;
}

float length_sq(const vec3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

void wake(physics_actor_dynamic_t* actor)
{
    if (actor->is_sleeping())
        actor->set_sleeping(false);
}

}  // namespace

void traffic_contact_handler_t::notify(physics_shape_t* own, physics_shape_t* other, const vec3&, const vec3&)
{
    if (m_owner && own && other)
        m_owner->on_contact(own, other);
}

void traffic_wheel_friction_handler_t::notify(physics_actor_t* actor)
{
    if (m_owner && actor)
        m_owner->wheel_friction(actor);
}

// The owner pointer is only compared with the addresses of the records and never followed, so a
// shape that belongs to something else gives null.
traffic_vehicle_t* traffic_u::shape_owner(const physics_shape_t* shape)
{
    // Only the records of this traffic own AI body shapes.
    void* owner = shape->get_owner();
    for (traffic_vehicle_t& v : vehicles)
        if (owner == &v)
            return &v;
    return nullptr;
}

void traffic_u::on_contact(physics_shape_t* a, physics_shape_t* b)
{
    traffic_vehicle_t* v = nullptr;
    if (a->get_group() == DRIVING_GROUP)
        v = shape_owner(a);
    // When both shapes are driving, b's vehicle replaces a's and only that one crashes in this
    // call. The shapes of a keep the driving group, so a later contact between the two picks a.
    if (b->get_group() == DRIVING_GROUP)
        if (traffic_vehicle_t* owner = shape_owner(b))
            v = owner;
    // This has to run before crash(), which sets the state tested here. The crash also takes the
    // shapes out of the driving group, so more touches of the same wreck find no v and add no
    // second offence.
    if ((a->get_group() == PLAYER_GROUP || b->get_group() == PLAYER_GROUP) && v && v->state != TRAFFIC_CRASHED &&
        controller)
        controller->add_traffic_offence(CRASH_OFFENCE, float(CRASH_OFFENCE_AMOUNT));
    // Each reported contact of a wreck starts a new random wait, so a vehicle that is still being
    // pushed puts off its recovery.
    for (physics_shape_t* shape : {a, b})
        if (shape->get_group() == CRASHED_GROUP)
            if (traffic_vehicle_t* owner = shape_owner(shape))
                owner->recovery_timer = random.rand_f() * RECOVERY_WAIT;
    if (v)
        crash(v);
}

// Switches the vehicle to the crashed state at once, but only marks the work on wheels and trailer
// with flags that crashed_step() picks up.
void traffic_u::crash(traffic_vehicle_t* r)
{
    // Kept because the speed is zeroed below while the push of the body still needs it.
    const float s = r->speed;
    r->state = TRAFFIC_CRASHED;
    r->speed = 0.0f;
    r->target_speed = 0.0f;
    for (physics_shape_t* shape : r->shapes)
        shape->set_group(CRASHED_GROUP);
    r->build_wheels = true;
    if (r->body_actor) {
        wake(r->body_actor);
        // The body takes over the driving speed up to the cap: 25 becomes 10, while 6 stays 6.
        r->body_actor->set_linear_velocity(r->direction * (s < CRASH_SPEED ? s : CRASH_SPEED));
    }
    bool listed = false;
    // The id may stand in the list only once, because try_recovery() removes a single entry.
    for (uint32_t id : watch_list)
        listed = listed || id == r->id;
    if (!listed)
        watch_list.append(r->id);
    // The trailer's unhitch deletes its proxy body and motor: not inside the physics step that
    // reports this contact, but at the start of the next crashed step.
    if (r->trailer)
        r->unhitch_pending = true;
    r->inner_indicator = r->outer_indicator = true;
}

// Gives the wreck four physics wheels, replacing those of an earlier crash. Without a scene or a
// body nothing is built, and since crashed_step() has already cleared its flag the request is not
// repeated.
void traffic_u::build_wheels(traffic_vehicle_t* r)
{
    physics_scene_t* scene = this->scene();
    physics_actor_dynamic_t* body = r->body_actor;
    if (!scene || !body)
        return;
    // The velocity read from a body is multiplied by the scene's scale before it is handed to
    // set_linear_velocity(); crashed_step() does the same.
    const vec3 u = body->body_get_linear_velocity() * scene->get_scale();
    const placement_t at = body->get_world_placement2();
    // The sphere and its mass take the radius in the scene's own scale, while the placements below
    // are passed unscaled.
    const float radius = r->wheel_radius * scene->get_inverse_scale();
    for (unsigned i = 0; i < 4; ++i) {
        // The joint goes before the wheel it holds. Joint and shape are set to null at once,
        // because a failed actor skips the rest of the round and would leave the old pointers
        // behind.
        delete r->wheel_joints[i];
        r->wheel_joints[i] = nullptr;
        delete r->wheel_shapes[i];
        r->wheel_shapes[i] = nullptr;
        delete r->wheel_actors[i];
        r->wheel_actors[i] = scene->create_dynamic_actor();
        physics_actor_dynamic_t* wheel = r->wheel_actors[i];
        // The slot stays null, and crashed_step() passes over null wheels.
        if (!wheel)
            continue;
        if (radius > 0.0f)
            wheel->body_set_mass_sphere(WHEEL_MASS, radius);
        wheel->set_listener(&wheel_friction_handler);
        r->wheel_shapes[i] = scene->create_shape();
        if (r->wheel_shapes[i]) {
            r->wheel_shapes[i]->make_sphere(wheel, radius, nullptr);
            r->wheel_shapes[i]->set_group(WHEEL_GROUP);
            r->wheel_shapes[i]->set_material(WHEEL_MATERIAL);
        }
        const vec3 offset = r->wheel_offsets[i];
        // The drop is applied in the body's own frame before the rotation, so it follows a tilted
        // body: an offset height of -0.3 becomes -0.4.
        const vec3 position = at.position + at.orientation.rotate(vec3(offset.x, offset.y - WHEEL_DROP, offset.z));
        wheel->set_world_placement(placement_t(position, at.orientation));
        // Wheel and body start with the same linear velocity, so the new joint does not have to
        // pull them together.
        wheel->set_linear_velocity(u);
        r->wheel_joints[i] = scene->create_joint();
        if (physics_joint_t* joint = r->wheel_joints[i]) {
            joint->make_hinge2_world(wheel, body, wheel->get_world_placement().position, vec3(0.0f, 1.0f, 0.0f),
                                     vec3(0.0f, 1.0f, 0.0f));
            joint->set_suspension_cfm(SUSPENSION_CFM);
            joint->set_suspension_erp(SUSPENSION_ERP);
        }
    }
}

// One step of a wreck. The pending unhitch and the wheel building come first, then the motion, and
// the recovery is tried only after these, as it may release the wheels again.
void traffic_u::crashed_step(traffic_vehicle_t* r, float h)
{
    if (r->unhitch_pending) {
        r->unhitch_pending = false;
        if (r->trailer) {
            r->trailer->unhitch();
            r->trailer->set_light_flags(0);
        }
    }
    if (r->build_wheels) {
        r->build_wheels = false;
        build_wheels(r);
    }
    physics_scene_t* scene = this->scene();
    if (physics_actor_dynamic_t* body = r->body_actor) {
        const float scale = scene ? scene->get_scale() : 1.0f;
        // The damping is applied per step and does not depend on h: after 30 steps a speed of 10
        // has dropped to about 7.4 from this factor alone.
        const vec3 damped = body->body_get_linear_velocity() * scale * BODY_DAMPING;
        body->set_linear_velocity(damped);
        const quat_t orientation = body->get_world_placement2().orientation;
        for (physics_actor_dynamic_t* wheel : r->wheel_actors)
            if (wheel) {
                wake(wheel);
                wheel->set_linear_velocity(damped);
                // Turned with the body where it is, keeping its motion and the friction
                // pushes it gathered.
                wheel->set_orientation(orientation);
            }
        if (base_ctrl_u* world = base_ctrl_current())
            world->visit_items_near(body->get_world_placement().position, NEAR_EXTENTS);
    }
    r->recovery_timer -= h;
    // A refused recovery leaves the timer negative, so it is tried again on each following step
    // until a contact draws a new wait.
    if (r->recovery_timer < 0.0f)
        try_recovery(r);
    const float step = PITCH_RATE * h;
    // The pitch left over from driving runs back to zero from either side and stops there without
    // overshooting.
    if (r->body_pitch > 0.0f)
        r->body_pitch = r->body_pitch - step < 0.0f ? 0.0f : r->body_pitch - step;
    else if (r->body_pitch < 0.0f)
        r->body_pitch = r->body_pitch + step > 0.0f ? 0.0f : r->body_pitch + step;
}

void traffic_u::wheel_friction(physics_actor_t* actor)
{
    // This test has to precede the cast, which holds only for a dynamic actor.
    if (actor->is_static())
        return;
    physics_actor_dynamic_t* w = static_cast<physics_actor_dynamic_t*>(actor);
    physics_scene_t* scene = w->get_scene();
    wake(w);
    // The wheels do not roll. Their grip comes from the force below, which acts against the slide.
    w->body_set_angular_velocity(vec3(0.0f, 0.0f, 0.0f));
    // The inverse turns the velocity into the wheel's frame, where x is sideways and z lengthwise.
    // That works because crashed_step() gives the wheels the body's orientation.
    quat_t inverse = w->get_orientation();
    inverse.invert();
    const vec3 v = inverse.rotate(w->body_get_linear_velocity()) * (scene ? scene->get_scale() : 1.0f);
    const float rate = float(scene ? scene->get_step_count() : 30u);
    // With a step count of 30 the factor is 60 * 30 = 1800. A sideways slide of 2 saturates at 0.5
    // and gives -900, while a lengthwise slide of 0.1 gives -180.
    const vec3 force = vec3(-clamp(v.x, SIDE_SLIDE), 0.0f, -clamp(v.z, LENGTH_SLIDE)) * (FRICTION_FACTOR * rate);
    w->add_relative_force(force);
}

// Puts a wreck back on its lane by a new curve from the body to the lane. The conditions are
// tested before anything is changed, so a refusal leaves the vehicle as it was.
bool traffic_u::try_recovery(traffic_vehicle_t* r)
{
    physics_actor_dynamic_t* body = r->body_actor;
    if (r->trailer || r->lock || !body)
        return false;
    const placement_t at = body->get_world_placement();
    if (length_sq(at.position - r->curve_end) < RECOVERY_REACH_SQ)
        return false;
    const vec3 forward = at.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    // The dot product is a cosine only while the direction has unit length.
    if (forward.dot(r->direction) < RECOVERY_COSINE)
        return false;
    if (length_sq(r->placement.position - at.position) > RECOVERY_REACH_SQ)
        return false;

    for (unsigned i = 0; i < watch_list.count(); ++i)
        if (watch_list[i] == r->id) {
            watch_list.remove(i);
            break;
        }
    kdop_item_u* item = r->current_item.get();
    // The old curve is marked as finished before the item advances the vehicle. The placement and
    // direction left by that call become the end of the new curve, so it must run before they are
    // read below.
    r->curve_parameter = 1.0f;
    r->distance_on_item = r->curve_length;
    if (item)
        item->ai_advance_vehicle(r, 0.0f);
    r->curve_parameter = 0.0f;
    r->distance_on_item = 0.0f;
    r->lateral_slope = r->lateral_base = r->height_base = r->height_slope = 0.0f;

    const placement_t current = body->get_world_placement2();
    body->set_world_placement(current);
    r->curve_start = current.position;
    r->start_tangent = current.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    r->curve_end = r->placement.position;
    r->end_tangent = r->direction;
    r->curve_length = std::sqrt(length_sq(r->curve_end - r->curve_start));
    // The tangents are scaled to a third of the straight distance between the ends: 9 apart gives
    // tangents of length 3.
    r->start_tangent = r->start_tangent * (r->curve_length / 3.0f);
    r->end_tangent = r->end_tangent * (r->curve_length / 3.0f);

    r->speed = 0.0f;
    r->target_speed = RECOVERY_SPEED;
    r->state = TRAFFIC_RECOVERING;
    r->inner_indicator = r->outer_indicator = false;
    // This second call needs the new curve, the zeroed parameter and the recovering state, so it
    // follows all of them.
    if (item)
        item->ai_advance_vehicle(r, 0.0f);
    r->release_wheels();
    // Back in the driving group, the shapes can cause a new crash on the next contact.
    for (physics_shape_t* shape : r->shapes)
        shape->set_group(DRIVING_GROUP);
    return true;
}

}  // namespace morva
