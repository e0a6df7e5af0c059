// traffic lane queues: the per-road and per-prefab vehicle queues, their registration, linking, inserting and lane changes
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_roads.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// What a lane change needs: metres left on the curve, and the player's lane and distance.
constexpr float LANE_CHANGE_ROOM = 60.0f;
// Measured in lanes against the player's fractional lane centre: with the player at 1.5, lanes 1
// and 2 are both 0.5 away and both blocked; at 1.2, lane 2 is 0.8 away and free.
constexpr float PLAYER_LANE_MARGIN = 0.7f;
// The square of 100 m, compared with a squared distance so that no root is needed.
constexpr float PLAYER_NEAR_SQ = 10000.0f;
constexpr float LANE_CHANGE_EXTRA_SPEED = 3.0f;
constexpr float LANE_CHANGE_TIME = 4.0f;

// Shifts the signed lane to a table index: with a maximum of 4, lane -4 gives 0, lane 0 gives 4
// and lane 3 gives 7. A lane below the minimum would wrap to a huge index, so callers test
// lane_in_table first.
uint32_t lane_slot(int32_t lane)
{
    return uint32_t(lane + TRAFFIC_MAX_LANE);
}

bool lane_in_table(int32_t lane)
{
    return lane >= -TRAFFIC_MAX_LANE && lane <= TRAFFIC_MAX_LANE;
}

// The list stores untyped pointers; the cast holds because add_road_item puts traffic_road_queue_t
// objects into m_roads.
traffic_road_queue_t* road_queue_of(const vptrlist_node_t* node)
{
    return static_cast<traffic_road_queue_t*>(node->ptr);
}

traffic_prefab_queue_t* prefab_queue_of(const vptrlist_node_t* node)
{
    return static_cast<traffic_prefab_queue_t*>(node->ptr);
}

// The item length times its lanes per direction.
float lane_length_of(const road_item_u* road)
{
    // A road whose look has no usable lane count adds 0 here, so a queue made of such roads has a
    // lane length of 0.
    return road->length * float(traffic_road_lane_count(road));
}

// The number of AI curves of the prefab's descriptor; 0 without one.
uint32_t curve_count_of(const prefab_item_u* prefab)
{
    const prefab_desc_u* desc = prefab ? prefab->descriptor() : nullptr;
    return desc ? desc->curve_count() : 0;
}

}  // namespace

// --- lookups -----------------------------------------------------------------

traffic_road_queue_t* traffic_u::find_road_queue(uint32_t road) const
{
    // The key is the chain number that road items share, not the index of a single item, so all
    // items of one chain find the same queue.
    for (const vptrlist_node_t* node = m_roads.get_first(); node; node = node->next)
        if (road_queue_of(node)->road == road)
            return road_queue_of(node);
    return nullptr;
}

// Compares with what the queue's own reference gives now, so a null argument can match a queue
// whose prefab is gone.
traffic_prefab_queue_t* traffic_u::find_prefab_queue(const prefab_item_u* prefab) const
{
    for (const vptrlist_node_t* node = m_prefabs.get_first(); node; node = node->next)
        if (prefab_queue_of(node)->prefab.get() == prefab)
            return prefab_queue_of(node);
    return nullptr;
}

// An unregistered road and a lane outside the table both read as TRAFFIC_NONE, the same as an
// empty lane, so callers need no check of their own.
int32_t traffic_u::get_road_head(uint32_t road, int32_t lane) const
{
    const traffic_road_queue_t* q = find_road_queue(road);
    return q && lane_in_table(lane) ? q->heads[lane_slot(lane)] : TRAFFIC_NONE;
}

int32_t traffic_u::get_road_tail(uint32_t road, int32_t lane) const
{
    const traffic_road_queue_t* q = find_road_queue(road);
    return q && lane_in_table(lane) ? q->tails[lane_slot(lane)] : TRAFFIC_NONE;
}

