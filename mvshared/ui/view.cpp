// interface views: rectangles, change propagation, notifications, focus, visibility and the turning of events into actions
#include "mvshared/ui/view.h"

#include <cstring>

#include "mvshared/ui/group.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// Gives every view its shared behaviour: turning input into actions, and keeping focus, visibility
// and activity in step with the window and the parents. An event that reaches an active view goes
// first to tab handling when the view is focused, then becomes a key, pad or mouse action that
// climbs the parent links until an override answers it. changed() carries news of a modified view
// up to its group and window, while notify() applies what the view is told, dropping focus, mouse
// or cached state. Visibility and activity are worked out on demand from the parents and cached.
MV_UNIT_DEFINE_NAMED(view_u, "ui::view_u",
    MV_ATTR(name, UA_TEXT, nullptr),
    MV_ATTR(coords_l, UA_REAL, nullptr),
    MV_ATTR(coords_r, UA_REAL, nullptr),
    MV_ATTR(coords_t, UA_REAL, nullptr),
    MV_ATTR(coords_b, UA_REAL, nullptr),
    MV_ATTR(area_l, UA_REAL, nullptr),
    MV_ATTR(area_r, UA_REAL, nullptr),
    MV_ATTR(area_t, UA_REAL, nullptr),
    MV_ATTR(area_b, UA_REAL, nullptr),
    MV_ATTR(id, UA_UINT, nullptr),
    MV_ATTR(layer, UA_INT, nullptr),
    MV_ATTR(tab, UA_INT, nullptr),
    MV_ATTR(p2p_zml, UA_BOOL, nullptr),
    MV_ATTR(tooltip, UA_TEXT, nullptr),
    MV_ATTR(pointer, UA_INT, nullptr),
    MV_ATTR(my_parent, UA_REF, nullptr))

view_u::view_u(unit_system_t* system) : unit_t(system) {}

// The unit view as seen by the shared mouse steps.
struct view_mouse_routes_t {
    view_u* v;
    bool send(action_type_t code, act_param_t* param) { return v->send(code, param); }
    void grab_mouse(bool on)
    {
        if (window_u* w = v->root_window())
            w->grab_mouse(v, on);
    }
    bool holds_mouse() const
    {
        window_u* w = v->root_window();
        return w && w->mouse_view() == v;
    }
    int pointer() const { return v->pointer; }
    // The ui:: prefix is needed: without it the name would find this member again and recurse. The
    // same holds for pshow and now.
    static int pindex() { return ui::pindex(); }
    static void pshow(int index) { ui::pshow(index); }
    static double now() { return ui::now(); }
    bool is_focused() const { return v->m_focused; }
    void focus(bool on) { v->focus(on); }
    bool keeps_focus() const { return (v->view_flags & VF_KEEP_FOCUS) != 0; }
};

