// fuzzing oracle for maps: what a world that took a map may never hold, in bounds of its own, apart from the loader's checks
#include "fuzz/map_oracle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/management/base_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "mvcore/units/unit_system.h"

using namespace morva;

namespace {

// Sane bounds, each well past what a map of the editor holds (the sample map spans a few
// kilometres) and past the loader's own limits, which may be tightened freely: a value
// beyond one of these is absurd whatever the loader allows.
constexpr double COORDINATE = 1.0e6;         // metres from the origin along an axis
constexpr double BOUNDS_REACH = 1.0e7;       // an item's bounds from the origin
constexpr double DIRECTION_MAX = 1.0e6;      // a node's direction: its length
constexpr double EDGE_RATIO = 10.0;          // an edge's length over its chord and 100 m
constexpr double EDGE_SLACK = 100.0;
constexpr double FACTOR = 1.0e4;             // scales, profile coefficients, a row's stretch
constexpr double SIGN_PLACE = 10.0;          // a sign's place along its road (0 to 1 on it)
constexpr double REACH = 1.0e6;              // offsets and heights of signs, in metres
constexpr double HEIGHT_OFFSET = 1.0e6;      // a road half above its nodes, in centimetres
constexpr double ROW_MODELS = 250000.0;      // roadside models on one side of a road
constexpr double ROW_SPACING = 10.0;         // centimetres between roadside models (above 0)
constexpr double SPEED = 1.0e4;              // a mover's metres a second

constexpr double CENTIMETRE = 0.01;

const road_item_u* road(const kdop_item_u& item)
{
    return as_road(&item);
}

kdop_item_u& any(const kdop_item_u& item)
{
    return const_cast<kdop_item_u&>(item);
}

const mover_item_u* mover(const kdop_item_u& item)
{
    if (!item.is_alive() || !unit_system_t::inherits_from(item.get_descriptor(), &mover_item_u::unit_descriptor))
        return nullptr;
    return static_cast<const mover_item_u*>(&item);
}

// An edge's length over its chord (the straight distance between its nodes) and some
// slack; 0 when a node is missing.
double edge_ratio(float length, const node_item_u* a, const node_item_u* b)
{
    if (!a || !b)
        return 0.0;
    const double dx = double(b->position.x) - a->position.x, dy = double(b->position.y) - a->position.y,
                 dz = double(b->position.z) - a->position.z;
    return double(length) / (std::sqrt(dx * dx + dy * dy + dz * dz) + EDGE_SLACK);
}

// The roadside models of one side as the row lays them: the road's length over their
// spacing (a spacing of nothing or less lays none).
double row_models(const road_item_u& r, const road_side_t& side)
{
    if (side.model == ROAD_NONE16 || side.model_distance <= 0)
        return 0.0;
    return double(r.length) / (double(side.model_distance) * CENTIMETRE);
}

const sign_item_u* road_sign(const kdop_item_u& item, unsigned i)
{
    return as_sign(road(item)->signs.get(i));
}

// One value of an item kind, by index: count answers how many the item holds (none for
// an item of another kind), value the one at the index.
struct item_value_t {
    const char* what;
    double low, high;
    unsigned (*count)(const kdop_item_u&);
    double (*value)(const kdop_item_u&, unsigned);
};

unsigned if_road(const kdop_item_u& item)
{
    return road(item) ? 1 : 0;
}
unsigned road_sides(const kdop_item_u& item)
{
    return road(item) ? 2 : 0;
}
unsigned road_signs(const kdop_item_u& item)
{
    return road(item) ? road(item)->signs.count() : 0;
}
const road_side_t& side(const kdop_item_u& item, unsigned i)
{
    return i == 0 ? road(item)->right : road(item)->left;
}
double sign_or_zero(const kdop_item_u& item, unsigned i, float sign_item_u::*field)
{
    const sign_item_u* sign = road_sign(item, i);
    return sign ? double(sign->*field) : 0.0;
}
unsigned if_buildings(const kdop_item_u& item)
{
    return as_buildings_item(&any(item)) ? 1 : 0;
}
unsigned model_axes(const kdop_item_u& item)
{
    return as_model_item(&any(item)) ? 3 : 0;
}
unsigned if_mover(const kdop_item_u& item)
{
    return mover(item) ? 1 : 0;
}
unsigned mover_segments(const kdop_item_u& item)
{
    const mover_item_u* m = mover(item);
    return m ? m->segment_lengths.count() : 0;
}
unsigned prefab_nodes(const kdop_item_u& item)
{
    const prefab_item_u* p = as_prefab(&item);
    return p ? (p->get_node_count() < PREFAB_MAX_NODES ? p->get_node_count() : PREFAB_MAX_NODES) : 0;
}
unsigned bound_ends(const kdop_item_u&)
{
    return 2 * KDOP_AXES;
}

// The values a loaded map's items may hold, and their bounds.
const item_value_t ITEM_VALUES[] = {
    {"a road's length over its chord and 100 m", 0.0, EDGE_RATIO, if_road,
     [](const kdop_item_u& item, unsigned) {
         const road_item_u& r = *road(item);
         return edge_ratio(r.length, r.nodes[0].get(), r.nodes[1].get());
     }},
    {"a road side's profile coefficient", -FACTOR, FACTOR, road_sides,
     [](const kdop_item_u& item, unsigned i) { return double(side(item, i).profile_coef); }},
    {"a road side's height offset in centimetres", -HEIGHT_OFFSET, HEIGHT_OFFSET, road_sides,
     [](const kdop_item_u& item, unsigned i) { return double(side(item, i).height_offset); }},
    {"a road side's count of roadside models", 0.0, ROW_MODELS, road_sides,
     [](const kdop_item_u& item, unsigned i) { return row_models(*road(item), side(item, i)); }},
    // A spacing of nothing or less stands no row.
    {"a road side's spacing of roadside models in centimetres", ROW_SPACING, HUGE_VAL, road_sides,
     [](const kdop_item_u& item, unsigned i) {
         const road_side_t& s = side(item, i);
         return s.model == ROAD_NONE16 || s.model_distance <= 0 ? ROW_SPACING : double(s.model_distance);
     }},
    {"a road sign's place along its road", -SIGN_PLACE, SIGN_PLACE, road_signs,
     [](const kdop_item_u& item, unsigned i) { return sign_or_zero(item, i, &sign_item_u::position); }},
    {"a road sign's offset", -REACH, REACH, road_signs,
     [](const kdop_item_u& item, unsigned i) { return sign_or_zero(item, i, &sign_item_u::offset); }},
    {"a road sign's height", -REACH, REACH, road_signs,
     [](const kdop_item_u& item, unsigned i) { return sign_or_zero(item, i, &sign_item_u::height); }},
    {"a road sign's rotation", -HUGE_VAL, HUGE_VAL, road_signs,
     [](const kdop_item_u& item, unsigned i) { return sign_or_zero(item, i, &sign_item_u::rotation); }},
    {"a building row's length over its chord and 100 m", 0.0, EDGE_RATIO, if_buildings,
     [](const kdop_item_u& item, unsigned) {
         const buildings_item_u& b = *as_buildings_item(&any(item));
         return edge_ratio(b.length, b.nodes[0].get(), b.nodes[1].get());
     }},
    // A stretch near 0 only packs the row's buildings at its start.
    {"a building row's stretch", 0.0, FACTOR, if_buildings,
     [](const kdop_item_u& item, unsigned) { return double(as_buildings_item(&any(item))->stretch); }},
    {"a model's pitch, yaw or roll", -HUGE_VAL, HUGE_VAL, model_axes,
     [](const kdop_item_u& item, unsigned i) {
         const model_item_u& m = *as_model_item(&any(item));
         return double(i == 0 ? m.pitch : i == 1 ? m.yaw : m.roll);
     }},
    {"a model's scale along an axis", -FACTOR, FACTOR, model_axes,
     [](const kdop_item_u& item, unsigned i) {
         const vec3& s = as_model_item(&any(item))->scale;
         return double(i == 0 ? s.x : i == 1 ? s.y : s.z);
     }},
    {"a mover's speed", -SPEED, SPEED, if_mover, [](const kdop_item_u& item, unsigned) { return double(mover(item)->speed); }},
    {"a mover segment's length over its chord and 100 m", 0.0, EDGE_RATIO, mover_segments,
     [](const kdop_item_u& item, unsigned i) {
         const mover_item_u& m = *mover(item);
         return edge_ratio(m.segment_lengths[i], m.get_node(i), i + 1 < m.get_node_count() ? m.get_node(i + 1) : nullptr);
     }},
    {"a prefab node's profile coefficient", -FACTOR, FACTOR, prefab_nodes,
     [](const kdop_item_u& item, unsigned i) { return double(as_prefab(&item)->profile_coef[i]); }},
    // An axis without extent (low above high) is met by no search and holds nothing.
    {"an end of the item's bounds", -BOUNDS_REACH, BOUNDS_REACH, bound_ends,
     [](const kdop_item_u& item, unsigned i) {
         const unsigned axis = i / 2;
         const float low = item.bounds.minimum[axis], high = item.bounds.maximum[axis];
         if (low > high)
             return 0.0;
         return double(i % 2 ? high : low);
     }},
};

// Whether the value is a number within the bounds (a bound of HUGE_VAL asks only for a
// number).
bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// The value described, as the fault the oracle finds.
std::string fault(const char* what, unsigned index, const char* value_what, double value)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s %u holding %s %g", what, index, value_what, value);
    return text;
}

