// road markings and cracks: the painted line strips of piece 4 and the crack decals scattered along both carriageways
#include "game/management/item/road_item.h"
#include "game/management/world_defs.h"
#include "game/segments/road_build.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// A texture band of the markings atlas: the U of a pair's first and second vertex, the
// width of a centre line drawn in it and whether V runs at half speed.
struct marking_band_t {
    float u_first, u_second;
    float centre_width;
    bool half_v;
};
constexpr marking_band_t BANDS[3] = {
    {1.0f, 0.7421875f, 0.2f, false},
    {0.578125f, 0.328125f, 0.16f, true},
    {0.265625f, 0.0f, 0.16f, true},
};

// The band of a line style 1 to 3; null for no line (0) and for a style the atlas lacks.
const marking_band_t* band_of(int32_t style)
{
    return style >= 1 && style <= 3 ? &BANDS[style - 1] : nullptr;
}

// Lanes are 4.5 m wide; the lines between them 0.16 m.
constexpr float LANE_LINE_A[2] = {4.42f, 8.92f};
constexpr float LANE_LINE_WIDTH = 0.16f;
// Edge style 3 moves the left edge line in by these at its inner and outer position.
constexpr float EDGE3_INNER_SHIFT = 0.16f;
constexpr float EDGE3_OUTER_SHIFT = 0.12f;

// One line of the markings: its side, its reach from the carriageway's inner edge, the U
// of its pair's two vertices and its V speed.
struct marking_line_t {
    bool right = true;
    float a = 0.0f, b = 0.0f;
    float u_first = 0.0f, u_second = 0.0f;
    bool half_v = false;
};

// The most lines a look makes: two centre lines, two edge lines, four lane lines.
constexpr unsigned MAX_LINES = 8;

struct marking_lines_t {
    marking_line_t lines[MAX_LINES];
    unsigned count = 0;

    void add(bool right, float a, float b, const marking_band_t& band, bool swap_u = false, bool half_v = true)
    {
        if (count >= MAX_LINES)
            return;
        marking_line_t& l = lines[count++];
        l.right = right;
        l.a = a;
        l.b = b;
        l.u_first = swap_u ? band.u_second : band.u_first;
        l.u_second = swap_u ? band.u_first : band.u_second;
        l.half_v = half_v;
    }
};

// The lines of a look in the order of piece 4's strips: right centre, left centre, right
// edge, left edge, then the lane lines (right side, then left). A left centre line comes
// only with a right one, so a look the definition reader warned about counts no strip for it.
marking_lines_t marking_lines(const road_look_t& look)
{
    marking_lines_t out;
    const marking_band_t* right_centre = band_of(look.center_styles[1]);
    const marking_band_t* left_centre = band_of(look.center_styles[0]);
    if (right_centre) {
        const float a = look.reals[9];
        out.add(true, a, a + right_centre->centre_width, *right_centre, false, right_centre->half_v);
        if (left_centre) {
            const float la = look.reals[8];
            out.add(false, la, la + left_centre->centre_width, *left_centre, false, left_centre->half_v);
        }
    }
    const int32_t layout = look.ints[0] >= 0 && look.ints[0] <= 3 ? look.ints[0] : 0;
    const int32_t edge_style = look.ints[1];
    if (band_of(edge_style)) {
        static constexpr float EDGE_A[4] = {4.42f, 8.92f, 13.42f, 8.92f};
        const float a = EDGE_A[layout], b = a + LANE_LINE_WIDTH;
        const marking_band_t& band = edge_style == 2 ? BANDS[1] : BANDS[2];
        out.add(true, a, b, band);
        if (edge_style == 3)
            out.add(false, a - EDGE3_INNER_SHIFT, b - EDGE3_OUTER_SHIFT, BANDS[0], false, false);
        else
            out.add(false, a, b, band);
    }
    for (const bool right : {true, false}) {
        switch (layout) {
        case 1:
            out.add(right, LANE_LINE_A[0], LANE_LINE_A[0] + LANE_LINE_WIDTH, BANDS[1]);
            break;
        case 2:
            out.add(right, LANE_LINE_A[1], LANE_LINE_A[1] + LANE_LINE_WIDTH, BANDS[1]);
            out.add(right, LANE_LINE_A[0], LANE_LINE_A[0] + LANE_LINE_WIDTH, BANDS[1], true);
            break;
        case 3:
            out.add(right, LANE_LINE_A[0], LANE_LINE_A[0] + LANE_LINE_WIDTH, right ? BANDS[2] : BANDS[1]);
            break;
        default:
            break;
        }
    }
    return out;
}

void count_road_markings(segment_t&, road_build_context_t& context, road_item_u&)
{
    const uint32_t strips = context.look ? marking_lines(*context.look).count : 0;
    context.markings_vertices = 2 * (context.steps + 1) * strips;
    context.markings_indices = 6 * context.steps * strips;
}

// The crack atlas: four images in a 2 x 2 grid, each quad's texture corners in one of
// four rotations.
constexpr float CRACK_SIZE = 4.0f;
constexpr unsigned CRACK_ROTATIONS[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}};
constexpr float CRACK_KEEP = 0.7f;      // r1 above this: the row is not shifted
constexpr float CRACK_BACKWARD = 0.3f;  // r2 from this on: shifted backwards
constexpr uint32_t SEED_ADD = 666, SEED_FACTOR = 333;

