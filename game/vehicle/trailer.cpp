// trailer base: models, the body, wheels and brace, placing, hitching, wheel friction, the ground probe and drawing
#include "game/vehicle/trailer.h"

#include <cmath>
#include <new>

#include "game/management/item/kdop_item.h"
#include "game/management/item/road_item.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "game/models/model_object.h"
#include "game/models/ptr_map.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/scene/effect_packets.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/scene.h"
#include "game/scene/scene_lights.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvcore/strings/token.h"

namespace morva {

namespace {

// Collision groups and materials of the trailer's shapes.
constexpr uint32_t WHEEL_GROUP = 11;
constexpr uint32_t BRACE_GROUP = 5;
constexpr uint32_t BODY_MATERIAL = 1;
constexpr uint32_t BRACE_MATERIAL = 2;
// The probe's ray group and the bodies it must not see (trailers and traffic trailers).
constexpr uint32_t PROBE_RAY_GROUP = 0;
constexpr uint32_t TRAILER_BODY_GROUP = 4;
constexpr uint32_t TRAFFIC_TRAILER_GROUP = 10;
// Counted down in frame time by update_base, so the ground is looked up a few times a second and
// not every frame.
constexpr float PROBE_PERIOD = 0.3f;
constexpr float PROBE_RISE = 1.0f;
// The ray starts PROBE_RISE above the body's position, so it reaches 4 - 1 = 3 units below it.
constexpr float PROBE_LENGTH = 4.0f;
// Ground items come from shapes of the surface groups 12 to 19.
constexpr uint32_t FIRST_SURFACE_GROUP = 12;
constexpr uint32_t LAST_SURFACE_GROUP = 19;
// The body: centre of mass above the reference point, total mass and the box it fills.
const vec3 BODY_CENTRE_OFFSET(0.0f, 1.0f, 0.0f);
constexpr float BODY_MASS = 300.0f;
const vec3 BODY_MASS_BOX(4.0f, 3.0f, 12.0f);
constexpr float SUSPENSION_ERP = 0.75f;
// The wheel force per unit of clamped slide velocity and per step per second.
constexpr float WHEEL_FORCE_FACTOR = 300.0f * 0.1f;
constexpr float RAD_TO_DEG = 57.295776f;
// Negative because the trailer faces -z: a positive turn about +x would carry the top of a wheel
// backwards.
constexpr float DEG_TO_NEG_RAD = -0.017453292f;
constexpr float PI = 3.14159265f;
// The least change of the shade factor the light takes over.
constexpr float LIGHT_FACTOR_STEP = 0.01f;

const quat_t IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);

// Needs a limit of zero or more; a limit of 0 turns every finite value into 0.
float clampf(float v, float limit)
{
    return v < -limit ? -limit : (v > limit ? limit : v);
}

quat_t axis_angle(const vec3& axis, float radians)
{
    quat_t q;
    q.set_axis_angle(axis, radians);
    return q;
}

// The grip of the ground group under the trailer.
float grip_of_group(uint32_t group)
{
    // The result scales the slide limit in on_wheel_step, so 0.25 leaves a quarter of the full
    // sideways hold. Surface groups 12 to 14 and groups that are not surfaces fall to the default
    // of 1.
    switch (group) {
    case 15:
        return 0.5f;
    case 16:
    case 18:
    case 19:
        return 0.8f;
    case 17:
        return 0.25f;
    default:
        return 1.0f;
    }
}

}  // namespace

void trailer_delegate_t::notify(physics_shape_t* own, physics_shape_t* other, const vec3& position,
                                const vec3& normal)
{
    m_trailer->on_body_contact(own, other, position, normal);
}

// The wheels get this listener in create_physics; it only passes the actor on, and on_wheel_step
// finds out which wheel it is.
void trailer_delegate_t::notify(physics_actor_t* actor)
{
    m_trailer->on_wheel_step(actor);
}

MV_UNIT_DEFINE(trailer_u)

