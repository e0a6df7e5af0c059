// colour picker view: the colour conversions, the bar and square geometry, the cursors and the mouse drag
#include "game/ui/views/ui_color_picker.h"

#include <algorithm>
#include <cmath>

#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/ui/window.h"

namespace morva {

// Keeps a colour as hue, saturation and value, and draws it as a bar, a square and two cursors.
// setup fills the colour and index tables and makes one proto per part; layout computes positions
// from the view's edges and then places the cursors. The packets hold no vertex data: their
// callbacks find the view through the producer words and read its arrays, so a change to an array
// needs no new proto. Mouse input goes from action to hue_at or square_at, which update the
// colour, after which the cursors move and changed_flag is raised.
MV_UNIT_DEFINE(ui_color_picker_u,
    MV_ATTR(hue_width, UA_INT, nullptr),
    MV_ATTR(sat_width, UA_INT, nullptr),
    MV_ATTR(hue_cursor, UA_TEXT, nullptr),
    MV_ATTR(sat_cursor, UA_TEXT, nullptr))

namespace {

const char* const WHITE_MATERIAL = "/material/ui/white.mat";
constexpr float HUE_RANGE = 6.0f;
constexpr unsigned LEFT_BUTTON = 1;
// Change notifications that lay the parts out again: the size and the attributes.
constexpr unsigned CHANGED_SIZE = 1;
// Both constants are bits of one mask, so a single call of changed can report the two together.
constexpr unsigned CHANGED_ATTRIBUTES = 4;

// The cursors' shared data: white, the texture's corners, two triangles.
const uint32_t CURSOR_COLOURS[ui_color_picker_u::CURSOR_VERTICES] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                                      0xFFFFFFFFu};
// Same corner order as in place_cursors: bottom left, top left, bottom right, top right. The
// second coordinate is 1 at the bottom, as the texture runs downwards while the view's y runs
// upwards.
const float CURSOR_TEXCOORDS[2 * ui_color_picker_u::CURSOR_VERTICES] = {0, 1, 0, 0, 1, 1, 1, 0};
const uint16_t CURSOR_INDEX_DATA[ui_color_picker_u::CURSOR_INDICES] = {0, 1, 2, 2, 1, 3};

// A packet's producer words: the view, then the part.
const ui_color_picker_u* picker_of(r_packet_t* packet)
{
    // The word is a raw address written by make_protos, so the view must stay alive and in place
    // while its packets are in use.
    return reinterpret_cast<const ui_color_picker_u*>(packet->producer[0]);
}
unsigned part_of(r_packet_t* packet)
{
    return unsigned(packet->producer[1]);
}
// The fibre callbacks answer the address of a word that holds the data pointer, not the data
// pointer itself; the caller's scratch provides that word.
uintptr_t* word(uintptr_t* scratch, const void* data)
{
    *scratch = reinterpret_cast<uintptr_t>(data);
    return scratch;
}
uintptr_t* positions_of(uintptr_t* scratch, r_packet_t* p) { return word(scratch, picker_of(p)->part_positions(part_of(p))); }
uintptr_t* colours_of(uintptr_t* scratch, r_packet_t* p) { return word(scratch, picker_of(p)->part_colours(part_of(p))); }
uintptr_t* texcoords_of(uintptr_t* scratch, r_packet_t* p) { return word(scratch, picker_of(p)->part_texcoords(part_of(p))); }
uintptr_t* indices_of(uintptr_t* scratch, r_packet_t* p) { return word(scratch, picker_of(p)->part_indices(part_of(p))); }
uint32_t vertex_count_of(r_packet_t* p) { return picker_of(p)->part_vertex_count(part_of(p)); }
uint32_t index_count_of(r_packet_t* p) { return picker_of(p)->part_index_count(part_of(p)); }

r_packet_layout_t make_vertex_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, positions_of};
    layout.fibres[3] = {&packet_ubyte4, colours_of};
    layout.fibres[8] = {&packet_float2, texcoords_of};
    layout.count = vertex_count_of;
    return layout;
}

// Packets keep the address of these layouts, so they need static lifetime.
const r_packet_layout_t vertex_layout = make_vertex_layout();
const r_index_layout_t index_layout = {&packet_ushort1, indices_of, index_count_of};

