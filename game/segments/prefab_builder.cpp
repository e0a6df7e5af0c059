// prefab segment builder: the prefab's model placed, one terrain strip grown from each node's edge, its outline, normals, vegetation and seams with the roads
#include <cmath>
#include <cstring>

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/management/scatter_pattern.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/segments/material_blend.h"
#include "game/segments/model_build.h"
#include "game/segments/model_build_internal.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "game/segments/road_terrain.h"
#include "game/segments/segment_material.h"
#include "game/segments/terrain_strip.h"
#include "host_api/host_api_binder.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvshared/render/effect.h"

namespace morva {

namespace {

constexpr uint32_t KIND_PIECE = 1;
// A terrain row follows its profile's 64 points: at most 63 quads.
constexpr uint32_t MAX_QUADS = TERRAIN_PROFILE_POINTS - 1;
// An index is 16 bits wide and reaches vertex 65535 at most, so a piece can hold exactly 65536
// vertices.
constexpr uint32_t MAX_PIECE_VERTICES = 65536;
// The outline runs 32 m below and above the terrain's outline point, 8 m out on a row
// too short for one.
constexpr float OUTLINE_HALF_HEIGHT = 32.0f;
constexpr float OUTLINE_FALLBACK = 8.0f;
// Column of a terrain row, counted from the prefab's edge as 0, whose position the outline
// follows.
constexpr uint32_t OUTLINE_VERTEX = 3;
// Bit of a vegetation scheme's flags: terrain vertices around quads that received plants are
// darkened.
constexpr uint32_t SCHEME_DARKEN = 0x2;
// Both numbers feed the random seed in build_vegetation; changing either one changes which models
// are drawn for the prefabs.
constexpr uint32_t VEGETATION_SEED_ADD = 666;
constexpr uint32_t VEGETATION_SEED_FACTOR = 333;

// Both flags are set at the first report and not cleared here, so each message appears once
// however many prefabs meet the condition.
bool empty_scheme_reported = false;
bool large_terrain_reported = false;

// Takes a single position through the matrix, translation included, by calling the batch kernel
// with a count of 1.
vec3 through(const mat4& m, const vec3& p)
{
    vec3 out;
    fptr_mult_point_matrix_fast(&out, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    return out;
}

// Counterpart of through() for vectors such as edge normals. prefab_get_placement also uses it on
// a matrix whose translation has not been written yet.
vec3 turned(const mat4& m, const vec3& v)
{
    vec3 out;
    fptr_mult_normal_matrix_fast(&out, &v, &m, 1, sizeof(vec3), sizeof(vec3));
    return out;
}

// The terrain piece of one node visit, and what the build of its rows needs.
struct strip_t {
    // Index into the segment's piece arrays, model pieces included, and not the strip's place in
    // the strips array.
    uint32_t piece = 0;
    uint32_t node = 0;       // descriptor node
    uint32_t visit = 0;      // k
    uint32_t rows = 0;       // T
    uint32_t quads = 0;      // Q
    // Row r of the strip starts at edge point first_edge + r and takes its edge normal from the
    // same index.
    uint32_t first_edge = 0;
};

// The strip of a node visit: its piece, the node and visit, its size and the node's first
// terrain edge.
strip_t make_strip(const prefab_desc_u& desc, uint32_t piece, uint32_t node, uint32_t visit, uint32_t rows,
                   uint32_t quads)
{
    strip_t strip;
    strip.piece = piece;
    strip.node = node;
    strip.visit = visit;
    strip.rows = rows;
    strip.quads = quads;
    strip.first_edge = desc.node_terrain_first(node);
    return strip;
}

// The cap keeps column q inside the 64-entry distance array of build_strip: with 63 quads the last
// column is 63. Counting, building and seam joining go through this same cap, so their sizes
// agree.
uint32_t terrain_quads(const prefab_item_u& prefab, uint32_t node)
{
    const uint32_t q = prefab.quad_count(node);
    return q < MAX_QUADS ? q : MAX_QUADS;
}

// Whether the node visit builds a terrain piece (T and Q both above 0, within 16-bit
// indices).
bool has_strip(const prefab_item_u& prefab, const prefab_desc_u& desc, uint32_t node, uint32_t* rows,
               uint32_t* quads)
{
    *rows = desc.node_terrain_count(node);
    *quads = terrain_quads(prefab, node);
    // The sizes have already been written to rows and quads here, so a caller may use them only
    // when the result is true.
    if (!*rows || !*quads)
        return false;
    // The product is taken in 64 bits so that a huge row count cannot wrap below the limit. With
    // 63 quads a row has 64 vertices: 1024 rows make 65536 and pass, 1025 rows make 65600 and are
    // left out.
    if (uint64_t(*rows) * (*quads + 1) > MAX_PIECE_VERTICES) {
        if (!large_terrain_reported) {
            large_terrain_reported = true;
            error("[game] The terrain of node %u of prefab item %u has %u rows of %u quads, more than one piece holds: "
                  "it is left out.",
                  node, prefab.get_item_index(), *rows, *quads);
        }
        return false;
    }
    return true;
}

}  // namespace

// Finds the road on the other side of a node from the prefab. If the prefab is the node's forward
// item, the road is the backward item and ends at this node; otherwise the forward item is taken
// and the road starts here. ends_here is set before the candidate is checked, so it means
// something only when a road is returned.
road_item_u* prefab_node_road(const node_item_u* node, const prefab_item_u* prefab, bool* ends_here)
{
    *ends_here = false;
    if (!node)
        return nullptr;
    kdop_item_u* candidate;
    if (node->forward_item.get() == prefab) {
        candidate = node->backward_item.get();
        *ends_here = true;
    } else {
        candidate = node->forward_item.get();
    }
    if (!candidate || !candidate->is_alive() || candidate->get_type() != KIT_road)
        return nullptr;
    return as_road(candidate);
}

// Creates a template of the prefab's model in the item's look and hands ownership to the caller.
// The result is null when the definition record or its model is absent, so callers test it before
// use.
owner_ptr_ret_t<model_template_u> prefab_template(const prefab_item_u* prefab)
{
    const prefab_def_t* record = prefab->definition_record();
    model_desc_u* desc = record ? record->model.get() : nullptr;
    if (!desc)
        return nullptr;
    return desc->create_template(int(prefab->look), 0, false);
}

// Builds the rotation first, then picks the translation that puts the descriptor's origin node
// onto the item's first node. The vertices, edge points and collision meshes all go through this
// one matrix, which keeps them aligned.
void prefab_get_placement(const prefab_item_u* prefab, mat4* out)
{
    prefab->rotation_matrix(out);
    const prefab_desc_u* desc = prefab->descriptor();
    const node_item_u* first = prefab->nodes[0].get();
    // Without a first node the anchor is the world origin, and without a descriptor the offset is
    // zero, so the matrix is complete in either case.
    const vec3 anchor = first ? first->position : vec3(0.0f, 0.0f, 0.0f);
    const vec3 origin = desc ? turned(*out, desc->node_position(prefab->descriptor_node(0))) : vec3(0.0f, 0.0f, 0.0f);
    // If the rotated origin node lies at (10, 0, 0) and the item's node at (110, 5, 0), the
    // translation is (100, 5, 0), and the origin node lands exactly on the item's node.
    const vec3 t = anchor - origin;
    (*out)(0, 3) = t.x;
    (*out)(1, 3) = t.y;
    (*out)(2, 3) = t.z;
}

// Averages the positions of the nodes that are present. Null nodes are left out of both the sum
// and the divisor: nodes at x = 0 and x = 10 with a third one null give 5. With no node at all the
// result is the zero vector.
vec3 prefab_get_centre(const prefab_item_u* prefab)
{
    const uint32_t n = prefab->get_node_count();
    vec3 sum(0.0f, 0.0f, 0.0f);
    uint32_t counted = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (const node_item_u* node = prefab->nodes[i].get()) {
            sum = sum + node->position;
            ++counted;
        }
    return counted ? sum * (1.0f / float(counted)) : sum;
}

// Sums the vertices, indices and outline vertices of the whole segment before anything is
// allocated. The totals are added to, not assigned, so each count needs a fresh plan. They must
// match what build_prefab_segment writes, because its single block is sized from them. Only a
// missing or dead model fails the count; a model without a "vis" part is reported and the terrain
// is still counted.
bool prefab_count_pieces(prefab_plan_t* plan, prefab_item_u* prefab)
{
    plan->model.set(prefab_template(prefab));
    model_template_u* model = plan->model.get();
    if (!model || !model->is_alive())
        return false;
    plan->has_model = true;
    plan->nodes = prefab->get_node_count();
    prefab_get_placement(prefab, &plan->placement);
    if (template_part(model, "vis", &plan->model_pieces, &plan->first_model_piece)) {
        plan->has_vis = true;
        for (uint32_t i = 0; i < plan->model_pieces; ++i) {
            plan->vertices += model->get_vertex_count(plan->first_model_piece + i);
            plan->indices += model->get_index_count(plan->first_model_piece + i);
        }
    } else {
        const prefab_def_t* record = prefab->definition_record();
        error("Part 'vis' not found in prefab %s", record && record->prefab ? record->prefab->path() : "(none)");
    }
    const prefab_desc_u* desc = prefab->descriptor();
    for (uint32_t k = 0; desc && k < plan->nodes; ++k) {
        uint32_t rows, quads;
        if (!has_strip(*prefab, *desc, prefab->descriptor_node(k), &rows, &quads))
            continue;
        // A strip of 4 rows and 10 quads adds 44 vertices, 8 outline vertices and 180 indices (6 x
        // 10 x 3). A single row adds vertices and outline but no indices, since triangles need two
        // rows.
        plan->vertices += (quads + 1) * rows;
        plan->outline_vertices += 2 * rows;
        plan->indices += 6 * quads * (rows - 1);
    }
    return true;
}

// Bytes of the one block that holds the piece arrays with the outline, then all vertices, then all
// indices. build_prefab_segment carves the block in this same order, so a change to the layout has
// to be made in both.
size_t prefab_geometry_size(const prefab_plan_t& plan, uint32_t piece_count)
{
    return segment_t::piece_arrays_size(piece_count, plan.outline_vertices) +
           sizeof(segment_vertex_t) * size_t(plan.vertices) + sizeof(uint16_t) * size_t(plan.indices);
}

namespace {

// The rows of one terrain strip: positions, triangles, outline and normals.
void build_strip(segment_t& segment, prefab_item_u& prefab, const prefab_desc_u& desc, const prefab_plan_t& plan,
                 const strip_t& strip, segment_vertex_t* outline, bool standalone)
{
    const uint32_t n = plan.nodes;
    const uint32_t q = strip.quads;
    const uint32_t t = strip.rows;
    const mat4& m = plan.placement;
    segment_vertex_t* v = segment.vertex_data[strip.piece];
    uint16_t* index = segment.index_data[strip.piece];

    // a. The noise of the roads on both sides.
    float amplitude_a = 0.0f, amplitude_b = 0.0f;
    // The strip spans from its own visit's node to the one before it, wrapping round the prefab:
    // with 4 nodes, visit 0 has visit 3 as its previous. n must be above 0.
    const uint32_t previous = (strip.visit + n - 1) % n;
    const node_item_u* node_a = prefab.nodes[strip.visit].get();
    const node_item_u* node_b = prefab.nodes[previous].get();
    // A standalone build takes nothing from the neighbouring roads: both amplitudes stay 0, and
    // the directions below come from the descriptor's nodes rather than the item's.
    if (!standalone) {
        bool ends = false;
        if (const road_item_u* road = prefab_node_road(node_a, &prefab, &ends))
            amplitude_a = terrain_road_noise(road->flags, ends);
        // The flag is inverted because the strip lies on the opposite side of the previous node's
        // road, compared with the road at its own node.
        if (const road_item_u* road = prefab_node_road(node_b, &prefab, &ends))
            amplitude_b = terrain_road_noise(road->flags, !ends);
    }
    // b. The directions the first and the last row grow in.
    const vec3 p0 = through(m, desc.edge_point(strip.first_edge));
    const vec3 p_last = through(m, desc.edge_point(strip.first_edge + t - 1));
    const vec3 from_a = !standalone && node_a ? node_a->position : through(m, desc.node_position(strip.node));
    const vec3 from_b = !standalone && node_b ? node_b->position
                                              : through(m, desc.node_position((strip.node + desc.node_count() - 1) %
                                                                              desc.node_count()));
    // Each direction points from a node to the nearer end of the terrain edge. The height is
    // dropped so that rows grow horizontally and only the profile and noise raise them.
    vec3 a = p0 - from_a, b = p_last - from_b;
    a.y = b.y = 0.0f;
    quat_t qa, qb;
    // An edge point straight above or below its node leaves no direction to normalise, so negative
    // Z stands in and the division by zero is avoided.
    qa.set_cartes(a.length() > 0.0f ? a * (1.0f / a.length()) : vec3(0.0f, 0.0f, -1.0f));
    qb.set_cartes(b.length() > 0.0f ? b * (1.0f / b.length()) : vec3(0.0f, 0.0f, -1.0f));
    // c. The profile.
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    const terrain_profile_t* profile = server ? server->get_terrain_profile(prefab.terrain_profile(strip.node)) : nullptr;
    const float coef = prefab.profile_coef[strip.node];
    float distances[TERRAIN_PROFILE_POINTS] = {};
    // Running sum of the profile's steps: steps of 1, 2 and 4 give distances of 0, 1, 3 and 7.
    // Without a profile every distance is 0, so a row does not extend outwards and its outline
    // uses the fallback distance.
    for (uint32_t j = 1; j <= q; ++j)
        distances[j] = distances[j - 1] + (profile ? profile->steps[j - 1] : 0.0f);

    // d. and e. The rows and their outline.
    const uint32_t stride = q + 1;
    for (uint32_t r = 0; r < t; ++r) {
        const vec3 start = through(m, desc.edge_point(strip.first_edge + r));
        // The last row takes qb itself, because the fraction r / t never reaches 1. With 4 rows
        // the turns are at 0, 1/4 and 2/4, then qb; a strip of one row uses qb too.
        quat_t turn = qb;
        if (r + 1 < t)
            turn.slerp_generic(qa, qb, float(r) / float(t));
        const vec3 direction = turn.get_cartes();
        const float amplitude = r == 0 ? amplitude_a : amplitude_b;
        segment_vertex_t* row = v + r * stride;
        for (uint32_t j = 0; j <= q; ++j) {
            // Column 0 stays exactly on the prefab's edge point, so the terrain meets the model
            // there. Height from the profile begins at column 1 and road noise at column 2,
            // sampled at the point already raised.
            vec3 p = start + direction * distances[j];
            if (j >= 1)
                p.y += (profile ? profile->heights[j] : 0.0f) * coef;
            if (j >= 2)
                p.y += amplitude * terrain_noise_at(p);
            row[j].position = p;
            row[j].uv = vec2(0.0f, 0.0f);
        }
        if (r >= 1)
            for (uint32_t j = 1; j <= q; ++j) {
                // Two triangles join this row to the one before it. With 3 quads the stride is 4,
                // so the first quad of row 1 gives (0, 4, 1) and (1, 4, 5). The indices count from
                // the strip's own first vertex.
                const uint32_t i0 = (r - 1) * stride + j - 1;
                *index++ = uint16_t(i0);
                *index++ = uint16_t(i0 + stride);
                *index++ = uint16_t(i0 + 1);
                *index++ = uint16_t(i0 + 1);
                *index++ = uint16_t(i0 + stride);
                *index++ = uint16_t(i0 + stride + 1);
            }
        // The outline follows column 3 only if column 4 exists and lies some way out. A row of 3
        // quads therefore uses the fallback, 8 m from the edge along the row's direction.
        const float after = q >= OUTLINE_VERTEX + 1 ? distances[OUTLINE_VERTEX + 1] : 0.0f;
        const vec3 mark = q >= OUTLINE_VERTEX && after > 0.0f ? row[OUTLINE_VERTEX].position
                                                              : start + direction * OUTLINE_FALLBACK;
        // Each row writes its lower point at 2r and its upper point at 2r + 1.
        // build_prefab_collision reads these pairs as one continuous strip for the wall, so their
        // order matters.
        for (unsigned side = 0; side < 2; ++side) {
            segment_vertex_t& o = outline[2 * r + side];
            o.position = mark + vec3(0.0f, side ? OUTLINE_HALF_HEIGHT : -OUTLINE_HALF_HEIGHT, 0.0f);
            o.normal = vec3(0.0f, 1.0f, 0.0f);
            o.colour = 0xFFFFFFFFu;
            o.uv = vec2(0.0f, 0.0f);
        }
    }

    // f. Normals (the edge column from the descriptor), colours and bounds.
    array_dyn_t<vec3> edge_normals;
    // Normals are worked out only after all rows are placed. If this array cannot be allocated,
    // null is passed on instead of the descriptor's edge normals.
    if (edge_normals.resize(t))
        for (uint32_t r = 0; r < t; ++r)
            edge_normals[r] = turned(m, desc.edge_normal(strip.first_edge + r));
    grid_normals_inner(t - 1, q, v, false, edge_normals.count() == t ? edge_normals.begin() : nullptr);
    grid_normals_border(t - 1, q, v, false);
    vec3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    for (uint32_t i = 0; i < t * stride; ++i) {
        v[i].colour = light_grey_rgb(&segment, v[i].position) | 0xFF000000u;
        low = low.min(v[i].position);
        high = high.max(v[i].position);
    }
    // The sphere surrounds the strip's bounding box: its centre is the box's middle and its radius
    // half the diagonal. A box of 6 by 8 by 0 has a diagonal of 10 and a radius of 5.
    segment.sphere_centres[strip.piece] = (low + high) * 0.5f;
    segment.sphere_radii[strip.piece] = (high - low).length() * 0.5f;
}

// Vegetation over the terrain strips, the same on every build of the prefab.
void build_vegetation(segment_t& segment, prefab_item_u& prefab, const strip_t* strips, uint32_t strip_count)
{
    // The seed depends on the item index alone: index 1 gives (1 + 666) x 333 = 222111. The
    // generator is shared by all strips, so one extra draw or a changed strip order alters the
    // models picked afterwards.
    random_mt_t random((prefab.get_item_index() + VEGETATION_SEED_ADD) * VEGETATION_SEED_FACTOR);
    // Cleared before the early return, so a rebuild neither adds to the old plants nor keeps them
    // when there is no resource server.
    segment.vegetation.clear();
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    if (!server)
        return;
    for (uint32_t s = 0; s < strip_count; ++s) {
        const strip_t& strip = strips[s];
        const uint16_t scheme_index = prefab.vegetation[strip.node];
        const vegetation_scheme_t* scheme =
            scheme_index == PREFAB_NO_VEGETATION ? nullptr : server->get_vegetation_scheme(scheme_index);
        if (strip.rows < 2 || !scheme)
            continue;
        const uint32_t models = scheme->model_indices.count();
        // The model is drawn at random from this count, so a scheme with no models has to be
        // skipped before the draw.
        if (!models) {
            if (!empty_scheme_reported) {
                empty_scheme_reported = true;
                warning("[game] Vegetation scheme %u names no models: nothing is placed with it.", scheme_index);
            }
            continue;
        }
        const float from = scheme->reals[0], to = scheme->reals[1], spacing = scheme->reals[2];
        const uint32_t stride = strip.quads + 1;
        segment_vertex_t* v = segment.vertex_data[strip.piece];
        array_dyn_t<uint8_t> marked;
        const bool darken = (scheme->flags & SCHEME_DARKEN) != 0;
        // Marks are kept per vertex only for a darkening scheme. If the allocation fails, the
        // count stays off the expected size; the test further down then skips the marking, while
        // plants are still placed.
        if (darken && marked.resize(strip.rows * stride))
            for (uint8_t& mark : marked)
                mark = 0;
        for (uint32_t r = 0; r + 1 < strip.rows; ++r) {
            const segment_vertex_t* row0 = v + r * stride;
            const segment_vertex_t* row1 = row0 + stride;
            for (uint32_t j = 0; j < strip.quads; ++j) {
                vec3 c0 = row0[j].position, c1 = row1[j].position;
                vec3 c2 = row0[j + 1].position, c3 = row1[j + 1].position;
                // Distances are measured in a straight line from each row's edge vertex,
                // separately for the two rows of the quad.
                const float d0 = (c0 - row0[0].position).length(), d2 = (c2 - row0[0].position).length();
                const float d1 = (c1 - row1[0].position).length(), d3 = (c3 - row1[0].position).length();
                // The quad's near side is already beyond the band, so the rest of the row is given
                // up. A quad whose far side has not reached the band is only skipped, as later
                // ones may. For a band of 5 to 20, a quad from 2 to 4 is skipped and one starting
                // at 21 ends the row.
                if (to < d0 || to < d1)
                    break;
                if (from > d2 || from > d3)
                    continue;
                scatter_query_t query;
                const float d[4] = {d0, d1, d2, d3};
                terrain_vegetation_points(query, c0, c1, c2, c3, d, from, to, spacing);
                if (darken && !query.points.is_empty() && marked.count() == strip.rows * stride)
                    for (uint32_t corner : {r * stride + j, (r + 1) * stride + j, r * stride + j + 1,
                                            (r + 1) * stride + j + 1})
                        marked[corner] = 1;
                // All plants of one quad share the normal of a single corner, while the colour is
                // taken at each plant's own position.
                for (const vec3& point : query.points) {
                    segment_vegetation_t instance;
                    instance.position = point;
                    instance.normal = row0[j + 1].normal;
                    instance.model = scheme->model_indices[random.rand_u(models)];
                    instance.colour = light_grey_rgb(&segment, point) | 0xFF000000u;
                    instance.batch_link = 0;
                    // When the list cannot grow, the plants placed so far are kept, and this strip
                    // and the later ones are not darkened.
                    if (!segment.vegetation.append(instance))
                        return;
                }
            }
        }
        // Neighbouring quads share corners, so darkening waits until the whole strip has been
        // marked; each marked vertex is then darkened once, not once per quad.
        for (uint32_t i = 0; i < marked.count(); ++i) {
            if (!marked[i])
                continue;
            terrain_darken(v[i]);
        }
    }
}

// The terrain edges of the roads at each strip's two nodes joined to its first row (the
// strip's own node) and last row (the node before), each joined road marked changed.
void join_road_seams(const segment_t& segment, prefab_item_u& prefab, uint32_t n, const strip_t* strips,
                     uint32_t strip_count)
{
    // The seam operations join the prefab's own segment: a segment built elsewhere (a
    // bounds-only preview) keeps its edges.
    if (prefab.segment != &segment)
        return;
    base_ctrl_u* world = base_ctrl_current();
    for (uint32_t s = 0; s < strip_count; ++s) {
        const strip_t& strip = strips[s];
        const uint32_t previous = (strip.visit + n - 1) % n;
        for (const bool first_row : {true, false}) {
            bool ends = false;
            road_item_u* road =
                prefab_node_road(prefab.nodes[first_row ? strip.visit : previous].get(), &prefab, &ends);
            if (!road || !road->segment)
                continue;
            // Vertex index at which the joined row starts. With 4 rows of 10 quads the last row
            // starts at 3 x 11 = 33.
            const uint32_t first = first_row ? 0 : (strip.rows - 1) * (strip.quads + 1);
            // The strip at a node's own visit lies on the left of a road leaving the node
            // and on the right of one arriving; the strip before it the other way round.
            if (ends)
                road_join_prefab_seam_end(*road, prefab, strip.piece, strip.quads, first, !first_row);
            else
                road_join_prefab_seam_start(prefab, *road, strip.piece, strip.quads, first, !first_row);
            if (world && world->segment_cache)
                world->segment_cache->mark_geometry_changed(road);
        }
    }
}

}  // namespace

// Builds the segment in one pass: count, allocate one block, lay out the arrays, fill the model's
// pieces, then grow the terrain strips. A standalone build stops there and leaves owner, centre,
// vegetation, road seams and the segment cache untouched. False is returned for a null argument, a
// missing model or descriptor, or a failed allocation.
bool build_prefab_segment(segment_t* segment, prefab_item_u* prefab, bool standalone)
{
    if (!segment || !prefab)
        return false;
    const prefab_desc_use_t counting(prefab->descriptor());
    segment->type = SEGMENT_PREFAB;
    if (!standalone)
        segment->owner = prefab;
    prefab_plan_t plan;
    if (!prefab_count_pieces(&plan, prefab))
        return false;
    const prefab_desc_u* desc = prefab->descriptor();
    model_template_u* model = plan.model.get();
    if (!desc || !model)
        return false;
    const prefab_desc_use_t use(desc);
    // Every node gets a piece slot, even one without terrain. That keeps the terrain pieces as the
    // last N of the segment, which build_prefab_collision and join_prefab_seams count on to find
    // them.
    const uint32_t pieces = plan.model_pieces + plan.nodes;
    const size_t bytes = prefab_geometry_size(plan, pieces);
    void* block = mem_sys_alloc ? mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[game] No memory for the %zu bytes of the segment of prefab item %u.", bytes, prefab->get_item_index());
        return false;
    }
    uint8_t* base = static_cast<uint8_t*>(block) + segment->layout_pieces(block, pieces, plan.outline_vertices);
    segment_vertex_t* vertex_cursor = reinterpret_cast<segment_vertex_t*>(base);
    // Indices start right after the planned vertices. Both cursors advance by the same counts that
    // were summed into the plan, so a mismatch would run the vertices into the indices or the
    // indices past the block.
    uint16_t* index_cursor = reinterpret_cast<uint16_t*>(base + sizeof(segment_vertex_t) * size_t(plan.vertices));
    if (!standalone)
        segment->centre = prefab_get_centre(prefab);

