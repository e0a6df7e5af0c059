// road item: the signs a road asks for (speed signs, random signs, periodic roadside models) and building them through the sign factory
#include <new>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_data.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/road_signs.h"
#include "game/management/item/sign_item.h"
#include "game/management/resource_server.h"
#include "game/segments/model_build.h"
#include "game/segments/segment.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvcore/spatial/triangle_heap.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// Offsets, heights and spacings are stored in whole centimetres; multiplied by this they become
// metres, so 250 gives 2.5 m.
constexpr float CENTIMETRES = 0.01f;
// Random signs: seeded by the road's index, 3 to 5 of them, up to 2 m further out.
constexpr uint32_t RANDOM_SEED_BASE = 357;
// Neighbouring roads get seeds 17 apart: road 0 has 357 * 17 = 6069, road 1 has 6086.
constexpr uint32_t RANDOM_SEED_FACTOR = 17;
constexpr uint32_t RANDOM_MIN_COUNT = 3;
// Used as the exclusive bound of a random draw of 0 to 2 on top of the minimum.
constexpr uint32_t RANDOM_EXTRA_COUNT = 3;
constexpr float RANDOM_EXTRA_OFFSET = 2.0f;
// Sidewalk materials that keep random signs away: 7, and 10 and above.
constexpr int16_t NO_SIGN_SIDEWALK = 7;
constexpr int16_t SIGN_SIDEWALK_LIMIT = 10;

// Null until road_set_sign_factory is called. The pointer is borrowed: nothing here deletes the
// factory.
road_sign_factory_t* current_factory = nullptr;

// Said once per process: the signs are missing, or a city road found no random signs.
void report_signs_missing()
{
    // Sign building runs for road after road, so the flag keeps one missing factory from filling
    // the log.
    static bool reported = false;
    if (!reported) {
        reported = true;
        warning("[game] Road signs are not built yet: roads stand without them.");
    }
}

void report_no_random_signs()
{
    static bool reported = false;
    if (!reported) {
        reported = true;
        warning("[game] The world definitions hold no random signs: city roads get none.");
    }
}

// A request that finds no room is reported and dropped; the caller's loop goes on, so one failure
// costs one sign and not the rest.
void append(array_dyn_t<road_sign_request_t>& out, const road_sign_request_t& request)
{
    if (!out.append(request))
        error("[game] No room for a further road sign request.");
}

// The distances of automatic signs from the centre line: beyond each carriageway.
struct sign_distances_t {
    float right = ROAD_SIGN_CLEARANCE;
    float left = ROAD_SIGN_CLEARANCE;
};

// Each side adds its own width and the shared reals[2] to the clearance. With reals {4, 5, 1} the
// right distance is the clearance plus 6 and the left the clearance plus 5. Without a look only
// the clearance remains. Both results are magnitudes; callers negate the left one.
sign_distances_t distances_of(const road_look_t* look)
{
    sign_distances_t d;
    if (look) {
        d.right += look->reals[1] + look->reals[2];
        d.left += look->reals[0] + look->reals[2];
    }
    return d;
}

resource_server_u* world_server()
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->resource_server.get() : nullptr;
}

// The items whose segments a road's light pools fall on: after node 1 and before node 0.
kdop_item_u* neighbour(const road_item_u& road, unsigned end)
{
    // A dead item counts as no neighbour, so callers need to test only for null.
    const node_item_u* node = road.get_node(end);
    kdop_item_u* item = node ? (end == 1 ? node->forward_item.get() : node->backward_item.get()) : nullptr;
    return item && item->is_alive() ? item : nullptr;
}

}  // namespace

road_sign_factory_t* road_sign_factory()
{
    return current_factory;
}

// The sign lists do not record which factory placed a sign, so signs standing at the time of a
// switch are later released through the new factory. With null set, build_sign_objects places
// nothing.
void road_set_sign_factory(road_sign_factory_t* factory)
{
    current_factory = factory;
}

bool road_item_u::wants_speed_signs() const
{
    if (flags & ROAD_NO_SPEED_SIGNS)
        return false;
    const node_item_u* ends[2] = {nodes[0].get(), nodes[1].get()};
    // The exclusive or holds only when exactly one end is in the city, so the signs stand where a
    // road crosses the city limit and not on roads wholly inside or outside it.
    return ends[0] && ends[1] && ((ends[0]->flags ^ ends[1]->flags) & NF_IN_CITY) != 0;
}