int32_t traffic_u::get_prefab_head(const prefab_item_u* prefab, uint32_t curve) const
{
    const traffic_prefab_queue_t* q = find_prefab_queue(prefab);
    return q && curve < q->curves.count() ? q->curves[curve].head : TRAFFIC_NONE;
}

int32_t traffic_u::get_prefab_tail(const prefab_item_u* prefab, uint32_t curve) const
{
    const traffic_prefab_queue_t* q = find_prefab_queue(prefab);
    return q && curve < q->curves.count() ? q->curves[curve].tail : TRAFFIC_NONE;
}

// Does nothing for an unregistered road or a lane outside the table; the neighbouring vehicles'
// links are not touched, so the caller keeps them in step with the new end.
void traffic_u::set_road_head(uint32_t road, int32_t lane, int32_t id)
{
    if (traffic_road_queue_t* q = find_road_queue(road); q && lane_in_table(lane))
        q->heads[lane_slot(lane)] = id;
}

void traffic_u::set_road_tail(uint32_t road, int32_t lane, int32_t id)
{
    if (traffic_road_queue_t* q = find_road_queue(road); q && lane_in_table(lane))
        q->tails[lane_slot(lane)] = id;
}

void traffic_u::set_prefab_head(const prefab_item_u* prefab, uint32_t curve, int32_t id)
{
    if (traffic_prefab_queue_t* q = find_prefab_queue(prefab); q && curve < q->curves.count())
        q->curves[curve].head = id;
}

void traffic_u::set_prefab_tail(const prefab_item_u* prefab, uint32_t curve, int32_t id)
{
    if (traffic_prefab_queue_t* q = find_prefab_queue(prefab); q && curve < q->curves.count())
        q->curves[curve].tail = id;
}

// Gives the address of the queue end itself so that inserting and removing can rewrite it in
// place. It is found from the vehicle's current item and lane, a signed lane on a road and a curve
// index on a prefab, so call it before either of them changes. The pointer is good as long as the
// queue lives.
int32_t* traffic_u::head_slot(const traffic_vehicle_t* v) const
{
    kdop_item_u* item = v->current_item.raw();
    if (const road_item_u* road = as_road(item)) {
        traffic_road_queue_t* q = find_road_queue(road->chain);
        return q && lane_in_table(v->lane) ? &q->heads[lane_slot(v->lane)] : nullptr;
    }
    traffic_prefab_queue_t* q = item ? find_prefab_queue(as_prefab(v->current_item.get())) : nullptr;
    return q && v->lane >= 0 && uint32_t(v->lane) < q->curves.count() ? &q->curves[v->lane].head : nullptr;
}

int32_t* traffic_u::tail_slot(const traffic_vehicle_t* v) const
{
    kdop_item_u* item = v->current_item.raw();
    if (const road_item_u* road = as_road(item)) {
        traffic_road_queue_t* q = find_road_queue(road->chain);
        return q && lane_in_table(v->lane) ? &q->tails[lane_slot(v->lane)] : nullptr;
    }
    traffic_prefab_queue_t* q = item ? find_prefab_queue(as_prefab(v->current_item.get())) : nullptr;
    return q && v->lane >= 0 && uint32_t(v->lane) < q->curves.count() ? &q->curves[v->lane].tail : nullptr;
}

// The count covers the whole road or prefab, all lanes or curves together, which is why the lane
// is not looked at here.
uint32_t* traffic_u::count_slot(const traffic_vehicle_t* v) const
{
    if (const road_item_u* road = as_road(v->current_item.raw())) {
        traffic_road_queue_t* q = find_road_queue(road->chain);
        return q ? &q->vehicle_count : nullptr;
    }
    // A prefab that is gone is looked up as a null prefab; a vehicle never placed has none.
    if (!v->current_item.raw())
        return nullptr;
    traffic_prefab_queue_t* q = find_prefab_queue(as_prefab(v->current_item.get()));
    return q ? &q->vehicle_count : nullptr;
}

// --- registration
// -------------------------------------------------------------

