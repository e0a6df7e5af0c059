// road railings: a railing model's sections copied once per curve step and bent along the road, with start and end caps where the neighbour does not go on
#include <cmath>
#include <cstring>

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/management/world_defs.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/segments/road_build.h"
#include "host_api/host_api_binder.h"
#include "mvcore/math/rotations.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// PART_KINDS is the number of kinds and sizes the name and token arrays, so a new kind goes before
// it and needs a name in each row of PART_NAMES.
enum : unsigned { PART_START, PART_MIDDLE, PART_END, PART_KINDS };
// The part names by step length (15 m, 5 m), use (visual, collision) and kind.
const char* const PART_NAMES[2][2][PART_KINDS] = {
    {{"start15m", "center15m", "end15m"}, {"startcol15m", "centercol15m", "endcol15m"}},
    {{"start5m", "center5m", "end5m"}, {"startcol5m", "centercol5m", "endcol5m"}},
};
// A weight this close to 1 or 0 snaps to it, so that consecutive sections share their seam.
constexpr float WEIGHT_SNAP = 0.001f;
// Scales a side's railing_offset to metres: an offset of 250 becomes 2.5.
constexpr float CENTIMETRES = 0.01f;

// The twelve part tokens, made on the first use of the builder.
struct part_tokens_t {
    // Indexed like PART_NAMES: step length first, then visual or collision, then kind.
    token_t tokens[2][2][PART_KINDS] = {};
    part_tokens_t()
    {
        for (unsigned h = 0; h < 2; ++h)
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned k = 0; k < PART_KINDS; ++k)
                    text_to_token(&tokens[h][c][k], PART_NAMES[h][c][k], strlen(PART_NAMES[h][c][k]));
    }
};
const part_tokens_t& part_tokens()
{
    // A function-local static is built once, on the first call, and the language makes other
    // threads wait until it is complete.
    static const part_tokens_t tokens;
    return tokens;
}

model_template_u* template_of(const railing_def_t& def)
{
    // Null until railing_prepare has succeeded for this railing. The cast relies on unit holding a
    // model_template_u, which is what railing_prepare stores there.
    return static_cast<model_template_u*>(def.unit.get());
}

// The first piece of a part; false when the model lacks the part.
bool part_piece(const model_template_u* model, token_t token, uint32_t* piece)
{
    const model_geom_u* geometry = model ? model->get_geom() : nullptr;
    // A null model or one without geometry ends up as part -1, so the test below covers these
    // cases together with an unknown token. The caller's piece is left untouched on failure.
    const int part = geometry ? geometry->find_part(token) : -1;
    uint32_t count = 0, first = 0;
    if (part < 0 || !geometry->get_part_pieces(unsigned(part), &count, &first) || !count)
        return false;
    *piece = first;
    return true;
}

// The z range of a piece's positions; false for a piece without vertices.
bool z_range(const model_template_u* model, uint32_t piece, float* low, float* high)
{
    // low and high are written even when the result is false, and may then hold the 1.0e9 start
    // values, so a caller has to replace them. A flat piece, whose lowest and highest z are equal,
    // also fails: the range serves as a divisor in railing_prepare.
    const vec3* p = model->get_positions(piece);
    const uint32_t n = model->get_vertex_count(piece);
    *low = 1.0e9f;
    *high = -1.0e9f;
    for (uint32_t v = 0; p && v < n; ++v) {
        *low = p[v].z < *low ? p[v].z : *low;
        *high = p[v].z > *high ? p[v].z : *high;
    }
    return p && n && *high > *low;
}

// The first weight of a piece in the railing's weight block.
const float* piece_weights(const railing_def_t& def, const model_template_u* model, uint32_t piece)
{
    const float* block = static_cast<const float*>(def.block.get());
    if (!block || piece >= model->get_piece_count())
        return nullptr;
    // The block holds one float per vertex, piece after piece, in the order railing_prepare writes
    // them. With pieces of 10 and 20 vertices, piece 2 starts at float 30.
    uint64_t offset = 0;
    for (uint32_t p = 0; p < piece; ++p)
        offset += model->get_vertex_count(p);
    return block + offset;
}

railing_def_t* railing_of(resource_server_u* server, uint16_t index)
{
    // The pointer leads into the server's own list; an index outside the list gives null, which
    // callers treat as a side without a railing.
    return server && index < server->railings.count() ? &server->railings[index] : nullptr;
}

