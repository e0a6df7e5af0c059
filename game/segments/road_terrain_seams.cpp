// road terrain seams: the last row of one terrain grid joined to the first of the next road's or a prefab's, colours, normals and positions shared, and the neighbours refreshed
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/segments/model_build.h"
#include "game/segments/road_terrain.h"
#include "game/segments/segment_cache.h"

namespace morva {

namespace {

// The sum of two unit normals gets this short when they are nearly opposite, about 179.4 degrees
// apart, and its direction then says little about either surface.
constexpr float MIN_NORMAL_SUM = 0.01f;

// Which vertex of a pair gives the other its position, and which normal stands in for a
// sum too short to turn into one.
enum class pick_t { first, second };

// The mean of two colour bytes, rounded, at most 255.
uint32_t mean_byte(uint32_t a, uint32_t b)
{
    // 0 and 255 give 127.5, which the default rounding mode takes to the even 128.
    const float m = std::nearbyint((float(a) / 255.0f + float(b) / 255.0f) * 0.5f * 255.0f);
    return m >= 255.0f ? 255u : uint32_t(m);
}

// Changes both vertices in place until they agree in colour, normal and position. The position is
// copied, not averaged, so the grid that gives it keeps its shape.
void join_pair(segment_vertex_t& a, segment_vertex_t& b, pick_t position_from, bool degenerate_first)
{
    // The three low bytes are averaged and the top byte stays each vertex's own, so a corner
    // cleared for a stamp keeps its 0 there: 0x00000000 and 0xFF808080 become 0x00404040 and
    // 0xFF404040.
    uint32_t rgb = 0;
    for (uint32_t shift : {0u, 8u, 16u})
        rgb |= mean_byte((a.colour >> shift) & 0xFF, (b.colour >> shift) & 0xFF) << shift;
    a.colour = (a.colour & 0xFF000000u) | rgb;
    b.colour = (b.colour & 0xFF000000u) | rgb;
    vec3 normal = a.normal + b.normal;
    if (normal.length() < MIN_NORMAL_SUM)
        normal = degenerate_first ? a.normal : b.normal;
    if (!normal.normalize())
        normal = vec3(0.0f, 1.0f, 0.0f);
    a.normal = b.normal = normal;
    if (position_from == pick_t::first)
        b.position = a.position;
    else
        a.position = b.position;
}

// The terrain grid of a road's segment as its settings lay it out: steps, quads of each
// side and the run of piece 12; null when the segment has no terrain or its run is
// shorter than the settings say.
struct road_grid_t {
    segment_vertex_t* run = nullptr;
    uint32_t steps = 0, q0 = 0, q1 = 0;

