// traffic vehicle models and decals: the models made after the spawn, their paint and scene light, drawing them by detail level, and the shadow and headlight quads in two batches
#include <cmath>
#include <new>

#include "game/management/item/road_item.h"
#include "game/models/model_desc.h"
#include "game/models/model_object.h"
#include "game/models/ptr_map.h"
#include "game/physics/physics_actor.h"
#include "game/render/render_packets.h"
#include "game/scene/effect_packets.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/scene.h"
#include "game/scene/scene_lights.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_roads.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// Both materials are fetched by path in make_decal_proto; a path that cannot be loaded is reported
// there and the batch keeps no material of its own.
const char* const SHADOW_MATERIAL = "/material/decal/traffic_shadow.mat";
const char* const HEADLIGHT_MATERIAL = "/material/decal/ai_light.mat";
constexpr uint32_t WHITE = 0xFFFFFFFFu;
// Written into producer[1] of a batch's packet. The stream callbacks test for DECAL_SHADOW and
// treat any other value as the headlight batch, so a third kind of decal needs more than a new
// constant.
constexpr uint32_t DECAL_SHADOW = 0;
constexpr uint32_t DECAL_HEADLIGHT = 1;
// A crashed body whose up axis leans further than this lies on its side or roof: no decals.
constexpr float UPRIGHT = 0.7f;
// A crashed body this far above or below its lane point has no headlight quad.
constexpr float HEADLIGHT_DROP = 0.2f;
constexpr float SHADOW_LIFT = 0.05f;
// Larger than SHADOW_LIFT, so on flat ground the headlight quad lies 0.1 above a shadow quad
// instead of in the same plane.
constexpr float HEADLIGHT_LIFT = 0.15f;
// In update_scene_light a shade factor must differ from the current one by more than this to be
// written: 0.505 against 0.5 is ignored, 0.52 is taken.
constexpr float LIGHT_FACTOR_STEP = 0.01f;
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float PI = 3.14159265f;

// The interleaved decal vertex: position, colour and texture coordinates, 24 bytes apart.
constexpr r_packet_format_t POSITION_24 = {R_PACKET_FLOAT, 3, sizeof(traffic_decal_vertex_t), 0};
constexpr r_packet_format_t COLOUR_24 = {R_PACKET_UBYTE, 4, sizeof(traffic_decal_vertex_t), R_PACKET_NORMALIZED};
constexpr r_packet_format_t TEXCOORD_24 = {R_PACKET_FLOAT, 2, sizeof(traffic_decal_vertex_t), 0};

// The packets name the traffic in their first producer word and the decal in the second.
traffic_u* owner_of(const r_packet_t* packet)
{
    // Undoes the cast in make_decal_proto, which stores the traffic's own address as an integer.
    // The traffic must therefore stay at that address for as long as its protos exist.
    return reinterpret_cast<traffic_u*>(packet->producer[0]);
}

traffic_decal_vertex_t* vertices_of(const r_packet_t* packet)
{
    traffic_u* t = owner_of(packet);
    if (!t)
        return nullptr;
    return packet->producer[1] == DECAL_SHADOW ? t->shadow_vertices : t->headlight_vertices;
}

// A stream callback stores the address of the first vertex's field in scratch and returns scratch;
// the stride in the packet format leads from there to the following vertices. Without an owner the
// stored address is 0. The colour and texture coordinate streams work the same way.
uintptr_t* position_stream(uintptr_t* scratch, r_packet_t* packet)
{
    traffic_decal_vertex_t* v = vertices_of(packet);
    *scratch = v ? reinterpret_cast<uintptr_t>(&v[0].position) : 0;
    return scratch;
}

uintptr_t* colour_stream(uintptr_t* scratch, r_packet_t* packet)
{
    traffic_decal_vertex_t* v = vertices_of(packet);
    *scratch = v ? reinterpret_cast<uintptr_t>(&v[0].colour) : 0;
    return scratch;
}

uintptr_t* texcoord_stream(uintptr_t* scratch, r_packet_t* packet)
{
    traffic_decal_vertex_t* v = vertices_of(packet);
    *scratch = v ? reinterpret_cast<uintptr_t>(&v[0].u) : 0;
    return scratch;
}

// The decals lie flat on the road: one normal, straight up, for every vertex.
const vec3 DECAL_NORMAL(0.0f, 1.0f, 0.0f);