uint32_t traffic_u::walk_limit() const
{
    // A chain without a loop cannot hold more roads than the world has items, so a walk longer
    // than this must be going round. Without a world the limit is 0.
    const base_ctrl_u* world = base_ctrl_current();
    return world ? world->items.count() + 1 : 0;
}

// Puts the item into its chain's queue, or starts a queue for a new chain. The items are kept with
// the far end of the next-road links first: for links A to B to C, adding A, then C, then B gives
// [A], [C, A] and [C, B, A].
void traffic_u::add_road_item(road_item_u* road)
{
    if (!road)
        return;
    // A look with more lanes than the queues hold, or fewer than none, gets no traffic: its
    // lane count reads as 0 everywhere. Said once per look.
    const int32_t lanes = traffic_road_look_lanes(road);
    if (lanes != 0 && !traffic_lanes_usable(lanes)) {
        bool reported = false;
        for (uint32_t look : m_reported_looks)
            reported = reported || look == road->look;
        if (!reported) {
            m_reported_looks.append(road->look);
            error("[Traffic] Road look %u has %d lanes a side, outside 1 to %d: no traffic drives its roads.",
                  road->look, lanes, TRAFFIC_MAX_LANE);
        }
    }
    if (traffic_road_queue_t* q = find_road_queue(road->chain)) {
        q->lane_length += lane_length_of(road);
        const uint32_t limit = walk_limit();
        // The count stands for "not reached from any entry", which places the road last. The first
        // entry that leads to the road replaces it and ends the search.
        unsigned at = q->items.count();
        for (unsigned i = 0; i < q->items.count() && at == q->items.count(); ++i) {
            // Follow the next-road links from the entry; a looping chain ends after the world's
            // item count.
            uint32_t walked = 0;
            for (road_item_u* r = q->items.get(i); r && walked <= limit; r = r->get_next_road(), ++walked)
                if (r == road) {
                    at = i;
                    break;
                }
        }
        if (!q->items.append(ref_ptr_t<>())) {
            error("[Traffic] No room for a further item of road %u.", road->chain);
            return;
        }
        // Shifts from the back so that no entry is overwritten before it is copied: [C, A] with B
        // going to 1 becomes [C, A, A], then [C, B, A].
        for (unsigned i = q->items.count() - 1; i > at; --i)
            q->items[i] = q->items[i - 1];
        q->items[at] = ref_ptr_t<>(road);
        return;
    }
    // The list holds a plain pointer, so this object lives until remove_road_item or
    // release_queues deletes it.
    auto* q = new traffic_road_queue_t;
    q->road = road->chain;
    // TRAFFIC_NONE at both ends is the mark of an empty lane, which insert_vehicle tests for.
    for (uint32_t s = 0; s < TRAFFIC_LANE_SLOTS; ++s)
        q->heads[s] = q->tails[s] = TRAFFIC_NONE;
    q->lane_length = lane_length_of(road);
    if (!q->items.append(ref_ptr_t<>(road)) || !m_roads.append(q)) {
        error("[Traffic] No room for the queues of road %u.", road->chain);
        delete q;
    }
}

// Marks the vehicles from the head back to the tail without unlinking them. The step limit ends
// the walk even if the behind links form a ring.
void traffic_u::flag_lane(int32_t head)
{
    uint32_t walked = 0;
    for (traffic_vehicle_t* v = vehicle(head); v && walked < TRAFFIC_SLOTS; v = vehicle(v->behind), ++walked)
        v->removal = true;
}

// Returns whether the chain had a queue, even when this item was not in it. The length taken off
// is worked out anew, so it matches what was added as long as the road's length and look have not
// changed.
bool traffic_u::remove_road_item(road_item_u* road)
{
    traffic_road_queue_t* q = road ? find_road_queue(road->chain) : nullptr;
    if (!q)
        return false;
    for (unsigned i = 0; i < q->items.count(); ++i)
        if (q->items[i].raw() == road) {
            q->lane_length -= lane_length_of(road);
            q->items.remove(i);
            break;
        }
    if (q->items.is_empty()) {
        // The heads are the way to the queued vehicles and go with the queue, so the lanes are
        // flagged before it is deleted.
        for (int32_t head : q->heads)
            flag_lane(head);
        m_roads.remove_pos(m_roads.find_ptr(q));
        delete q;
    }
    return true;
}

