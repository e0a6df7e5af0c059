// road terrain strips: the rows of each side along the curve, their profiles blended from the neighbours, noise, outline, normals and lighting
#include "game/segments/road_terrain.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/segments/model_build.h"
#include "game/segments/terrain_strip.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// The far curves lie this far beyond the carriageway's edges.
constexpr float FAR_CURVE = 201.0f;
// Height added to the inner edge of the terrain along a city road.
constexpr float CITY_LIFT = 0.2f;
// The outline runs 32 m below and above the outline point, which is the row's vertex 3
// or lies 8 m out.
constexpr float OUTLINE_HALF_HEIGHT = 32.0f;
// Used for a side without terrain and for a row too short to have a usable outline vertex.
constexpr float OUTLINE_FALLBACK = 8.0f;
constexpr uint32_t OUTLINE_VERTEX = 3;
// Noise leaves the road edge and the first profile point as they are.
constexpr uint32_t FIRST_NOISY_POINT = 2;

// The blend length of a side by its "Transition" code: 16, 8 or 4 steps.
uint32_t transition_steps(uint32_t flags, bool right)
{
    // A code other than 0 and 1 gives the shortest blend, 4 steps.
    const uint32_t code = right ? (flags & ROAD_TRANSITION_RIGHT) >> 6 : (flags & ROAD_TRANSITION_LEFT) >> 4;
    return code == 0 ? 16 : code == 1 ? 8 : 4;
}

// A profile of the world's list with its coefficient; profile 0 for an index outside the
// list (reported once per road when reported is given), nothing without profiles.
void take_profile(terrain_row_profile_t& out, const resource_server_u* server, uint32_t index, float coef,
                  road_item_u* reported)
{
    const terrain_profile_t* profile = server ? server->get_terrain_profile(index) : nullptr;
    if (!profile && server && server->terrain_profiles.count()) {
        if (reported && reported->report_once(road_item_u::REPORTED_PROFILE))
            error("[game] Road item %u names terrain profile %u, outside the %u profiles; profile 0 is used.",
                  reported->get_item_index(), index, server->terrain_profiles.count());
        profile = &server->terrain_profiles[0];
    }
    // The output is reset first, so nothing from an earlier use remains when there is no profile
    // to take.
    out = terrain_row_profile_t();
    if (!profile)
        return;
    for (uint32_t j = 0; j < TERRAIN_PROFILE_POINTS; ++j) {
        // The coefficient scales heights but not steps: with 1.5 a height of 2 becomes 3, while
        // the distance between the points stays the same.
        out.heights[j] = profile->heights[j] * coef;
        out.steps[j] = profile->steps[j];
    }
}

// The profile a prefab keeps for one of its map nodes; false when the descriptor gives
// the node no terrain.
bool prefab_profile(terrain_row_profile_t& out, const resource_server_u* server, const prefab_item_u& prefab,
                    uint32_t map_node)
{
    const prefab_desc_u* desc = prefab.descriptor();
    // A prefab's map nodes and its descriptor's nodes are numbered separately, so the index is
    // translated before it selects a profile or coefficient.
    const uint32_t d = prefab.descriptor_node(map_node);
    if (!desc || !desc->node_terrain_count(d))
        return false;
    take_profile(out, server, prefab.terrain_profile(d), prefab.profile_coef[d], nullptr);
    return true;
}

// The map node of the prefab that is the node; false when none is.
bool prefab_node_of(const prefab_item_u& prefab, const node_item_u* node, uint32_t* k)
{
    // A null node ends the loop at once, so it is never matched with an empty map node.
    for (uint32_t i = 0; node && i < prefab.get_node_count(); ++i)
        if (prefab.get_node(i) == node) {
            *k = i;
            return true;
        }
    return false;
}

prefab_item_u* as_live_prefab(kdop_item_u* item)
{
    // The type is checked before the cast; null, dead items and other kinds give null.
    return item && item->is_alive() && item->get_type() == KIT_prefab ? static_cast<prefab_item_u*>(item) : nullptr;
}

// Both sides' profiles, noise and blending, right first.
struct sides_t {
    // own is the road's profile, start and end are those of the neighbours. A start_blend of 0
    // turns the start blend off, and an end_blend_start of S + 1 lies past the last row and turns
    // the end blend off.
    terrain_row_profile_t own[2], start[2], end[2];
    float own_noise[2] = {}, neighbour_noise[2] = {};
    uint32_t start_blend[2] = {}, end_blend_start[2] = {};
};