bool road_item_u::wants_random_signs() const
{
    if (!(flags & ROAD_CITY) || (flags & ROAD_NO_RANDOM_SIGN))
        return false;
    // One side without a sidewalk is enough to rule out random signs on both sides.
    if (road_sidewalk_size(flags, false) == ROAD_SIDEWALK_0M || road_sidewalk_size(flags, true) == ROAD_SIDEWALK_0M)
        return false;
    for (uint16_t sidewalk : {right.sidewalk, left.sidewalk}) {
        // The comparison is signed: a stored 0xFFFF reads as -1, which is neither 7 nor at least
        // 10, and so does not keep signs away.
        const int16_t value = int16_t(sidewalk);
        if (value == NO_SIGN_SIDEWALK || value >= SIGN_SIDEWALK_LIMIT)
            return false;
    }
    return true;
}

uint32_t road_item_u::automatic_sign_limit() const
{
    // An upper bound, not the number built: 2 speed signs and 3 + 3 - 1 = 5 random ones make at
    // most 7. A light zone other than 0 or an empty list of random signs leaves fewer.
    return (wants_speed_signs() ? 2u : 0u) + (wants_random_signs() ? RANDOM_MIN_COUNT + RANDOM_EXTRA_COUNT - 1 : 0u);
}

void road_item_u::speed_sign_requests(array_dyn_t<road_sign_request_t>& out) const
{
    // This test also proves that both nodes exist, which the code below relies on when it reads
    // through ends[0] and ends[1].
    if (!wants_speed_signs())
        return;
    const node_item_u* ends[2] = {nodes[0].get(), nodes[1].get()};
    base_ctrl_u* world = base_ctrl_current();
    const road_look_t* record = world ? world->road_record_of(this) : nullptr;
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    uint32_t definition = ROAD_SPEED_SIGN;
    // Node 0 alone decides the definition for both signs. The index is checked against the table
    // and the unit's type before the cast; when a check fails, the plain speed sign stays.
    if (server && ends[0]->road_name_index != NODE_NO_ROAD_NAME && ends[0]->road_name_index < server->roads.count()) {
        const unit_base_t* unit = server->roads.get(ends[0]->road_name_index);
        if (unit && unit_system_t::inherits_from(unit->get_descriptor(), &road_data_u::unit_descriptor) &&
            static_cast<const road_data_u*>(unit)->road_name.c_str()[0] == 'C')
            definition = ROAD_SPEED_SIGN_C;
    }
    const bool more_lanes = record && record->ints[2] > 1;
    const sign_distances_t d = distances_of(record);
    for (unsigned i = 0; i < 2; ++i) {
        road_sign_request_t sign;
        sign.definition = definition;
        // Positions are fractions of the road's length: the first sign stands at node 0 on the
        // left, the second at node 1 on the right.
        sign.position = float(i);
        if (i == 0) {
            sign.offset = -d.left;
            sign.height = float(left.height_offset) * CENTIMETRES;
        } else {
            sign.offset = d.right;
            sign.height = float(right.height_offset) * CENTIMETRES;
        }
        // The look depends on the end as well as the lanes: a city end takes 0, or 1 with more
        // lanes, and the other end 1, or 2 with more lanes.
        if (ends[i]->flags & NF_IN_CITY)
            sign.look = more_lanes ? 1 : 0;
        else
            sign.look = more_lanes ? 2 : 1;
        append(out, sign);
    }
}