// Calling it again for the same prefab changes nothing. A prefab without a descriptor gets a queue
// with no curves, on which no vehicle can be linked.
void traffic_u::add_prefab_queues(prefab_item_u* prefab)
{
    if (find_prefab_queue(prefab))
        return;
    auto* q = new traffic_prefab_queue_t;
    q->prefab = prefab;
    if (!q->curves.resize(curve_count_of(prefab)) || !m_prefabs.append(q)) {
        error("[Traffic] No room for the queues of prefab item %u.",
              prefab ? prefab->get_item_index() : ITEM_INDEX_NONE);
        delete q;
    }
}

bool traffic_u::remove_prefab_queues(prefab_item_u* prefab)
{
    traffic_prefab_queue_t* q = find_prefab_queue(prefab);
    if (!q)
        return false;
    for (const traffic_curve_ends_t& curve : q->curves)
        flag_lane(curve.head);
    m_prefabs.remove_pos(m_prefabs.find_ptr(q));
    delete q;
    return true;
}

// Frees the queues without flagging their vehicles, unlike the two remove methods, so the vehicles
// have to be dealt with separately.
void traffic_u::release_queues()
{
    while (m_roads.get_count())
        delete static_cast<traffic_road_queue_t*>(m_roads.remove_first());
    while (m_prefabs.get_count())
        delete static_cast<traffic_prefab_queue_t*>(m_prefabs.remove_first());
}

// --- linking
// ------------------------------------------------------------------

void traffic_u::insert_behind(traffic_vehicle_t* x, traffic_vehicle_t* v)
{
    // v takes over x's old link first, because x->behind is overwritten last. With 5 ahead of 7,
    // putting 9 behind 5 gives 5, 9, 7. If x was last, the tail of x's lane moves to v. The
    // vehicle count is left to the caller.
    v->behind = x->behind;
    v->ahead = int32_t(x->id);
    if (traffic_vehicle_t* b = vehicle(x->behind))
        b->ahead = int32_t(v->id);
    else if (int32_t* tail = tail_slot(x))
        *tail = int32_t(v->id);
    x->behind = int32_t(v->id);
}

// The mirror of insert_behind: v goes between x and the vehicle ahead of it, and if x was first,
// the head of x's lane moves to v.
void traffic_u::insert_ahead(traffic_vehicle_t* x, traffic_vehicle_t* v)
{
    v->ahead = x->ahead;
    v->behind = int32_t(x->id);
    if (traffic_vehicle_t* a = vehicle(x->ahead))
        a->behind = int32_t(v->id);
    else if (int32_t* head = head_slot(x))
        *head = int32_t(v->id);
    x->ahead = int32_t(v->id);
}

// For a vehicle that enters a road at its start: it joins at the tail with no search for its
// place. Its own links must already be TRAFFIC_NONE, as unlink_vehicle leaves them, since the
// empty-lane case does not reset them.
void traffic_u::link_vehicle_road(traffic_vehicle_t* r, road_item_u* road, int32_t lane)
{
    if (!r || !road || !lane_in_table(lane))
        return;
    // Item and lane are set before the route is planned, and they stay set even when the road has
    // no queue and the vehicle is neither linked nor counted.
    r->current_item = road;
    r->lane = lane;
    road->ai_plan_route(r);
    traffic_road_queue_t* q = find_road_queue(road->chain);
    if (!q)
        return;
    ++q->vehicle_count;
    // A reference, so that the assignment for an empty lane sets both ends of the queue to this
    // vehicle.
    int32_t& tail = q->tails[lane_slot(lane)];
    if (traffic_vehicle_t* t = vehicle(tail)) {
        insert_behind(t, r);
        r->inner_indicator = r->outer_indicator = false;
    } else {
        q->heads[lane_slot(lane)] = tail = int32_t(r->id);
    }
}

