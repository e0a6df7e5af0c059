// colour picker view: a hue bar and a saturation/value square dragged with the mouse to choose a paint colour
#pragma once
#include <cstdint>

#include "mvcore/math/vec.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/view.h"

namespace morva {

class r_proto_t;
using ui_view_t = ui::view_u;

// Colour words hold red in the low byte, then green and blue, with alpha 255 on top.
struct hsv_t {
    float hue = 0.0f;  // [0, 6), one unit per sixth of the colour circle; -1 grey
    float saturation = 0.0f;
    float value = 0.0f;
};
// The colour word of the red, green and blue fractions (each rounded to 0..255).
uint32_t color_word(float red, float green, float blue);
hsv_t rgb_to_hsv(float red, float green, float blue);
// Hue 6 reads like hue 0; hue -1 gives grey.
uint32_t hsv_to_word(const hsv_t& hsv);

// The view with which the player chooses a paint colour: a vertical hue bar at the right
// edge and at its left a square of saturation (left to right) and value (bottom to top),
// each with an optional cursor picture. Dragging with the left button in the bar or the
// square changes the colour; the owning page polls the changed flag once per frame and
// clears it. Setting the colour from code leaves the flag alone.
class ui_color_picker_u : public ui::view_u {
    MV_UNIT_CLASS_CORE(ui_color_picker_u, ui_view_t)
public:
    static constexpr unsigned HUE_ROWS = 128;
    static constexpr unsigned HUE_VERTICES = 2 * HUE_ROWS;
    static constexpr unsigned HUE_INDICES = 6 * (HUE_ROWS - 1);
    static constexpr unsigned SQUARE_SIDE = 32;
    static constexpr unsigned SQUARE_VERTICES = SQUARE_SIDE * SQUARE_SIDE;
    static constexpr unsigned SQUARE_INDICES = 6 * (SQUARE_SIDE - 1) * (SQUARE_SIDE - 1);
    static constexpr unsigned CURSOR_VERTICES = 4;
    static constexpr unsigned CURSOR_INDICES = 6;
    enum part_t : unsigned { PART_BAR, PART_SQUARE, PART_HUE_CURSOR, PART_SQUARE_CURSOR, PARTS };
    enum drag_t : uint32_t { DRAG_NONE, DRAG_HUE, DRAG_SQUARE };

    ~ui_color_picker_u() override;
    // Releases the protos and materials, then the view's part.
    void destroy() override;

    // The colour tables, the protos, the layout and the cursors.
    void setup() override;
    // Every part with a material into the queue while the view is visible.
    void draw(r_queue_t* queue) override;
    // Presses, releases and moves of the mouse in the bar and the square.
    bool action(ui::view_u* view, ui::action_type_t code, ui::act_param_t* param) override;
    // A lost capture ends the drag.
    void notify(unsigned what) override;
    // A new size or new attributes lay the parts out again.
    void changed(unsigned what) override;

    uint32_t get_color() const;
    void set_color(uint32_t color);

    // The render data of a part (bar, square, the two cursors), for the packets.
    const vec3* part_positions(unsigned part) const;
    const uint32_t* part_colours(unsigned part) const;
    const float* part_texcoords(unsigned part) const;
    const uint16_t* part_indices(unsigned part) const;
    uint32_t part_vertex_count(unsigned part) const;
    uint32_t part_index_count(unsigned part) const;
    r_proto_t* part_proto(unsigned part) const { return part < PARTS ? m_protos[part] : nullptr; }

    // Attributes.
    int32_t hue_width = 32;
    int32_t sat_width = 64;
    string_dyn_t<> hue_cursor;
    string_dyn_t<> sat_cursor;

    uint32_t drag_mode = DRAG_NONE;
    float hue_rect[4] = {0, 0, 0, 0};     // left, right, top, bottom
    float square_rect[4] = {0, 0, 0, 0};  // left, right, top, bottom
    bool changed_flag = false;
    float hue = 3.0f;
    float saturation = 0.0f;
    float value = 0.0f;

private:
    void fill_square_colours();
    void layout();
    void place_cursors();
    // The hue from the pointer's height in the bar, the saturation and value from its place
    // in the square.
    void hue_at(float y);
    void square_at(float x, float y);
    bool make_protos();
    void release_protos();

    vec3 m_bar_positions[HUE_VERTICES] = {};
    uint32_t m_bar_colours[HUE_VERTICES] = {};
    float m_bar_texcoords[2 * HUE_VERTICES] = {};
    uint16_t m_bar_indices[HUE_INDICES] = {};
    vec3 m_square_positions[SQUARE_VERTICES] = {};
    uint32_t m_square_colours[SQUARE_VERTICES] = {};
    float m_square_texcoords[2 * SQUARE_VERTICES] = {};
    uint16_t m_square_indices[SQUARE_INDICES] = {};
    vec3 m_cursor_positions[2][CURSOR_VERTICES] = {};
    uint32_t m_hue_colours[2][HUE_ROWS] = {};

    resource_tie_t<material_u> m_materials[PARTS];
    r_proto_t* m_protos[PARTS] = {};
};

}  // namespace morva