uint32_t channel(float fraction)
{
    // Clamping comes first so that an out-of-range fraction cannot spill into a neighbouring byte.
    // Halves round up: 0.5 gives 127.5, stored as 128.
    return uint32_t(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 255.0f));
}

// Two triangles per quad of a grid of columns x rows vertices, row by row.
void grid_indices(uint16_t* out, unsigned columns, unsigned rows)
{
    // Writing r + 1 < rows rather than r < rows - 1 avoids unsigned wrap when rows is 0. The
    // output needs room for 6 * (columns - 1) * (rows - 1) entries.
    for (unsigned r = 0; r + 1 < rows; ++r)
        for (unsigned c = 0; c + 1 < columns; ++c) {
            const uint16_t a = uint16_t(r * columns + c), b = uint16_t(a + 1);
            const uint16_t d = uint16_t(a + columns), e = uint16_t(d + 1);
            // With 2 columns the first quad has a=0, b=1, d=2, e=3 and gives 0,2,1 and 1,2,3. The
            // largest index in use is 1023, from the 32 x 32 square, well within 16 bits.
            const uint16_t quad[6] = {a, d, b, b, d, e};
            std::copy(quad, quad + 6, out);
            out += 6;
        }
}

}  // namespace

uint32_t color_word(float red, float green, float blue)
{
    // Red 1, green 0.5, blue 0 gives 0xFF0080FF.
    return 0xFF000000u | channel(blue) << 16 | channel(green) << 8 | channel(red);
}

hsv_t rgb_to_hsv(float r, float g, float b)
{
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    hsv_t out;
    out.value = high;
    // Greys leave with hue and saturation 0, which also keeps black from dividing by zero below.
    // hsv_to_word still returns grey for them, as saturation 0 makes all three channels equal to
    // value.
    if (high == low)
        return out;
    const float span = high - low;
    out.saturation = span / high;
    float f, k;
    // The lowest channel selects a third of the circle: red lowest covers hues 2 to 4, green 4 to
    // 6, blue 0 to 2. The order of the tests settles ties: pure red has green and blue both
    // lowest, takes the green branch and gets 5 - (-1) = 6, not 0.
    if (r == low) {
        f = g - b;
        k = 3.0f;
    } else if (g == low) {
        f = b - r;
        k = 5.0f;
    } else {
        f = r - g;
        k = 1.0f;
    }
    out.hue = k - f / span;
    return out;
}

uint32_t hsv_to_word(const hsv_t& hsv)
{
    const float v = hsv.value;
    // Exact comparison: only the marker value -1 means grey here.
    if (hsv.hue == -1.0f)
        return color_word(v, v, v);
    const float i = std::floor(hsv.hue);
    float f = hsv.hue - i;
    const int sextant = int(i);
    // The middle channel rises through even sextants and falls through odd ones, so f is mirrored
    // in the even ones. Hue 0.5 with saturation and value 1 gives n = 0.5, m = 0 and the orange 1,
    // 0.5, 0.
    if (!(sextant & 1))
        f = 1.0f - f;
    const float m = v * (1.0f - hsv.saturation);
    const float n = v * (1.0f - hsv.saturation * f);
    switch (sextant) {
    case 1: return color_word(n, v, m);
    case 2: return color_word(m, v, n);
    case 3: return color_word(m, n, v);
    case 4: return color_word(n, m, v);
    case 5: return color_word(v, m, n);
    // Hue 6 lands here with f = 1, so n equals m and the result is the same red as for hue 0.
    default: return color_word(v, n, m);  // 0 and 6
    }
}

ui_color_picker_u::~ui_color_picker_u()
{
    release_protos();
}

void ui_color_picker_u::destroy()
{
    // The destructor releases too; that is harmless after this call because release_protos nulls
    // each pointer.
    release_protos();
    view_u::destroy();
}

void ui_color_picker_u::release_protos()
{
    for (unsigned part = 0; part < PARTS; ++part) {
        if (m_protos[part])
            m_protos[part]->release();
        m_protos[part] = nullptr;
        m_materials[part].clear();
    }
}