// Same steps as for a road, but r->lane now holds the index of the prefab's curve, which cannot be
// negative.
void traffic_u::link_vehicle_prefab(traffic_vehicle_t* r, prefab_item_u* prefab, int32_t curve)
{
    if (!r || !prefab)
        return;
    r->current_item = prefab;
    r->lane = curve;
    prefab->ai_plan_route(r);
    traffic_prefab_queue_t* q = find_prefab_queue(prefab);
    if (!q || curve < 0 || uint32_t(curve) >= q->curves.count())
        return;
    ++q->vehicle_count;
    traffic_curve_ends_t& ends = q->curves[curve];
    if (traffic_vehicle_t* t = vehicle(ends.tail))
        insert_behind(t, r);
    else
        ends.head = ends.tail = int32_t(r->id);
}

// Takes the vehicle out from any position and joins its neighbours: from 5, 7, 9, removing 7 links
// 5 and 9, and removing 5 makes 7 the head with nothing ahead. Item and lane stay as they were, so
// the caller has to set or clear them.
void traffic_u::remove_vehicle(uint32_t id)
{
    traffic_vehicle_t* v = vehicle(int32_t(id));
    if (!v)
        return;
    // The count is unsigned; the test keeps it from wrapping round below zero.
    if (uint32_t* count = count_slot(v); count && *count > 0)
        --*count;
    int32_t* head = head_slot(v);
    int32_t* tail = tail_slot(v);
    if (head && *head == int32_t(id))
        *head = v->behind;
    else if (traffic_vehicle_t* a = vehicle(v->ahead))
        a->behind = v->behind;
    if (tail && *tail == int32_t(id))
        *tail = v->ahead;
    else if (traffic_vehicle_t* b = vehicle(v->behind))
        b->ahead = v->ahead;
    v->ahead = v->behind = TRAFFIC_NONE;
}

// The queue links go first, because deactivating gives the id back and a neighbour still holding
// it could then point at another vehicle.
void traffic_u::drop_vehicle(traffic_vehicle_t* r)
{
    remove_vehicle(r->id);
    deactivate_vehicle(r->id);
}

// Takes the front vehicle out as it leaves its item. The loop below ends because remove_vehicle
// hands r the link of each vehicle it drops, until nothing is ahead.
void traffic_u::unlink_vehicle(traffic_vehicle_t* r)
{
    if (!r)
        return;
    // Vehicles leave their item in queue order, so at most one is ahead; should more be, every one
    // of them goes, so that the queue stays whole.
    while (traffic_vehicle_t* a = vehicle(r->ahead))
        drop_vehicle(a);
    if (uint32_t* count = count_slot(r); count && *count > 0)
        --*count;
    int32_t* head = head_slot(r);
    int32_t* tail = tail_slot(r);
    // With a follower, r was not last, so the tail stays and the follower becomes the head;
    // without one the lane is empty and both ends are cleared.
    if (traffic_vehicle_t* b = vehicle(r->behind)) {
        b->ahead = TRAFFIC_NONE;
        if (head)
            *head = int32_t(b->id);
    } else {
        if (head)
            *head = TRAFFIC_NONE;
        if (tail)
            *tail = TRAFFIC_NONE;
    }
    // Cleared last, since the count and both ends were found from the item and lane.
    r->lane = -1;
    r->behind = TRAFFIC_NONE;
    r->current_item = nullptr;
}