void road_item_u::random_sign_requests(array_dyn_t<road_sign_request_t>& out) const
{
    if (!wants_random_signs())
        return;
    const resource_server_u* server = world_server();
    // The empty list has to be caught here, since its count is the range of the random draw below.
    if (!server || server->random_signs.is_empty()) {
        report_no_random_signs();
        return;
    }
    base_ctrl_u* world = base_ctrl_current();
    const sign_distances_t d = distances_of(world ? world->road_record_of(this) : nullptr);
    // The seed depends only on the item index, so a rebuilt segment gets the same signs again.
    // That holds only while the draws keep their order (count, then definition, position, side and
    // extra offset for each sign); an added or moved draw changes the signs after it.
    randomizer_t random((get_item_index() + RANDOM_SEED_BASE) * RANDOM_SEED_FACTOR);
    const uint32_t count = RANDOM_MIN_COUNT + random.rand_u(RANDOM_EXTRA_COUNT);
    for (uint32_t k = 0; k < count; ++k) {
        road_sign_request_t sign;
        sign.definition = server->random_signs[random.rand_u(server->random_signs.count())];
        sign.position = random.rand();
        if (random.rand_u(2) == 1) {
            sign.offset = d.right + RANDOM_EXTRA_OFFSET * random.rand();
            sign.height = float(right.height_offset) * CENTIMETRES;
        } else {
            sign.offset = -d.left - RANDOM_EXTRA_OFFSET * random.rand();
            sign.height = float(left.height_offset) * CENTIMETRES;
        }
        sign.look = -1;
        append(out, sign);
    }
}

void road_item_u::row_model_requests(array_dyn_t<road_sign_request_t>& out) const
{
    // Written as a negation so that a NaN length is turned away too; length is the divisor of the
    // positions below.
    if (!(length > 0.0f))
        return;
    const road_side_t* const sides[2] = {&right, &left};
    for (unsigned s = 0; s < 2; ++s) {
        const road_side_t& side = *sides[s];
        if (side.model == ROAD_NONE16)
            continue;
        const float step = float(side.model_distance) * CENTIMETRES;
        if (!(step > 0.0f)) {
            // A spacing of nothing would never end the row.
            if (report_once(REPORTED_SPACING))
                error("[game] Road item %u spaces its roadside models %d cm apart: it gets none.", get_item_index(),
                      int(side.model_distance));
            // Only this side is skipped; the other side may still get its row.
            continue;
        }
        if (side.model_distance < ROAD_MIN_MODEL_DISTANCE) {
            // Models closer than a model needs stand inside each other.
            if (report_once(REPORTED_SPACING))
                error("[game] Road item %u spaces its roadside models %d cm apart, closer than the %d cm a roadside "
                      "model needs: it gets none.",
                      get_item_index(), int(side.model_distance), int(ROAD_MIN_MODEL_DISTANCE));
            continue;
        }
        // The work of a build stays bounded whatever the values: a row past what a side
        // holds is none.
        const double count = row_model_count(side);
        if (!(count <= double(ROAD_MAX_ROW_MODELS))) {
            if (report_once(REPORTED_ROW_MODELS))
                error("[game] Road item %u would stand %.0f roadside models on its %s side, more than the %u a side "
                      "holds: it gets none.",
                      get_item_index(), count, s == 0 ? "right" : "left", ROAD_MAX_ROW_MODELS);
            continue;
        }
        // Positive offsets lie to the right of the road's line and negative ones to the left,
        // hence the sign flip for the left side.
        const float offset = float(side.model_offset) * CENTIMETRES * (s == 0 ? 1.0f : -1.0f);
        const bool shift = (flags & (s == 0 ? ROAD_SHIFT_MODELS_RIGHT : ROAD_SHIFT_MODELS_LEFT)) != 0;
        // The row is laid out from the middle of the road. On 100 m with a step of 30 m, the
        // unshifted row stands at 50, 20 and 80 m; shifted by half a step it stands at 35, 5, 65
        // and 95 m.
        const float back = shift ? step * 0.5f : 0.0f;
        const float middle = length * 0.5f;
        road_sign_request_t model;
        model.definition = side.model;
        model.offset = offset;
        // The height follows the side the model ends up on, not the side that asked for it. A left
        // row with offset 0 takes the right height, because -0.0 is not below 0.
        model.height = float(offset < 0.0f ? left.height_offset : right.height_offset) * CENTIMETRES;
        for (float at = middle - back; at > 0.0f; at -= step) {
            model.position = at / length;
            append(out, model);
        }
        // Starts one step past the first loop's start, so no position is used twice. Both limits
        // are strict and keep models off the nodes themselves.
        for (float at = middle + step - back; at < length; at += step) {
            model.position = at / length;
            append(out, model);
        }
    }
}

