// trailer kinds: the player's trailer (drag, wear, hook and hitch tests), the double trailer, the traffic trailer's proxy and offences; registration
#include <algorithm>
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/economy/player.h"
#include "game/game_proc.h"
#include "game/management/item/kdop_item.h"
#include "game/models/model_geom.h"
#include "game/models/model_object.h"
#include "game/scene/projection_draw.h"
#include "game/management/base_ctrl.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_links.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

namespace {

// A trailer is lost past 108° against what pulls it, or tilted past 50°.
constexpr float MAX_HITCH_ANGLE = 1.8849556f;
// This is the cosine of 50°. The y of the body's rotated up vector is 1 when upright and falls to
// 0.643 at a tilt of 50° to any side, so one comparison covers roll and pitch alike.
constexpr float MIN_UPRIGHT_Y = 0.64278758f;
// Hooks within 1.2 units count as near.
constexpr float HOOK_NEAR_SQUARED = 1.44f;
// The items around a trailer build what they need under it within these extents.
const vec3 NEAR_ITEM_EXTENTS(2.0f, 2.0f, 6.0f);
// The player's truck, and the groups traffic trailers change between.
constexpr uint32_t PLAYER_TRUCK_GROUP = 1;
// Traffic trailers start in group 10, set in their constructor. This is the group trailer_u gives
// its own body by default, so a loose traffic trailer ends up grouped like a plain one.
constexpr uint32_t LOOSE_TRAILER_GROUP = 4;
constexpr uint32_t OFFENCE_TOUCHING_TRAILER = 0;
constexpr float OFFENCE_AMOUNT = 20.0f;
constexpr float POLICE_QUIET_SECONDS = 5.0f;
// Traffic proxies: steps per second of the follow step, the largest believable speed of
// the hitch point (squared, per step), the proxy's lag that breaks the hitch (squared) and
// the most the motor corrects a lag by.
constexpr float FOLLOW_RATE = 30.0f;
// The root is about 55.56 units per second. At 30 steps per second that is a move of 1.85 units
// between two calls; a longer one counts as a jump and not as driving.
constexpr float MAX_POINT_SPEED_SQUARED = 3086.42f;
constexpr float MAX_LAG_SQUARED = 4.0f;
// The cap applies after the lag has been multiplied by FOLLOW_RATE, so it is a speed of 0.2 units
// per second, reached from a lag of only about 0.0067 units.
constexpr float MAX_CORRECTION = 0.2f;
constexpr float PROXY_MASS = 100.0f;
constexpr float PROXY_RADIUS = 1.0f;

// Forward is negative z, so +z points to the rear; the drag's signs and the rear trailer's shift
// depend on this.
const vec3 FORWARD(0.0f, 0.0f, -1.0f);
const vec3 UP(0.0f, 1.0f, 0.0f);

// The descriptor is tested before the cast because the current controller need not be a
// game_ctrl_u; callers must accept null.
game_ctrl_u* current_game_ctrl()
{
    base_ctrl_u* ctrl = base_ctrl_current();
    if (!ctrl || !ctrl->is_alive() || !unit_system_t::inherits_from(ctrl->get_descriptor(), &game_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<game_ctrl_u*>(ctrl);
}

// The current world's live player truck, or null.
physics_vehicle_4wheel_u* player_truck()
{
    base_ctrl_u* ctrl = base_ctrl_current();
    game_actor_u* actor = ctrl ? ctrl->get_player_actor() : nullptr;
    return actor ? actor->live_truck() : nullptr;
}

// The result is in world units: the body's velocity times the scene's scale. A shape without an
// actor counts as standing still, so a contact with one is measured by the other shape's speed
// alone.
vec3 shape_velocity(const physics_shape_t* shape)
{
    const physics_actor_t* actor = shape ? shape->get_actor() : nullptr;
    if (!actor)
        return vec3(0.0f, 0.0f, 0.0f);
    const physics_scene_t* scene = shape->get_scene();
    return actor->body_get_linear_velocity() * (scene ? scene->get_scale() : 1.0f);
}

void visit_near_items(const placement_t& at)
{
    if (base_ctrl_u* ctrl = base_ctrl_current())
        ctrl->visit_items_near(at.position, NEAR_ITEM_EXTENTS);
}

}  // namespace

MV_UNIT_DEFINE(trailer_actor_u)
MV_UNIT_DEFINE(trailer_double_actor_u)
MV_UNIT_DEFINE(trailer_traffic_u)

// --- the player's trailer ---

bool trailer_actor_u::setup(physics_scene_t* target_scene, vehicle_u* owned, vehicle_u* second)
{
    // The base set-up comes first because it makes the body shapes and the body model that the
    // steps below read.
    if (!trailer_u::setup(target_scene, owned, second))
        return false;
    for (unsigned i = 0; i < body_shapes.count(); ++i)
        body_shapes[i]->set_listener(&contact_listener);
    // The shadow under the body: half the width to either side, the body model's
    // bounding radius ahead and behind, from 30 m down to 1.5 m up.
    shadow.clear();
    shadow.set(get_system()->create_unit(projected_texture::unit_descriptor));
    if (projected_texture* made = shadow.get()) {
        made->set_material(string("/material/decal/proj_shadow.mat"));
        made->offset = vec3(0.0f, 0.0f, 0.0f);
        const vec3 size = get_size();
        // Radius 1 is the fallback when the body model has no geometry.
        sphere_t sphere{vec3(0.0f, 0.0f, 0.0f), 1.0f};
        if (model_geom_u* geometry = body_model ? body_model->get_geom() : nullptr)
            geometry->get_bounding_sphere(-1, &sphere);
        const float r = sphere.radius;
        made->box_min = vec3(-0.5f * size.x, -30.0f, -r);
        made->box_max = vec3(0.5f * size.x, 1.5f, r);
        // The scale is the inverse of a slightly enlarged box. With a width of 2.5 and a radius of
        // 7 the box spans x -1.25 to 1.25 and z -7 to 7, and the scales are 1/3.25 and 1/16.45.
        // The tests avoid a division by zero, since get_size() gives 0 for a trailer without
        // shapes.
        made->texture_scale = vec3(size.x > 0.0f ? 1.0f / (1.3f * size.x) : 1.0f, 1.0f, r > 0.0f ? 1.0f / (2.35f * r) : 1.0f);
    }
    return true;
}

bool trailer_actor_u::prepare_shadow(rect_t* rect, mat4* texture, const viewport_t& view)
{
    projected_texture* projector = shadow.get();
    base_ctrl_u* ctrl = base_ctrl_current();
    unit_base_t* camera = ctrl ? ctrl->active_camera.get() : nullptr;
    if (!projector || !body || !camera)
        return false;
    const placement_t at = get_placement();
    const vec3 centre = at.position + at.orientation.rotate(projector->offset);
    vec3 corners[8];
    projection_gather(corners, projector, centre, at.orientation, actor::frame_time());
    // The corners' heights kept within the receivers' (when there are any), their depths
    // within the view's near and far distances.
    const kdop_node_t& bounds = projector->update_bounds();
    const mat4 view_projection = projection_view_matrix(view);
    vec3 images[8];
    for (unsigned i = 0; i < 8; ++i) {
        vec3 corner = corners[i];
        // A minimum above the maximum means empty bounds. The corner then keeps its height, and
        // std::clamp is not called with reversed limits, which would be undefined.
        if (bounds.minimum[1] <= bounds.maximum[1])
            corner.y = std::clamp(corner.y, bounds.minimum[1], bounds.maximum[1]);
        const vec4 clip = projection_clip(view_projection, corner);
        // Clamping w keeps a corner behind or very near the camera from flipping its sign or
        // blowing up in the division. The std::max keeps the limits in order even if the far
        // distance is below the near one.
        const float w = std::clamp(clip.w, view.near_plane, std::max(view.near_plane, view.far_plane));
        images[i] = w > 0.0f ? vec3(clip.x / w, clip.y / w, 0.0f) : vec3(0.0f, 0.0f, 0.0f);
    }
    // The matrix is written even when the rectangle test below fails, so a caller must go by the
    // return value.
    projection_texture_matrix(texture, projector, centre, at.orientation);
    return projection_screen_rect(rect, view, images, 8);
}

void trailer_actor_u::draw_shadow(r_context_t* context)
{
    game_proc_t* process = game_proc_t::get();
    if (!process || !body || !shadow)
        return;
    // A trailer on its side or roof casts none.
    if (std::fabs(get_placement().orientation.rotate(vec3(0.0f, 1.0f, 0.0f)).y) < 0.5f)
        return;
    // Both stay unset until prepare_shadow() fills them, so they are read only after it returns
    // true.
    rect_t rect;
    mat4 texture;
    if (prepare_shadow(&rect, &texture, process->view))
        projection_draw(context, process->view, shadow.get(), rect, texture);
}

void trailer_actor_u::remove_shadow_receiver(kdop_item_u* item)
{
    // The projector knows its receivers by the item's segment, so that is what is removed and not
    // the item itself.
    if (projected_texture* projector = shadow.get(); projector && item)
        projector->remove_receiver(item->get_segment());
}

void trailer_actor_u::update(float frame_time)
{
    trailer_u::update(frame_time);
    if (body)
        visit_near_items(get_placement());
}

// The drag is added on each wheel notification, so with both wheels reporting it acts twice per
// fixed step. It grows with the square root of the speed along the trailer and points against the
// motion.
void trailer_actor_u::on_wheel_step(physics_actor_t* wheel)
{
    trailer_u::on_wheel_step(wheel);
    const trailer_vehicle_data_u* data = definition();
    if (!body || !scene || !data)
        return;
    const vec3 v = body->get_local_velocity() * scene->get_scale();
    // Forward speed is positive here because forward is -z. At s = 25 the local force is 1000 * 5
    // * 0.1 = 500 towards +z, the rear; at s = -4 it is -200, towards the front.
    const float s = -v.z;
    // The mass only switches the drag on or off; its amount does not enter the force.
    const float k = data->mass != 0.0f ? 1000.0f : 0.0f;
    const float sign = s > 0.0f ? 1.0f : (s < 0.0f ? -1.0f : 0.0f);
    vec3 force = body->get_orientation().rotate(vec3(0.0f, 0.0f, k * sign * std::sqrt(std::fabs(s)) * 0.1f));
    // When the trailer climbs, the backward force also points down. That part is dropped so that
    // drag does not press the body into the road; an upward part is kept.
    if (force.y < 0.0f)
        force.y = 0.0f;
    body->add_force(force);
}

// Wear is booked whether or not the trailer is hitched, while the impact is passed on only when it
// is. The rear trailer of a double runs this too, and its contacts wear the same assigned trailer.
void trailer_actor_u::on_body_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position,
                                      const vec3&)
{
    const float speed = (shape_velocity(other) - shape_velocity(own)).length();
    if (game_ctrl_u* ctrl = current_game_ctrl()) {
        player_u* player = ctrl->economy ? ctrl->economy->player.get() : nullptr;
        vehicle_u* assigned = player ? player->assigned_trailer.get() : nullptr;
        if (player && player->current_job && assigned) {
            // Each reported contact point adds to the wear. With a fragility of 0.5 and a relative
            // speed of 10 that is 1.5 * 10 * 0.0001 = 0.0015, and the total stops at 1.
            const float wear = assigned->trailer_wear + (1.0f + player->current_job->fragility) * speed * 0.0001f;
            assigned->trailer_wear = wear < 1.0f ? wear : 1.0f;
        }
    }
    if (!is_attached())
        return;
    vehicle_player_link_t* link = vehicle_player_link();
    // The trailer's shape may arrive as either argument, so the foreign one is found by comparing
    // actors.
    physics_shape_t* foreign = own->get_actor() == body ? other : own;
    if (link && foreign->get_group() != 20)
        link->receive_impact(foreign, scene ? scene->to_world(position) : position);
}

bool trailer_actor_u::check_hitch()
{
    const physics_vehicle_4wheel_u* truck = player_truck();
    if (!truck || !body)
        return true;
    const placement_t at = get_placement();
    const vec3 a = at.orientation.rotate(FORWARD);
    const vec3 b = truck->get_placement().orientation.rotate(FORWARD);
    // The angle is taken between the two full forward vectors, so a difference in pitch counts as
    // well as one in heading.
    if (std::fabs(vec3_angle(a, b)) > MAX_HITCH_ANGLE)
        return false;
    return at.orientation.rotate(UP).y >= MIN_UPRIGHT_Y;
}

bool trailer_actor_u::is_hook_near()
{
    // A trailer turned or tilted too far is refused however close the hooks are. check_hitch()
    // also returns true without a truck, so the truck is tested again below.
    if (!check_hitch())
        return false;
    const physics_vehicle_4wheel_u* truck = player_truck();
    const driveable_vehicle_data_u* data = truck ? truck->definition.get() : nullptr;
    if (!data || !body)
        return false;
    const placement_t at = truck->get_placement();
    const vec3 truck_hook = at.position + at.orientation.rotate(data->thook_position);
    // Squared lengths save the root: hooks 1.0 apart pass with 1.0 against 1.44, while 1.3 apart
    // gives 1.69 and fails.
    return (truck_hook - get_world_hook()).length_squared() <= HOOK_NEAR_SQUARED;
}

// --- the double trailer ---

trailer_double_actor_u::trailer_double_actor_u(unit_system_t* system) : trailer_actor_u(system)
{
    double_flag = true;
}

void trailer_double_actor_u::destroy()
{
    // The second trailer's hitch joint is tied to this body, so it must be gone before the base
    // releases the body.
    second_trailer.clear();
    _destroy_attributes(unit_descriptor);
    trailer_actor_u::destroy();
}

vec3 trailer_double_actor_u::second_hitch_point() const
{
    const trailer_vehicle_data_u* data = definition();
    const placement_t at = get_placement();
    // Without a definition the point falls back to the body's own position.
    return at.position + at.orientation.rotate(data ? data->thook_position : vec3(0.0f, 0.0f, 0.0f));
}

bool trailer_double_actor_u::setup(physics_scene_t* target_scene, vehicle_u* owned, vehicle_u* second)
{
    if (!trailer_actor_u::setup(target_scene, owned, second))
        return false;
    second_trailer.clear();
    if (!second)
        return true;
    // The rear is a plain trailer_actor_u and gets no second vehicle, so the chain ends at two
    // trailers.
    second_trailer.set(get_system()->create_unit(trailer_actor_u::unit_descriptor));
    trailer_actor_u* rear = second_trailer.get();
    if (!rear || !rear->setup(target_scene, second, nullptr)) {
        // A rear trailer that cannot be made leaves the first one working alone.
        second_trailer.clear();
        return true;
    }
    // Hitching also moves the rear trailer so that its hook meets this point, so it needs no
    // placing beforehand.
    rear->hitch(body, second_hitch_point());
    return true;
}

void trailer_double_actor_u::update(float frame_time)
{
    trailer_actor_u::update(frame_time);
    if (trailer_actor_u* rear = second_trailer.get()) {
        rear->set_light_flags(light_flags);
        // Only the base part of the update runs for the rear: wheels, lighting and ground probe.
        // The visit to nearby items is made for the first trailer alone. The light flags are
        // copied first so both show the same lights.
        rear->update_base(frame_time);
    }
}

void trailer_double_actor_u::draw(bool full_detail)
{
    trailer_actor_u::draw(full_detail);
    if (trailer_actor_u* rear = second_trailer.get())
        rear->draw(full_detail);
}

void trailer_double_actor_u::draw_shadow(r_context_t* context)
{
    trailer_actor_u::draw_shadow(context);
    if (trailer_actor_u* rear = second_trailer.get())
        rear->draw_shadow(context);
}

void trailer_double_actor_u::set_world_placement(const placement_t& placement)
{
    trailer_actor_u::set_world_placement(placement);
    trailer_actor_u* rear = second_trailer.get();
    const trailer_vehicle_data_u* data = definition();
    if (!rear || !rear->is_set_up() || !data)
        return;
    // The shift runs along the trailer's length only. With thook_position.z at 5 and hook.z at -4
    // the rear goes 9 units back along +z, in line with the first.
    const vec3 shift = placement.orientation.rotate(vec3(0.0f, 0.0f, data->thook_position.z - data->hook.z));
    rear->set_world_placement(placement_t(placement.position + shift, placement.orientation));
    // The old joint was made for the old positions, so it is dropped and made anew. A lost rear
    // trailer is moved along but stays unhitched.
    rear->unhitch();
    if (!lost)
        rear->hitch(body, second_hitch_point());
}

void trailer_double_actor_u::set_world_position(const vec3& position)
{
    // The old point must be read before the base moves the body, because the difference between
    // the two points is what the rear is moved by.
    const vec3 before = second_hitch_point();
    trailer_actor_u::set_world_position(position);
    trailer_actor_u* rear = second_trailer.get();
    if (!rear || !rear->is_set_up() || !body)
        return;
    // The render placement follows the new position only after a step: the move is the
    // body's position change turned into where the hook goes.
    const placement_t at = get_placement();
    const vec3 after = position + at.orientation.rotate(definition() ? definition()->thook_position : vec3());
    rear->set_world_position(rear->get_placement().position + (after - before));
}

vec3 trailer_double_actor_u::get_size() const
{
    vec3 size = trailer_actor_u::get_size();
    // Only the length changes, so the shadow box in setup(), which uses the width, is the same as
    // for a single trailer.
    size.z *= 2.0f;
    return size;
}

bool trailer_double_actor_u::check_hitch()
{
    const bool result = trailer_actor_u::check_hitch();
    trailer_actor_u* rear = second_trailer.get();
    if (lost || !rear || !rear->is_set_up() || !body)
        return result;
    const vec3 a = get_placement().orientation.rotate(FORWARD);
    const vec3 b = rear->get_placement().orientation.rotate(FORWARD);
    if (std::fabs(vec3_angle(a, b)) <= MAX_HITCH_ANGLE)
        return result;
    rear->unhitch();
    // Once set, this ends the angle test for later calls, so the loss is handled once, and it
    // keeps set_world_placement() from hitching the rear again.
    lost = true;
    // Without a player truck there is nobody to tell and nothing to drop, so the first trailer
    // counts as still hitched.
    if (!player_truck())
        return true;
    // The player's display says so; the truck then drops the first trailer too and says
    // it again.
    base_ctrl_u* world = base_ctrl_current();
    game_actor_u* player = world ? world->get_player_actor() : nullptr;
    if (game_hud_t* hud = player && player->is_alive() ? player->get_hud() : nullptr)
        hud->show_message("@@ui_trailer_lost@@", 5.0f);
    return false;
}

// --- the traffic trailer ---

trailer_traffic_u::trailer_traffic_u(unit_system_t* system) : trailer_u(system)
{
    // These replace the base defaults before setup() runs. The group lasts until unhitch() changes
    // the shapes to LOOSE_TRAILER_GROUP.
    body_group = 10;
    wheel_drop = 0.0f;
    slide_limit = 8.0f;
    suspension_softness = 0.0006f;
}

trailer_traffic_u::~trailer_traffic_u()
{
    // Running this again after destroy() does no harm, because the pointers are null by then.
    release_proxy();
}

void trailer_traffic_u::destroy()
{
    release_proxy();
    _destroy_attributes(unit_descriptor);
    trailer_u::destroy();
}

void trailer_traffic_u::release_proxy()
{
    // Joints go before the actors they join: first the motor, then the hitch joint, then the
    // proxy. Clearing the base's hitch_joint also makes is_attached() false and prevents a second
    // delete.
    delete proxy_motor;
    proxy_motor = nullptr;
    // The hitch joint holds the proxy: it goes first.
    if (proxy) {
        delete hitch_joint;
        hitch_joint = nullptr;
    }
    delete proxy;
    proxy = nullptr;
}

bool trailer_traffic_u::setup(physics_scene_t* target_scene, vehicle_u* owned, vehicle_u* second)
{
    if (!trailer_u::setup(target_scene, owned, second))
        return false;
    release_proxy();
    proxy = scene->create_dynamic_actor();
    if (!proxy) {
        error("[phys] The traffic trailer gets no proxy body.");
        return false;
    }
    proxy->body_set_mass_sphere(PROXY_MASS, PROXY_RADIUS * scene->get_scale());
    proxy->set_gravity_enabled(false);
    // The proxy must stay awake, since it moves only by the velocities that follow_hitch_point()
    // gives its motor.
    proxy->set_auto_sleep(false);
    proxy->set_sleeping(false);
    proxy_motor = scene->create_joint();
    if (proxy_motor &&
        !proxy_motor->make_linear_motor(proxy, nullptr, vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f),
                                        vec3(0.0f, 0.0f, 1.0f))) {
        // A failed motor does not fail the set-up. follow_hitch_point() then sets no velocity but
        // still checks the lag.
        delete proxy_motor;
        proxy_motor = nullptr;
    }
    for (unsigned i = 0; i < body_shapes.count(); ++i)
        body_shapes[i]->set_listener(&contact_listener);
    return true;
}