trailer_u::~trailer_u()
{
    // Repeats what destroy may already have done. That is harmless because the release steps leave
    // null or empty members behind.
    release_all();
}

void trailer_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

// Also works on a half-built set, since deleting null does nothing. create_physics relies on this
// both before it builds and when a wheel fails.
void trailer_u::release_physics()
{
    // Joints go before the actors they join.
    delete hitch_joint;
    hitch_joint = nullptr;
    delete brace;
    brace = nullptr;
    body_shapes.clear();
    for (unsigned i = 0; i < 2; ++i) {
        delete wheel_joints[i];
        wheel_joints[i] = nullptr;
        delete wheel_shapes[i];
        wheel_shapes[i] = nullptr;
        delete wheels[i];
        wheels[i] = nullptr;
    }
    // The body goes last: the hitch joint, the brace, the collision shapes and both wheel joints
    // are all attached to it.
    delete body;
    body = nullptr;
}

void trailer_u::release_all()
{
    release_physics();
    // The models go before the packets they hold counts on.
    body_model.clear();
    wheel_models.clear();
    scene_light.clear();
    vehicle.clear();
    ground_item.clear();
}

// Looked up anew on each call, through the vehicle. The data must be alive and of the trailer type
// before the cast, so callers get either null or a definition they can read.
trailer_vehicle_data_u* trailer_u::definition() const
{
    const vehicle_u* owned = vehicle.get();
    unit_base_t* data = owned ? owned->permanent_vehicle_data.get() : nullptr;
    if (!data || !data->is_alive() ||
        !unit_system_t::inherits_from(data->get_descriptor(), &trailer_vehicle_data_u::unit_descriptor))
        return nullptr;
    return static_cast<trailer_vehicle_data_u*>(data);
}

bool trailer_u::setup(physics_scene_t* target_scene, vehicle_u* owned, vehicle_u*)
{
    // Must be stored first, because definition() reads through this member.
    vehicle = owned;
    const trailer_vehicle_data_u* data = definition();
    // Two wheel positions are the minimum, since the last two in the list become the simulated
    // wheels.
    if (!target_scene || !data || !data->is_usable() || data->rwheel_positions.count() < 2) {
        error("[phys] The trailer has no usable trailer definition; it is not set up.");
        return false;
    }
    // The models come before the physics, so a wrong look or variant stops the set-up before any
    // actor is created.
    if (!create_models())
        return false;
    return create_physics(target_scene, owned);
}