// Sets both sides to unblended and then looks at what adjoins each end. A road before this one is
// blended at the start, but a road after it is not blended at the end; only a prefab is. Two roads
// in line are thus blended once, by the later one.
void blend_setup(sides_t& s, const resource_server_u* server, road_item_u& road, uint32_t S)
{
    const bool right_side[2] = {true, false};
    for (unsigned k = 0; k < 2; ++k) {
        const road_side_t& side = k == 0 ? road.right : road.left;
        s.own_noise[k] = terrain_road_noise(road.flags, right_side[k]);
        s.neighbour_noise[k] = s.own_noise[k];
        take_profile(s.own[k], server, side.terrain_profile, side.profile_coef, &road);
        s.end_blend_start[k] = S + 1;
    }
    const node_item_u* first = road.get_node(0);
    kdop_item_u* before = first ? first->backward_item.get() : nullptr;
    if (const road_item_u* other = as_road(before); other && other != &road) {
        for (unsigned k = 0; k < 2; ++k) {
            const road_side_t& side = k == 0 ? other->right : other->left;
            take_profile(s.start[k], server, side.terrain_profile, side.profile_coef, nullptr);
            s.neighbour_noise[k] = terrain_road_noise(other->flags, right_side[k]);
            s.start_blend[k] = transition_steps(road.flags, right_side[k]);
        }
    } else if (const prefab_item_u* prefab = as_live_prefab(before)) {
        uint32_t k = 0;
        const uint32_t n = prefab->get_node_count();
        // The left side takes the prefab's profile at the shared node and the right side that of
        // the next node, wrapping round: with 4 nodes, node 3 is followed by 0. Both must exist,
        // otherwise neither side blends and whatever was filled in stays unused.
        if (n && prefab_node_of(*prefab, first, &k) && prefab_profile(s.start[1], server, *prefab, k) &&
            prefab_profile(s.start[0], server, *prefab, (k + 1) % n))
            for (unsigned side = 0; side < 2; ++side)
                s.start_blend[side] = transition_steps(road.flags, right_side[side]);
    }
    const node_item_u* second = road.get_node(1);
    if (const prefab_item_u* prefab = as_live_prefab(second ? second->forward_item.get() : nullptr)) {
        uint32_t k = 0;
        const uint32_t n = prefab->get_node_count();
        // At the road's end the sides are swapped compared with its start: the right one takes the
        // shared node and the left one the next.
        if (n && prefab_node_of(*prefab, second, &k) && prefab_profile(s.end[0], server, *prefab, k) &&
            prefab_profile(s.end[1], server, *prefab, (k + 1) % n))
            for (unsigned side = 0; side < 2; ++side) {
                const uint32_t length = transition_steps(road.flags, right_side[side]);
                // With 20 steps and a length of 16 the blend starts at row 4; with 10 steps it
                // starts at row 1, which leaves row 0 to the start of the road.
                s.end_blend_start[side] = S > length ? S - length : 1;
                if (s.end_blend_start[side] < 1)
                    s.end_blend_start[side] = 1;
            }
    }
}

float smooth(float u)
{
    // Goes from 0 to 1 with no slope at either end, so the blend begins and ends without a crease:
    // 0.25 gives 0.15625 and 0.5 gives 0.5.
    return 3.0f * u * u - 2.0f * u * u * u;
}

void write_outline(segment_vertex_t* outline, const vec3& point)
{
    // The lower vertex comes first, then the upper one.
    for (unsigned k = 0; k < 2; ++k) {
        segment_vertex_t& o = outline[k];
        o.position = point + vec3(0.0f, k ? OUTLINE_HALF_HEIGHT : -OUTLINE_HALF_HEIGHT, 0.0f);
        o.normal = vec3(0.0f, 1.0f, 0.0f);
        o.colour = 0xFFFFFFFFu;
        o.uv = vec2(0.0f, 0.0f);
    }
}

}  // namespace

