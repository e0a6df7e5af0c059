// slider widgets: value and position, the measured geometry, dragging, paging, key steps and the layer cache
#include "game/ui/widgets/slider.h"

#include <cmath>

#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/zml/zml.h"

namespace morva {
namespace ui {

// Keeps the value as position, a fraction of the range from min to max, and turns it into a place
// for the thumb. update_geometry() renders the looks and measures thumb, track and travel; code
// that uses these needs it to have succeeded first, and set_value() drops the result through
// changed(). A press on the thumb starts a drag that follow() carries on, and a press beside it
// starts paging, which handler() steps through page(). The thumb lies in the layer cache except
// during a drag, when draw() shows it.
MV_UNIT_DEFINE_NAMED(slider_u, "ui::slider_u",
    MV_ATTR(n_background, UA_TEXT, nullptr),
    MV_ATTR(d_background, UA_TEXT, nullptr),
    MV_ATTR(s_zml, UA_TEXT, nullptr),
    MV_ATTR(n_zml, UA_TEXT, nullptr),
    MV_ATTR(p_zml, UA_TEXT, nullptr),
    MV_ATTR(d_zml, UA_TEXT, nullptr),
    MV_ATTR(action_on_drag, UA_BOOL, nullptr),
    MV_ATTR(tick, UA_UINT, nullptr),
    MV_ATTR(margin, UA_INT, nullptr))

namespace {

// The union of the bounds of the non-empty buffers, relative to (x, y); zero for none.
ui_rect_t united_bounds(zml_buffer_t* buffers, unsigned count, float x, float y)
{
    ui_rect_t all = {0, 0, 0, 0};
    // The first filled buffer starts the union; starting from the zero rectangle would stretch
    // bounds of 10 to 20 into 0 to 20.
    bool any = false;
    for (unsigned i = 0; i < count; ++i) {
        if (buffers[i].is_empty())
            continue;
        ui_rect_t b;
        buffers[i].set_position(0);
        buffers[i].get_bounds(&b);
        if (any) {
            all.left = std::min(all.left, b.left);
            all.right = std::max(all.right, b.right);
            all.top = std::max(all.top, b.top);
            all.bottom = std::min(all.bottom, b.bottom);
        } else {
            all = b;
            any = true;
        }
    }
    if (!any)
        return all;
    return {all.left - x, all.right - x, all.top - y, all.bottom - y};
}

}  // namespace

slider_u::slider_u(unit_system_t* system) : view_u(system)
{
    render_flags &= uint8_t(~RF_DRAW);
}

int32_t slider_u::get_value() const
{
    // Rounds to the nearest whole value: position 0.25 of 0 to 10 is 2.5 and gives 3. Doubles keep
    // max - min from overflowing int32_t.
    return int32_t(std::floor(double(min) + (double(max) - double(min)) * double(position) + 0.5));
}

int32_t slider_u::set_value(int32_t value, bool notify)
{
    const int32_t old = get_value();
    if (max == min) {
        position = 0;
    } else {
        // Holds for a reversed range too: value 7 with min 10 and max 0 gives -3 / -10 = 0.3. An
        // equal min and max would divide by zero, hence the branch above.
        const double at = (double(value) - double(min)) / (double(max) - double(min));
        position = float(at < 0 ? 0 : at > 1 ? 1 : at);
    }
    changed(4);
    // Reports the value after the clamp, even when it did not change.
    if (notify)
        report(get_value());
    return old;
}

void slider_u::report(int32_t value)
{
    act_param_t param;
    param.value = value;
    send(act_activated, &param);
}

void slider_u::invalidate()
{
    geometry_valid = false;
    for (bool& cached : look_cached)
        cached = false;
}

const string_dyn_t<>& slider_u::look_text(int look) const
{
    switch (look) {
    case THUMB_FOCUSED: return s_zml;
    case THUMB_DRAGGED: return p_zml;
    case THUMB_DISABLED: return d_zml;
    case TRACK: return n_background;
    case TRACK_DISABLED: return d_background;
    default: return n_zml;
    }
}

bool slider_u::update_geometry()
{
    if (geometry_valid)
        return true;
    for (int i = 0; i < LOOK_COUNT; ++i) {
        // A failed render leaves geometry_valid false, so the next call starts over.
        if (!widget_render(this, look_text(i).c_str(), &looks[i]))
            return false;
        look_cached[i] = true;
    }
    // Relies on the thumb looks filling slots 0 to 3 and the tracks 4 and 5. The union gives one
    // thumb size for all states, so the travel does not depend on the look being shown.
    thumb_bounds = united_bounds(looks, 4, coords_l, coords_b);
    track_bounds = united_bounds(looks + 4, 2, coords_l, coords_b);
    vertical = std::fabs(coords_b - coords_t) > std::fabs(coords_l - coords_r);
    float extent, thumb;
    if (vertical) {
        extent = n_background.is_empty() ? std::fabs(coords_t - coords_b) : track_bounds.top - track_bounds.bottom;
        thumb = thumb_bounds.top - thumb_bounds.bottom;
    } else {
        extent = n_background.is_empty() ? std::fabs(coords_r - coords_l) : track_bounds.right - track_bounds.left;
        thumb = thumb_bounds.right - thumb_bounds.left;
    }
    // Extent 200, thumb 20.5 and margin 4 give trunc(179.5) - 8 = 171. A large margin can bring
    // this to zero or below, which follow() checks before dividing.
    travel = int32_t(std::trunc(std::fabs(extent - thumb))) - 2 * margin;
    geometry_valid = true;
    return true;
}

float slider_u::thumb_shift(float at) const
{
    return float(travel) * at + float(margin);
}

ui_rect_t slider_u::thumb_rect(float at) const
{
    const float shift = thumb_shift(at);
    // A vertical slider has its minimum at the top, so the shift goes down. Across the track the
    // rectangle spans the whole slider, so a press beside a narrow thumb still hits it.
    if (vertical)
        return {coords_l, coords_r, coords_b + thumb_bounds.top - shift, coords_b + thumb_bounds.bottom - shift};
    return {coords_l + thumb_bounds.left + shift, coords_l + thumb_bounds.right + shift, coords_t, coords_b};
}

bool slider_u::step(int direction)
{
    const int64_t current = get_value();
    int64_t target = current + int64_t(direction) * int64_t(tick);
    const int64_t low = std::min(min, max), high = std::max(min, max);
    // Value 98 with tick 5 and max 100 goes to 100; the next step changes nothing and returns
    // false, which ends paging.
    target = target < low ? low : target > high ? high : target;
    if (target == current)
        return false;
    set_value(int32_t(target), true);
    return true;
}

void slider_u::start_press(float x, float y)
{
    if (!update_geometry())
        return;
    if (thumb_rect(position).contains(x, y)) {
        dragging = true;
        paging = false;
        // The press alone already brings the thumb's middle to the pointer, as near as whole
        // values allow.
        follow(x, y);
        if (window_u* w = root_window())
            w->capture_events(this, true, false);
        render_flags |= RF_DRAW;
        widget_dirty(this);
        return;
    }
    const ui_rect_t thumb = thumb_rect(position);
    paging = true;
    // With the timer at zero the next page() steps at once.
    paging_timer = 0;
    paging_x = x, paging_y = y;
    paging_to_min = vertical ? y >= thumb.top : x < thumb.left;
}

void slider_u::follow(float x, float y)
{
    if (!update_geometry() || travel <= 0)
        return;
    float along;
    // The inverse of thumb_shift(), taken at the thumb's middle: with coords_l 100, a thumb from 0
    // to 20, margin 4 and travel 171, x = 200 gives 86, which on a range of 0 to 10 is 5.03 and so
    // value 5.
    if (vertical)
        along = coords_b + (thumb_bounds.top + thumb_bounds.bottom) / 2 - y - float(margin);
    else
        along = x - coords_l - (thumb_bounds.left + thumb_bounds.right) / 2 - float(margin);
    along = std::trunc(along);
    along = along < 0 ? 0 : along > float(travel) ? float(travel) : along;
    const double value = double(along) / double(travel) * (double(max) - double(min)) + double(min);
    set_value(int32_t(std::floor(value + 0.5)), false);
    // Without action_on_drag the value is reported once, when notify() ends the drag.
    if (action_on_drag)
        report(get_value());
}

void slider_u::page()
{
    paging_timer -= sys_get_lastdelta ? sys_get_lastdelta() : 0.0f;
    // A microsecond short of the period still counts as reaching it: frame times summed in
    // floats rarely come out exact.
    if (paging_timer > 1e-6f)
        return;
    paging_timer = PAGE_PERIOD;
    if (!step(paging_to_min ? -1 : 1)) {
        paging = false;
        return;
    }
    // step() set a value and so dropped the geometry, which thumb_rect() needs measured again.
    if (!update_geometry())
        return;
    // The thumb reached the pointer: it covers it or lies beyond it.
    const ui_rect_t thumb = thumb_rect(position);
    bool reached;
    if (vertical)
        reached = paging_to_min ? thumb.top >= paging_y : thumb.bottom <= paging_y;
    else
        reached = paging_to_min ? thumb.left <= paging_x : thumb.right >= paging_x;
    if (reached)
        paging = false;
}

void slider_u::handler()
{
    view_u::handler();
    if (!is_visible()) {
        if (drawn_look != -1) {
            widget_dirty(this);
            drawn_look = -1;
        }
        return;
    }
    update_geometry();
    if (paging)
        page();
    // Disabled wins over dragged, and dragged over focused.
    const int32_t look = !is_active() ? THUMB_DISABLED : dragging ? THUMB_DRAGGED : m_focused ? THUMB_FOCUSED : THUMB_NORMAL;
    if (look != drawn_look) {
        widget_dirty(this);
        drawn_look = look;
    }
}

void slider_u::zml_precache()
{
    // A value set after the handler ran (a portal laying out its sliders) is laid out here.
    if (drawn_look < 0 || !update_geometry())
        return;
    widget_precache(this, &looks[is_active() ? TRACK : TRACK_DISABLED], 0, 0);
    // draw() shows the thumb during a drag; caching it here as well would show it twice.
    if (dragging)
        return;
    const float shift = thumb_shift(position);
    widget_precache(this, &looks[drawn_look], vertical ? 0 : shift, vertical ? -shift : 0);
}

void slider_u::draw(r_queue_t* queue)
{
    if (!dragging || !geometry_valid || !is_visible())
        return;
    const float shift = thumb_shift(position);
    zml_buffer_flush(&looks[THUMB_DRAGGED], queue, vertical ? 0 : shift, vertical ? -shift : 0);
}

void slider_u::handle_event(event_t* event)
{
    bool acted = false;
    if (event->alive() && m_focused && is_active()) {
        ctrl_callback_t classify = get_ctrlcallback();
        const int bits = classify ? classify(event) : 0;
        int direction = 0;
        // Left and right step a vertical slider too, while up and down leave a horizontal one
        // alone.
        if ((vertical && (bits & CTRL_UP)) || (bits & CTRL_LEFT))
            direction = -1;
        else if ((vertical && (bits & CTRL_DOWN)) || (bits & CTRL_RIGHT))
            direction = 1;
        if (direction) {
            step(direction);
            acted = true;
        }
    }
    // The base class sees the event before it is consumed. A step key is consumed even at the end
    // of the range, where step() changes nothing.
    view_u::handle_event(event);
    if (acted)
        event->consume();
}

bool slider_u::action(view_u* view, action_type_t code, act_param_t* param)
{
    if (view == this && param) {
        if (code == act_mouse_down && (param->value & 1) && is_active()) {
            start_press(param->x, param->y);
        } else if (code == act_mouse_move) {
            if (dragging)
                follow(param->x, param->y);
            else if (paging)
                paging_x = param->x, paging_y = param->y;
        } else if (code == act_mouse_up && (param->value & 1)) {
            // A drag is finished in notify() under NOTE_CAPTURE_ENDED. With no window to give up
            // the capture, the slider sends itself that note.
            window_u* w = root_window();
            if (dragging && w)
                w->capture_events(this, false, false);
            else if (dragging)
                notify(NOTE_CAPTURE_ENDED);
            else
                paging = false;
        }
    }
    return view_u::action(view, code, param);
}

void slider_u::notify(unsigned what)
{
    // Testing dragging makes a repeated note harmless to the reports. The final value goes out
    // before act_drag_ended.
    if ((what & NOTE_CAPTURE_ENDED) && dragging) {
        report(get_value());
        send(act_drag_ended, nullptr);
        dragging = false;
        render_flags &= uint8_t(~RF_DRAW);
        widget_dirty(this);
    }
    if (what & NOTE_MOUSE_LOST)
        paging = false;
    if (what & NOTE_RECACHE)
        invalidate();
    view_u::notify(what);
}

void slider_u::changed(unsigned what)
{
    if (what & (1 | 4))
        invalidate();
    view_u::changed(what);
}

}  // namespace ui
}  // namespace morva