    uint32_t right_first() const { return 0; }
    // The left grid follows the whole right grid. With 10 steps, 8 right quads and 4 left ones,
    // the right side fills 9 * 11 = 99 vertices, its last row starts at 90, and the left rows
    // start at 99 and end with the one at 149.
    uint32_t left_first() const { return q0 ? (q0 + 1) * (steps + 1) : 0; }
    uint32_t right_last() const { return q0 ? (q0 + 1) * steps : 0; }
    uint32_t left_last() const { return left_first() + (q1 + 1) * steps; }
};

constexpr uint32_t RUN_REACH = 65536;

// Steps and quads may be filled in even when the run stays null, so callers must test run before
// using any offset.
road_grid_t grid_of(const road_item_u& road)
{
    road_grid_t g;
    const segment_t* segment = road.segment;
    if (!segment || segment->piece_count <= ROAD_PIECE_TERRAIN || !segment->vertex_data[ROAD_PIECE_TERRAIN])
        return g;
    g.steps = road.get_build_step_count();
    g.q0 = road.terrain_quads(false);
    g.q1 = segment->type == SEGMENT_ROAD_TERRAIN ? 0 : road.terrain_quads(true);
    const uint64_t expected = uint64_t(g.q0 ? g.q0 + 1 : 0) * (g.steps + 1) + uint64_t(g.q1 ? g.q1 + 1 : 0) * (g.steps + 1);
    // The terrain piece's own count covers just its first window, at most 65,536 vertices, while
    // the run goes on behind it. A grid of 70,000 is therefore checked against 65,536, and its
    // later rows are still reached from the same pointer.
    const uint64_t reach = expected < RUN_REACH ? expected : RUN_REACH;
    if (!g.steps || segment->vertex_counts[ROAD_PIECE_TERRAIN] < reach)
        return g;
    g.run = segment->vertex_data[ROAD_PIECE_TERRAIN];
    return g;
}

uint32_t min_of(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

// The vertices of a prefab's terrain piece from first on, count + 1 of them, or null.
segment_vertex_t* prefab_row(prefab_item_u& prefab, uint32_t piece, uint32_t first, uint32_t pairs)
{
    // The sum is taken in 64 bits so that a large first cannot wrap past the check; a row that
    // does not fit whole gives null.
    segment_t* segment = prefab.segment;
    if (!segment || piece >= segment->piece_count || !segment->vertex_data[piece] ||
        uint64_t(first) + pairs > segment->vertex_counts[piece])
        return nullptr;
    return segment->vertex_data[piece] + first;
}

kdop_item_u* live(kdop_item_u* item)
{
    return item && item->is_alive() ? item : nullptr;
}

void mark_changed(kdop_item_u* item)
{
    base_ctrl_u* world = base_ctrl_current();
    if (world && world->segment_cache)
        world->segment_cache->mark_geometry_changed(item);
}

}  // namespace

void road_join_road_seam(road_item_u& a, road_item_u& b)
{
    if (a.is_terrain_only() != b.is_terrain_only())
        return;
    const road_grid_t ga = grid_of(a), gb = grid_of(b);
    if (!ga.run || !gb.run)
        return;
    const auto join = [&](uint32_t quads, uint32_t from_a, uint32_t from_b) {
        if (!quads)
            return;
        // A row of n quads has n + 1 vertices, hence the inclusive end. Where 8 quads meet 5, six
        // pairs are joined and the wider row's last three vertices stay as they were.
        for (uint32_t k = 0; k <= quads; ++k) {
            segment_vertex_t& va = ga.run[from_a + k];
            segment_vertex_t& vb = gb.run[from_b + k];
            // a's last row moves onto b's first. If the normals cancel out, a's stands in unless
            // it points downwards, then b's.
            join_pair(va, vb, pick_t::second, va.normal.y >= 0.0f);
        }
    };
    join(min_of(ga.q0, gb.q0), ga.right_last(), gb.right_first());
    if (!a.is_terrain_only())
        join(min_of(ga.q1, gb.q1), ga.left_last(), gb.left_first());
}

void road_join_prefab_seam_start(prefab_item_u& prefab, road_item_u& road, uint32_t piece, uint32_t count,
                                 uint32_t first, bool right_side)
{
    if (road.is_terrain_only())
        return;
    const road_grid_t g = grid_of(road);
    const uint32_t quads = right_side ? g.q0 : g.q1;
    if (!g.run || !quads)
        return;
    const uint32_t pairs = min_of(count, quads) + 1;
    segment_vertex_t* own = g.run + (right_side ? g.right_first() : g.left_first());
    segment_vertex_t* other = prefab_row(prefab, piece, first, pairs);
    if (!other)
        return;
    // Here the road gives the position and the prefab's vertices move, the reverse of the joint at
    // the road's end.
    for (uint32_t k = 0; k < pairs; ++k)
        join_pair(own[k], other[k], pick_t::first, own[k].normal.y >= 0.0f);
}

void road_join_prefab_seam_end(road_item_u& road, prefab_item_u& prefab, uint32_t piece, uint32_t count,
                               uint32_t first, bool left_side)
{
    if (road.is_terrain_only())
        return;
    const road_grid_t g = grid_of(road);
    const uint32_t quads = left_side ? g.q1 : g.q0;
    if (!g.run || !quads)
        return;
    const uint32_t pairs = min_of(count, quads) + 1;
    segment_vertex_t* own = g.run + (left_side ? g.left_last() : g.right_last());
    segment_vertex_t* other = prefab_row(prefab, piece, first, pairs);
    if (!other)
        return;
    for (uint32_t k = 0; k < pairs; ++k)
        join_pair(own[k], other[k], pick_t::second, !(other[k].normal.y >= 0.0f));
}

// Neighbours without a segment are passed over. Those joined are marked changed because the join
// writes colours and normals into their vertices too, even where their positions stay.
void road_refresh_neighbours(segment_t& segment, road_item_u& road)
{
    if (road.segment != &segment)
        return;
    const node_item_u* second = road.get_node(1);
    kdop_item_u* next = second ? live(second->forward_item.get()) : nullptr;
    road_item_u* after = as_road(next);
    // A road whose second node leads back to itself is not joined to itself here.
    if (after && after != &road && after->segment) {
        road_join_road_seam(road, *after);
        mark_changed(after);
    } else if (prefab_item_u* prefab = as_prefab(next); prefab && prefab->segment) {
        join_prefab_seams(*prefab);
        mark_changed(prefab);
    }
    const node_item_u* first = road.get_node(0);
    kdop_item_u* previous = first ? live(first->backward_item.get()) : nullptr;
    road_item_u* before = as_road(previous);
    if (before && before != &road && before->segment) {
        // The earlier road goes first, so its last row moves onto this road's first row and this
        // road's positions hold.
        road_join_road_seam(*before, road);
        mark_changed(before);
    } else if (prefab_item_u* prefab = as_prefab(previous); prefab && prefab->segment) {
        join_prefab_seams(*prefab);
        mark_changed(prefab);
    }
}

}  // namespace morva