// Writes one row of quads + 1 vertices outwards from the road's edge, and always two outline
// vertices, so outline must not be null. Heights and steps have TERRAIN_PROFILE_POINTS entries
// filled by take_profile, so quads must be less than that.
void build_terrain_row(segment_vertex_t* vertices, segment_vertex_t* outline, const terrain_row_t& row)
{
    const uint32_t i = row.i, S = row.steps;
    // On a short road the zones can overlap; the end zone then wins, so the last row meets the
    // prefab exactly.
    const bool end_zone = i >= row.end_blend_start && row.end;
    const bool start_zone = !end_zone && i < row.start_blend && row.start_profile;
    float u = 0.0f;
    // With 20 steps and a blend from row 4, row 12 gives 8 / 16 = 0.5. The last row is left out
    // because it takes the end profile whole, and on a one-step road the divisor would be zero
    // there.
    if (end_zone && i < S)
        u = float(i - row.end_blend_start) / float(S - row.end_blend_start);
    else if (start_zone && i > 0)
        u = float(i) / float(row.start_blend);
    const float w = smooth(u);
    // Row 0 uses the neighbour's noise so that the two terrains agree along the seam.
    const float amplitude = i == 0 && !end_zone ? row.neighbour_noise : row.own_noise;
    const terrain_row_profile_t& own = *row.own;
    float x = 0.0f;
    float after_outline_vertex = 0.0f;
    for (uint32_t j = 0; j <= row.quads; ++j) {
        // Each height counts from the start point, not from the previous vertex, and the road's
        // edge itself, vertex 0, gets none.
        vec3 p = row.start + row.direction * x;
        p.y = row.start.y;
        if (j >= 1) {
            float h = own.heights[j];
            if (end_zone)
                h = i == S ? row.end->heights[j] : (1.0f - w) * own.heights[j] + w * row.end->heights[j];
            else if (start_zone)
                h = i == 0 ? row.start_profile->heights[j]
                           : (1.0f - w) * row.start_profile->heights[j] + w * own.heights[j];
            p.y += h;
        }
        if (j >= FIRST_NOISY_POINT)
            p.y += amplitude * terrain_noise_at(p);
        vertices[j].position = p;
        vertices[j].uv = vec2(0.0f, 0.0f);
        float step = own.steps[j];
        // Steps are blended evenly with u, while heights use the smoothed w. The step of vertex j
        // leads to vertex j + 1, so the blend also shifts the vertices sideways.
        if (end_zone)
            step = i == S ? row.end->steps[j] : (1.0f - u) * own.steps[j] + u * row.end->steps[j];
        else if (start_zone)
            step = i == 0 ? row.start_profile->steps[j] : (1.0f - u) * row.start_profile->steps[j] + u * own.steps[j];
        x += step;
        if (j == OUTLINE_VERTEX)
            after_outline_vertex = x;
    }
    // A profile whose steps are all zero piles its vertices up on the road's edge; its outline
    // then uses the fallback point.
    const bool has_point = row.quads >= OUTLINE_VERTEX && after_outline_vertex > 0.0f;
    write_outline(outline, has_point ? vertices[OUTLINE_VERTEX].position
                                     : row.start + row.direction * OUTLINE_FALLBACK);
}