void view_u::destroy()
{
    my_parent.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

// Null also when the parent exists but is not a group. Actions and focus searches follow my_parent
// directly and so do not depend on this test.
group_u* view_u::parent() const
{
    view_u* p = my_parent.get();
    return p && p->is_group() ? static_cast<group_u*>(p) : nullptr;
}

bool view_u::is_group() const { return unit_system_t::inherits_from(get_descriptor(), &group_u::unit_descriptor); }
bool view_u::is_window() const { return unit_system_t::inherits_from(get_descriptor(), &window_u::unit_descriptor); }

window_u* view_u::root_window() const
{
    // The chain is bounded so that a cycle of parent links read from a file cannot hang.
    const view_u* v = this;
    // At most 1024 views are looked at, this one included. A longer chain, or one whose top is not
    // a window, gives null, so callers must test the result.
    for (unsigned depth = 0; v && depth < 1024; ++depth) {
        view_u* p = v->my_parent.get();
        if (!p)
            return v->is_window() ? static_cast<window_u*>(const_cast<view_u*>(v)) : nullptr;
        v = p;
    }
    return nullptr;
}

void view_u::setup()
{
    // One edge other than UNSET is enough for the area to count as set.
    m_area_set = area_l != UNSET || area_r != UNSET || area_t != UNSET || area_b != UNSET;
}

void view_u::set_coords(const ui_rect_t& r, bool notify)
{
    coords_l = r.left, coords_r = r.right, coords_t = r.top, coords_b = r.bottom;
    if (notify)
        changed(1);
}

// Without notify, m_area_set keeps its old value until changed(2) or setup() runs, and
// handle_event goes on choosing its hit rectangle by it.
void view_u::set_area(const ui_rect_t& r, bool notify)
{
    area_l = r.left, area_r = r.right, area_t = r.top, area_b = r.bottom;
    if (notify)
        changed(2);
}

void view_u::set_layer(int l, bool notify)
{
    layer = l;
    // view_u::changed has no branch for bit 32; only an override can react to it.
    if (notify)
        changed(32);
}

// The bits of what are the reverse of those of changed(): here 1 moves the area and 2 the coords,
// while changed() takes 1 for coords and 2 for the area. move_to passes 3, so a view with coords_l
// 10 sent to x 50 shifts both rectangles by 40.
void view_u::offset(float dx, float dy, int what)
{
    unsigned change = 0;
    if ((what & 1) && m_area_set) {
        area_l += dx, area_r += dx, area_t += dy, area_b += dy;
        change |= 2;
    }
    if (what & 2) {
        coords_l += dx, coords_r += dx, coords_t += dy, coords_b += dy;
        change |= 1;
    }
    if (change)
        changed(change);
}

void view_u::changed(unsigned what)
{
    window_u* w = root_window();
    if (what & 4) {
        if (w)
            w->dirty_cache(this);
    }
    if (what & 1) {
        if (group_u* p = parent())
            p->group_changed();
        if (w)
            w->dirty_cache(this);
    }
    // Removal comes first whatever the tab is, so a view whose tab became negative drops out of
    // the focus list. The window itself is never entered.
    if ((what & 8) && w && w != this) {
        w->foclist_remove(this);
        if (tab >= 0)
            w->foclist_insert(this);
    }
    if (what & 2)
        m_area_set = area_l != UNSET || area_r != UNSET || area_t != UNSET || area_b != UNSET;
    // Bit 16 reaches the parent as 64, and 64 takes this same branch there, so the news climbs
    // group by group until a view has no group above it.
    if (what & (16 | 64)) {
        if (group_u* p = parent())
            p->changed(64);
    }
}

void view_u::notify(unsigned what)
{
    if (what & 1)
        focus(false);
    if (what & 4) {
        view_mouse_routes_t routes{this};
        mouse_grab_lost(routes, m_mouse);
    }
    if (what & (0x10000000 | 0x40000000))
        m_active_cache = -1;
    // Activity includes visibility, so a stale visible answer makes the active one stale too.
    if (what & (0x20000000 | 0x40000000))
        m_visible_cache = m_active_cache = -1;
}

bool view_u::focus(bool f)
{
    bool old = m_focused;
    if (old == f)
        return old;
    // Stored before the window is called: if a grab leads back here with the same value, the test
    // above ends it.
    m_focused = f;
    window_u* w = root_window();
    if (w && w != this) {
        if (view_flags & VF_FOCUS_GRAB)
            w->grab_focus(this, f);
        if (view_flags & VF_INPUT_GRAB) {
            if (f)
                w->grab_input(this, true);
            else if (!(view_flags & VF_KEEP_INPUT))
                w->grab_input(this, false);
        }
    }
    // Sent after the grabs have changed, so whoever handles the action finds them in their new
    // state.
    send(f ? act_focus_in : act_focus_out, nullptr);
    return old;
}

// Both returns give the state before the call: show(false) on a shown view answers true, and a
// second show(false) answers false.
bool view_u::show(bool on)
{
    if (m_visible == on)
        return m_visible;
    m_visible = on;
    if (!on) {
        // A hidden view must not go on holding the window's focus, input or mouse grab.
        if (window_u* w = root_window(); w && w != this) {
            w->grab_focus(this, false);
            w->grab_input(this, false);
            w->grab_mouse(this, false);
        }
    }
    m_visible_cache = m_active_cache = -1;
    return !on;
}

bool view_u::activate(bool on)
{
    if (m_active == on)
        return m_active;
    m_active = on;
    if (!on) {
        if (window_u* w = root_window(); w && w != this) {
            w->grab_focus(this, false);
            w->grab_input(this, false);
            w->grab_mouse(this, false);
        }
    }
    // The visible cache stays, since visibility does not depend on the active flag.
    m_active_cache = -1;
    return !on;
}

bool view_u::is_visible()
{
    // -1 means not known yet, then 0 or 1 is kept. The answer rests on all the views above, so
    // after a change up there this view needs notify() with 0x20000000 or 0x40000000 to work it
    // out again.
    if (m_visible_cache < 0) {
        view_u* p = my_parent.get();
        m_visible_cache = m_visible && (!p || p->is_visible()) ? 1 : 0;
    }
    return m_visible_cache == 1;
}

bool view_u::is_active()
{
    if (m_active_cache < 0) {
        view_u* p = my_parent.get();
        m_active_cache = m_active && is_visible() && (!p || p->is_active()) ? 1 : 0;
    }
    return m_active_cache == 1;
}

// Looks for p at any height above this view, up to 1024 links. The view does not count as its own
// parent, and null gives false.
bool view_u::has_parent(const view_u* p) const
{
    unsigned depth = 0;
    for (view_u* v = my_parent.get(); v && depth < 1024; v = v->my_parent.get(), ++depth)
        if (v == p)
            return true;
    return false;
}

bool view_u::is_public()
{
    group_u* p = parent();
    return !p || p->public_component(this);
}

void view_u::kill_me()
{
    if (group_u* p = parent())
        p->remove_child(this);
}

// Forgets the position so that the next event over the view counts as entering and as a move. No
// leave action is sent, and the saved pointer and click count stay.
void view_u::reset_mouse()
{
    m_mouse.inside = false;
    m_mouse.x = m_mouse.y = UNSET;
}

// The names are those that may not be edited: a match gives false, and an empty list allows
// everything.
bool view_u::check_editable_attribute(const unit_attribute_t* attr, const string* names, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        if (strcmp(attr->name, names[i].c_str()) == 0)
            return false;
    return true;
}

// Scales from 1024 x 768 to the given size: at 1920 x 1080, x 512 becomes 960 and y 384 becomes
// 540. The y axis is not turned over.
void view_u::uiref2view(rect_t* out, const ui_rect_t& in, int width, int height)
{
    out->left = in.left * width / 1024;
    out->right = in.right * width / 1024;
    out->top = in.top * height / 768;
    out->bottom = in.bottom * height / 768;
}

// view stays the original sender all the way up. At the top of the chain false means that nobody
// handled the action.
bool view_u::action(view_u* view, action_type_t code, act_param_t* param)
{
    view_u* p = my_parent.get();
    return p ? p->action(view, code, param) : false;
}

view_u* view_u::next_focus(view_u* view)
{
    view_u* p = my_parent.get();
    return p ? p->next_focus(view) : nullptr;
}

view_u* view_u::prev_focus(view_u* view)
{
    view_u* p = my_parent.get();
    return p ? p->prev_focus(view) : nullptr;
}

void view_u::handle_tab(event_t* event)
{
    ctrl_callback_t classify = get_ctrlcallback();
    int bits = classify ? classify(event) : 0;
    view_u* found;
    // Shift+Tab is tested first, so it wins when the callback sets both bits.
    if (bits & CTRL_SHIFT_TAB)
        found = prev_focus(this);
    else if (bits & CTRL_TAB)
        found = next_focus(this);
    else
        return;
    if (found)
        if (window_u* w = root_window())
            w->focus(found);
    // A tab event is used up even when no view was found to take the focus; other events leave
    // above, still alive.
    event->consume();
}

bool view_u::mouse_step(event_t* event, const ui_rect_t& hit, bool own_window)
{
    view_mouse_routes_t routes{this};
    return ui::mouse_step(routes, m_mouse, event, hit, own_window);
}

void view_u::handle_event(event_t* event)
{
    if (!event->alive() || !is_active())
        return;
    if (m_focused) {
        handle_tab(event);
        if (!event->alive())
            return;
    }
    if (event->type == EV_KEY) {
        act_param_t p;
        // The scan code fills the low 16 bits and the modifiers start at bit 16: code 0x1E with
        // modifiers 2 gives 0x2001E.
        p.value = event->key.code | (int(event->key.modifiers) << 16);
        if (send(event->key.pressed ? act_key_down : act_key_up, &p))
            event->consume();
        return;
    }
    if (event->type == EV_PAD) {
        act_param_t p;
        bool done;
        // Zero buttons mark a direction change, sent as four flags in the order left, right, up,
        // down.
        if (event->pad.buttons) {
            p.value = event->pad.buttons;
            done = send(event->pad.pressed ? act_pad_down : act_pad_up, &p);
        } else {
            p.bytes[0] = event->pad.left, p.bytes[1] = event->pad.right;
            p.bytes[2] = event->pad.up, p.bytes[3] = event->pad.down;
            done = send(act_pad_direction, &p);
        }
        if (done)
            event->consume();
        return;
    }
    if (event->type != EV_MOUSE)
        return;
    view_mouse_routes_t routes{this};
    // A set area replaces the coords as the rectangle the mouse is tested against.
    view_mouse_event(routes, m_mouse, event, m_area_set ? get_area() : get_coords());
}

}  // namespace ui
}  // namespace morva