std::string place_fault(const char* what, unsigned index, const vec3& p)
{
    for (double c : {double(p.x), double(p.y), double(p.z)})
        if (!within(c, -COORDINATE, COORDINATE))
            return fault(what, index, "the coordinate", c);
    return std::string();
}

}  // namespace

std::string map_oracle_fault(const base_ctrl_u& world)
{
    for (unsigned i = 0; i < world.nodes.count(); ++i) {
        const node_item_u* node = world.nodes.get(i);
        if (!node)
            continue;
        if (std::string found = place_fault("node", i, node->position); !found.empty())
            return found;
        // Curves take the direction as a unit vector: scaled in floats by its length, it
        // must come out as one (a direction too short for that turns into no number).
        const vec3& d = node->direction;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const double unit = std::sqrt(double(d.x / length) * (d.x / length) + double(d.y / length) * (d.y / length) +
                                      double(d.z / length) * (d.z / length));
        if (!within(length, 0.0, DIRECTION_MAX) || !within(unit, 0.99, 1.01))
            return fault("node", i, "a direction of the length", length);
    }
    if (std::string found = place_fault("the start", 0, world.start_position); !found.empty())
        return found;
    for (unsigned i = 0; i < world.items.count(); ++i) {
        const kdop_item_u* item = world.items.get(i);
        if (!item)
            continue;
        for (const item_value_t& row : ITEM_VALUES) {
            const unsigned count = row.count(*item);
            for (unsigned k = 0; k < count; ++k)
                if (const double value = row.value(*item, k); !within(value, row.low, row.high))
                    return fault("item", i, row.what, value);
        }
    }
    return std::string();
}

void map_oracle_check(const base_ctrl_u& world)
{
    const std::string found = map_oracle_fault(world);
    if (found.empty())
        return;
    std::fprintf(stderr, "the map was taken with %s, beyond the oracle's bounds\n", found.c_str());
    std::abort();
}
