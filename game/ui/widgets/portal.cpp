// portal widget: spawning the child window, laying out its sliders, scrolling by whole pixels, events and clipped drawing
#include "game/ui/widgets/portal.h"

#include <cmath>

#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/widget_common.h"
#include "mvcore/messages.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml.h"

namespace morva {
namespace ui {

namespace {
// Shows a child window inside the portal's rectangle and runs it by hand, passing on its own
// handler, draw and event calls. spawn_child() sets SPAWNED; the next handler() lays out the
// sliders, places the child with scroll_to(), shows it and sets SETTLED. A change note with bit 1
// turns SETTLED into LAYOUT, which repeats the sliders and the placing without another show().
// Slider reports arrive in action() and become scroll_to() calls.
const string portal_hidden[] = {"area_l", "area_r", "area_t", "area_b", "fitting"};
}

MV_UNIT_DEFINE_NAMED(portal_u, "ui::portal_u", MV_ATTR(child_path, UA_TEXT, nullptr))

portal_u::portal_u(unit_system_t* system) : group_u(system)
{
    view_flags = 0;
    // The portal draws its child itself; it has no text of its own.
    render_flags = RF_DRAW;
}

void portal_u::destroy()
{
    child.clear();
    _destroy_attributes(unit_descriptor);
    group_u::destroy();
}

void portal_u::setup()
{
    group_u::setup();
    spawn_child();
}

void portal_u::spawn_child()
{
    child.clear();
    if (child_path.is_empty())
        return;
    owner_ptr_ret_t<window_u> made = winsert(string("ui_portal"), string("slave"), WF_SELF_MANAGED, child_path);
    if (!made) {
        error("cannot spawn child '%s'", child_path.c_str());
        return;
    }
    child.set(std::move(made));
    window_u* w = child.get();
    if (!w)
        return;
    w->master_link = this;
    w->dirty_cache(nullptr);
    state = SPAWNED;
}

slider_u* portal_u::find_slider(int32_t id)
{
    window_u* w = root_window();
    view_u* v = w && id >= 0 ? w->get(unsigned(id), true) : nullptr;
    if (!v || !unit_system_t::inherits_from(v->get_descriptor(), &slider_u::unit_descriptor))
        return nullptr;
    return static_cast<slider_u*>(v);
}

void portal_u::layout_sliders()
{
    window_u* w = child.get();
    struct axis_t {
        slider_u* slider;
        float overhang;
    } const axes[] = {
        {find_slider(hslider_id), w ? (w->coords_r - w->coords_l) - (coords_r - coords_l) : 0},
        {find_slider(vslider_id), w ? (w->coords_t - w->coords_b) - (coords_t - coords_b) : 0},
    };
    for (const axis_t& axis : axes) {
        if (!axis.slider)
            continue;
        if (axis.overhang > 0) {
            axis.slider->activate(true);
            axis.slider->action_on_drag = true;
            // The range has to be set before set_value(), which stores the value as a fraction of
            // it.
            axis.slider->min = 0;
            axis.slider->max = int32_t(std::floor(axis.overhang + 0.5f));
            axis.slider->set_value(0, false);
        } else {
            axis.slider->activate(false);
        }
    }
}

void portal_u::scroll_to(float x, float y)
{
    window_u* w = child.get();
    if (!w)
        return;
    int screen_w = 0, screen_h = 0;
    if (widget_screen_size(&screen_w, &screen_h) && screen_w > 0 && screen_h > 0) {
        int ref_w = 1024, ref_h = 768;
        get_reference_mode(&ref_w, &ref_h);
        const float px = float(ref_w) / float(screen_w);
        const float py = float(ref_h) / float(screen_h);
        // Rounds the distance the child would move, not its position, to whole pixels. With 1024
        // units on 2048 pixels px is 0.5, so a move of 3.3 units is 6.6 pixels, rounds to 7 and
        // becomes 3.5 units.
        x = std::floor((x + coords_l - w->coords_l) / px + 0.5f) * px + w->coords_l - coords_l;
        y = std::floor((y + coords_b - w->coords_b) / py + 0.5f) * py + w->coords_b - coords_b;
    }
    // The rounded values are kept, so that scroll_x and scroll_y match where the child stands.
    scroll_x = x;
    scroll_y = y;
    w->move_to(coords_l + x, coords_b + y);
    if (state == SPAWNED)
        state = POSITIONED;
}

void portal_u::handler()
{
    group_u::handler();
    window_u* w = child.get();
    if (state != SETTLED && w) {
        layout_sliders();
        // Lines up the top edges: a portal 200 high with a child 500 high gives y = -300. A child
        // that scroll_to() placed before the first handler() keeps its place.
        if (state != POSITIONED)
            scroll_to(scroll_x, (coords_t - coords_b) - (w->coords_t - w->coords_b));
        if (state == SPAWNED || state == POSITIONED)
            w->show(true);
    }
    state = SETTLED;
    if (w)
        w->handler();
}

void portal_u::draw(r_queue_t* queue)
{
    window_u* w = child.get();
    if (!w || !is_visible())
        return;
    zml_scissor(has_area_set() ? get_area() : get_coords(), true);
    w->draw(queue);
    zml_scissor_pop();
}

void portal_u::handle_event(event_t* event)
{
    if (!event->alive())
        return;
    // Mouse events outside the shown rectangle go to the group; other live events go to the child
    // and not to the group.
    if (event->type == EV_MOUSE) {
        const ui_rect_t over = has_area_set() ? get_area() : get_coords();
        if (!over.contains(event->mouse.x, event->mouse.y)) {
            group_u::handle_event(event);
            return;
        }
    }
    if (window_u* w = child.get())
        w->handle_event(event);
}

bool portal_u::action(view_u* view, action_type_t code, act_param_t* param)
{
    // view must not be null here: find_slider() gives null for an id of -1, and the two would
    // compare equal.
    if (code == act_activated && view && param) {
        window_u* w = child.get();
        if (view == find_slider(hslider_id)) {
            scroll_to(-float(param->value), scroll_y);
            return true;
        }
        if (view == find_slider(vslider_id)) {
            // Value 0 is the top: with an overhang of 300 it gives y = -300, while value 300 gives
            // y = 0, the child's bottom edge on the portal's.
            const float overhang = w ? (w->coords_t - w->coords_b) - (coords_t - coords_b) : 0;
            scroll_to(scroll_x, -overhang + float(param->value));
            return true;
        }
    }
    return group_u::action(view, code, param);
}

bool portal_u::editable_attribute(const unit_attribute_t* attr)
{
    return group_u::editable_attribute(attr) && check_editable_attribute(attr, portal_hidden, 5);
}

void portal_u::changed(unsigned what)
{
    if (what & 1) {
        if (window_u* w = child.get())
            w->dirty_cache(nullptr);
        // Just a settled portal goes back to LAYOUT. Overwriting SPAWNED or POSITIONED would make
        // handler() skip the show() that the child still needs.
        if (state == SETTLED)
            state = LAYOUT;
    }
    group_u::changed(what);
}

}  // namespace ui
}  // namespace morva