// Goes with packet_float3_const in the layout, so the one vector serves the whole batch and takes
// no room in the vertex.
uintptr_t* normal_stream(uintptr_t* scratch, r_packet_t*)
{
    *scratch = reinterpret_cast<uintptr_t>(&DECAL_NORMAL);
    return scratch;
}

// Reads the traffic's counter at the moment of the call, so a proto made once in setup_decals
// follows a batch that changes size in each pass.
uint32_t vertex_count(r_packet_t* packet)
{
    const traffic_u* t = owner_of(packet);
    if (!t)
        return 0;
    return packet->producer[1] == DECAL_SHADOW ? t->shadow_vertex_count : t->headlight_vertex_count;
}

// Both batches share one index table, since their quads use the same corner order. It is filled
// for TRAFFIC_SHADOW_QUADS quads, so TRAFFIC_HEADLIGHT_QUADS must not be larger than that.
uintptr_t* index_stream(uintptr_t* scratch, r_packet_t* packet)
{
    traffic_u* t = owner_of(packet);
    *scratch = t ? reinterpret_cast<uintptr_t>(t->decal_indices) : 0;
    return scratch;
}

uint32_t index_count(r_packet_t* packet)
{
    const traffic_u* t = owner_of(packet);
    if (!t)
        return 0;
    return packet->producer[1] == DECAL_SHADOW ? t->shadow_index_count : t->headlight_index_count;
}

// One layout serves both batches: the callbacks tell shadow from headlight by the packet's second
// producer word.
const r_packet_layout_t decal_vertex_layout =
    make_packet_layout({.position = {&POSITION_24, position_stream}, .colour = {&COLOUR_24, colour_stream},
                        .texcoord = {&TEXCOORD_24, texcoord_stream}, .normal = {&packet_float3_const, normal_stream}},
                       vertex_count);
const r_index_layout_t decal_index_layout = {&packet_ushort1, index_stream, index_count};

// The model fields of a vehicle definition are plain units; this gives null for a missing unit, a
// dead one or one of another class, so callers need a single null check before the cast pointer is
// used.
model_desc_u* as_model_desc(unit_base_t* unit)
{
    if (!unit || !unit->is_alive() || !unit_system_t::inherits_from(unit->get_descriptor(), &model_desc_u::unit_descriptor))
        return nullptr;
    return static_cast<model_desc_u*>(unit);
}

// A new object of the descriptor with a packet array of its own: its model packet, the shared
// paint (when given) and scene light.
owner_ptr_ret_t<model_object_u> make_part(model_desc_u* desc, kivqpp_paint_u* paint, pp_scene_light_u* light)
{
    owner_ptr_t<model_object_u> object;
    if (!desc)
        return owner_ptr_ret_t<model_object_u>(nullptr);
    object.set(desc->create_object(int(0), int(0), nullptr, false));
    if (!object)
        return owner_ptr_ret_t<model_object_u>(nullptr);
    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    // An array without its full number of slots counts as a failed allocation. The part is still
    // returned, just without parameter packets of its own.
    if (!set || set->count() != scene_pp_array_t::SLOTS) {
        delete set;
        return object.release();
    }
    owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(set);
    // Paint and light go in as plain pointers to the vehicle's own packets, so a later change to
    // the vehicle's colour or scene light reaches this part without touching it.
    if (paint)
        set->set(PP_SLOT_PAINT, paint);
    if (light)
        set->set(PP_SLOT_SCENE_LIGHT, light);
    object->set_parameter_packets(set, std::move(packet));
    return object.release();
}

bool upright(const placement_t& p)
{
    // The y of the rotated up vector is the cosine of its angle to the vertical, so the limit of
    // 0.7 is met at about 45.6 degrees.
    return std::fabs(p.orientation.rotate(vec3(0.0f, 1.0f, 0.0f)).y) >= UPRIGHT;
}

placement_t world_render_placement(physics_actor_dynamic_t* actor)
{
    return actor->placement_to_world(actor->get_render_placement());
}

// Takes radians; the wheel angle, kept in degrees, is converted by the caller.
quat_t about(const vec3& axis, float radians)
{
    quat_t q;
    q.set_axis_angle(axis, radians);
    return q;
}

}  // namespace

// --- decal buffers
// ---------------------------------------------------------------