// Whether the neighbour continues this side's railing: the same railing, offset and invert flag.
bool continues(const road_item_u& road, const road_item_u* other, bool left)
{
    // A road joined to itself does not count as its own neighbour, so it keeps its caps at that
    // joint.
    if (!other || other == &road || !other->is_alive())
        return false;
    // Sides are compared like with like, left to left and right to right. Two sides that both have
    // no railing also compare equal, which does no harm because such a side is skipped when the
    // sections are counted.
    const road_side_t& a = left ? road.left : road.right;
    const road_side_t& b = left ? other->left : other->right;
    const uint32_t flag = left ? ROAD_INVERT_RAILING_LEFT : ROAD_INVERT_RAILING_RIGHT;
    return a.railing == b.railing && a.railing_offset == b.railing_offset && (road.flags & flag) == (other->flags & flag);
}

}  // namespace

// Makes the railing's model template and its vertex weights on first use and keeps both in the
// definition, so that the roads sharing a railing share them. Both are stored only at the very
// end: a failed attempt leaves the definition as it was, and the next call tries again.
bool railing_prepare(railing_def_t& def)
{
    if (template_of(def) && def.block)
        return true;
    model_desc_u* desc = def.model.get();
    owner_ptr_t<model_template_u> model(desc ? desc->create_template(0, 0, false) : nullptr);
    if (!model || !model->is_alive())
        return false;
    uint64_t total = 0;
    for (uint32_t p = 0; p < model->get_piece_count(); ++p)
        total += model->get_vertex_count(p);
    // At least one float is requested, so that a model without vertices does not ask for a block
    // of size zero.
    float* weights = mem_sys_alloc ? static_cast<float*>(mem_sys_alloc(sizeof(float) * size_t(total ? total : 1))) : nullptr;
    if (!weights)
        return false;
    // Each step set's middle section gives the z range of all parts of its set; a piece in
    // no named part takes the 15 m set's range.
    const part_tokens_t& tokens = part_tokens();
    // A weight says how far along its step a vertex lies: 0 at the previous cross-section, 1 at
    // the current one. With a range of 0 to 15, a vertex at z = 6 gets 0.4.
    float low[2] = {0.0f, 0.0f}, high[2] = {1.0f, 1.0f};
    for (unsigned h = 0; h < 2; ++h) {
        uint32_t middle = 0;
        if (!part_piece(model.get(), tokens.tokens[h][0][PART_MIDDLE], &middle) ||
            !z_range(model.get(), middle, &low[h], &high[h])) {
            // z_range may have left its start values here; the range 0 to 1 keeps the division
            // below away from zero.
            low[h] = 0.0f;
            high[h] = 1.0f;
        }
    }
    float* out = weights;
    for (uint32_t p = 0; p < model->get_piece_count(); ++p) {
        // Only the first piece of a named part is matched, as that is the piece the sections use.
        // A piece named by both sets ends up with the 5 m range, because the later match
        // overwrites the earlier one.
        unsigned set = 0;
        for (unsigned h = 0; h < 2; ++h)
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned k = 0; k < PART_KINDS; ++k) {
                    uint32_t piece = 0;
                    if (part_piece(model.get(), tokens.tokens[h][c][k], &piece) && piece == p)
                        set = h;
                }
        const vec3* positions = model->get_positions(p);
        for (uint32_t v = 0; v < model->get_vertex_count(p); ++v) {
            // Weights below the snap distance, negative ones included, become 0, while a weight
            // clearly above 1 stays and carries its vertex past the current cross-section.
            float w = positions ? (positions[v].z - low[set]) / (high[set] - low[set]) : 0.0f;
            if (std::fabs(1.0f - w) < WEIGHT_SNAP)
                w = 1.0f;
            else if (w < WEIGHT_SNAP)
                w = 0.0f;
            *out++ = w;
        }
    }
    // From here the definition owns the block and the template; the early return at the top needs
    // both to be set.
    def.block.reset(weights);
    def.unit.set(model.release());
    return true;
}

