// traffic manager: the unit's life, the frame update with its fixed steps, activation and removal of vehicles, and the random road pick
#include "game/traffic/traffic.h"

#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/scene/environment.h"
#include "game/traffic/traffic_host.h"
#include "game/traffic/traffic_roads.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_data.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

MV_UNIT_DEFINE(traffic_u)

namespace {

// Lies outside the lanes -4 to 4, so it cannot be mistaken for a real lane.
constexpr float NO_LANE = -10.0f;
constexpr float TRAILER_REFRESH = 60.0f;
constexpr float TRUCK_REFRESH = 65.0f;
constexpr uint32_t MINUTES_PER_DAY = 1440;
constexpr uint32_t NOON = 720;
// A vehicle tries a random lane change when a draw is above this.
constexpr float RANDOM_LANE_CHANGE = 0.999f;
// Squared distances from the camera: removal beyond 750 m (200 m when crashed), detail levels 0
// beyond 250 m, 1 beyond 150 m, 3 within 50 m, 2 between.
constexpr float RANGE_SQ = 562500.0f;
constexpr float CRASHED_RANGE_SQ = 40000.0f;
constexpr float DETAIL_1_SQ = 62500.0f;
constexpr float DETAIL_2_SQ = 22500.0f;
constexpr float DETAIL_3_SQ = 2500.0f;

}  // namespace

traffic_u::traffic_u(unit_system_t* system) : unit_t(system)
{
    // Each list draws its nodes from its own pool. The class declares the pools before the lists,
    // so the pools are destroyed after them.
    m_roads.init_mm(TRAFFIC_QUEUE_POOL, &m_road_pool);
    m_prefabs.init_mm(TRAFFIC_QUEUE_POOL, &m_prefab_pool);
    setup_decals();
}

traffic_u::~traffic_u()
{
    release_decals();
    release_queues();
}

void traffic_u::destroy()
{
    for (traffic_vehicle_t& v : vehicles)
        v.reset();
    // With no free ids left, activate_vehicle() returns null until the free stack is filled again.
    free_count = active_count = 0;
    watch_list.clear();
    release_queues();
    release_decals();
    unit_t::destroy();
}

// --- the frame
// ------------------------------------------------------------------

void traffic_u::update(float dt)
{
    frame_time = dt;
    update_vehicle_models(dt);
    // Refreshed once per frame ahead of the step loop, so all fixed steps of a long frame work
    // with the same player points and lanes.
    update_player_lanes(dt);
    accumulator += dt;
    // Strictly greater: a frame that brings the accumulator to one step runs none yet.
    while (accumulator > step_length) {
        fixed_step(step_length);
        accumulator -= step_length;
    }
    blink_phase = std::fmod(blink_phase + dt, 1.0f);
    // The share of a step still waiting in the accumulator, by which drawing runs from the
    // previous placement to the current one. From an empty accumulator a 0.08 s frame runs two
    // steps of 1/30 s, leaves 0.0133 s and gives 0.4. It reaches 1 when exactly one step is left.
    const float alpha = accumulator / step_length;
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_ids[i]];
        // A crashed body belongs to the physics; place_body() would pull it back to the render
        // placement.
        if (v.state == TRAFFIC_CRASHED)
            continue;
        v.render_placement.interpolate(v.previous_placement, v.placement, alpha);
        place_body(&v);
        v.lane_change_timer -= dt;
        if (v.detail_level >= 1 && v.body_model)
            update_scene_light(&v, dt);
        if (v.detail_level >= 2 && v.engine_sound) {
            for (unsigned a = 0; a < 3; ++a) {
                v.engine_sound->attributes.position[a] = v.render_placement.position[a];
                v.engine_sound->attributes.velocity[a] = v.speed * v.direction[a];
            }
            v.engine_sound->flags |= SOUND_SEND_ATTRIBUTES;
        }
    }
    trailer_refresh_timer -= dt;
    if (trailer_refresh_timer < 0.0f) {
        trailer_refresh_timer = TRAILER_REFRESH;
        refresh_trailer_choice();
    }
    truck_refresh_timer -= dt;
    if (truck_refresh_timer < 0.0f) {
        truck_refresh_timer = TRUCK_REFRESH;
        refresh_truck_choice();
    }
}