void traffic_u::setup_decals()
{
    // The tables follow the corner order of the quads: 0 and 1 at the front, 2 and 3 at the back.
    // The shadow texture has u along the vehicle and v across it, the headlight texture the other
    // way round.
    static const float SHADOW_UV[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    static const float LIGHT_UV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    // Colour and texture coordinates are written just here; add_shadow and add_decals later change
    // positions alone.
    for (uint32_t i = 0; i < 4 * TRAFFIC_SHADOW_QUADS; ++i)
        shadow_vertices[i] = {vec3(0.0f, 0.0f, 0.0f), WHITE, SHADOW_UV[i % 4][0], SHADOW_UV[i % 4][1]};
    for (uint32_t i = 0; i < 4 * TRAFFIC_HEADLIGHT_QUADS; ++i)
        headlight_vertices[i] = {vec3(0.0f, 0.0f, 0.0f), WHITE, LIGHT_UV[i % 4][0], LIGHT_UV[i % 4][1]};
    // Two triangles sharing the diagonal 1-2. Quad 1 becomes 4, 5, 6, 6, 5, 7. The indices are 16
    // bits wide, which allows at most 16384 quads.
    static const uint16_t CORNERS[6] = {0, 1, 2, 2, 1, 3};
    for (uint32_t q = 0; q < TRAFFIC_SHADOW_QUADS; ++q)
        for (uint32_t k = 0; k < 6; ++k)
            decal_indices[6 * q + k] = uint16_t(4 * q + CORNERS[k]);
    shadow_proto = make_decal_proto(DECAL_SHADOW, SHADOW_MATERIAL);
    headlight_proto = make_decal_proto(DECAL_HEADLIGHT, HEADLIGHT_MATERIAL);
}

// Returns null when the proto cannot be made; update_models checks for that before queueing. A
// missing material is reported but still gives a proto.
r_proto_t* traffic_u::make_decal_proto(uint32_t which, const char* material)
{
    if (!gfx_alloc_proto || !gfx_alloc_packet)
        return nullptr;
    r_proto_t* proto =
        make_packet_proto(&decal_vertex_layout, &decal_index_layout, reinterpret_cast<uintptr_t>(this), which);
    if (!proto) {
        error("[Traffic] Out of render protos or packets: the traffic's shadows and lights are not drawn.");
        return nullptr;
    }
    resource_tie_t<material_u> m = get_material(string(material));
    if (m)
        proto->set_material(m.get());
    else
        error("[Traffic] The decal material '%s' cannot be had.", material);
    proto->flags = 0;
    proto->primitive = R_PRIM_TRIANGLES;
    proto->params = scene_plain_set();
    return proto;
}

void traffic_u::release_decals()
{
    // The parameter set came from scene_plain_set, so it is detached before the proto is released.
    // Clearing the pointer makes a second call harmless and stops update_models from queueing the
    // proto.
    for (r_proto_t** proto : {&shadow_proto, &headlight_proto})
        if (*proto) {
            (*proto)->params = nullptr;
            (*proto)->release();
            *proto = nullptr;
        }
}

// --- models
// ---------------------------------------------------------------------

void traffic_u::update_vehicle_models(float dt)
{
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_ids[i]];
        // A body model marks the vehicle as done, so its models are made once.
        if (v.body_model || !v.definition)
            continue;
        // The delay has to fall below zero first: with 0.05 left and a dt of 0.02 it goes 0.03,
        // 0.01, -0.01, and the fourth call makes the models.
        if (v.model_delay < 0.0f)
            create_models(&v);
        else
            v.model_delay -= dt;
    }
}