// Places a vehicle anywhere along the lane, where the link methods add at the tail. From head to
// tail the queue runs from the front backwards, so curve parameters fall within one road item.
void traffic_u::insert_vehicle(traffic_vehicle_t* r, road_item_u* road, int32_t lane, float parameter)
{
    r->lane = lane;
    r->current_item = road;
    traffic_road_queue_t* q = road ? find_road_queue(road->chain) : nullptr;
    if (!q || !lane_in_table(lane)) {
        // Callers register roads before they place vehicles on them.
        r->removal = true;
        return;
    }
    ++q->vehicle_count;
    int32_t& head = q->heads[lane_slot(lane)];
    int32_t& tail = q->tails[lane_slot(lane)];
    if (head == TRAFFIC_NONE) {
        r->ahead = r->behind = TRAFFIC_NONE;
        head = tail = int32_t(r->id);
        return;
    }
    // Looks for the foremost vehicle on the same road item; if there is one, the parameters alone
    // decide the place.
    traffic_vehicle_t* w = vehicle(head);
    while (w && w->current_item.raw() != road)
        w = vehicle(w->behind);
    if (w) {
        // With vehicles at 0.8, 0.5 and 0.2, a parameter of 0.4 walks to 0.5 and goes behind it,
        // while 0.9 goes ahead of 0.8. An equal parameter goes behind.
        if (w->curve_parameter >= parameter) {
            while (traffic_vehicle_t* b = vehicle(w->behind)) {
                if (b->current_item.raw() != road || b->curve_parameter < parameter)
                    break;
                w = b;
            }
            insert_behind(w, r);
        } else {
            insert_ahead(w, r);
        }
        return;
    }
    // Cleared here because is_ahead_on_road sets it and never clears it; it is read again after
    // the search.
    m_malformed = false;
    // No vehicle is on this road item, so the order of the roads decides: r goes ahead of the
    // first vehicle whose road lies behind its own, or else to the tail.
    for (traffic_vehicle_t* u = vehicle(head); u; u = vehicle(u->behind))
        if (is_ahead_on_road(as_road(u->current_item.raw()), road, lane > 0)) {
            insert_ahead(u, r);
            return;
        }
    insert_behind(vehicle(tail), r);
    // Placed on a road that does not reach the others of its lane: it leaves again.
    if (m_malformed)
        r->removal = true;
}

// True when b lies ahead of a in the driving direction. For links 1 to 2 to 3 with a = 1 and b =
// 3, the walk from a finds b and returns forward: true for a positive lane, false for a negative
// one, which drives against the links.
bool traffic_u::is_ahead_on_road(road_item_u* a, road_item_u* b, bool forward)
{
    const uint32_t limit = walk_limit();
    road_item_u* from_a = a;
    road_item_u* from_b = b;
    // Both walks advance in step, so on a ring the shorter way decides. A walk that comes back to
    // its own start stops, and the limit ends loops that do not pass through the start.
    for (uint32_t steps = 0; (from_a || from_b) && steps <= limit; ++steps) {
        if (from_a) {
            from_a = from_a->get_next_road();
            if (from_a == b)
                return forward;
            if (from_a == a)
                from_a = nullptr;
        }
        if (from_b) {
            from_b = from_b->get_next_road();
            if (from_b == a)
                return !forward;
            if (from_b == b)
                from_b = nullptr;
        }
    }
    m_malformed = true;
    const base_ctrl_u* world = base_ctrl_current();
    const size_t index_a = world ? size_t(uint32_t(world->get_item_index(a))) : size_t(ITEM_INDEX_NONE);
    const size_t index_b = world ? size_t(uint32_t(world->get_item_index(b))) : size_t(ITEM_INDEX_NONE);
    // Outside data: reported once for the pair, and the caller carries on.
    for (const traffic_item_pair_t& pair : m_reported_pairs)
        if (pair.a == index_a && pair.b == index_b)
            return false;
    // The pair is kept in order, so the same two items asked the other way round are reported
    // separately.
    m_reported_pairs.append({index_a, index_b});
    error("[Traffic] Malformed map - the item %zu is unreachable from the item %zu", index_a, index_b);
    return false;
}

// --- lane changes
// -------------------------------------------------------------

