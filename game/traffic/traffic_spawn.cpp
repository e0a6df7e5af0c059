// traffic spawning: the quiet road and lane chosen around the camera, the gap in the lane, and a vehicle made from its definition with body and sounds
#include <cmath>
#include <cstdio>

#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/models/model_coll.h"
#include "game/models/model_template.h"
#include "game/physics/collision_shapes.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_roads.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Spawn items have their first node between 200 m and 750 m from the camera.
constexpr float SPAWN_NEAR_SQ = 40000.0f;
constexpr float SPAWN_FAR_SQ = 562500.0f;
// A vehicle placed within 250 m of the camera leaves again.
constexpr float SPAWN_VISIBLE_SQ = 62500.0f;
// Vehicles per metre of lane, so one per 100 m: a chain with 4000 m of lane can still be chosen
// with 40 vehicles on it.
constexpr float MAX_DENSITY = 0.01f;
// Larger than any density that passes the limit, so the first suitable road replaces it.
constexpr float NO_DENSITY = 3.37e38f;
// At night (before 6:00, after 19:00) at least 120 slots stay free.
constexpr uint32_t NIGHT_START = 1140;
constexpr uint32_t NIGHT_END = 360;
constexpr uint32_t NIGHT_FREE = 120;
constexpr float MIN_GAP = 60.0f;
// The start point is drawn over this share of the gap, from its middle backwards.
constexpr float GAP_SHARE = 0.4f;
constexpr uint32_t MAX_ATTACHABLE = 8;
constexpr float MODEL_DELAY = 0.5f;
constexpr float FIRST_ADVANCE = 0.01f;
// The body: its centre, mass, collision group and surface material.
const vec3 BODY_CENTRE(0.0f, 1.0f, 0.0f);
constexpr float BODY_MASS = 400.0f;
constexpr uint32_t BODY_GROUP = 6;
constexpr uint32_t BODY_MATERIAL = 1;
// Compared as the share that goes without: a draw above 0.2 gets a trailer.
constexpr float TRAILER_CHANCE = 0.2f;
// A spawned trailer starts this far behind the body (before it is hitched), and a vehicle with
// a trailer counts as this much longer (squared: 1.2 times the length).
const vec3 TRAILER_START(0.0f, 1.0f, 10.0f);
constexpr float TRAILER_LENGTH_FACTOR = 1.44f;
// Body locators: two front and four rear wheels; a missing wheel sits here.
const char* const WHEEL_LOCATORS[6] = {"wheel_f_0", "wheel_f_1", "wheel_r_0", "wheel_r_1", "wheel_r_2", "wheel_r_3"};
const vec3 MISSING_WHEEL(0.0f, -1.0f, 0.0f);
constexpr float DEFAULT_WHEEL_RADIUS = 1.0f;
// Sounds: flags and tag, and their distances.
constexpr uint32_t ENGINE_FLAGS = 3;
constexpr uint32_t HORN_FLAGS = 1;
constexpr int32_t AI_SOUND_TAG = 10;

// Judges an item by its first node alone, both limits included; the rest of a long item can be
// nearer to the camera or farther away.
bool spawn_distance(const kdop_item_u* item, const vec3& c)
{
    const node_item_u* first = item ? item->get_node(0) : nullptr;
    if (!first)
        return false;
    const vec3 d = first->position - c;
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    return d2 >= SPAWN_NEAR_SQ && d2 <= SPAWN_FAR_SQ;
}

sound_u* make_sound(const char* path, uint32_t flags)
{
    return _snd_create ? _snd_create(string(path), flags, AI_SOUND_TAG) : nullptr;
}

}  // namespace