bool ui_color_picker_u::make_protos()
{
    for (unsigned part = 0; part < PARTS; ++part) {
        // Parts that already have a proto are skipped, so calling setup again does not replace
        // them.
        if (m_protos[part])
            continue;
        r_packet_t* vertices = gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
        r_packet_t* indices = gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
        r_proto_t* proto = vertices && indices && gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
        // One failed allocation ends the loop; whichever packets were obtained are given back, and
        // parts made earlier stay.
        if (!proto) {
            error("<ui_color_picker> cannot allocate render records");
            if (vertices)
                vertices->release();
            if (indices)
                indices->release();
            return false;
        }
        vertices->vertex_layout = &vertex_layout;
        vertices->producer[0] = indices->producer[0] = reinterpret_cast<uintptr_t>(this);
        vertices->producer[1] = indices->producer[1] = part;
        indices->index_layout = &index_layout;
        proto->set_vpacket(0, vertices);
        proto->set_ipacket(indices);
        proto->primitive = R_PRIM_TRIANGLES;
        // The packets are released only after the proto has been given them.
        vertices->release();
        indices->release();
        m_protos[part] = proto;
    }
    return true;
}

void ui_color_picker_u::setup()
{
    view_u::setup();
    for (unsigned row = 0; row < HUE_ROWS; ++row) {
        // Rows divide by 128, so the top row has hue 127 * 6 / 128, about 5.95, and row 64 has hue
        // 3.
        const hsv_t colour{float(row) * HUE_RANGE / float(HUE_ROWS), 1.0f, 1.0f};
        m_hue_colours[0][row] = m_hue_colours[1][row] = hsv_to_word(colour);
        m_bar_colours[2 * row] = m_bar_colours[2 * row + 1] = m_hue_colours[0][row];
    }
    grid_indices(m_bar_indices, 2, HUE_ROWS);
    grid_indices(m_square_indices, SQUARE_SIDE, SQUARE_SIDE);
    fill_square_colours();
    // Without protos the tables and positions are still filled, and draw skips the empty parts.
    if (make_protos()) {
        for (unsigned part : {PART_BAR, PART_SQUARE}) {
            m_materials[part] = get_material(string(WHITE_MATERIAL));
            if (m_materials[part])
                m_protos[part]->set_material(m_materials[part].get());
        }
    }
    // Runs after make_protos because layout hands the cursor materials to the protos.
    layout();
}

void ui_color_picker_u::fill_square_colours()
{
    // Must run after each change of hue, the only input that varies here. Column 31 has saturation
    // 31/32, and row 0 has value 0, so the bottom edge is black.
    for (unsigned r = 0; r < SQUARE_SIDE; ++r)
        for (unsigned c = 0; c < SQUARE_SIDE; ++c)
            m_square_colours[r * SQUARE_SIDE + c] =
                hsv_to_word({hue, float(c) / float(SQUARE_SIDE), float(r) / float(SQUARE_SIDE)});
}

void ui_color_picker_u::layout()
{
    const float left = coords_l, right = coords_r, top = coords_t, bottom = coords_b;
    const float height = top - bottom;
    // The bar hangs from the right edge and the square from the left, each clamped to the view.
    // With edges 0 and 100 and the default widths, the bar spans 68 to 100 and the square 0 to 64.
    const float bar_left = std::max(right - float(hue_width), left);
    for (unsigned i = 0; i < HUE_ROWS; ++i) {
        // Dividing by HUE_ROWS - 1 puts the last row exactly on the top edge.
        const float y = bottom + float(i) * height / float(HUE_ROWS - 1);
        m_bar_positions[2 * i] = vec3{bar_left, y, 0.0f};
        m_bar_positions[2 * i + 1] = vec3{right, y, 0.0f};
    }
    const float square_right = std::min(left + float(sat_width), right);
    const float width = square_right - left;
    for (unsigned r = 0; r < SQUARE_SIDE; ++r)
        for (unsigned c = 0; c < SQUARE_SIDE; ++c)
            m_square_positions[r * SQUARE_SIDE + c] =
                vec3{left + float(c) * width / float(SQUARE_SIDE - 1), bottom + float(r) * height / float(SQUARE_SIDE - 1), 0.0f};
    const float bar[4] = {bar_left, right, top, bottom};
    const float square[4] = {left, square_right, top, bottom};
    std::copy(bar, bar + 4, hue_rect);
    std::copy(square, square + 4, square_rect);

    // A cursor whose file is missing keeps no material and is not drawn.
    const string_dyn_t<>* names[2] = {&hue_cursor, &sat_cursor};
    for (unsigned k = 0; k < 2; ++k) {
        // Relies on the two cursor parts being adjacent in part_t, in the order of names.
        const unsigned part = PART_HUE_CURSOR + k;
        if (names[k]->is_empty() || !fs_file_exists(*names[k], FS_REALM_UFS))
            continue;
        m_materials[part] = get_material(*names[k]);
        if (m_materials[part] && m_protos[part])
            m_protos[part]->set_material(m_materials[part].get());
    }
    // Comes last, since it reads square_rect and the sizes of the cursor materials.
    place_cursors();
}

