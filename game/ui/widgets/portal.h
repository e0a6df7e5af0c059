// portal widget: a group showing another window file inside its rectangle, scrolled by two optional sliders
#pragma once
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

class slider_u;

// A portal spawns a child window from its window file and shows it within its own
// rectangle: it draws the child clipped to itself, hands the child the events over itself
// and scrolls it with a horizontal and a vertical slider of its window (found by id among
// the portal's own views, so that their reports reach it).
class portal_u : public group_u {
    MV_UNIT_CLASS_CORE(portal_u, group_u)
public:
    enum state_t : int32_t { SETTLED = 0, LAYOUT = 1, SPAWNED = 2, POSITIONED = 3 };

    explicit portal_u(unit_system_t* system);
    void destroy() override;

    owner_ptr_t<window_u> child;
    float scroll_x = 0, scroll_y = 0;
    int32_t state = SETTLED;
    string_dyn_t<> child_path;
    // The ids of the scrolling sliders, -1 for none; set by code.
    int32_t hslider_id = -1, vslider_id = -1;

    // Places the child's bottom left corner at (coords_l + x, coords_b + y), moved by whole
    // screen pixels.
    void scroll_to(float x, float y);
    // Makes the child window again from child_path; an error leaves the portal empty.
    void spawn_child();
    window_u* child_window() const { return child.get(); }

    void setup() override;
    void draw(r_queue_t* queue) override;
    void handle_event(event_t* event) override;
    bool action(view_u* view, action_type_t code, act_param_t* param) override;
    void handler() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void changed(unsigned what) override;

protected:
    slider_u* find_slider(int32_t id);
    // Each slider is active only while the child overhangs the portal in its direction,
    // ranging over the overhang and back at 0.
    void layout_sliders();
};

}  // namespace ui
}  // namespace morva