// Looks up the three visual and three collision parts of one step length, the 5 m set for half
// steps and the 15 m set otherwise. The counting pass stores the result in the context, and the
// build pass must use the same pieces, or its sections would not fit the counted space.
void railing_select_parts(const railing_def_t& def, bool half_step, road_railing_parts_t* visual,
                          road_railing_parts_t* collision)
{
    const model_template_u* model = template_of(def);
    const part_tokens_t& tokens = part_tokens();
    road_railing_parts_t* out[2] = {visual, collision};
    for (unsigned c = 0; c < 2; ++c) {
        uint32_t pieces[PART_KINDS] = {};
        for (unsigned k = 0; k < PART_KINDS; ++k)
            if (!part_piece(model, tokens.tokens[half_step ? 1 : 0][c][k], &pieces[k]))
                pieces[k] = 0;  // a missing part is the model's piece 0
        out[c]->start = pieces[PART_START];
        out[c]->middle = pieces[PART_MIDDLE];
        out[c]->end = pieces[PART_END];
    }
}

// Settles, for each side, which caps are built, which model pieces are used and how many vertices
// and indices the sections take. It only ever clears caps, so the context must arrive with the
// wanted ones set. A side that is skipped keeps the counts it had in the context.
void road_count_railings(segment_t&, road_build_context_t& context, road_item_u& road, bool both_sides)
{
    // A single step has no room for both a start and an end cap: the number of middles below would
    // be 1 - 1 - 1, which wraps round to a huge unsigned value.
    const uint32_t S = context.steps;
    if (S <= 1)
        return;
    const node_item_u* first = road.get_node(0);
    const node_item_u* second = road.get_node(1);
    const road_item_u* before = first ? as_road(first->backward_item.get()) : nullptr;
    const road_item_u* after = second ? as_road(second->forward_item.get()) : nullptr;
    const unsigned sides = both_sides ? 2 : 1;
    for (unsigned side = 0; side < sides; ++side) {
        // railing_caps holds the start caps in 0 and 1 and the end caps in 2 and 3, the right side
        // first in each pair.
        if (continues(road, before, side == 1))
            context.railing_caps[side] = false;
        if (continues(road, after, side == 1))
            context.railing_caps[2 + side] = false;
    }
    const bool half = (road.flags & ROAD_HALF_STEP) != 0;
    for (unsigned side = 0; side < sides; ++side) {
        const road_side_t& settings = side ? road.left : road.right;
        if (settings.railing == ROAD_NONE16)
            continue;
        railing_def_t* def = railing_of(context.server, settings.railing);
        if (!def) {
            if (road.report_once(road_item_u::REPORTED_RAILING))
                error("[game] Road item %u names railing %u, outside the %u railings: no railing is built there.",
                      road.get_item_index(), unsigned(settings.railing),
                      context.server ? context.server->railings.count() : 0u);
            continue;
        }
        // This must come before template_of and the part lookup, which have nothing to work on
        // until the template is made.
        if (!railing_prepare(*def)) {
            if (road.report_once(road_item_u::REPORTED_RAILING))
                error("[game] The model of railing %u of road item %u cannot be made: no railing is built there.",
                      unsigned(settings.railing), road.get_item_index());
            continue;
        }
        const model_template_u* model = template_of(*def);
        railing_select_parts(*def, half, &context.railing_visual_parts[side], &context.railing_collision_parts[side]);
        const bool start = context.railing_caps[side], end = context.railing_caps[2 + side];
        // Every step holds one section and the caps replace the outermost ones: 6 steps with both
        // caps leave 4 middles, with the start cap only 5.
        const uint32_t middles = S - (start ? 1 : 0) - (end ? 1 : 0);
        auto total = [&](const road_railing_parts_t& parts, bool indices) {
            auto size = [&](uint32_t piece) {
                return uint64_t(indices ? model->get_index_count(piece) : model->get_vertex_count(piece));
            };
            // The sum runs in 64 bits so that a long road cannot wrap it before the limit is
            // checked. Caps of 20 vertices each and 4 middles of 30 give 20 + 20 + 120 = 160.
            return (start ? size(parts.start) : 0) + (end ? size(parts.end) : 0) + size(parts.middle) * middles;
        };
        const uint64_t visual_vertices = total(context.railing_visual_parts[side], false);
        const uint64_t collision_vertices = total(context.railing_collision_parts[side], false);
        // The sections' 16-bit indices reach 65,536 vertices of a piece.
        if (visual_vertices > ROAD_MAX_PIECE_VERTICES || collision_vertices > ROAD_MAX_PIECE_VERTICES) {
            if (road.report_once(road_item_u::REPORTED_RAILING))
                error("[game] Railing %u of road item %u would take %llu vertices over its %u steps, more than one "
                      "piece holds (%u): no railing is built there.",
                      unsigned(settings.railing), road.get_item_index(),
                      (unsigned long long)(visual_vertices > collision_vertices ? visual_vertices : collision_vertices),
                      S, ROAD_MAX_PIECE_VERTICES);
            continue;
        }
        // The vertex totals passed the limit above, so narrowing them to 32 bits loses nothing.
        context.railing_visual_vertices[side] = uint32_t(visual_vertices);
        context.railing_visual_indices[side] = uint32_t(total(context.railing_visual_parts[side], true));
        context.railing_collision_vertices[side] = uint32_t(collision_vertices);
        context.railing_collision_indices[side] = uint32_t(total(context.railing_collision_parts[side], true));
    }
}