void ui_color_picker_u::place_cursors()
{
    const float left = coords_l, right = coords_r, height = coords_t - coords_b, bottom = coords_b;
    for (unsigned k = 0; k < 2; ++k) {
        unsigned w = 0, h = 0, depth = 0;
        const material_u* unit = m_materials[PART_HUE_CURSOR + k].get();
        const material_t* material = unit ? unit->get_material() : nullptr;
        // With no material or no known size the cursor collapses to zero width or height instead
        // of using undefined dimensions.
        if (!material || !material->get_size(&w, &h, &depth))
            w = h = 0;
        float x0, x1, y0, y1;
        if (k == 0) {
            // Hue 0 sits at the bottom and 6 at the top; with bottom 0 and height 120, hue 3 gives
            // 60. The picture is aligned to the right edge and centred only in height.
            const float centre = bottom + height * hue / HUE_RANGE;
            x0 = std::max(right - float(w), left);
            x1 = right;
            y0 = centre - float(h) / 2;
            y1 = centre + float(h) / 2;
        } else {
            // Here the picture is centred both ways, so at the square's edges half of it reaches
            // outside.
            const float cx = left + (square_rect[1] - square_rect[0]) * saturation;
            const float cy = bottom + height * value;
            x0 = cx - float(w) / 2;
            x1 = cx + float(w) / 2;
            y0 = cy - float(h) / 2;
            y1 = cy + float(h) / 2;
        }
        vec3* corners = m_cursor_positions[k];
        corners[0] = vec3{x0, y0, 0.0f};
        corners[1] = vec3{x0, y1, 0.0f};
        corners[2] = vec3{x1, y0, 0.0f};
        corners[3] = vec3{x1, y1, 0.0f};
    }
}

void ui_color_picker_u::draw(r_queue_t* queue)
{
    if (!queue || !is_visible())
        return;
    for (r_proto_t* proto : m_protos) {
        if (!proto || !proto->material)
            continue;
        // Parameters are fetched on the first draw that finds them missing, and tried again on
        // later draws while they stay null.
        if (!proto->params && ui_get_parameter_packet_array)
            proto->params = ui_get_parameter_packet_array();
        gfx_queue_insert(queue, proto);
    }
}

void ui_color_picker_u::hue_at(float y)
{
    // The height must not be zero; action guarantees that by calling inside first. With bottom 100
    // and top 220, y 160 gives hue 3.
    hue = (y - hue_rect[3]) / (hue_rect[2] - hue_rect[3]) * HUE_RANGE;
    fill_square_colours();
}

void ui_color_picker_u::square_at(float x, float y)
{
    // The square's colours need no refill, as they depend on hue alone.
    saturation = (x - square_rect[0]) / (square_rect[1] - square_rect[0]);
    value = (y - square_rect[3]) / (square_rect[2] - square_rect[3]);
}

namespace {

bool inside(const float* rect, float x, float y)
{
    // Edges count as inside, so the extremes 0 and 1, or hue 6, can be reached. A rectangle
    // without width or height contains nothing, which protects the divisions in hue_at and
    // square_at.
    return x >= rect[0] && x <= rect[1] && y <= rect[2] && y >= rect[3] && rect[1] > rect[0] && rect[2] > rect[3];
}

}  // namespace