void trailer_traffic_u::update(float frame_time)
{
    trailer_u::update(frame_time);
    if (body)
        visit_near_items(get_placement());
    police_cooldown = police_cooldown - frame_time > 0.0f ? police_cooldown - frame_time : 0.0f;
}

void trailer_traffic_u::hitch(physics_actor_t*, const vec3& position)
{
    // After an unhitch the proxy is gone: there is nothing to hitch to.
    if (!proxy || !scene)
        return;
    // Target and proxy start at the same point, so the first follow step sees no lag. The proxy is
    // placed before the base hitch joins the trailer to it.
    hitch_target = position;
    proxy->set_world_position(position);
    trailer_u::hitch(proxy, position);
}

// The motor's velocity is the point's own speed plus a small correction for the proxy's lag. If
// the point moves 0.5 units and the proxy lags by 0.1, d is 15 and e is cut from 3 to 0.2 units
// per second.
void trailer_traffic_u::follow_hitch_point(const vec3& position)
{
    if (!proxy || !scene || !is_attached())
        return;
    const vec3 c = scene->to_world(proxy->get_position());
    vec3 e = (hitch_target - c) * FOLLOW_RATE;
    const float e_length = e.length();
    // The length test avoids dividing by zero when the proxy is exactly on its target.
    if (e_length > 0.0f)
        e = e * ((e_length < MAX_CORRECTION ? e_length : MAX_CORRECTION) / e_length);
    const vec3 d = (position - hitch_target) * FOLLOW_RATE;
    const vec3 old_target = hitch_target;
    // The target is updated before the early return, so the next call measures from the new point.
    // After a jump of 1.9 units the motor keeps its old velocity for this call; a jump that leaves
    // the proxy more than 2 behind breaks the hitch on the next one.
    hitch_target = position;
    if (d.length_squared() > MAX_POINT_SPEED_SQUARED)
        return;
    // The lag is measured to the previous target, the one the proxy was last driven towards, and
    // not to the point just given.
    if ((old_target - c).length_squared() > MAX_LAG_SQUARED) {
        unhitch();
        return;
    }
    // Both speeds are in world units, and the inverse scale turns them into the scene's own.
    if (proxy_motor)
        proxy_motor->set_motor_velocity((d + e) * scene->get_inverse_scale());
}