    // The model's pieces.
    mat4 rotation = plan.placement;
    // The placement without its translation, since directions must turn with the prefab but not
    // move with it.
    rotation(0, 3) = rotation(1, 3) = rotation(2, 3) = 0.0f;
    const model_geom_u* geometry = model->get_geom();
    for (uint32_t i = 0; i < plan.model_pieces; ++i) {
        const uint32_t piece = plan.first_model_piece + i;
        const uint32_t vc = model->get_vertex_count(piece);
        const uint32_t ic = model->get_index_count(piece);
        segment->vertex_counts[i] = vc;
        segment->index_counts[i] = ic;
        // An empty piece gets null rather than the cursor, which would point at the data of the
        // piece after it.
        segment->vertex_data[i] = vc ? vertex_cursor : nullptr;
        segment->index_data[i] = ic ? index_cursor : nullptr;
        const resource_tie_t<material_u> material = model->get_piece_material(piece);
        segment->protos[i] = segment_make_proto(segment, i, material.get(), KIND_PIECE);
        copy_piece_vertices(vertex_cursor, *model, piece, plan.placement, rotation);
        // The material's effect decides what happens to the vertex alpha. For the weighted effect
        // the whole colour is replaced, alpha included; otherwise the model's alpha is kept and
        // only the RGB is replaced, so 0x80FF0000 keeps its 0x80.
        bool weighted = false;
        if (segment->protos[i]) {
            const proto_material_t record(segment->protos[i]);
            const effect_u* effect = record.get() ? record.get()->get_effect() : nullptr;
            const char* rfx = effect ? effect->get_rfx_name() : nullptr;
            weighted = rfx && strcmp(rfx, DIF_SPEC_WEIGHT_RFX) == 0;
        }
        for (uint32_t k = 0; k < vc; ++k) {
            segment_vertex_t& vertex = vertex_cursor[k];
            vertex.colour = weighted ? light_grey_rgba(segment, vertex.position)
                                     : (vertex.colour & 0xFF000000u) | light_grey_rgb(segment, vertex.position);
        }
        // Indices are copied unchanged because they count from the piece's own first vertex, where
        // vertex_data points.
        if (const uint16_t* source = model->get_indices(piece))
            for (uint32_t k = 0; k < ic; ++k)
                index_cursor[k] = source[k];
        sphere_t sphere(vec3(0.0f, 0.0f, 0.0f), 0.0f);
        geometry->get_bounding_sphere(int(piece), &sphere);
        // Only the centre goes through the placement. The radius is copied as it is, which holds
        // while the placement just rotates and moves.
        segment->sphere_centres[i] = through(plan.placement, sphere.center);
        segment->sphere_radii[i] = sphere.radius;
        vertex_cursor += vc;
        index_cursor += ic;
    }