void traffic_u::update_player_lanes(float dt)
{
    physics_vehicle_4wheel_u* truck = controller ? controller->get_player_truck() : nullptr;
    player_present = truck != nullptr;
    if (!truck) {
        // Only the lanes are cleared. The points and player_on_road keep their last values, so
        // player_present has to be checked before they are used.
        player_centre_lane = NO_LANE;
        for (float& lane : player_lanes)
            lane = NO_LANE;
        return;
    }
    const placement_t p = truck->get_placement();
    kdop_item_u* item = truck->get_current_item();
    player_on_road = as_road(item) != nullptr;
    const float half = truck->get_size().z * 0.5f;
    player_centre_lane = controller->lane_position(item, p, dt);
    // The truck faces its local -z, so the front point comes first: for a length of 6 m the two
    // points lie 3 m before and 3 m behind the position.
    player_points[0] = p.position - p.orientation.rotate(vec3(0.0f, 0.0f, half));
    player_points[1] = p.position + p.orientation.rotate(vec3(0.0f, 0.0f, half));
    for (unsigned i = 0; i < 2; ++i)
        player_lanes[i] = controller->lane_position(item, placement_t(player_points[i], p.orientation), dt);
    // The trailer's points: its body and its middle between the wheels, of the rear trailer of a
    // double.
    placement_t body, centre;
    // The rear trailer is asked for first and the other one only when that fails. The same flag
    // then goes to get_trailer_center(), so that both points belong to one trailer.
    const bool rear = controller->get_trailer_placement(true, &body);
    if (rear || controller->get_trailer_placement(false, &body)) {
        controller->get_trailer_center(rear, &centre);
        player_points[2] = body.position;
        player_lanes[2] = controller->lane_position(item, body, dt);
        player_points[3] = centre.position;
        player_lanes[3] = controller->lane_position(item, centre, dt);
    }
}

vec3 traffic_u::camera_position() const
{
    return controller ? controller->get_camera_placement().position : vec3(0.0f, 0.0f, 0.0f);
}

physics_scene_t* traffic_u::scene() const
{
    if (controller)
        return controller->world_physics_scene();
    const base_ctrl_u* world = base_ctrl_current();
    return world ? world->physics_scene : nullptr;
}

uint32_t traffic_u::game_minutes() const
{
    const base_ctrl_u* world = base_ctrl_current();
    const environment_u* env = world ? world->environment.get() : nullptr;
    return env ? env->get_time_of_day() % MINUTES_PER_DAY : NOON;
}

void traffic_u::step_vehicles()
{
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_ids[i]];
        wheels_and_lights(&v, step_length);
        if (v.state == TRAFFIC_CRASHED) {
            crashed_step(&v, step_length);
            continue;
        }
        // The draw comes first, so each driving vehicle uses up one random number per step
        // wherever it is. Moving it behind the other tests would shift the sequence that
        // get_random_item() shares.
        if (random.rand_f() > RANDOM_LANE_CHANGE && as_road(v.current_item.get()) && !v.lock)
            random_lane_change(&v);
    }
}

void traffic_u::drive_vehicles(float h)
{
    read_player();
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_ids[i]];
        if (v.state == TRAFFIC_CRASHED)
            continue;
        // Cleared at the end of the step, so that the next movement_pass() may move the vehicle
        // again.
        v.moved = false;
        // A body at rest may fall asleep and then report no contact: driving bodies stay awake.
        if (v.body_actor && v.body_actor->is_sleeping())
            v.body_actor->set_sleeping(false);
        sense(&v);
        control_speed(&v, h);
        if (v.trailer) {
            v.trailer->update(h);
            // movement_pass() ran earlier in this step, so the hitch point already belongs to the
            // vehicle's new placement.
            v.trailer->follow_hitch_point(hitch_point(v));
            v.trailer->set_light_flags(v.light_flags);
        }
    }
}