bool ui_color_picker_u::action(ui::view_u* view, ui::action_type_t code, ui::act_param_t* param)
{
    if (view_u::action(view, code, param))
        return true;
    if (view != this || !param)
        return false;
    switch (code) {
    case ui::act_mouse_down: {
        // A press during a drag is refused, so the part that was hit first keeps the drag.
        if (drag_mode != DRAG_NONE || !(param->value & LEFT_BUTTON))
            return false;
        // The bar is tested first and wins where a narrow view makes bar and square overlap.
        if (inside(hue_rect, param->x, param->y)) {
            hue_at(param->y);
            drag_mode = DRAG_HUE;
        } else if (inside(square_rect, param->x, param->y)) {
            square_at(param->x, param->y);
            drag_mode = DRAG_SQUARE;
        } else {
            return false;
        }
        place_cursors();
        changed_flag = true;
        // Capturing lets the view go on receiving the mouse, release included, after the pointer
        // leaves it.
        if (ui::window_u* window = root_window())
            window->capture_events(this, true, false);
        return true;
    }
    case ui::act_mouse_up:
        // Which button was released is not checked; any release ends a running drag.
        if (drag_mode == DRAG_NONE)
            return false;
        drag_mode = DRAG_NONE;
        if (ui::window_u* window = root_window())
            window->capture_events(this, false, false);
        return true;
    case ui::act_mouse_move:
        // Only the part where the drag began responds. Outside it the colour keeps its last value
        // and the drag stays on, resuming when the pointer returns.
        if (drag_mode == DRAG_HUE && inside(hue_rect, param->x, param->y))
            hue_at(param->y);
        else if (drag_mode == DRAG_SQUARE && inside(square_rect, param->x, param->y))
            square_at(param->x, param->y);
        else
            return false;
        place_cursors();
        changed_flag = true;
        return true;
    default:
        return false;
    }
}

void ui_color_picker_u::notify(unsigned what)
{
    view_u::notify(what);
    // Without this a drag whose capture was taken away would go on at the next move, with no
    // button held.
    if (what & ui::NOTE_CAPTURE_ENDED)
        drag_mode = DRAG_NONE;
}

void ui_color_picker_u::changed(unsigned what)
{
    view_u::changed(what);
    if (what & (CHANGED_SIZE | CHANGED_ATTRIBUTES))
        layout();
}

uint32_t ui_color_picker_u::get_color() const
{
    return hsv_to_word({hue, saturation, value});
}

void ui_color_picker_u::set_color(uint32_t color)
{
    // The alpha byte is ignored. A grey word resets hue to 0, and pure red gives hue 6, which puts
    // the bar's cursor at the top.
    const hsv_t hsv = rgb_to_hsv(float(color & 255) / 255.0f, float((color >> 8) & 255) / 255.0f,
                                 float((color >> 16) & 255) / 255.0f);
    hue = hsv.hue;
    saturation = hsv.saturation;
    value = hsv.value;
    fill_square_colours();
    place_cursors();
}

const vec3* ui_color_picker_u::part_positions(unsigned part) const
{
    switch (part) {
    case PART_BAR: return m_bar_positions;
    case PART_SQUARE: return m_square_positions;
    // Index 0 is the hue cursor and 1 the square's, matching k in place_cursors.
    default: return m_cursor_positions[part == PART_HUE_CURSOR ? 0 : 1];
    }
}

const uint32_t* ui_color_picker_u::part_colours(unsigned part) const
{
    return part == PART_BAR ? m_bar_colours : part == PART_SQUARE ? m_square_colours : CURSOR_COLOURS;
}

const float* ui_color_picker_u::part_texcoords(unsigned part) const
{
    // Bar and square coordinates keep their initial zeros, so all their vertices sample one point
    // of the texture.
    return part == PART_BAR ? m_bar_texcoords : part == PART_SQUARE ? m_square_texcoords : CURSOR_TEXCOORDS;
}

const uint16_t* ui_color_picker_u::part_indices(unsigned part) const
{
    return part == PART_BAR ? m_bar_indices : part == PART_SQUARE ? m_square_indices : CURSOR_INDEX_DATA;
}

uint32_t ui_color_picker_u::part_vertex_count(unsigned part) const
{
    return part == PART_BAR ? HUE_VERTICES : part == PART_SQUARE ? SQUARE_VERTICES : CURSOR_VERTICES;
}

uint32_t ui_color_picker_u::part_index_count(unsigned part) const
{
    // Must agree with what grid_indices wrote: 6 * 127 = 762 for the bar and 6 * 31 * 31 = 5766
    // for the square.
    return part == PART_BAR ? HUE_INDICES : part == PART_SQUARE ? SQUARE_INDICES : CURSOR_INDICES;
}

}  // namespace morva
