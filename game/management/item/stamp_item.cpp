// road stamp: the stamp record, its copy and the editor's outline of the quad it covers
#include "game/management/item/stamp_item.h"

#include "game/management/item/item_records.h"
#include "game/management/item/road_item.h"
#include "game/render/debug_lines.h"
#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Stores a road stamp's four values and finds the terrain quad they name. quad_corners maps step
// and lateral to four vertices of the road segment's terrain grid, and draw_quad joins them with
// debug lines for the editor. Nothing is cached, so the outline follows the grid as it is at each
// call.
MV_UNIT_DEFINE(stamp_item_u)

namespace {

// The outline floats this far above the terrain.
constexpr float OUTLINE_LIFT = 0.2f;

}  // namespace

unit_base_t* stamp_item_u::clone() const
{
    stamp_item_u* copy = static_cast<stamp_item_u*>(create_instance(get_system()));
    if (copy && !_clone_to(copy)) {
        unit_base_t::destroy_unowned(copy);
        return nullptr;
    }
    if (copy)
        copy->copy_from(*this);
    return copy;
}

bool stamp_item_u::save(file_t& file) const
{
    // The record starts with the shader, although the class declares the template first; load
    // depends on this order.
    bool ok = record_write_i32(file, shader);
    ok = record_write_i32(file, template_index) && ok;
    ok = record_write_u32(file, step) && ok;
    ok = record_write_i32(file, lateral) && ok;
    return ok;
}

bool stamp_item_u::load(file_t& file)
{
    bool ok = record_read_i32(file, &shader);
    ok = record_read_i32(file, &template_index) && ok;
    ok = record_read_u32(file, &step) && ok;
    ok = record_read_i32(file, &lateral) && ok;
    return ok;
}

void stamp_item_u::copy_from(const stamp_item_u& other)
{
    // `piece` is left alone, as the road's terrain builder sets it.
    template_index = other.template_index;
    shader = other.shader;
    step = other.step;
    lateral = other.lateral;
}

bool stamp_item_u::quad_corners(const road_item_u& road, vec3 corners[4]) const
{
    const segment_t* segment = road.segment;
    const segment_vertex_t* grid = segment ? segment->vertex_data[ROAD_PIECE_TERRAIN] : nullptr;
    if (!grid)
        return false;
    const uint32_t S = road.get_build_step_count();
    const uint32_t q0 = road.terrain_quads(false), q1 = road.terrain_quads(true);
    // The right side's vertices come first, with q0 + 1 in each of S + 1 rows. With q0 = 4 and S =
    // 10 the left side starts at 55; without right quads it starts at 0.
    const uint32_t base = q0 ? (q0 + 1) * (S + 1) : 0;
    if (step >= S || lateral == 0)
        return false;
    uint32_t n, v;
    if (lateral > 0) {
        if (uint32_t(lateral) > q0)
            return false;
        n = q0 + 1;
        // With q0 = 4, step 2 and lateral 3 give 2 * 5 + 3 - 1 = 12, so the corners are 12, 17, 18
        // and 13.
        v = step * n + uint32_t(lateral) - 1;
    } else {
        // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
        const uint32_t across = uint32_t(-int64_t(lateral));
        if (across > q1)
            return false;
        n = q1 + 1;
        v = base + step * n + across - 1;
    }
    // v + n + 1 is the highest corner index. The sum is made in 64 bits so that it cannot wrap
    // round and pass the test.
    if (uint64_t(v) + n + 1 >= segment->terrain_run_count)
        return false;
    // The corners run round the quad, so joining neighbours draws its sides and not its diagonals.
    const uint32_t order[4] = {v, v + n, v + n + 1, v + 1};
    for (unsigned k = 0; k < 4; ++k) {
        corners[k] = grid[order[k]].position;
        corners[k].y += OUTLINE_LIFT;
    }
    return true;
}

bool stamp_item_u::draw_quad(const road_item_u& road) const
{
    vec3 c[4];
    if (!quad_corners(road, c))
        return false;
    // The remainder joins the last corner back to the first.
    for (unsigned k = 0; k < 4; ++k)
        debug_lines_add_line(c[k], c[(k + 1) % 4], STAMP_OUTLINE_COLOUR, nullptr);
    return true;
}

stamp_item_u* as_stamp(unit_base_t* unit)
{
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &stamp_item_u::unit_descriptor)
               ? static_cast<stamp_item_u*>(unit)
               : nullptr;
}

}  // namespace morva