void traffic_u::random_lane_change(traffic_vehicle_t* r)
{
    const road_item_u* road = as_road(r->current_item.get());
    const traffic_road_queue_t* q = road ? find_road_queue(road->chain) : nullptr;
    if (!q || q->items.is_empty())
        return;
    const int32_t lanes = int32_t(traffic_road_lane_count(q->items.get(0)));
    const int32_t magnitude = r->lane < 0 ? -r->lane : r->lane;
    const int32_t speed_class = r->definition ? int32_t(r->definition->speed_class) : 0;
    // Moves one lane away from lane 0, keeping the sign. With 3 lanes and speed class 2 the limit
    // is 3 - 2 + 1 = 2, so only lane 1 moves out; with class 1 lanes 1 and 2 do. For class 0 the
    // limit is 4, and the first test is what keeps lane 3 from moving to 4.
    if (magnitude != lanes && magnitude < lanes - speed_class + 1)
        change_lane(r, r->lane > 0 ? r->lane + 1 : r->lane - 1);
}

void traffic_u::distance_pass()
{
    const vec3 c = camera_position();
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_ids[i]];
        // A crashed vehicle is where its body lies.
        const vec3 p = v.state == TRAFFIC_CRASHED && v.body_actor ? v.body_actor->get_world_placement().position
                                                                  : v.placement.position;
        const vec3 d = p - c;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        v.camera_distance_sq = d2;
        // The flag is only raised here, never lowered; the removal_pass() that follows in the same
        // fixed step frees the vehicle.
        if (d2 > (v.state == TRAFFIC_CRASHED ? CRASHED_RANGE_SQ : RANGE_SQ))
            v.removal = true;
        // The bounds are squared like d2: 200 m gives 40000 and level 1, 100 m gives 10000 and
        // level 2. Exactly 250 m still counts as level 1, and exactly 50 m as level 3.
        v.detail_level = d2 > DETAIL_1_SQ ? 0 : d2 > DETAIL_2_SQ ? 1 : d2 <= DETAIL_3_SQ ? 3 : 2;
    }
}

void traffic_u::rotating_refresh()
{
    if (active_count == 0)
        return;
    // The modulo follows the increment, so the index stays valid after the list has shrunk: from 8
    // with 3 vehicles left it goes to 9 % 3 = 0. One vehicle is served per step, so 150 of them
    // take 5 seconds at the default step.
    refresh_index = (refresh_index + 1) % active_count;
    traffic_vehicle_t& v = vehicles[active_ids[refresh_index]];
    if (kdop_item_u* item = v.current_item.get())
        item->ai_plan_route(&v);
    switch_engine_sound(&v);
}

void traffic_u::fixed_step(float h)
{
    ++steps;
    // Clears vehicles flagged since the last step, for example by deactivate_all(), before
    // anything works on them and before spawn_attempt() looks for a free slot.
    removal_pass();
    step_vehicles();
    spawn_attempt();
    // Taken after spawning and before moving, so that update() interpolates over exactly this
    // step's movement and a new vehicle starts from its own placement.
    for (uint32_t i = 0; i < active_count; ++i)
        vehicles[active_ids[i]].previous_placement = vehicles[active_ids[i]].placement;
    movement_pass(h);
    distance_pass();
    rotating_refresh();
    // Frees what the distance pass has just flagged, so that drive_vehicles() spends no sensing on
    // it.
    removal_pass();
    drive_vehicles(h);
}