// Adds at most one vehicle per call: it picks the emptiest suitable chain, then a lane, an item in
// range and a gap in that lane. Giving up at a step before the vehicle is made changes nothing but
// the random sequence.
void traffic_u::spawn_attempt()
{
    if (free_count == 0)
        return;
    const uint32_t m = game_minutes();
    if ((m < NIGHT_END || m > NIGHT_START) && free_count < NIGHT_FREE)
        return;
    const vec3 c = camera_position();
    traffic_road_queue_t* best = nullptr;
    float best_density = NO_DENSITY;
    for (const vptrlist_node_t* node = m_roads.get_first(); node; node = node->next) {
        traffic_road_queue_t* q = static_cast<traffic_road_queue_t*>(node->ptr);
        // A lane length of 0 gives infinity or, with no vehicles, NaN. The negated test below
        // refuses both, which the plain opposite comparisons would not do for NaN.
        const float density = float(q->vehicle_count) / q->lane_length;
        if (!(density <= MAX_DENSITY && density < best_density))
            continue;
        // A chain counts as a candidate when at least one of its items is in spawn range; on equal
        // density the earlier chain stays.
        for (unsigned i = 0; i < q->items.count(); ++i)
            if (spawn_distance(q->items.get(i), c)) {
                best = q;
                best_density = density;
                break;
            }
    }
    if (!best || best->items.is_empty())
        return;
    // The lane count and the one-way flag of the first item are taken for the whole chain.
    const road_item_u* first = best->items.get(0);
    const uint32_t lanes = traffic_road_lane_count(first);
    if (lanes == 0)
        return;
    // The draw is moved up by one because lanes are numbered from 1: a draw of 1 gives lane 2. On
    // a two-way road half of the range then turns the lane negative, to the other direction.
    int32_t lane = int32_t(random.rand_u(lanes)) + 1;
    if (!traffic_road_one_way(first) && !(random.rand_f() > 0.5f))
        lane = -lane;

    const uint32_t n = best->items.count();
    // Starts at a random item and wraps round, so that the same item is not favoured: with 3 items
    // and a start of 2 the order is 2, 0, 1.
    const uint32_t k = random.rand_u(n);
    road_item_u* item = nullptr;
    for (uint32_t i = 0; i < n && !item; ++i)
        if (spawn_distance(best->items.get((k + i) % n), c))
            item = best->items.get((k + i) % n);
    if (!item)
        return;
    // An item with a vehicle on the watch list gets no new vehicle, so none appears beside a lane
    // change.
    for (uint32_t id : watch_list)
        if (vehicles[id].current_item.raw() == item)
            return;

    // Halfway along, used as it is when the lane has no vehicle on this item.
    float t = 0.5f;
    const traffic_vehicle_t* w = vehicle(best->heads[lane + TRAFFIC_MAX_LANE]);
    while (w && w->current_item.raw() != item)
        w = vehicle(w->behind);
    // Finds the largest free stretch: ahead of the first vehicle, between two, or behind the last.
    // With vehicles at 0.8 and 0.3 the stretches are 0.2, 0.5 and 0.3, so g is 0.5 and t its
    // middle, 0.55.
    if (w) {
        float g = 1.0f - w->curve_parameter;
        t = w->curve_parameter + g / 2.0f;
        const traffic_vehicle_t* last = w;
        for (const traffic_vehicle_t* v = vehicle(w->behind); v && v->current_item.raw() == item;
             v = vehicle(v->behind)) {
            // The vehicle ahead exists here, since v was reached by following its behind link.
            const float gap = vehicle(v->ahead)->curve_parameter - v->curve_parameter;
            if (gap > g) {
                g = gap;
                t = v->curve_parameter + gap / 2.0f;
            }
            last = v;
        }
        if (g < last->curve_parameter) {
            g = last->curve_parameter;
            t = last->curve_parameter / 2.0f;
        }
        // The gap is a share of the item's length: 0.5 of 300 m is 150 m and passes, 0.5 of 100 m
        // is refused.
        if (item->length * g < MIN_GAP)
            return;
        // For the gap from 0.3 to 0.8 this draws between 0.35 and 0.55, so a tenth of the gap
        // stays free towards the vehicle behind.
        t = t - GAP_SHARE * g + random.rand_f() * GAP_SHARE * g;
    }

    // The lane with the highest number, in either direction, is the one that asks for a truck.
    const int32_t magnitude = lane < 0 ? -lane : lane;
    traffic_vehicle_t* r = vehicle(spawn_vehicle(uint32_t(magnitude) == lanes));
    if (!r)
        return;
    // Comes before placing, because place_on_item reads the lane that is set here.
    insert_vehicle(r, item, lane, t);
    r->state = TRAFFIC_DRIVING;
    // Starts at the speed of the vehicle ahead so that it does not run up on it at once.
    if (const traffic_vehicle_t* a = vehicle(r->ahead))
        r->speed = r->target_speed = a->speed;
    place_on_item(r, item, t);
    if (r->trailer)
        place_trailer(r);
    // Measured again from the real position, since the range test looked at the item's first node.
    // The vehicle is already linked, so it is flagged rather than undone here.
    const vec3 d = r->render_placement.position - c;
    if (d.x * d.x + d.y * d.y + d.z * d.z < SPAWN_VISIBLE_SQ)
        r->removal = true;
    if (const traffic_vehicle_t* b = vehicle(r->behind); b && b->lock)
        r->removal = true;
}

