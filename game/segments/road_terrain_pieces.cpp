// road terrain pieces: counting the terrain and stamp pieces, their protos and blend materials, the quads classified by stamps and their index lists
#include <cstdlib>

#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"
#include "game/management/resource_server.h"
#include "game/segments/material_blend.h"
#include "game/segments/road_terrain.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"

namespace morva {

namespace {

// A stamp that draws nothing (its template or shader lies outside the lists).
constexpr uint32_t NO_PIECE = 0xFFFFFFFFu;
// The corner bits of a quad's code: all four corners covered.
constexpr uint32_t ALL_CORNERS = 0xF;
// The vertex run of piece 12 is cut into windows that 16-bit indices reach: a quad's
// corners lie at most 65 vertices (a row of 64 and one) past its first corner, so every
// quad whose first corner lies in a window of this stride fits the window's 65,536.
constexpr uint32_t WINDOW_VERTICES = 65536;
constexpr uint32_t WINDOW_STRIDE = WINDOW_VERTICES - 2 * (ROAD_MAX_QUADS + 1);

bool type1(const segment_t& segment)
{
    return segment.type == SEGMENT_ROAD_TERRAIN;
}

// Whether the stamp takes part in this build: on a type 1 segment only the right side's;
// a template or shader outside the lists is reported once per road and skipped.
bool stamp_used(const segment_t& segment, const road_build_context_t& context, road_item_u& road,
                const stamp_item_u& stamp)
{
    if (type1(segment) && stamp.lateral < 0)
        return false;
    const resource_server_u* server = context.server;
    const bool template_ok = server && stamp.template_index >= 0 && uint32_t(stamp.template_index) < server->stamps.count();
    // Terrain material index i lies in slot i + 1 of the list (slot 0 the default).
    const bool shader_ok = server && stamp.shader >= 0 && uint64_t(stamp.shader) + 1 < server->terrain_materials.count();
    if (template_ok && shader_ok)
        return true;
    if (road.report_once(road_item_u::REPORTED_STAMP))
        error("[game] Road item %u has a stamp with template %d and shader %d, outside the %u stamps and %u terrain "
              "materials: it is left out.",
              road.get_item_index(), stamp.template_index, stamp.shader, server ? server->stamps.count() : 0u,
              server && server->terrain_materials.count() ? server->terrain_materials.count() - 1 : 0u);
    return false;
}

bool same_side(int32_t a, int32_t b)
{
    return (a < 0) == (b < 0);
}

// The stamps of the road in its order, null where a unit is not a stamp.
stamp_item_u* stamp_at(road_item_u& road, unsigned i)
{
    return as_stamp(road.stamps.get(i));
}

// The grid of one side: its quads, its first vertex in piece 12's run, its terrain piece
// offset and whether it is the left side.
struct side_grid_t {
    uint32_t quads = 0;
    uint32_t first = 0;
    uint32_t offset = 0;
    bool left = false;
};

uint32_t side_grids(const segment_t& segment, const road_build_context_t& context, side_grid_t out[2])
{
    const uint32_t S = context.steps;
    uint32_t count = 0;
    if (context.right_terrain_quads)
        out[count++] = {context.right_terrain_quads, 0, 0, false};
    if (context.left_terrain_quads && !type1(segment)) {
        const uint32_t first = context.right_terrain_quads ? (context.right_terrain_quads + 1) * (S + 1) : 0;
        out[count++] = {context.left_terrain_quads, first, context.separate_left_terrain ? 1u : 0u, true};
    }
    return count;
}

// The code of quad (r, c) of a side: the material piece in the low bits, the corner bits
// above them.
struct quad_code_t {
    uint32_t piece;
    uint32_t corners;
};

quad_code_t classify(road_item_u& road, const resource_server_u& server, const side_grid_t& side, uint32_t r,
                     uint32_t c)
{
    quad_code_t code{side.offset, 0};
    for (unsigned i = 0; i < road.stamps.count(); ++i) {
        const stamp_item_u* stamp = stamp_at(road, i);
        if (!stamp || stamp->piece == NO_PIECE || stamp->lateral == 0 || (stamp->lateral < 0) != side.left)
            continue;
        const stamp_def_t& def = server.stamps[unsigned(stamp->template_index)];
        const uint32_t* cells = def.cells.get();
        if (!cells || !def.width || !def.height)
            continue;
        const int64_t w = def.width, h = def.height;
        const int64_t row0 = int64_t(stamp->step) - w / 2;
        const int64_t col0 = (std::llabs(stamp->lateral) - 1) - h / 2;
        if (int64_t(r) < row0 || int64_t(r) > row0 + w - 1 || int64_t(c) < col0 || int64_t(c) > col0 + h - 1)
            continue;
        const uint32_t m = cells[(int64_t(c) - col0) * w + (int64_t(r) - row0)] & ALL_CORNERS;
        if (!m)
            continue;
        code.corners |= m;
        code.piece = code.corners == ALL_CORNERS ? stamp->piece : stamp->piece + 1;
    }
    return code;
}

// The window of a quad whose first corner is vertex v of piece 12's run.
uint32_t window_of(const road_build_context_t& context, uint32_t v)
{
    return context.terrain_windows > 1 ? v / WINDOW_STRIDE : 0;
}

uint32_t piece_of(const road_build_context_t& context, uint32_t material_piece, uint32_t window)
{
    return ROAD_PIECE_TERRAIN + window * context.terrain_materials + material_piece;
}

// The blend materials made in one build, one per (stamp shader, side terrain material).
struct blend_t {
    int32_t shader;
    uint16_t side_material;
    resource_tie_t<material_u> material;
};

}  // namespace

void road_count_terrain_pieces(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    const uint32_t q0 = context.right_terrain_quads;
    const uint32_t q1 = type1(segment) ? 0 : context.left_terrain_quads;
    uint32_t t = 0;
    context.separate_left_terrain = false;
    if (q0) {
        t = 1;
        if (!type1(segment) && q1 && road.left.terrain_material != road.right.terrain_material) {
            context.separate_left_terrain = true;
            t = 2;
        }
    } else if (q1) {
        t = 1;
    }
    for (unsigned i = 0; i < road.stamps.count(); ++i) {
        stamp_item_u* stamp = stamp_at(road, i);
        if (!stamp)
            continue;
        stamp->piece = NO_PIECE;
        if (!stamp_used(segment, context, road, *stamp))
            continue;
        for (unsigned k = 0; k < i; ++k) {
            const stamp_item_u* earlier = stamp_at(road, k);
            if (earlier && earlier->piece != NO_PIECE && earlier->shader == stamp->shader &&
                same_side(earlier->lateral, stamp->lateral)) {
                stamp->piece = earlier->piece;
                break;
            }
        }
        if (stamp->piece == NO_PIECE) {
            stamp->piece = t;
            t += 2;
        }
    }
    const uint32_t vertices = context.right_terrain_vertices + (type1(segment) ? 0 : context.left_terrain_vertices);
    context.terrain_materials = t;
    context.terrain_windows = vertices > WINDOW_VERTICES ? (vertices + WINDOW_STRIDE - 1) / WINDOW_STRIDE : 1;
    context.terrain_pieces = t * context.terrain_windows;
    if (context.terrain_pieces)
        context.extra_pieces += context.terrain_pieces - 1;
    context.index_total += 6 * (q0 + q1) * context.steps;
}

void road_build_terrain_pieces(segment_t& segment, road_build_context_t& context, road_item_u& road,
                               road_block_cursor_t& cursor)
{
    if (!context.terrain_pieces || !context.server)
        return;
    const resource_server_u& server = *context.server;
    const uint32_t S = context.steps;
    const uint32_t M = context.terrain_materials;
    segment_vertex_t* run = segment.vertex_data[ROAD_PIECE_TERRAIN];
    const uint32_t run_count = segment.vertex_counts[ROAD_PIECE_TERRAIN];
    if (!run)
        return;
    side_grid_t sides[2];
    const uint32_t side_count = side_grids(segment, context, sides);

    // The materials of the M pieces of one window.
    array_dyn_t<material_u*> materials;
    array_dyn_t<blend_t> blends;
    if (!materials.resize(M))
        return;
    for (material_u*& m : materials)
        m = nullptr;
    auto terrain_material = [&](uint16_t index) { return server.get_terrain_material(int32_t(index)).get(); };
    const bool q0 = context.right_terrain_quads != 0;
    if (q0)
        materials[0] = terrain_material(road.right.terrain_material);
    const uint32_t left_offset = context.separate_left_terrain ? 1 : 0;
    if (!type1(segment) && context.left_terrain_quads && (left_offset != 0 || !q0))
        materials[left_offset] = terrain_material(road.left.terrain_material);
    for (unsigned i = 0; i < road.stamps.count(); ++i) {
        const stamp_item_u* stamp = stamp_at(road, i);
        if (!stamp || stamp->piece == NO_PIECE || stamp->piece + 1 >= M || materials[stamp->piece])
            continue;
        material_u* own = terrain_material(uint16_t(stamp->shader));
        const uint16_t side_index = stamp->lateral < 0 ? road.left.terrain_material : road.right.terrain_material;
        materials[stamp->piece] = own;
        material_u* blend = nullptr;
        for (const blend_t& b : blends)
            if (b.shader == stamp->shader && b.side_material == side_index)
                blend = b.material.get();
        if (!blend) {
            // Vertex alpha 255 (a corner the stamp leaves) shows the side's terrain, alpha
            // 0 (a covered corner, its colour word cleared) the stamp's material.
            blend_t made{stamp->shader, side_index,
                         create_weight_transition_material(terrain_material(side_index), own, true)};
            blend = made.material.get();
            if (blends.append(std::move(made)) == false)
                error("[game] No room for a further blend material of road item %u.", road.get_item_index());
        }
        materials[stamp->piece + 1] = blend ? blend : own;
    }

    // The index counts of every piece, then the runs in piece order.
    for (uint32_t p = 0; p < context.terrain_pieces; ++p)
        segment.index_counts[ROAD_PIECE_TERRAIN + p] = 0;
    for (uint32_t s = 0; s < side_count; ++s) {
        const uint32_t n = sides[s].quads + 1;
        for (uint32_t r = 0; r < S; ++r)
            for (uint32_t c = 0; c < sides[s].quads; ++c) {
                const quad_code_t code = classify(road, server, sides[s], r, c);
                const uint32_t v = sides[s].first + r * n + c;
                segment.index_counts[piece_of(context, code.piece, window_of(context, v))] += 6;
            }
    }
    const uint32_t kind = road_piece_packet_kind(context, false);
    for (uint32_t k = 0; k < context.terrain_windows; ++k)
        for (uint32_t m = 0; m < M; ++m) {
            const uint32_t piece = piece_of(context, m, k);
            const uint32_t first = k * WINDOW_STRIDE;
            const uint32_t count = run_count - first < WINDOW_VERTICES ? run_count - first : WINDOW_VERTICES;
            segment.vertex_data[piece] = run + first;
            segment.vertex_counts[piece] = count;
            segment.index_data[piece] = segment.index_counts[piece] ? cursor.indices : nullptr;
            cursor.indices += segment.index_counts[piece];
            if (segment.index_counts[piece] && materials[m])
                segment.protos[piece] = segment_make_proto(&segment, piece, materials[m], kind);
        }

    // The triangles, in the same order; covered corners of a blended quad lose their
    // colour word.
    array_dyn_t<uint32_t> written;
    if (!written.resize(context.terrain_pieces))
        return;
    for (uint32_t& w : written)
        w = 0;
    for (uint32_t s = 0; s < side_count; ++s) {
        const side_grid_t& side = sides[s];
        const uint32_t n = side.quads + 1;
        for (uint32_t r = 0; r < S; ++r)
            for (uint32_t c = 0; c < side.quads; ++c) {
                const quad_code_t code = classify(road, server, side, r, c);
                const uint32_t v = side.first + r * n + c;
                const uint32_t window = window_of(context, v);
                const uint32_t piece = piece_of(context, code.piece, window);
                uint16_t* out = segment.index_data[piece] + written[piece - ROAD_PIECE_TERRAIN];
                written[piece - ROAD_PIECE_TERRAIN] += 6;
                const uint32_t l = v - window * WINDOW_STRIDE;
                const uint16_t a = uint16_t(l), b = uint16_t(l + 1), cn = uint16_t(l + n), d = uint16_t(l + n + 1);
                const uint16_t right[6] = {a, cn, b, b, cn, d};
                const uint16_t left[6] = {a, b, cn, cn, b, d};
                for (unsigned i = 0; i < 6; ++i)
                    out[i] = side.left ? left[i] : right[i];
                if (code.corners && code.corners != ALL_CORNERS) {
                    if (code.corners & 0x8)
                        run[v].colour = 0;
                    if (code.corners & 0x4)
                        run[v + n].colour = 0;
                    if (code.corners & 0x2)
                        run[v + 1].colour = 0;
                    if (code.corners & 0x1)
                        run[v + n + 1].colour = 0;
                }
            }
    }
}

}  // namespace morva