bool trailer_u::create_models()
{
    const trailer_vehicle_data_u* data = definition();
    const vehicle_u* owned = vehicle.get();
    body_model.clear();
    model_desc_u* desc = nullptr;
    if (data->model && data->model->is_alive() &&
        unit_system_t::inherits_from(data->model->get_descriptor(), &model_desc_u::unit_descriptor))
        desc = static_cast<model_desc_u*>(data->model);
    if (desc)
        body_model = desc->create_object(owned->look, owned->variant, nullptr, false);
    if (!body_model) {
        // A save file names the look and variant: a wrong one is the file's fault, not
        // the program's, so the set-up stops with an error instead of the assertion.
        string_fixed_t<16> look, variant;
        token_to_string(&look, owned->look);
        token_to_string(&variant, owned->variant);
        error("[phys] Wrong trailer model! The definition '%s' gives no body model of the look '%s' and the "
              "variant '%s'.",
              data->name.c_str(), look.c_str(), variant.c_str());
        return false;
    }
    // The lamp hookups keep the address of the light word (not the map).
    ptr_map_t state;
    if (!state.insert(&flare_vehicle_u::unit_descriptor, &light_flags))
        error("[phys] No memory for the lamp state of the trailer '%s'.", data->name.c_str());
    body_model->create_hookups(&state);
    // A new trailer stands unhitched, so its model has to start with the matching brace parts.
    show_brace_parts(false);

    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    // A set without its full number of slots is treated like a failed allocation. The trailer then
    // still works, only without its own packets.
    if (set && set->count() == scene_pp_array_t::SLOTS) {
        owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(set);
        // This is the light that update_lighting steers and that the wheels share below.
        scene_light = pp_array_attach_scene_light(set);
        body_model->set_parameter_packets(set, std::move(packet));
    } else {
        delete set;
        warning("[phys] The trailer '%s' has no packets of its own: it is drawn with the scene's.",
                data->name.c_str());
    }

    const unsigned count = data->rwheel_positions.count();
    wheel_models.clear();
    if (!wheel_models.resize(count)) {
        error("[phys] No memory for the wheel models of the trailer '%s'.", data->name.c_str());
        return false;
    }
    model_desc_u* wheel_desc = nullptr;
    if (data->rwheel_model && data->rwheel_model->is_alive() &&
        unit_system_t::inherits_from(data->rwheel_model->get_descriptor(), &model_desc_u::unit_descriptor))
        wheel_desc = static_cast<model_desc_u*>(data->rwheel_model);
    // Without a usable wheel model the slots stay empty and the set-up still succeeds; draw skips
    // empty slots.
    for (unsigned j = 0; j < count && wheel_desc; ++j) {
        wheel_models[j].set(wheel_desc->create_object(int(0), int(0), nullptr, false));
        model_object_u* wheel = static_cast<model_object_u*>(wheel_models[j].get());
        if (!wheel)
            continue;
        scene_pp_array_t* wheel_set = new (std::nothrow) scene_pp_array_t();
        // The wheel model is kept and drawn even when it gets no packet set of its own.
        if (!wheel_set || wheel_set->count() != scene_pp_array_t::SLOTS) {
            delete wheel_set;
            continue;
        }
        owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(wheel_set);
        // The wheels take the body's light in place of their own, so one blend in update_lighting
        // changes the whole trailer together.
        if (scene_light)
            wheel_set->set(PP_SLOT_SCENE_LIGHT, scene_light.get());
        wheel->set_parameter_packets(wheel_set, std::move(packet));
    }
    return true;
}

// Only the last two listed wheels have physics. With six positions, `i` = 0 gives entry 4 and `i`
// = 1 gives entry 5; `i` must be 0 or 1. Without a definition or with fewer than two positions the
// result is the origin.
vec3 trailer_u::simulated_wheel_position(unsigned i) const
{
    const trailer_vehicle_data_u* data = definition();
    if (!data || data->rwheel_positions.count() < 2)
        return vec3(0.0f, 0.0f, 0.0f);
    return data->rwheel_positions[data->rwheel_positions.count() - 2 + i];
}