void traffic_u::movement_pass(float h)
{
    auto move = [this, h](int32_t head) {
        uint32_t walked = 0;
        // The count ends the walk after TRAFFIC_SLOTS vehicles even if the behind links form a
        // loop.
        for (traffic_vehicle_t* v = vehicle(head); v && walked < TRAFFIC_SLOTS; ++walked) {
            // The item may hand the vehicle to another queue: the next one is read first.
            traffic_vehicle_t* next = vehicle(v->behind);
            kdop_item_u* item = v->current_item.get();
            if (item && v->state != TRAFFIC_CRASHED && !v->moved && !v->removal) {
                // Raised before the item moves the vehicle: a hand-over can put it into a queue
                // that this pass walks later, and the flag stops a second move there.
                v->moved = true;
                item->ai_advance_vehicle(v, h);
            }
            v = next;
        }
    };
    // The next node is read after the lanes have moved, so ai_advance_vehicle() must not drop the
    // queue record being walked.
    for (const vptrlist_node_t* node = m_roads.get_first(); node; node = node->next)
        for (uint32_t s = 0; s < TRAFFIC_LANE_SLOTS; ++s)
            move(static_cast<traffic_road_queue_t*>(node->ptr)->heads[s]);
    for (const vptrlist_node_t* node = m_prefabs.get_first(); node; node = node->next) {
        const traffic_prefab_queue_t* q = static_cast<traffic_prefab_queue_t*>(node->ptr);
        for (unsigned c = 0; c < q->curves.count(); ++c)
            move(q->curves[c].head);
    }
}

// --- vehicles
// -------------------------------------------------------------------

traffic_vehicle_t* traffic_u::activate_vehicle()
{
    if (free_count == 0)
        return nullptr;
    // The free ids form a stack, so the slot released last is the next one used. An id moves from
    // here to the active list and returns through deactivate_vehicle().
    const uint32_t id = free_ids[--free_count];
    active_ids[active_count++] = id;
    traffic_vehicle_t& v = vehicles[id];
    v.reset();
    v.removal = false;
    return &v;
}

void traffic_u::deactivate_all()
{
    for (uint32_t i = 0; i < active_count; ++i)
        vehicles[active_ids[i]].removal = true;
}

void traffic_u::deactivate_vehicle(uint32_t id)
{
    if (id >= TRAFFIC_SLOTS)
        return;
    traffic_vehicle_t& v = vehicles[id];
    // Counted down before v.reset(), while the record still names its definition. The test for
    // zero keeps the unsigned count from wrapping.
    if (v.definition && v.definition->attachable && attachable_count > 0)
        --attachable_count;
    for (unsigned i = 0; i < watch_list.count(); ++i)
        if (watch_list[i] == id) {
            watch_list.remove(i);
            break;
        }
    uint32_t at = 0;
    while (at < active_count && active_ids[at] != id)
        ++at;
    if (at == active_count)
        return;
    v.reset();
    // Closes the gap by shifting instead of moving the last id in, which keeps the active order:
    // 149, 148, 147 without 148 becomes 149, 147.
    for (uint32_t i = at; i + 1 < active_count; ++i)
        active_ids[i] = active_ids[i + 1];
    --active_count;
    free_ids[free_count++] = id;
}

void traffic_u::removal_pass()
{
    uint32_t i = 0;
    while (i < active_count) {
        const uint32_t id = active_ids[i];
        if (!vehicles[id].removal) {
            ++i;
            continue;
        }
        // The vehicle has to leave its lane queue first, because deactivate_vehicle() resets the
        // record and frees its id for reuse.
        remove_vehicle(id);
        deactivate_vehicle(id);
        // The vehicle that moved into this place is looked at next; a record that did not leave the
        // list is passed over.
        if (i < active_count && active_ids[i] == id)
            ++i;
    }
}

kdop_item_u* traffic_u::get_random_item()
{
    const uint32_t queues = m_roads.get_count();
    if (queues == 0)
        return nullptr;
    const vptrlist_node_t* node = m_roads.get_first();
    // Draws a road first and then one of its items, so with even draws items of short roads come
    // up more often: of two roads with 1 and 9 items, the single item has a chance of 1/2, each of
    // the others 1/18.
    for (uint32_t q = random.rand_u(queues); node && q > 0; --q)
        node = node->next;
    if (!node)
        return nullptr;
    const traffic_road_queue_t* queue = static_cast<const traffic_road_queue_t*>(node->ptr);
    const uint32_t n = queue->items.count();
    return n ? queue->items.get(random.rand_u(n)) : nullptr;
}

bool register_traffic_units(bindery_t& bindery)
{
    bindery.update_unit(traffic_u::unit_descriptor, nullptr);
    return true;
}

}  // namespace morva