bool traffic_u::can_change_lane(const traffic_vehicle_t* r, int32_t lane) const
{
    if (r->state != TRAFFIC_DRIVING || r->lane_change_timer > 0.0f)
        return false;
    // Metres left on the curve: at 0.75 of 200 m there are 50 m left and the change is refused, at
    // 0.5 there are 100 m.
    if ((1.0f - r->curve_parameter) * r->curve_length < LANE_CHANGE_ROOM)
        return false;
    // Close to the player's lane, the change is refused if the vehicle is within 100 m of the
    // midpoint of the player's two points.
    if (player_present && std::fabs(float(lane) - player_centre_lane) < PLAYER_LANE_MARGIN) {
        const vec3 middle = (player_points[0] + player_points[1]) * 0.5f;
        const vec3 d = r->placement.position - middle;
        if (d.x * d.x + d.y * d.y + d.z * d.z < PLAYER_NEAR_SQ)
            return false;
    }
    const road_item_u* road = as_road(r->current_item.raw());
    for (const traffic_vehicle_t* w = vehicle(road ? get_road_head(road->chain, lane) : -1); w;
         w = vehicle(w->behind)) {
        if (w->current_item.raw() != r->current_item.raw())
            continue;
        // A vehicle on this road item that is not driving, or that is locked, refuses the change
        // wherever it is on the item.
        if (std::fabs(r->distance_on_item - w->distance_on_item) < r->length_value + w->length_value ||
            w->state != TRAFFIC_DRIVING || w->lock)
            return false;
    }
    return true;
}

// Moves the vehicle to another lane of the same road item. A refusal by can_change_lane leaves it
// untouched, so the caller can ask again later; a lane the road does not have flags it for
// removal.
void traffic_u::change_lane(traffic_vehicle_t* r, int32_t lane)
{
    road_item_u* road = as_road(r->current_item.get());
    if (!road)
        return;
    const uint32_t lanes = traffic_road_lane_count(road);
    const uint32_t magnitude = uint32_t(lane < 0 ? -lane : lane);
    if (magnitude > lanes) {
        error("Vehicle is trying to go to lane %u on the %u road", magnitude, lanes);
        r->removal = true;
        return;
    }
    if (!can_change_lane(r, lane))
        return;
    // Tested before any state changes, since insert_vehicle would find no queue to put the vehicle
    // into.
    if (!find_road_queue(road->chain)) {
        r->removal = true;
        return;
    }
    r->extra_speed = LANE_CHANGE_EXTRA_SPEED;
    r->recompute_target();
    r->lane_change_timer = LANE_CHANGE_TIME;
    // Compared by size, as the sign is just the direction: 1 to 2 is outward, -3 to -2 inward. It
    // is read here because insert_vehicle overwrites the lane.
    const uint32_t old_magnitude = uint32_t(r->lane < 0 ? -r->lane : r->lane);
    if (old_magnitude <= magnitude)
        r->outer_indicator = true;
    else
        r->inner_indicator = true;
    // Must come while r->lane is still the old lane: the ends of the old queue are found through
    // it.
    remove_vehicle(r->id);
    road->ai_change_lane(r, lane);
    insert_vehicle(r, road, lane, r->curve_parameter);
    // First no faster than the vehicle ahead, then no slower than the one behind. The second step
    // wins: at 12 between 10 ahead and 14 behind, the speed ends at 14.
    if (const traffic_vehicle_t* a = vehicle(r->ahead)) {
        r->speed = std::fmin(r->speed, a->speed);
        r->target_speed = std::fmin(r->target_speed, a->target_speed);
    }
    if (const traffic_vehicle_t* b = vehicle(r->behind)) {
        r->speed = std::fmax(r->speed, b->speed);
        r->target_speed = std::fmax(r->target_speed, b->target_speed);
    }
    // Keeps an id from entering the list twice, which drop_pending_vehicle relies on when it stops
    // after one entry.
    for (uint32_t id : watch_list)
        if (id == r->id)
            return;
    watch_list.append(r->id);
}

// Ends the watch on a lane change. The indicators go off even when the vehicle was not in the
// list.
void traffic_u::drop_pending_vehicle(traffic_vehicle_t* r)
{
    for (unsigned i = 0; i < watch_list.count(); ++i)
        if (watch_list[i] == r->id) {
            watch_list.remove(i);
            break;
        }
    r->inner_indicator = r->outer_indicator = false;
}

}  // namespace morva
