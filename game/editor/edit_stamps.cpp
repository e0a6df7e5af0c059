// editor stamp brush: the road quad under the cursor and painting or removing a stamp there
#include "game/editor/edit_ctrl.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"
#include "game/segments/segment.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// The box around the cursor in which road segments are searched.
constexpr float BRUSH_REACH = 1.0f;
constexpr float BRUSH_HEIGHT = 1000.0f;
// A road whose flags carry this bit is terrain only: stamps go on its first side only.
constexpr uint32_t ROAD_TERRAIN_ONLY = 0x10000;

// Even-odd crossing test of the point in the quad on the ground plane.
bool quad_holds(const vec3 corners[4], const vec3& point)
{
    bool inside = false;
    for (unsigned i = 0, j = 3; i < 4; j = i++) {
        const vec3& a = corners[i];
        const vec3& b = corners[j];
        if ((a.z > point.z) != (b.z > point.z) && point.x < (b.x - a.x) * (point.z - a.z) / (b.z - a.z) + a.x)
            inside = !inside;
    }
    return inside;
}

// The stamp of the road at the place, or null.
stamp_item_u* stamp_at(road_item_u& road, uint32_t step, int32_t lateral, unsigned* index)
{
    for (unsigned i = 0; i < road.stamps.count(); ++i)
        if (stamp_item_u* stamp = as_stamp(road.stamps.get(i)); stamp && stamp->step == step && stamp->lateral == lateral) {
            if (index)
                *index = i;
            return stamp;
        }
    return nullptr;
}

// The first quad of the road's grid holding the point: its corners and place.
bool find_quad(const road_item_u& road, const vec3& point, stamp_item_u& probe, vec3 corners[4], uint32_t* step,
               int32_t* lateral)
{
    const uint32_t steps = road.get_build_step_count();
    const uint32_t right = road.terrain_quads(false);
    const uint32_t left = (road.flags & ROAD_TERRAIN_ONLY) ? 0 : road.terrain_quads(true);
    for (uint32_t s = 0; s < steps; ++s)
        for (const int32_t sign : {1, -1})
            for (uint32_t k = 1; k <= (sign > 0 ? right : left); ++k) {
                probe.step = s;
                probe.lateral = sign * int32_t(k);
                if (probe.quad_corners(road, corners) && quad_holds(corners, point)) {
                    *step = s;
                    *lateral = probe.lateral;
                    return true;
                }
            }
    return false;
}

}  // namespace

void edit_ctrl_u::update_stamp_brush()
{
    brush_valid = 0;
    brush_road.clear();
    const kdop_node_t reach = kdop_box(cursor - vec3(BRUSH_REACH, BRUSH_HEIGHT, BRUSH_REACH),
                                       cursor + vec3(BRUSH_REACH, BRUSH_HEIGHT, BRUSH_REACH));
    // A stamp of no road serves to find each quad's corners.
    stamp_item_u* probe = static_cast<stamp_item_u*>(stamp_item_u::create_instance(get_system()));
    if (!probe)
        return;
    for (unsigned i = 0; i < segment_pool.count(); ++i) {
        const segment_t* segment = segment_pool[i];
        road_item_u* road = segment ? as_road(segment->owner.get()) : nullptr;
        if (!road || road->segment != segment || !kdop_overlap(road->bounds, reach))
            continue;
        if (find_quad(*road, cursor, *probe, brush_footprint, &stamp_step, &stamp_lateral)) {
            brush_road.set(road);
            brush_valid = 1;
            break;
        }
    }
    unit_base_t::destroy_unowned(probe);
}

bool edit_ctrl_u::paint_stamp(bool remove)
{
    road_item_u* road = brush_road.get();
    if (!brush_valid || !road || !road->is_alive())
        return false;
    unsigned index = 0;
    if (stamp_at(*road, stamp_step, stamp_lateral, &index)) {
        if (!remove)
            return false;
        road->stamps.remove(index);
        road->update_bounds();
        return true;
    }
    if (remove)
        return false;
    stamp_item_u* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(get_system()));
    if (!stamp || !road->stamps.resize(road->stamps.count() + 1)) {
        if (stamp)
            unit_base_t::destroy_unowned(stamp);
        error("[editor] No room for a further stamp on the road.");
        return false;
    }
    road->stamps.last() = stamp;
    stamp->step = stamp_step;
    stamp->lateral = stamp_lateral;
    stamp->template_index = int32_t(stamp_choice[0]);
    stamp->shader = int32_t(stamp_choice[1]);
    road->update_bounds();
    return true;
}

}  // namespace morva