    // One terrain piece per node visit, in order from the origin node.
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    strip_t strips[PREFAB_MAX_NODES];
    uint32_t strip_count = 0;
    segment_vertex_t* outline = const_cast<segment_vertex_t*>(segment->get_outline());
    // Outline pairs of successive strips are packed without gaps, so a node without terrain takes
    // no room here although it keeps its piece slot.
    uint32_t outline_used = 0;
    for (uint32_t k = 0; k < plan.nodes; ++k) {
        const uint32_t piece = plan.model_pieces + k;
        const uint32_t d = prefab->descriptor_node(k);
        uint32_t rows, quads;
        if (!has_strip(*prefab, *desc, d, &rows, &quads))
            continue;
        // These counts must stay the same as the ones in prefab_count_pieces, which sized the
        // block.
        const uint32_t vc = (quads + 1) * rows;
        const uint32_t ic = 6 * quads * (rows - 1);
        segment->vertex_counts[piece] = vc;
        segment->index_counts[piece] = ic;
        segment->vertex_data[piece] = vertex_cursor;
        segment->index_data[piece] = ic ? index_cursor : nullptr;
        const resource_tie_t<material_u> material =
            server ? server->get_terrain_material(int32_t(prefab->terrain_material[d])) : resource_tie_t<material_u>();
        segment->protos[piece] = segment_make_proto(segment, piece, material.get(), KIND_PIECE);
        // The strips array is packed and skips nodes without terrain, so a strip's piece and visit
        // have to be read from its fields and not from its position.
        strip_t& strip = strips[strip_count++];
        strip = make_strip(*desc, piece, d, k, rows, quads);
        build_strip(*segment, *prefab, *desc, plan, strip, outline + outline_used, standalone);
        outline_used += 2 * rows;
        vertex_cursor += vc;
        index_cursor += ic;
    }
    if (standalone)
        return true;
    // Plants are placed before the seams are joined, so they follow the strips as built, whichever
    // neighbouring roads already have a segment.
    build_vegetation(*segment, *prefab, strips, strip_count);
    join_road_seams(*segment, *prefab, plan.nodes, strips, strip_count);
    if (world && world->segment_cache)
        world->segment_cache->add_item(prefab);
    return true;
}

// Repeats only the seam step on a segment that is already built, without new geometry or
// vegetation. The strip list is not stored with the segment, so it is worked out again from the
// prefab's current settings.
void join_prefab_seams(prefab_item_u& prefab)
{
    segment_t* segment = prefab.segment;
    const prefab_desc_u* desc = prefab.descriptor();
    const uint32_t n = prefab.get_node_count();
    // n must not be 0 because join_road_seams takes a remainder by it, and must not exceed
    // PREFAB_MAX_NODES because the strips array has that size. The piece count test keeps the
    // subtraction below from wrapping.
    if (!segment || segment->type != SEGMENT_PREFAB || !desc || !n || n > PREFAB_MAX_NODES ||
        segment->piece_count < n)
        return;
    const prefab_desc_use_t use(desc);
    // The terrain pieces follow the model's pieces, one per node visit from the origin
    // node, as the build laid them out; a piece that no longer matches the prefab's
    // settings (changed since the build) is left to the next build.
    const uint32_t model_pieces = segment->piece_count - n;
    strip_t strips[PREFAB_MAX_NODES];
    uint32_t strip_count = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t d = prefab.descriptor_node(k);
        uint32_t rows, quads;
        if (!has_strip(prefab, *desc, d, &rows, &quads))
            continue;
        const uint32_t piece = model_pieces + k;
        // A strip built as 4 rows of 10 quads holds 44 vertices; if the settings now ask for 12
        // quads, 52 are expected and the strip is passed over, since row offsets computed from the
        // new size would be wrong for the old data.
        if (!segment->vertex_data[piece] || segment->vertex_counts[piece] != (quads + 1) * rows)
            continue;
        strips[strip_count++] = make_strip(*desc, piece, d, k, rows, quads);
    }
    join_road_seams(*segment, prefab, n, strips, strip_count);
}

}  // namespace morva