vec2 crack_corner(unsigned image, unsigned j)
{
    const float ua = 0.5f * float(image % 2), va = 0.5f * float(image / 2);
    return vec2(ua + (j >= 2 ? 0.5f : 0.0f), va + (j % 2 ? 0.5f : 0.0f));
}

}  // namespace

void build_road_markings(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    segment_vertex_t* out = segment.vertex_data[ROAD_PIECE_MARKINGS];
    if (!out || !segment.vertex_counts[ROAD_PIECE_MARKINGS] || !context.look)
        return;
    const marking_lines_t lines = marking_lines(*context.look);
    const uint32_t S = context.steps;
    const uint32_t row = 2 * (S + 1);
    if (uint64_t(lines.count) * row > segment.vertex_counts[ROAD_PIECE_MARKINGS])
        return;
    road_profile_t profile;
    road_profile_init(profile, road, *context.look, S);
    float t = 0.0f;
    for (uint32_t i = 0; i <= S; ++i) {
        const road_section_t x = road_section_at(profile, i, S, &t, road);
        const vec3& s = x.cs.s;
        for (unsigned k = 0; k < lines.count; ++k) {
            const marking_line_t& l = lines.lines[k];
            const float v = l.half_v ? x.v * 0.5f : x.v;
            segment_vertex_t* pair = out + k * row + 2 * i;
            // The pair's first vertex lies on the +s side: the outer edge on the right, the
            // inner edge on the left.
            const vec3 first = l.right ? x.pr + s * (x.c + l.b) : x.pl - s * (x.c + l.a);
            const vec3 second = l.right ? x.pr + s * (x.c + l.a) : x.pl - s * (x.c + l.b);
            road_put_vertex(pair[0], segment, first, x.cs.n, l.u_first, v);
            road_put_vertex(pair[1], segment, second, x.cs.n, l.u_second, v);
        }
    }
    if (uint16_t* indices = segment.index_data[ROAD_PIECE_MARKINGS])
        for (unsigned k = 0; k < lines.count; ++k)
            indices = road_strip_indices(indices, k * row, S);
}

void build_road_cracks(segment_t& segment, road_build_context_t& context, road_item_u& road)
{
    if (!(road.flags & ROAD_CRACKS) || !context.cracks || !context.look)
        return;
    const uint32_t piece = ROAD_FIXED_PIECES + context.extra_pieces;
    if (piece >= segment.piece_count)
        return;
    segment_vertex_t* out = segment.vertex_data[piece];
    uint16_t* indices = segment.index_data[piece];
    const uint32_t S = context.steps;
    const bool half = (road.flags & ROAD_HALF_STEP) != 0;
    const uint32_t every = half ? 4 : 2;
    const uint32_t rows = S / every;
    if (!out || !indices || !rows || segment.vertex_counts[piece] < 8 * rows || segment.index_counts[piece] < 12 * rows)
        return;
    const float o = (half ? 0.1f : 0.35f) / float(S);
    const uint32_t first = half ? (S % 4 ? 3 : 0) : (S % 2 ? 1 : 0);

    random_mt_t random((road.get_item_index() + SEED_ADD) * SEED_FACTOR);
    road_profile_t profile;
    road_profile_init(profile, road, *context.look, S);
    const vec3 up(0.0f, 1.0f, 0.0f);
    uint32_t b = 0;
    uint32_t advanced = 0;  // the profile stands at cross-section advanced - 1
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t k = first + r * every;
        const float base_t = float(k) / float(S) + o;
        for (; advanced <= k; ++advanced)
            road_profile_advance(profile, advanced, S, road);
        for (const bool right : {true, false}) {
            float t = base_t;
            if (random.rand_f() <= CRACK_KEEP)
                t += random.rand_f() >= CRACK_BACKWARD ? -o : o;
            const road_cross_section_t cs = road_cross_section(profile, t);
            const vec3 s = right ? cs.s : cs.s * -1.0f;
            const vec3 p = cs.p + up * (right ? profile.right_height : profile.left_height);
            const unsigned image = random.rand_u(4);
            const float width = right ? profile.right_width : profile.left_width;
            const float a = profile.centre_offset + (width - CRACK_SIZE) * random.rand_f();
            const unsigned* rotation = CRACK_ROTATIONS[random.rand_u(4)];
            const vec3 corners[4] = {p + s * a, p + s * (a + CRACK_SIZE), p + s * a + cs.d * CRACK_SIZE,
                                     p + s * (a + CRACK_SIZE) + cs.d * CRACK_SIZE};
            for (unsigned c = 0; c < 4; ++c) {
                const vec2 uv = crack_corner(image, rotation[c]);
                road_put_vertex(out[b + c], segment, corners[c], cs.n, uv.x, uv.y);
            }
            const uint16_t v = uint16_t(b);
            const uint16_t right_order[6] = {0, 2, 1, 1, 2, 3}, left_order[6] = {0, 1, 2, 2, 1, 3};
            const uint16_t* order = right ? right_order : left_order;
            for (unsigned j = 0; j < 6; ++j)
                *indices++ = uint16_t(v + order[j]);
            b += 4;
        }
    }
}

const road_piece_builder_t road_markings_builder = {count_road_markings, nullptr, build_road_markings};
const road_piece_builder_t road_cracks_builder = {nullptr, nullptr, build_road_cracks};

}  // namespace morva