// Gives a vehicle its first position on the item; its lane must be set already, as it decides the
// entry node: 0 for positive lanes, otherwise 1.
void traffic_u::place_on_item(traffic_vehicle_t* r, kdop_item_u* item, float t)
{
    const road_item_u* road = as_road(item);
    r->entry_node = item->get_node(r->lane <= 0 ? 1 : 0);
    r->distance_on_item = t * (road ? road->length : 0.0f);
    item->ai_set_lane_offsets(r);
    item->ai_precache_vehicle(r);
    // A tiny step, enough to have the item work out a placement, which the next line copies to the
    // previous and drawn ones so that all three start equal.
    item->ai_advance_vehicle(r, FIRST_ADVANCE);
    r->previous_placement = r->render_placement = r->placement;
    place_body(r);
}

void traffic_u::place_body(traffic_vehicle_t* r)
{
    if (r->body_actor && scene())
        r->body_actor->set_world_placement(r->render_placement);
}

// Takes a slot and fills it from a definition; the vehicle has no road or position yet. Returns
// its id, or TRAFFIC_NONE with the slot given back.
int32_t traffic_u::spawn_vehicle(bool ask_truck)
{
    traffic_vehicle_t* r = activate_vehicle();
    if (!r)
        return TRAFFIC_NONE;
    traffic_vehicle_data_u* data = nullptr;
    // The count limits this choice alone. An empty truck choice falls through to the planned
    // definition, which may be attachable too and is then counted below.
    if (ask_truck && attachable_count < MAX_ATTACHABLE)
        data = truck_choices[random.rand_u(3)].get();
    if (!data)
        data = planned_definition(r->id);
    if (!data || !make_body(r, data)) {
        // The id goes back to the free stack.
        deactivate_vehicle(r->id);
        return TRAFFIC_NONE;
    }
    r->definition = data;
    r->desired_speed = data->speed;
    r->model_delay = MODEL_DELAY;
    read_locators(r, data);
    make_sounds(r, data);
    r->target_speed = r->speed = r->desired_speed + r->extra_speed;
    if (data->attachable) {
        ++attachable_count;
        // The trailer is only created here. Hitching needs the position of the body, so
        // spawn_attempt calls place_trailer after placing the vehicle.
        if (random.rand_f() > TRAILER_CHANCE)
            make_trailer(r, trailer_choices[random.rand_u(3)].get());
    }
    return int32_t(r->id);
}