bool trailer_u::create_physics(physics_scene_t* target_scene, vehicle_u* owned)
{
    (void)owned;
    const trailer_vehicle_data_u* data = definition();
    if (!target_scene || !data)
        return false;
    // Drops whatever an earlier call built, so the physics can be created again.
    release_physics();
    scene = target_scene;
    const char* name = data->name.c_str();
    body = scene->create_dynamic_actor();
    if (!body) {
        error("[phys] The trailer '%s' gets no body.", name);
        return false;
    }
    body->set_centre_offset(BODY_CENTRE_OFFSET);
    // Automatic sleep is off here and for the wheels, so a trailer at rest keeps being simulated.
    body->set_auto_sleep(false);
    body->set_sleeping(false);

    model_coll_u* collision = nullptr;
    if (data->collision && data->collision->is_alive() &&
        unit_system_t::inherits_from(data->collision->get_descriptor(), &model_coll_u::unit_descriptor))
        collision = static_cast<model_coll_u*>(data->collision);
    // Missing shapes are only a warning: the trailer goes on with those it got, which may be none.
    if (!collision || !build_collision_shapes_by_token(collision, vehicle->look, vehicle->variant, scene, body,
                                                       body_shapes))
        warning("[phys] The body of the trailer '%s' lacks some of its collision shapes.", name);
    for (unsigned i = 0; i < body_shapes.count(); ++i) {
        physics_shape_t* shape = body_shapes[i].get();
        shape->set_group(body_group);
        shape->set_material(BODY_MATERIAL);
        shape->set_owner(this);
    }
    // Mass and inertia come from one fixed box, whatever shapes the collision model supplied.
    body->set_mass_box(BODY_MASS, BODY_MASS_BOX);

    // The definition is in world units while shapes and masses take scene units, hence the inverse
    // scale. The brace below uses the same radius.
    const float radius = data->wheel_radius * scene->get_inverse_scale();
    const vec3 origin = scene->to_world(body->get_position());
    for (unsigned i = 0; i < 2; ++i) {
        wheels[i] = scene->create_dynamic_actor();
        // Each object is created only if the one before it exists, so the single test of the joint
        // covers actor, shape and joint.
        wheel_shapes[i] = wheels[i] ? scene->create_shape() : nullptr;
        wheel_joints[i] = wheel_shapes[i] ? scene->create_joint() : nullptr;
        if (!wheel_joints[i]) {
            error("[phys] The trailer '%s' gets no wheel %u.", name, i);
            // A trailer with one wheel is not kept: the body and anything built so far go too.
            release_physics();
            return false;
        }
        physics_actor_dynamic_t* wheel = wheels[i];
        wheel->set_listener(&wheel_listener);
        wheel->set_auto_sleep(false);
        wheel->set_sleeping(false);
        wheel->body_set_mass_sphere(data->wheel_mass, radius);
        wheel_shapes[i]->make_sphere(wheel, radius, nullptr);
        wheel_shapes[i]->set_group(WHEEL_GROUP);
        wheel_shapes[i]->set_owner(this);
        // The joint is anchored with the wheel shifted vertically by `wheel_drop`. Later
        // placements leave the shift out and put the wheels at the bare definition positions.
        const vec3 at = origin + simulated_wheel_position(i) + vec3(0.0f, wheel_drop, 0.0f);
        wheel->set_world_position(at);
        const vec3 up(0.0f, 1.0f, 0.0f);
        wheel_joints[i]->make_hinge2_world(wheel, body, at, up, up);
        wheel_joints[i]->set_suspension_cfm(suspension_softness);
        wheel_joints[i]->set_suspension_erp(SUSPENSION_ERP);
    }
    hook_point = data->hook;

    // The brace is a sphere fixed to the body on its centre line, level with the first wheel and
    // as far along as the hook. With a wheel height of 0.5 and the hook at z = -5 its centre is
    // (0, 0.5, -5). It props up the hook end until hitch disables it; failing to create it does
    // not fail the set-up.
    brace = scene->create_shape();
    if (brace) {
        const vec3 at(0.0f, data->rwheel_positions[0].y, hook_point.z);
        const placement_t local(at * scene->get_inverse_scale(), IDENTITY);
        brace->make_sphere(body, radius, &local);
        brace->set_group(BRACE_GROUP);
        brace->set_material(BRACE_MATERIAL);
        brace->set_owner(this);
    }
    return true;
}

// Uses the render placement, converted to world units. Without a body it gives the origin,
// unturned.
placement_t trailer_u::get_placement() const
{
    if (!body)
        return placement_t(vec3(0.0f, 0.0f, 0.0f), IDENTITY);
    return body->placement_to_world(body->get_render_placement());
}

// The position is midway between the two simulated wheels, the orientation is the body's. Without
// both wheels it falls back to the body's placement.
placement_t trailer_u::get_center_placement() const
{
    placement_t at = get_placement();
    if (!wheels[0] || !wheels[1])
        return at;
    const vec3 a = wheels[0]->placement_to_world(wheels[0]->get_render_placement()).position;
    const vec3 b = wheels[1]->placement_to_world(wheels[1]->get_render_placement()).position;
    at.position = (a + b) * 0.5f;
    return at;
}

// `hook_point` is relative to the body, so it is turned by the body's orientation before the
// position is added.
vec3 trailer_u::get_world_hook() const
{
    const placement_t at = get_placement();
    return at.position + at.orientation.rotate(hook_point);
}