// The body comes first because its packet array creates the paint and scene light that the low
// model, wheels and driver then share. If that array fails, the later parts are still made and do
// without whichever packet is null.
void traffic_u::create_models(traffic_vehicle_t* r)
{
    traffic_vehicle_data_u* d = r->definition.get();
    model_desc_u* body = d ? as_model_desc(d->model) : nullptr;
    // The delay stays below zero here, so the next update tries again, unlike the failure below.
    if (!body)
        return;
    r->body_model.set(body->create_object(int(0), int(0), nullptr, false));
    if (!r->body_model) {
        // Not tried again for this vehicle: the delay is set back out of reach.
        if (report_definition_once(d))
            error("[Traffic] The AI vehicle '%s' gives no body model.", d->name.c_str());
        r->model_delay = TRAFFIC_FAR;
        return;
    }
    if (model_desc_u* low = as_model_desc(d->lod))
        r->low_model.set(low->create_object(int(0), int(0), nullptr, false));
    // The light hookups read the record's light flag word (the records never move).
    ptr_map_t state;
    state.insert(&flare_vehicle_u::unit_descriptor, &r->light_flags);
    r->body_model->create_hookups(&state);
    if (r->low_model)
        r->low_model->create_hookups(&state);

    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    if (set && set->count() == scene_pp_array_t::SLOTS) {
        owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(set);
        r->paint = pp_array_attach_paint_packet(set);
        r->scene_light = pp_array_attach_scene_light(set);
        if (r->paint) {
            r->paint->use_color = true;
            r->paint->color = vehicle_colour(r->id);
        }
        r->body_model->set_parameter_packets(set, std::move(packet));
    } else {
        delete set;
    }
    // The low model gets its own array and model packet but the body's paint and light, so
    // switching detail level changes neither colour nor lighting. It is taken out of the record
    // meanwhile and put back even if the array failed.
    if (r->low_model) {
        owner_ptr_t<model_object_u> low(r->low_model.release());
        scene_pp_array_t* low_set = new (std::nothrow) scene_pp_array_t();
        if (low_set && low_set->count() == scene_pp_array_t::SLOTS) {
            owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(low_set);
            if (r->paint)
                low_set->set(PP_SLOT_PAINT, r->paint.get());
            if (r->scene_light)
                low_set->set(PP_SLOT_SCENE_LIGHT, r->scene_light.get());
            low->set_parameter_packets(low_set, std::move(packet));
        } else {
            delete low_set;
        }
        r->low_model.set(low.release());
    }

    model_desc_u* front = as_model_desc(d->fwheel_model);
    model_desc_u* rear = as_model_desc(d->rwheel_model);
    const uint32_t wheels = r->wheel_count < 6 ? r->wheel_count : 6;
    // One missing wheel model is enough to leave out all the wheels. The list of definitions
    // already seen keeps the error to one per definition, not one per vehicle.
    if (wheels > 0 && (!front || !rear)) {
        bool first = true;
        for (const base_vehicle_data_u* seen : m_wheelless_definitions)
            first = first && seen != d;
        if (first) {
            m_wheelless_definitions.append(d);
            error("[Traffic] The AI vehicle '%s' has wheel locators but no front or rear wheel model: it drives "
                  "without wheels.",
                  d->name.c_str());
        }
    } else {
        // The first two wheels use the front model, the rest the rear one.
        for (uint32_t i = 0; i < wheels; ++i)
            r->wheel_models[i].set(make_part(i < 2 ? front : rear, r->paint.get(), r->scene_light.get()));
    }
    // Only vehicles with a hitch get a visible driver, who shares the scene light but not the
    // paint.
    if (r->has_hitch)
        r->driver_model.set(make_part(driver_model.get(), nullptr, r->scene_light.get()));
}

void traffic_u::update_scene_light(traffic_vehicle_t* r, float dt)
{
    // Null when create_models has not run or could not make the packet array; there is nothing to
    // blend then.
    pp_scene_light_u* light = r->scene_light.get();
    if (!light)
        return;
    kdop_item_u* item = r->current_item.get();
    const road_item_u* road = as_road(item);
    const uint32_t zone = road ? road->get_light_zone() : 0u;
    // Zone 0 means no tunnel, and the tunnel lights count from 0: zone 3 uses light 2. A zone
    // without a light falls through to the sun below.
    if (pp_scene_light_u* tunnel = zone != 0 ? scene_tunnel_light(zone - 1) : nullptr) {
        // A running blend is advanced and not restarted, even if it heads for another light; the
        // switch to this tunnel's light starts on a later call, once that blend has ended.
        if (light->is_blending())
            light->update_blend(dt);
        else if (light->get_master() != tunnel)
            light->blend_to(tunnel, 1.0f);
        return;
    }
    if (light->is_blending()) {
        light->update_blend(dt);
        return;
    }
    pp_scene_light_u* sun = scene_sun_light();
    if (!sun)
        return;
    const vec3& at = r->placement.position;
    // Reached when no blend runs and no tunnel light applies: a vehicle that has left a tunnel, or
    // has no master yet, blends to the sun with the shade at its position.
    if (light->get_master() != sun) {
        light->blend_to(sun, item ? item->get_shade_factor(at) : 1.0f);
        return;
    }
    // Only this speed class follows the item's shade from call to call; for the others a factor
    // below 1 is set back to full sun.
    if (r->road_speed_class == 2) {
        if (!item)
            return;
        const float factor = item->get_shade_factor(at);
        if (std::fabs(factor - light->get_factor()) > LIGHT_FACTOR_STEP)
            light->set_factor(factor);
    } else if (light->get_factor() < 1.0f) {
        light->set_factor(1.0f);
    }
}