void traffic_u::read_locators(traffic_vehicle_t* r, const traffic_vehicle_data_u* data)
{
    owner_ptr_t<model_template_u> body(vehicle_model_template(data ? data->model : nullptr));
    r->wheel_count = 0;
    for (unsigned k = 0; k < 6; ++k) {
        // The default is written first and stays if the locator is missing. Offsets keep their
        // locator's index, so without wheel_r_0 the count is 5 and entry 2 holds the default.
        r->wheel_offsets[k] = MISSING_WHEEL;
        if (find_locator_position(&r->wheel_offsets[k], body.get(), WHEEL_LOCATORS[k]))
            ++r->wheel_count;
    }
    // Zero stays in place if the model has no hook; has_hitch tells the two cases apart.
    r->hitch_offset = vec3(0.0f, 0.0f, 0.0f);
    r->has_hitch = find_locator_position(&r->hitch_offset, body.get(), "hook_t");
    r->driver_offset = vec3(0.0f, 0.0f, 0.0f);
    find_locator_position(&r->driver_offset, body.get(), "driver");
    owner_ptr_t<model_template_u> wheel(vehicle_model_template(data ? data->fwheel_model : nullptr));
    vec3 bb;
    if (find_locator_position(&bb, wheel.get(), "bb")) {
        // The wheels turn by the distance over the radius: it must be a length.
        if (std::isfinite(bb.z) && bb.z > 0.0f) {
            r->wheel_radius = bb.z;
            return;
        }
        r->wheel_radius = DEFAULT_WHEEL_RADIUS;
        if (report_definition_once(data))
            error("[Traffic] The wheel model of the AI vehicle '%s' has the radius %g at its bb locator: 1 m is "
                  "used.",
                  data ? data->name.c_str() : "", double(bb.z));
        return;
    }
    r->wheel_radius = DEFAULT_WHEEL_RADIUS;
    if (report_definition_once(data))
        error("Unable to find wheel bb locator.");
}

// Turns the hook's offset from the body's own axes into a world position.
vec3 traffic_u::hitch_point(const traffic_vehicle_t& r)
{
    return r.placement.position + r.placement.orientation.rotate(r.hitch_offset);
}

void traffic_u::make_trailer(traffic_vehicle_t* r, trailer_vehicle_data_u* d)
{
    physics_scene_t* scene = this->scene();
    if (!d || !scene)
        return;
    // Checked before the units are created, because the look is taken from the first skin.
    if (d->skins.is_empty()) {
        if (report_definition_once(d))
            error("[Traffic] The traffic trailer '%s' has no skins: no AI truck pulls it.", d->name.c_str());
        return;
    }
    unit_system_t* system = unit_system_t::get_default();
    r->trailer_vehicle = static_cast<vehicle_u*>(system->create_unit(vehicle_u::unit_descriptor));
    r->trailer = static_cast<trailer_traffic_u*>(system->create_unit(trailer_traffic_u::unit_descriptor));
    if (r->trailer_vehicle) {
        r->trailer_vehicle->variant = d->empty_variant;
        r->trailer_vehicle->look = d->skins[0];
        r->trailer_vehicle->permanent_vehicle_data.set(d);
    }
    // A trailer that cannot be set up (its set-up has said why) is not kept.
    if (!r->trailer_vehicle || !r->trailer || !r->trailer->setup(scene, r->trailer_vehicle, nullptr)) {
        // The trailer goes before the vehicle unit it was set up with. Both pointers are then
        // cleared, so that spawn_attempt sees no trailer to place.
        if (r->trailer)
            unit_base_t::destroy_unowned(r->trailer);
        if (r->trailer_vehicle)
            unit_base_t::destroy_unowned(r->trailer_vehicle);
        r->trailer = nullptr;
        r->trailer_vehicle = nullptr;
    }
}

void traffic_u::place_trailer(traffic_vehicle_t* r)
{
    const placement_t& at = r->placement;
    r->trailer->set_world_placement(placement_t(at.position + at.orientation.rotate(TRAILER_START), at.orientation));
    r->trailer->hitch(r->body_actor, hitch_point(*r));
    // The length value is squared, so the factor is too: a 5 m body has 25, which becomes 36, the
    // square of 6 m.
    r->length_value *= TRAILER_LENGTH_FACTOR;
}