// Lays the rows of both sides into one grid and then lights it. Each row aims at a second curve
// far outside the road, so the rows spread with the road's bend.
void build_road_terrain(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    const uint32_t S = context.steps;
    segment_vertex_t* grid = segment.vertex_data[ROAD_PIECE_TERRAIN];
    segment_vertex_t* outline = const_cast<segment_vertex_t*>(segment.get_outline());
    if (!grid || !S || !context.look)
        return;
    const bool terrain_only = road.is_terrain_only();
    road_profile_t profile;
    road_profile_init(profile, road, *context.look, S);
    if (terrain_only)
        profile.left_width = profile.right_width = profile.centre_offset = profile.own_centre_offset = 0.0f;

    // The far curves, beyond each side's carriageway.
    const road_cross_section_t c0 = road_cross_section(profile, 0.0f);
    // Only the end points are moved for the far curves. This happens before the loop because
    // stepping the profile changes the widths.
    const road_cross_section_t c1 = road_cross_section(profile, 1.0f);
    road_profile_t far[2] = {profile, profile};
    far[0].p0 = c0.p + c0.s * (profile.right_width + FAR_CURVE);
    far[0].p1 = c1.p + c1.s * (profile.right_width + FAR_CURVE);
    far[1].p0 = c0.p - c0.s * (profile.left_width + FAR_CURVE);
    far[1].p1 = c1.p - c1.s * (profile.left_width + FAR_CURVE);

    sides_t sides;
    blend_setup(sides, context.server, road, S);
    const uint32_t quads[2] = {context.right_terrain_quads,
                               segment.type == SEGMENT_ROAD_TERRAIN ? 0u : context.left_terrain_quads};
    // The left grid follows the right one: 10 quads and 4 steps put it at vertex 11 * 5 = 55.
    // Without right terrain it starts at the beginning.
    segment_vertex_t* grids[2] = {grid, grid + (quads[0] ? (quads[0] + 1) * (S + 1) : 0)};
    // A type 1 segment's outline holds the right side's vertices only.
    segment_vertex_t* outlines[2] = {
        outline, outline && segment.type != SEGMENT_ROAD_TERRAIN ? outline + 2 * (S + 1) : nullptr};

    float accumulator = 0.0f;
    for (uint32_t i = 0; i <= S; ++i) {
        const float t = road_step_parameter(i, S, &accumulator);
        const road_cross_section_t cs = road_cross_section(profile, t);
        // As in road_section_at, the cross-section is taken before the profile moves on, and the
        // widths are read after.
        road_profile_advance(profile, i, S, road);
        if (terrain_only)
            profile.centre_offset = 0.0f;
        for (unsigned k = 0; k < 2; ++k) {
            const bool right = k == 0;
            if (!quads[k] && !outlines[k])
                continue;
            const float width = right ? profile.right_width : profile.left_width;
            const float reach = right ? profile.right_reach : profile.left_reach;
            const float height = right ? profile.right_height : profile.left_height;
            vec3 p = cs.p;
            // A side of zero width, as on a terrain-only road, starts on the curve itself, without
            // reach or centre offset.
            if (width > 0.0f)
                p = right ? cs.p + cs.s * (reach + profile.centre_offset + width)
                          : cs.p - cs.s * (reach + profile.centre_offset + width);
            p.y += (profile.city ? CITY_LIFT : 0.0f) + height;
            // The direction is flattened so that the profile's steps are horizontal distances. If
            // the far point lies straight above or below, the side vector takes over.
            vec3 d = road_cross_section(far[k], t).p - p;
            d.y = 0.0f;
            if (!d.normalize())
                d = right ? cs.s : cs.s * -1.0f;
            if (!quads[k]) {
                // A side without terrain still bounds the segment: its outline stands at
                // the fallback point.
                if (outlines[k])
                    write_outline(outlines[k] + 2 * i, p + d * OUTLINE_FALLBACK);
                continue;
            }
            terrain_row_t row;
            row.start = p;
            row.direction = d;
            row.quads = quads[k];
            row.i = i;
            row.steps = S;
            row.end_blend_start = sides.end_blend_start[k];
            row.start_blend = sides.start_blend[k];
            row.own_noise = sides.own_noise[k];
            row.neighbour_noise = sides.neighbour_noise[k];
            row.own = &sides.own[k];
            row.end = &sides.end[k];
            row.start_profile = &sides.start[k];
            // Takes the outline of a side that has none in the segment, because build_terrain_row
            // writes it in any case.
            segment_vertex_t scratch[2];
            build_terrain_row(grids[k] + i * (quads[k] + 1), outlines[k] ? outlines[k] + 2 * i : scratch, row);
        }
    }

    // Normals and light need the finished positions of neighbouring rows, so they wait until the
    // whole grid is placed.
    for (unsigned k = 0; k < 2; ++k) {
        if (!quads[k])
            continue;
        grid_normals_inner(S, quads[k], grids[k], k == 1, nullptr);
        grid_normals_border(S, quads[k], grids[k], k == 1);
        const uint32_t count = (quads[k] + 1) * (S + 1);
        // The light is merged in with OR, which keeps the colour bits already set.
        for (uint32_t v = 0; v < count; ++v)
            grids[k][v].colour |= light_grey_rgb(&segment, grids[k][v].position);
    }
}

}  // namespace morva

namespace morva {

namespace {

void build_terrain_and_vegetation(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    // The terrain comes first, so its grid is written by the time the vegetation is built.
    build_road_terrain(segment, context, road);
    build_road_vegetation(segment, context, road);
}

}  // namespace

// The first two functions count and lay out the pieces; the last fills them and needs that space
// in place.
const road_piece_builder_t road_terrain_builder = {road_count_terrain_pieces, road_build_terrain_pieces,
                                                   build_terrain_and_vegetation};

}  // namespace morva