// --- drawing
// --------------------------------------------------------------------

void traffic_u::update_models(bool reflection)
{
    ++model_passes[reflection ? 1 : 0];
    // Each pass refills both batches from the start. The stream callbacks read these same counters
    // and buffers, so the quads of one pass must be consumed before the next pass begins.
    shadow_vertex_count = shadow_index_count = 0;
    headlight_vertex_count = headlight_index_count = 0;
    m_decals_reported = false;
    const quat_t mirror = about(vec3(0.0f, 1.0f, 0.0f), PI);
    for (uint32_t n = 0; n < active_count; ++n) {
        traffic_vehicle_t& r = vehicles[active_ids[n]];
        if (!r.body_model || !r.body_model->is_alive())
            continue;
        const bool crashed = r.state == TRAFFIC_CRASHED;
        const kdop_item_u* item = r.current_item.get();
        // A vehicle whose map item is gone or inactive is hidden. A crashed one is still drawn, as
        // it may have left its lane.
        if ((!item || !item->is_active()) && !crashed) {
            r.visible = false;
            continue;
        }
        if (r.detail_level == 0)
            continue;
        model_object_u* model = r.body_model.get();
        // Reflections show just the vehicles at detail level 3, with the low model where there is
        // one. In the main pass the low model stands in at level 1.
        if (reflection) {
            if (r.detail_level != 3)
                continue;
            if (r.low_model)
                model = r.low_model.get();
        } else if (r.detail_level == 1 && r.low_model) {
            model = r.low_model.get();
        }
        // A crashed vehicle with a physics body is drawn where the physics has it; otherwise the
        // lane placement counts.
        const placement_t p = crashed && r.body_actor ? world_render_placement(r.body_actor) : r.render_placement;
        add_decals(&r, p);

        // The pitch tilts the body model alone; decals, driver and wheels use the unpitched
        // placement p.
        const quat_t pitched = p.orientation * about(vec3(1.0f, 0.0f, 0.0f), r.body_pitch);
        model->get_placement_node()->set_relative(placement_t(p.position, pitched));
        // Asked after the node has been moved, so the answer belongs to this pass's placement.
        r.visible = model->is_visible();
        if (r.visible)
            model->draw();
        // Trailer and driver are drawn even when the body is not visible; the wheels further down
        // need the body's visibility.
        if (r.trailer)
            r.trailer->draw(true);
        if (r.detail_level == 1)
            continue;
        if (model_object_u* driver = r.driver_model.get()) {
            driver->get_placement_node()->set_relative(
                placement_t(p.position + p.orientation.rotate(r.driver_offset), p.orientation));
            driver->update();
            driver->draw();
        }
        if (!r.visible)
            continue;
        const quat_t spin = about(vec3(1.0f, 0.0f, 0.0f), -r.wheel_angle * DEG_TO_RAD);
        const uint32_t count = r.wheel_count < 6 ? r.wheel_count : 6;
        for (uint32_t i = 0; i < count; ++i) {
            model_object_u* wheel = r.wheel_models[i].get();
            if (!wheel)
                continue;
            // Wheels 4 and 5 follow the physics wheels 2 and 3 of a crashed vehicle.
            const uint32_t j = i <= 3 ? i : i - count + 4;
            // For wheel 4 of six, j is 4 - 6 + 4 = 2, and for wheel 5 it is 3; the unsigned wrap
            // in between cancels out. Without a physics wheel the position comes from the body and
            // the wheel's offset.
            physics_actor_dynamic_t* physical = j < 4 ? r.wheel_actors[j] : nullptr;
            vec3 at;
            if (!physical) {
                at = p.position + p.orientation.rotate(r.wheel_offsets[i]);
            } else {
                at = world_render_placement(physical).position;
                // The extra wheels have no actor of their own, so they are shifted from the
                // borrowed one by the distance between the two rear axles. With offsets of 2.0 and
                // 3.3 along z that is 1.3 along the body's axis.
                if (i > 3)
                    at = at + p.orientation.rotate(vec3(0.0f, 0.0f, r.wheel_offsets[4].z - r.wheel_offsets[2].z));
            }
            quat_t turned = p.orientation * spin;
            // Even-numbered wheels are turned half round to face the other side. The turn is
            // multiplied in last, so it acts on the model before the spin and both sides roll the
            // same way.
            if (i % 2 == 0)
                turned = turned * mirror;
            wheel->get_placement_node()->set_relative(placement_t(at, turned));
            wheel->draw();
        }
    }
    // Queued once after the loop, so all shadows go out as one batch, and likewise the headlights.
    // An empty batch is not queued.
    if (shadow_index_count != 0 && shadow_proto)
        gfx_queue_proto(shadow_proto);
    if (headlight_index_count != 0 && headlight_proto)
        gfx_queue_proto(headlight_proto);
}