namespace {

void count_railings(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    // A terrain-only segment counts the right side alone.
    road_count_railings(segment, context, road, segment.type != SEGMENT_ROAD_TERRAIN);
}

// Pieces 6, 9, 7, 10 side by side; the visual pieces take the material of the model's
// piece 0.
void lay_out_railings(segment_t& segment, road_build_context_t& context, road_item_u& road, road_block_cursor_t& cursor)
{
    const uint32_t visual[2] = {ROAD_PIECE_RAILING_RIGHT, ROAD_PIECE_RAILING_LEFT};
    const uint32_t collision[2] = {ROAD_PIECE_RAILING_COLLISION_RIGHT, ROAD_PIECE_RAILING_COLLISION_LEFT};
    for (unsigned side = 0; side < 2; ++side) {
        // Space is taken for both sides in a fixed order, with whatever counts the counting pass
        // left, so that pass has to run first.
        cursor.take(segment, visual[side], context.railing_visual_vertices[side], context.railing_visual_indices[side]);
        cursor.take(segment, collision[side], context.railing_collision_vertices[side],
                    context.railing_collision_indices[side]);
        const road_side_t& settings = side ? road.left : road.right;
        const railing_def_t* def = railing_of(context.server, settings.railing);
        const model_template_u* model = def ? template_of(*def) : nullptr;
        // The template exists only if the counting pass could prepare it. Collision pieces get no
        // proto here, as they carry no material.
        if (model && segment.vertex_data[visual[side]])
            segment.protos[visual[side]] = segment_make_proto(&segment, visual[side], model->get_piece_material(0).get(),
                                                              road_piece_packet_kind(context, false));
    }
}

// One side's running values: the lifted point, the lateral offset and the side vector of
// the previous and the current cross-section.
struct rail_side_t {
    // The previous values are unset until step 0 has been handled; they are first read at step 1.
    vec3 point, previous_point;
    float offset = 0.0f, previous_offset = 0.0f;
};

// Places one section of a part between the previous and the current cross-section.
void place_section(segment_t& segment, const model_template_u& model, const railing_def_t& def, uint32_t part,
                   uint32_t piece, uint32_t base, bool collision, bool mirrored, const rail_side_t& rail,
                   const vec3& previous_s, const vec3& s, const mat4& normals)
{
    // Each vertex is placed on both cross-sections and mixed by its weight, which bends a straight
    // model section along the step. Neighbouring sections meet because a vertex of weight 1 here
    // and one of weight 0 in the next section use the same cross-section.
    segment_vertex_t* out = segment.vertex_data[piece];
    uint16_t* indices = segment.index_data[piece];
    const vec3* positions = model.get_positions(part);
    const float* weights = piece_weights(def, &model, part);
    const uint32_t n = model.get_vertex_count(part);
    // The whole section must fit into the counted vertices, otherwise nothing of it is written.
    if (!out || !positions || !weights || base + n > segment.vertex_counts[piece])
        return;
    const vec3* model_normals = model.get_normals(part);
    const vec2* uvs = model.get_uvs(part);
    for (uint32_t v = 0; v < n; ++v) {
        const vec3& m = positions[v];
        const float w = weights[v];
        // The lateral distance is worked out for both ends, so the railing follows an offset that
        // changes within the step. With an offset of 3.5 and m.x = 0.2, a mirrored section lies at
        // 3.7, an unmirrored one at 3.3.
        const float e_prev = mirrored ? m.x + rail.previous_offset : rail.previous_offset - m.x;
        const float e = mirrored ? m.x + rail.offset : rail.offset - m.x;
        segment_vertex_t& o = out[base + v];
        o.position = (rail.previous_point + previous_s * e_prev) * (1.0f - w) + (rail.point + s * e) * w +
                     vec3(0.0f, m.y, 0.0f);
        // Collision vertices carry a position only; their other fields are not written.
        if (collision)
            continue;
        vec3 normal(0.0f, 1.0f, 0.0f);
        // One matrix, that of the current cross-section, serves the whole section: normals are not
        // mixed by weight as positions are.
        if (model_normals)
            fptr_mult_normal_matrix_fast(&normal, &model_normals[v], &normals, 1, sizeof(vec3), sizeof(vec3));
        o.normal = normal;
        o.colour = road_vertex_colour(segment, o.position);
        o.uv = uvs ? uvs[v] : vec2(0.0f, 0.0f);
    }
    const uint16_t* tri = model.get_indices(part);
    const uint32_t count = model.get_index_count(part);
    if (!indices || !tri)
        return;
    // Visual triangles keep the model's order unless mirrored; collision ones the other way.
    const bool turn = collision ? !mirrored : mirrored;
    // Model indices count from the section's own first vertex, so base moves them to its place in
    // the piece. With base 80 the triangle 0, 1, 2 becomes 80, 81, 82, or 80, 82, 81 when turned;
    // mirroring reverses the winding.
    for (uint32_t k = 0; k + 2 < count; k += 3) {
        const uint16_t a = tri[k], b = tri[k + 1], c = tri[k + 2];
        indices[k] = uint16_t(base + a);
        indices[k + 1] = uint16_t(base + (turn ? c : b));
        indices[k + 2] = uint16_t(base + (turn ? b : c));
    }
}

}  // namespace

