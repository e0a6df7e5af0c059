// road vegetation: vegetation models scattered over a road's terrain quads in a scheme's distance band, the same on every build, and the terrain darkened under them
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/management/scatter_pattern.h"
#include "game/segments/model_build.h"
#include "game/segments/road_terrain.h"
#include "game/segments/terrain_strip.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// Added before the multiplication, so item 0 gets a seed other than zero: (0 + 666) * 333 =
// 221778, and item 1 gets 222111.
constexpr uint32_t SEED_ADD = 666;
constexpr uint32_t SEED_FACTOR = 333;
constexpr uint8_t SCHEME_DARKEN = 0x2;

// The scheme of a side, or null: none for 0xFFFF; an index outside the list or a scheme
// without models is reported once per road and places nothing.
const vegetation_scheme_t* side_scheme(const resource_server_u& server, road_item_u& road, uint16_t index)
{
    if (index == ROAD_NONE16)
        return nullptr;
    const vegetation_scheme_t* scheme = server.get_vegetation_scheme(index);
    if (scheme && scheme->model_indices.count())
        return scheme;
    // The two messages name their numbers in opposite order, scheme then road and road then
    // scheme, so the arguments swap with the format.
    if (road.report_once(road_item_u::REPORTED_VEGETATION))
        error(scheme ? "[game] Vegetation scheme %u of road item %u names no models: nothing is placed with it."
                     : "[game] Road item %u names vegetation scheme %u, outside the list: nothing is placed.",
              scheme ? unsigned(index) : road.get_item_index(), scheme ? road.get_item_index() : unsigned(index));
    return nullptr;
}

}  // namespace

// Reads the positions and normals of the finished terrain grid, so the terrain piece must be built
// first. Model picks come from one random sequence, right side before left: a change in the number
// of points on the right also shifts the picks on the left.
void build_road_vegetation(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    // Cleared before the early returns, so a build without terrain keeps no instances from an
    // earlier one.
    segment.vegetation.clear();
    segment_vertex_t* grid = segment.vertex_data[ROAD_PIECE_TERRAIN];
    const uint32_t S = context.steps;
    if (!grid || !context.server || !S)
        return;
    random_mt_t random((road.get_item_index() + SEED_ADD) * SEED_FACTOR);
    const uint32_t quads[2] = {context.right_terrain_quads,
                               segment.type == SEGMENT_ROAD_TERRAIN ? 0u : context.left_terrain_quads};
    // Each side is a grid of S + 1 rows with quads + 1 vertices, the left one behind the right.
    // With S = 10, 4 right quads and 3 left quads, the left side starts at 5 * 11 = 55 and the
    // total is 55 + 4 * 11 = 99.
    const uint32_t firsts[2] = {0, quads[0] ? (quads[0] + 1) * (S + 1) : 0};
    const uint16_t schemes[2] = {road.right.vegetation, road.left.vegetation};
    const uint32_t total = firsts[1] + (quads[1] ? (quads[1] + 1) * (S + 1) : 0);
    array_dyn_t<uint8_t> marked;
    for (unsigned k = 0; k < 2; ++k) {
        const uint32_t q = quads[k];
        // A side without quads is not looked up, so a bad scheme index there goes unreported.
        const vegetation_scheme_t* scheme = q ? side_scheme(*context.server, road, schemes[k]) : nullptr;
        if (!scheme)
            continue;
        const bool darken = (scheme->flags & SCHEME_DARKEN) != 0;
        // Both sides share the marks: when the left side also darkens, the count already matches
        // and the marks of the right side survive.
        if (darken && marked.count() != total) {
            if (!marked.resize(total))
                return;
            for (uint8_t& m : marked)
                m = 0;
        }
        const float from = scheme->reals[0], to = scheme->reals[1], spacing = scheme->reals[2];
        const uint32_t models = scheme->model_indices.count();
        const uint32_t n = q + 1;
        segment_vertex_t* side = grid + firsts[k];
        for (uint32_t b = 0; b < S; ++b) {
            const segment_vertex_t* row0 = side + b * n;
            const segment_vertex_t* row1 = row0 + n;
            for (uint32_t j = 0; j < q; ++j) {
                // Straight-line distances from the first vertex of the corner's own row: the two
                // near corners first, then the two far ones.
                const float d[4] = {(row0[j].position - row0[0].position).length(),
                                    (row1[j].position - row1[0].position).length(),
                                    (row0[j + 1].position - row0[0].position).length(),
                                    (row1[j + 1].position - row1[0].position).length()};
                // Columns run outward from the row's first vertex, so once a near corner lies past
                // the band the rest of the row is left out. For a band of 10 to 30, a near corner
                // at 32 ends the row, while a far corner at 8 skips just this quad.
                if (to < d[0] || to < d[1])
                    break;
                if (from > d[2] || from > d[3])
                    continue;
                scatter_query_t query;
                terrain_vegetation_points(query, row0[j].position, row1[j].position, row0[j + 1].position,
                                          row1[j + 1].position, d, from, to, spacing);
                // The same four corners in the same order as the distances, as indices into the
                // whole grid.
                const uint32_t corners[4] = {firsts[k] + b * n + j, firsts[k] + (b + 1) * n + j,
                                             firsts[k] + b * n + j + 1, firsts[k] + (b + 1) * n + j + 1};
                // Neighbouring quads share corners, so they are marked here and darkened once at
                // the end, however many quads touch them.
                if (darken && !query.points.is_empty())
                    for (uint32_t c : corners)
                        marked[c] = 1;
                vec3 normal = grid[corners[0]].normal + grid[corners[1]].normal + grid[corners[2]].normal +
                              grid[corners[3]].normal;
                if (!normal.normalize())
                    normal = vec3(0.0f, 1.0f, 0.0f);
                for (const vec3& point : query.points) {
                    segment_vegetation_t instance;
                    instance.position = point;
                    instance.normal = normal;
                    // side_scheme has ruled out an empty model list, so there is at least one
                    // model to pick from.
                    instance.model = scheme->model_indices[random.rand_u(models)];
                    instance.colour = light_grey_rgb(&segment, point) | 0xFF000000u;
                    instance.batch_link = 0;
                    if (!segment.vegetation.append(instance)) {
                        error("[game] No room for the vegetation of road item %u.", road.get_item_index());
                        return;
                    }
                }
            }
        }
    }
    for (uint32_t v = 0; v < marked.count(); ++v)
        if (marked[v])
            terrain_darken(grid[v]);
}

}  // namespace morva