// Returns false only when the tilt test fails. A full buffer returns true, so the caller still
// goes on to the trailer and the headlights.
bool traffic_u::add_shadow(const vec3& size, const placement_t& p, bool up_test)
{
    if (up_test && !upright(p))
        return false;
    if (shadow_vertex_count + 4 > 4 * TRAFFIC_SHADOW_QUADS) {
        // update_models clears the flag, so the message comes at most once per pass.
        if (!m_decals_reported) {
            m_decals_reported = true;
            message("[Traffic] More shadows than the shadow buffer holds: the rest are left out.");
        }
        return true;
    }
    // These are half extents: a size of 2.5 by 8 gives 1.875 to each side and 5.6 to front and
    // back, a quad of 3.75 by 11.2.
    const vec3 a = p.orientation.rotate(vec3(0.0f, 0.0f, -0.7f * size.z));
    const vec3 b = p.orientation.rotate(vec3(0.75f * size.x, 0.0f, 0.0f));
    // The lift is along the world's up axis, not the body's, so a tilted body does not push its
    // shadow sideways.
    const vec3 centre = p.position + vec3(0.0f, SHADOW_LIFT, 0.0f);
    traffic_decal_vertex_t* v = &shadow_vertices[shadow_vertex_count];
    v[0].position = centre + a - b;
    v[1].position = centre + a + b;
    v[2].position = centre - a - b;
    v[3].position = centre - a + b;
    shadow_vertex_count += 4;
    shadow_index_count += 6;
    return true;
}

void traffic_u::add_decals(traffic_vehicle_t* r, const placement_t& p)
{
    const bool crashed = r->state == TRAFFIC_CRASHED;
    // Only a crashed vehicle is tested for tilt here, while its trailer is tested in any state. If
    // either fails, the headlight quad is left out too.
    if (!add_shadow(r->box_size, p, crashed))
        return;
    if (r->trailer && r->trailer->is_set_up() && !add_shadow(r->trailer->get_size(), r->trailer->get_placement(), true))
        return;
    if (!(r->light_flags & TRAFFIC_LIGHT_HEAD))
        return;
    placement_t q = r->render_placement;
    if (crashed && r->body_actor) {
        q = world_render_placement(r->body_actor);
        // Compares the body's height with the lane placement: at a difference of 0.25 the quad
        // would no longer lie on the road and is skipped.
        if (std::fabs(q.position.y - r->render_placement.position.y) > HEADLIGHT_DROP)
            return;
    }
    if (headlight_vertex_count + 4 > 4 * TRAFFIC_HEADLIGHT_QUADS)
        return;
    // Forward is negative z. With a box length of 5 the centre lies 0.6 * 5 + 10 = 13 ahead, and
    // with the half length of 10 the quad runs from 3 to 23 ahead, 8 wide.
    const vec3 centre =
        q.position + q.orientation.rotate(vec3(0.0f, 0.0f, -0.6f * r->box_size.z - 10.0f)) + vec3(0.0f, HEADLIGHT_LIFT, 0.0f);
    const vec3 a = q.orientation.rotate(vec3(0.0f, 0.0f, -10.0f));
    const vec3 b = q.orientation.rotate(vec3(4.0f, 0.0f, 0.0f));
    traffic_decal_vertex_t* v = &headlight_vertices[headlight_vertex_count];
    // Same corner order as in add_shadow, which the shared index table and the texture coordinates
    // from setup_decals rely on.
    v[0].position = centre + a - b;
    v[1].position = centre + a + b;
    v[2].position = centre - a - b;
    v[3].position = centre - a + b;
    headlight_vertex_count += 4;
    headlight_index_count += 6;
}

}  // namespace morva
