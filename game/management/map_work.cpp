// map work: what a map's items ask the world to build where they are seen, counted per square kilometre, and the bounds a square is held to
#include "game/management/map_work.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "game/management/item/buildings_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/segments/road_build.h"

namespace morva {

namespace {

// The line between an item's nodes is looked at every quarter of a square's side, so that
// no square it crosses is missed but at a corner.
constexpr float LINE_STEP = MAP_AREA_SIDE * 0.25f;

// A road's row counts its length over its spacing, rounded up; a length measured a hair past
// whole spacings (curves are measured in floats) counts no further model.
constexpr double ROW_COUNT_SLACK = 0.001;

// What an item stands, all of it built at once.
struct work_t {
    double bodies = 0.0;
    double buildings = 0.0;
    double quads = 0.0;
};

// The roadside models (a spacing the road's build takes), the designer's and the automatic
// signs and the terrain quads of a road; the buildings of a row.
work_t work_of(const kdop_item_u& item)
{
    work_t work;
    kdop_item_u& any = const_cast<kdop_item_u&>(item);
    if (const road_item_u* road = as_road(&item)) {
        work.bodies = map_road_bodies(*road);
        const uint32_t steps = road->get_build_step_count();
        if (steps <= ROAD_MAX_STEPS)
            work.quads = double(steps) * double(road->terrain_quads(false) + road->terrain_quads(true));
    } else if (const buildings_item_u* row = as_buildings_item(&any)) {
        work.buildings = double(row->slots.count());
    }
    return work;
}

// A square by its place along x and z.
struct square_t {
    int64_t x = 0, z = 0;
    bool operator==(const square_t& other) const { return x == other.x && z == other.z; }
};
struct square_hash_t {
    size_t operator()(const square_t& s) const { return size_t(s.x * 73856093) ^ size_t(s.z * 19349663); }
};

bool square_of(const vec3& p, square_t* out)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.z))
        return false;
    out->x = int64_t(std::floor(double(p.x) / double(MAP_AREA_SIDE)));
    out->z = int64_t(std::floor(double(p.z) / double(MAP_AREA_SIDE)));
    return true;
}

// The squares the line from a to b reaches, each once, appended to out.
void squares_along(const vec3& a, const vec3& b, array_dyn_t<square_t>& out)
{
    const vec3 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    const uint32_t steps = std::isfinite(length) ? uint32_t(std::ceil(length / LINE_STEP)) : 0;
    for (uint32_t k = 0; k <= steps; ++k) {
        const float t = steps ? float(k) / float(steps) : 0.0f;
        square_t s;
        if (!square_of(a + d * t, &s))
            continue;
        bool known = false;
        for (const square_t& seen : out)
            known = known || seen == s;
        if (!known)
            out.append(s);
    }
}

// The fault described; false always.
bool describe(map_work_fault_t* fault, uint32_t item, const square_t& s, double count, const char* what,
              uint32_t bound)
{
    fault->item = item;
    const double side = double(MAP_AREA_SIDE);
    std::snprintf(fault->text, sizeof fault->text,
                  "takes the square kilometre from (%.0f, %.0f) to (%.0f, %.0f) to %.0f %s, more than the %u a square "
                  "kilometre stands",
                  double(s.x) * side, double(s.z) * side, double(s.x + 1) * side, double(s.z + 1) * side, count, what,
                  bound);
    return false;
}

}  // namespace

double map_road_bodies(const road_item_u& road, const road_side_t* without)
{
    // A terrain-only road stands no signs.
    if (road.is_terrain_only())
        return 0.0;
    double bodies = double(road.signs.count()) + double(road.automatic_sign_limit());
    for (const road_side_t* side : {&road.right, &road.left})
        if (side != without && side->model_distance >= ROAD_MIN_MODEL_DISTANCE)
            bodies += std::ceil(road.row_model_count(*side) - ROW_COUNT_SLACK);
    return bodies;
}

bool map_work_holds(const owner_array_t<kdop_item_u>& items, map_work_fault_t* fault)
{
    fault->item = 0;
    fault->text[0] = '\0';
    std::unordered_map<square_t, work_t, square_hash_t> squares;
    array_dyn_t<square_t> reached;
    for (unsigned i = 0; i < items.count(); ++i) {
        const kdop_item_u* item = items.get(i);
        if (!item)
            continue;
        const work_t work = work_of(*item);
        if (work.bodies == 0.0 && work.buildings == 0.0 && work.quads == 0.0)
            continue;
        const node_item_u* a = item->get_node(0);
        const node_item_u* b = item->get_node_count() > 1 ? item->get_node(1) : nullptr;
        if (!a)
            continue;
        reached.clear();
        squares_along(a->position, b ? b->position : a->position, reached);
        for (const square_t& s : reached) {
            work_t& total = squares[s];
            total.bodies += work.bodies;
            total.buildings += work.buildings;
            total.quads += work.quads;
            if (total.bodies > double(MAP_AREA_BODIES))
                return describe(fault, i, s, total.bodies, "roadside models and road signs", MAP_AREA_BODIES);
            if (total.buildings > double(MAP_AREA_BUILDINGS))
                return describe(fault, i, s, total.buildings, "buildings", MAP_AREA_BUILDINGS);
            if (total.quads > double(MAP_AREA_TERRAIN_QUADS))
                return describe(fault, i, s, total.quads, "terrain quads", MAP_AREA_TERRAIN_QUADS);
        }
    }
    return true;
}

}  // namespace morva