// Body and wheels have to move together: a wheel left behind would be dragged along by its
// suspension joint.
void trailer_u::set_world_placement(const placement_t& placement)
{
    if (!body)
        return;
    body->set_world_placement(placement);
    for (unsigned i = 0; i < 2; ++i) {
        if (wheels[i])
            wheels[i]->set_world_placement(placement_t(
                placement.position + placement.orientation.rotate(simulated_wheel_position(i)), placement.orientation));
    }
}

// Only positions change. The wheel offsets are turned by the body's current orientation, and the
// wheels' own orientation is left to on_wheel_step.
void trailer_u::set_world_position(const vec3& position)
{
    if (!body)
        return;
    body->set_world_position(position);
    const quat_t turn = body->get_render_orientation();
    for (unsigned i = 0; i < 2; ++i) {
        if (wheels[i])
            wheels[i]->set_world_position(position + turn.rotate(simulated_wheel_position(i)));
    }
}

// The part `brace_on` shows while the trailer stands alone and `brace_off` while it is hitched. A
// negative index means the model lacks that part, and it is skipped.
void trailer_u::show_brace_parts(bool hitched)
{
    model_geom_u* geometry = body_model ? body_model->get_geom() : nullptr;
    if (!geometry)
        return;
    const int on = geometry->find_part_by_name("brace_on");
    const int off = geometry->find_part_by_name("brace_off");
    if (on >= 0)
        body_model->set_part_visible(unsigned(on), !hitched);
    if (off >= 0)
        body_model->set_part_visible(unsigned(off), hitched);
}

void trailer_u::hitch(physics_actor_t* actor, const vec3& position)
{
    if (!body || !scene)
        return;
    // The vehicle is about to carry this end, so the prop must no longer collide with the ground.
    if (brace)
        brace->disable();
    const vec3 hook = get_world_hook();
    // Shifts the whole trailer so that its hook lands on `position`. With the hook at z = -5 and
    // the target at z = -6, everything moves by -1. This has to precede the joint, which would
    // otherwise start stretched and jerk the bodies together.
    set_world_position(get_placement().position + (position - hook));
    // An earlier joint is removed first, so hitching again replaces it instead of holding the
    // trailer twice.
    delete hitch_joint;
    hitch_joint = scene->create_joint();
    // The joint is created empty; if it cannot be tied to both actors it is deleted, so
    // `hitch_joint` never keeps an unusable joint.
    if (hitch_joint && !hitch_joint->make_ball(body, actor, scene->to_local(position))) {
        delete hitch_joint;
        hitch_joint = nullptr;
    }
    show_brace_parts(true);
}

// Undoes hitch: the joint goes and the brace collides again. On a trailer that is not hitched it
// has no further effect.
void trailer_u::unhitch()
{
    delete hitch_joint;
    hitch_joint = nullptr;
    show_brace_parts(false);
    if (brace)
        brace->enable();
}

void trailer_u::on_wheel_step(physics_actor_t* actor)
{
    if (!body || !scene)
        return;
    physics_actor_dynamic_t* wheel = nullptr;
    for (physics_actor_dynamic_t* w : wheels)
        if (w == actor)
            wheel = w;
    if (!wheel)
        return;
    // The wheel takes the body's orientation before its local velocity is read, so that x below
    // means sideways to the trailer and z lengthwise.
    wheel->set_orientation(body->get_orientation());
    if (wheel->is_sleeping())
        wheel->set_sleeping(false);
    // The sphere is kept from rolling. Its hold on the ground comes from the force below, and the
    // visible roll is worked out in update_base.
    wheel->body_set_angular_velocity(vec3(0.0f, 0.0f, 0.0f));
    const vec3 v = wheel->get_local_velocity() * scene->get_scale();
    const float limit = slide_limit * grip_factor;
    // The force opposes the sideways slide but stops growing at the limit, so a fast slide is not
    // halted at once. With a limit of 1, a slide of 3 and a step count of 50 it is -1 * 30 * 50 =
    // -1500.
    const float fx = -clampf(v.x, limit);
    // An attached trailer runs freely lengthwise, so the vehicle can pull it; a detached one is
    // held in this direction too.
    const float fz = is_attached() ? 0.0f : -clampf(v.z, limit);
    const float n = float(scene->get_step_count());
    wheel->add_relative_force(vec3(fx * WHEEL_FORCE_FACTOR * n, 0.0f, fz * WHEEL_FORCE_FACTOR * n));
}