// This is final until setup() makes a new proxy, because hitch() does nothing without one.
void trailer_traffic_u::unhitch()
{
    trailer_u::unhitch();
    release_proxy();
    for (unsigned i = 0; i < body_shapes.count(); ++i)
        body_shapes[i]->set_group(LOOSE_TRAILER_GROUP);
}

// Unlike the player's version this tests the tilt alone, and a failed test unhitches at once
// instead of leaving it to the caller.
bool trailer_traffic_u::check_hitch()
{
    if (!body || get_placement().orientation.rotate(UP).y >= MIN_UPRIGHT_Y)
        return true;
    unhitch();
    return false;
}

void trailer_traffic_u::on_body_contact(physics_shape_t* own, physics_shape_t* other, const vec3&, const vec3&)
{
    if (police_cooldown > 0.0f)
        return;
    // Either shape may be the truck's, so both groups are tested. Other contacts leave the quiet
    // time untouched.
    if (own->get_group() != PLAYER_TRUCK_GROUP && other->get_group() != PLAYER_TRUCK_GROUP)
        return;
    if (vehicle_police_link_t* police = vehicle_police_link())
        police->add_offence(OFFENCE_TOUCHING_TRAILER, OFFENCE_AMOUNT);
    // The quiet time starts even when there is no police link to report to. It runs down in
    // update(), so a lasting touch counts once per 5 seconds and not at every contact point.
    police_cooldown = POLICE_QUIET_SECONDS;
}

}  // namespace morva