// Builds the actor, its shapes and its mass. It returns false without a scene, an actor or a
// shape, and spawn_vehicle then gives the slot back.
bool traffic_u::make_body(traffic_vehicle_t* r, traffic_vehicle_data_u* data)
{
    physics_scene_t* scene = this->scene();
    unit_base_t* description = data->collision;
    // The collision unit is cast once it is known to be alive and of the right kind; otherwise it
    // counts as missing and the body ends up without shapes.
    model_coll_u* collision =
        description && description->is_alive() &&
                unit_system_t::inherits_from(description->get_descriptor(), &model_coll_u::unit_descriptor)
            ? static_cast<model_coll_u*>(description)
            : nullptr;
    if (!scene)
        return false;
    r->body_actor = scene->create_dynamic_actor();
    if (!r->body_actor)
        return false;
    r->body_actor->set_centre_offset(BODY_CENTRE);
    array_dyn_t<auto_ptr_t<physics_shape_t>> made;
    if (collision)
        build_collision_shapes(collision, 0, 0, scene, r->body_actor, made);
    // The temporary array owns the shapes until release hands each one over to the vehicle's list.
    for (auto& shape : made)
        if (physics_shape_t* kept = shape.release())
            r->shapes.append(kept);
    if (r->shapes.is_empty()) {
        if (report_definition_once(data))
            error("[Traffic] The AI vehicle '%s' has no collision shape: it is not used.", data->name.c_str());
        return false;
    }
    // The first shape stands for the whole body in both size and mass, so its order in the
    // collision description matters.
    const physics_shape_t* body = r->shapes[0];
    const float* dims = body->get_dimensions();
    // The shape's sizes are in scene units: with an inverse scale of 0.1 the scale is 10, and a
    // size of 0.2 becomes 2. The mass calls below take the unscaled sizes.
    const float scale = scene->get_inverse_scale() > 0.0f ? 1.0f / scene->get_inverse_scale() : 1.0f;
    r->box_size = vec3(dims[0] * scale, dims[1] * scale, dims[2] * scale);
    switch (body->get_kind()) {
    case physics_shape_t::KIND_SPHERE:
        r->body_actor->body_set_mass_sphere(BODY_MASS, dims[0]);
        break;
    case physics_shape_t::KIND_CAPSULE:
        r->body_actor->body_set_mass_capsule(BODY_MASS, dims[1], dims[0]);
        break;
    default:
        r->body_actor->body_set_mass_box(BODY_MASS, vec3(dims[0], dims[1], dims[2]));
        break;
    }
    for (physics_shape_t* shape : r->shapes) {
        shape->set_group(BODY_GROUP);
        shape->set_material(BODY_MATERIAL);
        shape->set_owner(r);
        shape->set_listener(&contact_handler);
    }
    // The squared length, not the length; place_trailer relies on this.
    r->length_value = r->box_size.z * r->box_size.z;
    return true;
}

void traffic_u::make_sounds(traffic_vehicle_t* r, const traffic_vehicle_data_u* data)
{
    char engine[64];
    const uint32_t pick = random.rand_u(3);
    // Speed class 1 uses the files from 0 and the other classes those from 3: a pick of 2 gives
    // ai2 or ai5.
    snprintf(engine, sizeof engine, "/sound/ai/ai%u.ogg", data->speed_class == 1 ? pick : pick + 3);
    const char* horn = data->speed_class == 1   ? "/sound/ai/aihorn0.ogg"
                       : random.rand_f() > 0.5f ? "/sound/ai/aihorn1.ogg"
                                                : "/sound/ai/aihorn2.ogg";
    r->engine_sound = make_sound(engine, ENGINE_FLAGS);
    r->horn_sound = make_sound(horn, HORN_FLAGS);
    // The attributes are set when both sounds exist; if one is missing, the other keeps the values
    // it was created with.
    if (r->engine_sound && r->horn_sound) {
        r->engine_sound->attributes.volume = 1.0f;
        r->engine_sound->attributes.min_distance = 10.0f;
        r->engine_sound->attributes.max_distance = 50.0f;
        r->horn_sound->attributes.min_distance = 30.0f;
        r->horn_sound->attributes.max_distance = 100.0f;
        r->engine_sound->flags |= SOUND_SEND_ATTRIBUTES;
        r->horn_sound->flags |= SOUND_SEND_ATTRIBUTES;
    }
}

// True the first time a definition is seen, and it is recorded at once, so call it just when a
// message follows. The record is shared by all messages: a definition reported for its wheel
// radius is not reported again for another fault.
bool traffic_u::report_definition_once(const base_vehicle_data_u* data)
{
    for (const base_vehicle_data_u* reported : m_reported_definitions)
        if (reported == data)
            return false;
    m_reported_definitions.append(data);
    return true;
}

}  // namespace morva