void trailer_u::on_body_contact(physics_shape_t*, physics_shape_t*, const vec3&, const vec3&) {}

// Takes the largest extent on each axis over the shapes and ignores where they sit. Two boxes of
// length 6 placed end to end give 6, not 12.
vec3 trailer_u::get_size() const
{
    const float scale = scene ? scene->get_scale() : 1.0f;
    vec3 largest(0.0f, 0.0f, 0.0f);
    for (unsigned i = 0; i < body_shapes.count(); ++i) {
        const physics_shape_t* shape = body_shapes[i].get();
        const float* d = shape->get_dimensions();
        // Shapes that are neither box nor capsule keep this zero extent and do not affect the
        // result. A capsule's length counts along z.
        vec3 extent(0.0f, 0.0f, 0.0f);
        if (shape->get_kind() == physics_shape_t::KIND_BOX)
            extent = vec3(d[0], d[1], d[2]);
        else if (shape->get_kind() == physics_shape_t::KIND_CAPSULE)
            extent = vec3(d[0], d[0], d[1]);
        largest = largest.max(extent * scale);
    }
    return largest;
}

void trailer_u::probe_ground()
{
    // Reset before any early return, so a probe that finds nothing also waits a full period.
    probe_timer = PROBE_PERIOD;
    if (!body || !scene)
        return;
    // The probe's ray group sees everything but the trailer bodies; the setting is the
    // scene's own and stays for every later user of group 0.
    scene->set_group_collision_all(PROBE_RAY_GROUP, true);
    scene->set_group_collision(PROBE_RAY_GROUP, TRAILER_BODY_GROUP, false);
    scene->set_group_collision(PROBE_RAY_GROUP, TRAFFIC_TRAILER_GROUP, false);
    physics_ray_hit_t hit;
    const vec3 start = scene->to_world(body->get_position()) + vec3(0.0f, PROBE_RISE, 0.0f);
    // On a miss the last ground group, grip and item stay in force.
    if (!scene->ray_cast(PROBE_RAY_GROUP, start, vec3(0.0f, -1.0f, 0.0f), PROBE_LENGTH, &hit) || !hit.shape)
        return;
    const uint32_t group = hit.shape->get_group();
    // Over other groups the last surface item is kept, while the group and the grip still follow
    // the hit.
    if (group >= FIRST_SURFACE_GROUP && group <= LAST_SURFACE_GROUP)
        ground_item = static_cast<unit_base_t*>(hit.shape->get_owner());
    ground_group = group;
    grip_factor = grip_of_group(group);
}

void trailer_u::update_lighting(float frame_time)
{
    pp_scene_light_u* light = scene_light.get();
    if (!light)
        return;
    // A running blend is finished before a new light is chosen, so short changes of ground do not
    // restart it.
    if (light->is_blending()) {
        light->update_blend(frame_time);
        return;
    }
    // The ground shapes of the surface groups belong to their map items.
    kdop_item_u* item = static_cast<kdop_item_u*>(ground_item.get());
    // Zone 0 means no tunnel; tunnel lights are counted from 0, so zone 1 uses light 0.
    const uint32_t zone = item && item->get_type() == KIT_road ? static_cast<road_item_u*>(item)->get_light_zone() : 0u;
    if (pp_scene_light_u* tunnel = zone != 0 ? scene_tunnel_light(zone - 1) : nullptr) {
        // Comparing the master first keeps the blend from being started again on every frame in
        // the same tunnel.
        if (light->get_master() != tunnel)
            light->blend_to(tunnel, 1.0f);
        return;
    }
    pp_scene_light_u* sun = scene_sun_light();
    if (!sun)
        return;
    // Without a ground item the trailer counts as fully lit.
    const float factor = item ? item->get_shade_factor(get_placement().position) : 1.0f;
    // Coming from another light needs a blend. Under the same sun only the factor changes, and
    // small steps are ignored: 0.50 to 0.505 is skipped, 0.50 to 0.52 is taken.
    if (light->get_master() != sun)
        light->blend_to(sun, factor);
    else if (item && std::fabs(factor - light->get_factor()) >= LIGHT_FACTOR_STEP)
        light->set_factor(factor);
}

