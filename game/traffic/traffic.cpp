// traffic manager: the unit's life, the frame update with its fixed steps,
// activation and removal of vehicles, and the random road pick
#include "game/traffic/traffic.h"

#include <cmath>

#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

MV_UNIT_DEFINE(traffic_u)

traffic_u::traffic_u(unit_system_t* system) : unit_t(system)
{
    m_roads.init_mm(TRAFFIC_QUEUE_POOL, &m_road_pool);
    m_prefabs.init_mm(TRAFFIC_QUEUE_POOL, &m_prefab_pool);
}

traffic_u::~traffic_u()
{
    release_queues();
}

void traffic_u::destroy()
{
    for (traffic_vehicle_t& v : vehicles)
        v.reset();
    free_count = active_count = 0;
    watch_list.clear();
    release_queues();
    unit_t::destroy();
}

// --- the frame
// ------------------------------------------------------------------

void traffic_u::update(float dt)
{
    accumulator += dt;
    // Strictly greater: a frame that brings the accumulator to one step runs none
    // yet.
    while (accumulator > step_length) {
        fixed_step(step_length);
        accumulator -= step_length;
    }
    blink_phase = std::fmod(blink_phase + dt, 1.0f);
    const float alpha = accumulator / step_length;
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_ids[i]];
        if (v.state == TRAFFIC_CRASHED)
            continue;
        v.render_placement.interpolate(v.previous_placement, v.placement, alpha);
        v.lane_change_timer -= dt;
    }
}

void traffic_u::fixed_step(float h)
{
    ++steps;
    removal_pass();
    for (uint32_t i = 0; i < active_count; ++i)
        vehicles[active_ids[i]].previous_placement = vehicles[active_ids[i]].placement;
    movement_pass(h);
    removal_pass();
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_ids[i]];
        if (v.state != TRAFFIC_CRASHED)
            v.moved = false;
    }
}

void traffic_u::movement_pass(float h)
{
    auto move = [this, h](int32_t head) {
        uint32_t walked = 0;
        for (traffic_vehicle_t* v = vehicle(head); v && walked < TRAFFIC_SLOTS; ++walked) {
            // The item may hand the vehicle to another queue: the next one is read
            // first.
            traffic_vehicle_t* next = vehicle(v->behind);
            kdop_item_u* item = v->current_item.get();
            if (item && v->state != TRAFFIC_CRASHED && !v->moved && !v->removal) {
                v->moved = true;
                item->ai_advance_vehicle(v, h);
            }
            v = next;
        }
    };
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
        remove_vehicle(id);
        deactivate_vehicle(id);
        // The vehicle that moved into this place is looked at next; a record that
        // did not leave the list is passed over.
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
