// slider widgets: a thumb moving along a track between an integer minimum and maximum, and its templated variant
#pragma once
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {
namespace ui {

// A scroll bar or value slider. The thumb is dragged with the pointer, paged by holding the
// pointer on the track and stepped with the direction keys; every change reports
// act_activated with the value in the parameter's value, and the end of a drag reports it
// once more followed by act_drag_ended. Taller than wide is vertical, with the minimum at
// the top; otherwise the minimum is at the left.
class slider_u : public view_u {
    MV_UNIT_CLASS(slider_u, view_u)
public:
    enum look_t : int32_t {
        THUMB_NORMAL = 0,
        THUMB_FOCUSED = 1,
        THUMB_DRAGGED = 2,
        THUMB_DISABLED = 3,
        TRACK = 4,
        TRACK_DISABLED = 5,
        LOOK_COUNT = 6
    };
    // Seconds between two page steps while the pointer holds the track.
    static constexpr float PAGE_PERIOD = 0.15f;

    explicit slider_u(unit_system_t* system);

    bool look_cached[LOOK_COUNT] = {};
    zml_buffer_t looks[LOOK_COUNT];
    // Bounds of the thumb looks and of the track looks, relative to the view's left and
    // bottom edges, as laid out at position 0.
    ui_rect_t thumb_bounds = {0, 0, 0, 0};
    ui_rect_t track_bounds = {0, 0, 0, 0};
    // How far the thumb travels, in reference units.
    int32_t travel = 0;
    bool vertical = false;
    // The values at position 0 and 1; set by code.
    int32_t min = 0, max = 100;
    float position = 0;
    bool dragging = false;
    bool geometry_valid = false;
    int32_t drawn_look = -1;
    bool paging = false;
    bool paging_to_min = false;
    float paging_timer = 0;
    // Where the pointer holds the track while paging.
    float paging_x = 0, paging_y = 0;

    string_dyn_t<> n_background, d_background, s_zml, n_zml, p_zml, d_zml;
    bool action_on_drag = false;
    uint32_t tick = 1;
    int32_t margin = 0;

    // Moves the thumb to the value (clamped between min and max; position 0 when they are
    // equal); with notify the value is reported. The previous value.
    int32_t set_value(int32_t value, bool notify);
    // min + (max - min) x position, rounded to the nearest integer.
    int32_t get_value() const;
    // The thumb's rectangle at a position, in reference units; the geometry must be valid.
    ui_rect_t thumb_rect(float at) const;
    // Lays the six looks out and measures the thumb, the track and the travel unless they
    // are current; false without a render context.
    bool update_geometry();

    void zml_precache() override;
    void draw(r_queue_t* queue) override;
    void handle_event(event_t* event) override;
    bool action(view_u* view, action_type_t code, act_param_t* param) override;
    void handler() override;
    void notify(unsigned what) override;
    void changed(unsigned what) override;

protected:
    void invalidate();
    void report(int32_t value);
    // One step of tick toward the minimum (-1) or the maximum (1); false when the value
    // is already there.
    bool step(int direction);
    void start_press(float x, float y);
    void follow(float x, float y);
    void page();
    // The thumb's offset along the travel at a position, margin included.
    float thumb_shift(float at) const;
    const string_dyn_t<>& look_text(int look) const;
};

// The looks of sliders sharing one style, a vertical and a horizontal set, made from their
// values.
class slider_template_u : public common_template_u {
    MV_UNIT_CLASS(slider_template_u, common_template_u)
public:
    string_dyn_t<> s_zml_vert, n_zml_vert, p_zml_vert, d_zml_vert, n_background_vert, d_background_vert;
    int32_t margin_vert = 0;
    string_dyn_t<> s_zml_horiz, n_zml_horiz, p_zml_horiz, d_zml_horiz, n_background_horiz, d_background_horiz;
    int32_t margin_horiz = 0;
};

// A slider whose looks and margin come from its template, horizontal ones unless it is
// strictly taller than wide; without a template it shows placeholder boxes.
class slider_common_u : public slider_u {
    MV_UNIT_CLASS(slider_common_u, slider_u)
public:
    string_dyn_t<> value;
    ref_ptr_t<slider_template_u> look_template;

    void setup() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void changed(unsigned what) override;

protected:
    void apply_template();
};

}  // namespace ui
}  // namespace morva