// Walks the curve once and places one section per step and side, between the cross-section just
// passed and the current one. It relies on the counting pass for caps, parts and counts, and on
// the vertex and index arrays being laid out.
void build_road_railings(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    const uint32_t S = context.steps;
    if (S <= 1 || !context.look)
        return;
    const railing_def_t* defs[2] = {railing_of(context.server, road.right.railing),
                                    railing_of(context.server, road.left.railing)};
    const bool terrain_only = segment.type == SEGMENT_ROAD_TERRAIN;
    road_profile_t profile;
    road_profile_init(profile, road, *context.look, S);
    // Zero widths and offsets put the railing relative to the curve itself instead of a
    // carriageway.
    if (terrain_only)
        profile.left_width = profile.right_width = profile.centre_offset = profile.own_centre_offset = 0.0f;
    // The two flags act in opposite directions: without them the right side is mirrored and the
    // left is not, so the railings face opposite ways.
    const bool mirrored[2] = {!(road.flags & ROAD_INVERT_RAILING_RIGHT), (road.flags & ROAD_INVERT_RAILING_LEFT) != 0};
    const uint32_t visual_piece[2] = {ROAD_PIECE_RAILING_RIGHT, ROAD_PIECE_RAILING_LEFT};
    const uint32_t collision_piece[2] = {ROAD_PIECE_RAILING_COLLISION_RIGHT, ROAD_PIECE_RAILING_COLLISION_LEFT};
    // The index run of each piece advances section by section.
    uint32_t visual_index[2] = {}, collision_index[2] = {};
    rail_side_t rails[2];
    vec3 previous_s(0.0f, 0.0f, 1.0f);
    const vec3 up(0.0f, 1.0f, 0.0f);
    // road_step_parameter keeps its progress here, so it is called once per step, in order from
    // step 0.
    float accumulator = 0.0f;
    for (uint32_t i = 0; i <= S; ++i) {
        const road_cross_section_t cs = road_cross_section(profile, road_step_parameter(i, S, &accumulator));
        // The cross product with the vertical has no height component, so the railing keeps level
        // sideways on a banked road. It vanishes only where the curve runs straight up or down,
        // and then the cross-section's own side vector is used.
        vec3 s = cross(cs.d, up);
        if (!s.normalize())
            s = cs.s;
        mat4 normals[2];
        if (i >= 1) {
            quat_t q;
            q.set_cartes(cs.d * -1.0f);
            mat4 r;
            q.get_matrix(&r);
            // The reflection across the plane through the origin with normal s, after R.
            mat4 m(1.0f);
            for (unsigned row = 0; row < 3; ++row)
                for (unsigned col = 0; col < 3; ++col)
                    m(row, col) -= 2.0f * s[row] * s[col];
            // The first matrix is for plain sections, the second for mirrored ones. The second
            // starts at zero because the product M * R is summed into it. With s = (1, 0, 0), M
            // only flips the sign of x.
            normals[0] = r;
            normals[1] = mat4(0.0f);
            for (unsigned row = 0; row < 4; ++row)
                for (unsigned col = 0; col < 4; ++col)
                    for (unsigned k = 0; k < 4; ++k)
                        normals[1](row, col) += m(row, k) * r(k, col);
        }
        // The profile moves on after the cross-section is taken and before offsets and heights are
        // read. It may set the centre offset again, hence the second reset for a terrain-only
        // segment.
        road_profile_advance(profile, i, S, road);
        if (terrain_only)
            profile.centre_offset = 0.0f;
        // Offsets count along s, so the left one is negative: a centre offset of 1 and a railing
        // offset of 250 give 3.5 on the right and -3.5 on the left.
        const float offsets[2] = {profile.centre_offset + float(road.right.railing_offset) * CENTIMETRES,
                                  -(profile.centre_offset + float(road.left.railing_offset) * CENTIMETRES)};
        const float heights[2] = {profile.right_height, profile.left_height};
        for (unsigned side = 0; side < 2; ++side) {
            rail_side_t& rail = rails[side];
            rail.point = cs.p + up * heights[side];
            rail.offset = offsets[side];
            const railing_def_t* def = defs[side];
            const model_template_u* model = def ? template_of(*def) : nullptr;
            // Step 0 only records its cross-section. Zero counts mark a side for which no railing
            // was counted, even if its template exists.
            if (i >= 1 && model && (context.railing_visual_vertices[side] || context.railing_collision_vertices[side])) {
                const bool start = context.railing_caps[side], end = context.railing_caps[2 + side];
                // With 6 steps and both caps, step 1 is the start, steps 2 to 5 are middles and
                // step 6 is the end; without a cap its step takes a middle.
                const uint32_t kind = i == 1 && start ? PART_START : i == S && end ? PART_END : PART_MIDDLE;
                for (unsigned c = 0; c < 2; ++c) {
                    const road_railing_parts_t& parts =
                        c ? context.railing_collision_parts[side] : context.railing_visual_parts[side];
                    const uint32_t part = kind == PART_START ? parts.start : kind == PART_END ? parts.end : parts.middle;
                    const uint32_t middle = model->get_vertex_count(parts.middle);
                    // The base is the sum of the vertices before this section. With a start of 20
                    // and middles of 30 vertices, steps 1 to 4 begin at 0, 20, 50 and 80. The end
                    // cap fits the same formula, since only the start and middles precede it.
                    const uint32_t base =
                        i == 1 ? 0 : start ? (i - 2) * middle + model->get_vertex_count(parts.start) : (i - 1) * middle;
                    const uint32_t piece = c ? collision_piece[side] : visual_piece[side];
                    uint32_t& index_at = c ? collision_index[side] : visual_index[side];
                    const uint32_t count = model->get_index_count(part);
                    if (!segment.index_data[piece] || index_at + count > segment.index_counts[piece])
                        continue;
                    // place_section writes its indices from the beginning of the array it finds in
                    // the segment, so the pointer is moved to this section's run for the call and
                    // put back afterwards.
                    uint16_t* saved = segment.index_data[piece];
                    segment.index_data[piece] = saved + index_at;
                    place_section(segment, *model, *def, part, piece, base, c == 1, mirrored[side], rail, previous_s, s,
                                  mirrored[side] ? normals[1] : normals[0]);
                    segment.index_data[piece] = saved;
                    index_at += count;
                }
            }
            // This runs for step 0 and for sides without a railing too, so the values are ready at
            // the next step.
            rail.previous_point = rail.point;
            rail.previous_offset = rail.offset;
        }
        previous_s = s;
    }
}

// The order of the three matters: counting fills the context that laying out and building read.
const road_piece_builder_t road_railings_builder = {count_railings, lay_out_railings, build_road_railings};

}  // namespace morva
