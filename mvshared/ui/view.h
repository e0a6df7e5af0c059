// interface views: the unit every element of a window derives from, with its rectangle, layer, focus and mouse state
#pragma once
#include "mvcore/units/unit_declare.h"
#include "mvshared/ui/ui_types.h"
#include "mvshared/ui/view_mouse.h"

namespace morva {

class r_queue_t;

namespace ui {

class group_u;
class window_u;

// view_flags bits.
enum : uint16_t {
    VF_FOCUS_GRAB = 1,     // takes the window's focus grab with the focus
    VF_KEEP_FOCUS = 2,     // keeps the focus when the mouse leaves
    VF_INPUT_GRAB = 4,     // takes the window's input grab with the focus
    VF_KEEP_INPUT = 8,     // keeps the input grab when the focus goes
};
// render_flags bits.
enum : uint8_t { RF_PRECACHE = 1, RF_DRAW = 2 };
// template_flags bits: the size a widget's template leaves free.
enum : uint8_t { TF_FREE_WIDTH = 1, TF_FREE_HEIGHT = 2 };

// A view: a rectangle in reference units inside a window. Its actions climb the parent
// chain to the window, whose handler decides what they do.
class view_u : public unit_t {
    MV_UNIT_CLASS_CORE(view_u, unit_t)
public:
    explicit view_u(unit_system_t* system);
    void destroy() override;

    // Attributes.
    string_dyn_t<> name;
    float coords_l = 0, coords_r = 128, coords_t = 128, coords_b = 0;
    float area_l = UNSET, area_r = UNSET, area_t = UNSET, area_b = UNSET;
    uint32_t id = 0;
    int32_t layer = 0;
    int32_t tab = -1;
    bool p2p_zml = false;
    string_dyn_t<> tooltip;
    int32_t pointer = -1;
    ref_ptr_t<view_u> my_parent;

    uint16_t view_flags = 1;
    uint8_t render_flags = 3;
    // Set by templated widgets: the template gives no width (TF_FREE_WIDTH) or no height
    // (TF_FREE_HEIGHT), so whoever lays them out may size them.
    uint8_t template_flags = 0;

    virtual void setup();
    virtual void zml_precache() {}
    virtual void draw(r_queue_t*) {}
    virtual void handle_event(event_t* event);
    virtual bool action(view_u* view, action_type_t code, act_param_t* param);
    virtual void handler() {}
    virtual void offset(float dx, float dy, int what);
    virtual void prepare_for_save() {}
    virtual bool editable_attribute(const unit_attribute_t*) { return true; }
    virtual void notify(unsigned what);
    virtual bool activate(bool on);
    virtual bool show(bool on);
    virtual void handle_tab(event_t* event);
    virtual view_u* next_focus(view_u* view);
    virtual view_u* prev_focus(view_u* view);
    virtual void changed(unsigned what);

    bool has_area_set() const { return m_area_set; }
    ui_rect_t get_coords() const { return {coords_l, coords_r, coords_t, coords_b}; }
    ui_rect_t get_area() const { return {area_l, area_r, area_t, area_b}; }
    int get_layer() const { return layer; }
    void set_coords(const ui_rect_t& r, bool notify);
    void set_area(const ui_rect_t& r, bool notify);
    void set_layer(int l, bool notify);
    // Moves the view so that its bottom left corner lands on (x, y).
    void move_to(float x, float y) { offset(x - coords_l, y - coords_b, 3); }
    // Stores the focus state; a change takes or releases the grabs the flags ask for and
    // sends act_focus_in or act_focus_out. Returns the old state.
    bool focus(bool f);
    bool is_focused() const { return m_focused; }
    bool is_visible();
    // The view's own visibility flag, whatever its parents and window show.
    bool is_shown() const { return m_visible; }
    bool is_active();
    bool has_parent(const view_u* p) const;
    bool is_public();
    void kill_me();
    void reset_mouse();
    bool is_mouse_inside() const { return m_mouse.inside; }
    bool check_editable_attribute(const unit_attribute_t* attr, const string* names, unsigned count) const;
    static void uiref2view(rect_t* out, const ui_rect_t& in, int width, int height);

    group_u* parent() const;
    // The window at the root of the parent chain (this view when it is a window).
    window_u* root_window() const;
    bool is_group() const;
    bool is_window() const;

protected:
    friend struct view_mouse_routes_t;
    // The common mouse step of views and windows: returns whether an action consumed.
    bool mouse_step(event_t* event, const ui_rect_t& hit, bool own_window);
    bool send(action_type_t code, act_param_t* param) { return action(this, code, param); }

    bool m_focused = false;
    bool m_active = true;
    bool m_visible = true;
    mouse_track_t m_mouse;
    int m_visible_cache = -1;
    int m_active_cache = -1;
    bool m_area_set = false;
};

}  // namespace ui
}  // namespace morva