void trailer_u::update_base(float frame_time)
{
    if (!body)
        return;
    const placement_t at = get_placement();
    vec3 forward = at.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    forward.normalize();
    // The speed is signed along the trailer's forward axis, so reversing turns the wheels back.
    const float speed = forward.dot(body->body_get_linear_velocity() * (scene ? scene->get_scale() : 1.0f));
    const trailer_vehicle_data_u* data = definition();
    // The fallback radius of 1 keeps the division below from failing on a missing or zero radius.
    const float radius = data && data->wheel_radius > 0.0f ? data->wheel_radius : 1.0f;
    // Distance over radius is the turn in radians: 0.1 s at speed 10 with radius 0.5 gives 2,
    // about 114.6 degrees. The remainder keeps the angle small and keeps its sign.
    wheel_angle = std::fmod(wheel_angle + frame_time * speed / radius * RAD_TO_DEG, 360.0f);
    update_lighting(frame_time);
    // The lighting above has used the ground item of an earlier probe; a new one takes effect on
    // the next frame.
    probe_timer -= frame_time;
    if (probe_timer < 0.0f)
        probe_ground();
}

void trailer_u::update(float frame_time)
{
    update_base(frame_time);
}

void trailer_u::draw(bool full_detail)
{
    if (!body || !body_model)
        return;
    const placement_t at = get_placement();
    body_model->get_placement_node()->set_relative(at);
    if (body_model->is_visible())
        body_model->draw();
    // Without full detail only the body is drawn.
    if (!full_detail || !wheels[0] || !wheels[1])
        return;
    const trailer_vehicle_data_u* data = definition();
    const unsigned count = data ? data->rwheel_positions.count() : 0;
    const quat_t spin = axis_angle(vec3(1.0f, 0.0f, 0.0f), wheel_angle * DEG_TO_NEG_RAD);
    const quat_t mirror = axis_angle(vec3(0.0f, 1.0f, 0.0f), PI);
    for (unsigned j = 0; j < count && j < wheel_models.count(); ++j) {
        model_object_u* model = static_cast<model_object_u*>(wheel_models[j].get());
        if (!model)
            continue;
        // Even wheels follow simulated wheel 0, odd ones wheel 1.
        const unsigned k = j & 1;
        placement_t base = wheels[k]->placement_to_world(wheels[k]->get_render_placement());
        // Wheels without physics borrow the position of the simulated wheel on their side and are
        // shifted along the trailer. With six wheels, wheel 2 stands at wheel 4's place moved by
        // z[2] - z[4], so it shares that wheel's suspension travel. The unsigned subtraction needs
        // the two positions that setup demands.
        if (j < count - 2) {
            const float dz = data->rwheel_positions[j].z - data->rwheel_positions[count - 2 + k].z;
            base.position = base.position + at.orientation.rotate(vec3(0.0f, 0.0f, dz));
        }
        base.orientation = base.orientation * spin;
        // One model serves both sides, so even wheels are turned half round. Multiplied in last,
        // the half turn acts on the model first, and the spin still runs about the trailer's x
        // axis: both sides roll the same way.
        if ((j & 1) == 0)
            base.orientation = base.orientation * mirror;
        model->get_placement_node()->set_relative(base);
        model->draw();
    }
}

}  // namespace morva