// Gathers the requests first, then clears what an earlier build placed, places the automatic
// signs, collects the triangles for the light pools, and last places the road's own signs and the
// model rows on them.
void road_item_u::build_sign_objects()
{
    road_sign_factory_t* factory = road_sign_factory();
    const uint32_t light_zone = get_light_zone();
    array_dyn_t<road_sign_request_t> automatic;
    // Automatic signs belong to light zone 0 only; the road's own signs and its model rows are
    // built in other zones too.
    if (light_zone == 0) {
        speed_sign_requests(automatic);
        random_sign_requests(automatic);
    }
    array_dyn_t<road_sign_request_t> rows;
    row_model_requests(rows);
    if (!factory) {
        if (!automatic.is_empty() || !rows.is_empty() || !signs.is_empty())
            report_signs_missing();
        return;
    }
    // Clearing first keeps a repeated build from doubling the signs. The list of the road's own
    // signs is left out, because those items persist and are placed anew further down.
    for (ref_array_t<>* list : {&row_models, &auto_signs}) {
        for (unsigned i = 0; i < list->count(); ++i)
            if (unit_base_t* sign = list->get(i))
                factory->release_sign(sign);
        list->clear();
    }
    auto place = [&](ref_array_t<>& list, const road_sign_request_t& request, triangle_heap_t* triangles) {
        unit_base_t* sign = factory->place_sign(*this, request, light_zone, triangles);
        if (!sign)
            return;
        // Until the list has room nothing holds the new sign, so it is destroyed here rather than
        // leaked.
        if (!list.resize(list.count() + 1)) {
            unit_base_t::destroy_unowned(sign);
            error("[game] No room for a further sign of road item %u.", get_item_index());
            return;
        }
        list.last() = sign;
    };
    // The automatic signs are placed as they are made, without light pools.
    for (const road_sign_request_t& request : automatic)
        place(auto_signs, request, nullptr);
    if (signs.is_empty() && right.model == ROAD_NONE16 && left.model == ROAD_NONE16)
        return;

    // The light pools fall on this road's triangles and on its neighbours' (roads and
    // prefabs); a neighbour without a segment lends one built on its own for the moment
    // (a road's bounds-only, a prefab's standalone: neither is linked or cached).
    triangle_heap_t heap;
    // Holds the temporary segments until the last placement that uses the heap is done.
    array_dyn_t<segment_t*> borrowed;
    if (segment)
        segment->add_triangles(heap);
    for (unsigned end : {1u, 0u}) {
        kdop_item_u* next = neighbour(*this, end);
        if (prefab_item_u* prefab = as_prefab(next)) {
            if (prefab->segment) {
                prefab->segment->add_triangles(heap);
                continue;
            }
            segment_t* temporary = new (std::nothrow) segment_t(false);
            prefab->compute_placement();
            // The append comes last in the chain: a segment that fails to build or to be listed
            // goes to the else branch and is deleted there, so it cannot be deleted twice.
            if (temporary && build_prefab_segment(temporary, prefab, true) && borrowed.append(temporary)) {
                temporary->add_triangles(heap);
            } else {
                delete temporary;
            }
            continue;
        }
        road_item_u* road = as_road(next);
        // A road that closes on itself is its own neighbour, and its triangles are already in the
        // heap.
        if (!road || road == this)
            continue;
        if (road->segment) {
            road->segment->add_triangles(heap);
        } else if (!road->is_terrain_only()) {
            segment_t* temporary = new (std::nothrow) segment_t(false);
            if (temporary && temporary->build_road(road, true) && borrowed.append(temporary)) {
                temporary->add_triangles(heap);
            } else {
                delete temporary;
            }
        }
    }
    for (unsigned i = 0; i < signs.count(); ++i)
        if (sign_item_u* sign = as_sign(signs.get(i)))
            sign->place_on_road(*this, -1, light_zone, &heap);
    for (const road_sign_request_t& request : rows)
        place(row_models, request, &heap);
    // Only segments made here are in this list; a neighbour's own segment is not touched.
    for (segment_t* temporary : borrowed)
        delete temporary;
}

}  // namespace morva
