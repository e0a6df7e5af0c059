// interface groups: children, lookup by id, fitting, and visibility passed down the tree
#include "mvshared/ui/group.h"

#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// Passes calls such as setup, handler, offset and notify from a group down to the child views it
// owns, while size changes travel the other way. A change sets the dirty mark on the group and on
// the groups above it, and each group's handler refits later through group_update. Hiding or
// deactivating first takes the window's grabs away from descendants, then tells the children.
// Child slots may be empty, so the loops test each pointer before using it.
MV_UNIT_DEFINE_NAMED(group_u, "ui::group_u",
    MV_ATTR(fitting, UA_BOOL, nullptr),
    MV_ATTR(my_children, UA_OWNED_ARRAY, nullptr))

group_u::group_u(unit_system_t* system) : view_u(system)
{
    render_flags = 0;
}

void group_u::destroy()
{
    _destroy_attributes(unit_descriptor);
    view_u::destroy();
}

int group_u::find_child(const view_u* view) const
{
    for (unsigned i = 0; i < my_children.count(); ++i)
        if (my_children[i].raw() == view)
            return int(i);
    return -1;
}

view_u* group_u::add_child(owner_ptr_t<view_u>& child)
{
    view_u* v = child.get();
    if (!v)
        return nullptr;
    // Growing the array comes before release(), so when memory runs out the caller still owns the
    // view.
    if (!my_children.resize(my_children.count() + 1))
        return nullptr;
    my_children.last().set(child.release());
    v->my_parent = this;
    return v;
}

owner_ptr_ret_t<view_u> group_u::unlink_child(view_u* view)
{
    int i = find_child(view);
    if (i < 0)
        return nullptr;
    // The slot gives up ownership before it is removed, so the removal drops an empty slot and not
    // the view being handed out.
    owner_ptr_ret_t<view_u> out(static_cast<view_u*>(my_children[unsigned(i)].release().take()));
    my_children.remove(unsigned(i));
    if (out.get())
        out.get()->my_parent.clear();
    return out;
}

void group_u::remove_child(view_u* view)
{
    int i = find_child(view);
    if (i < 0)
        return;
    // The parent link is cleared while the view still exists; after the removal it may be gone.
    if (view_u* v = my_children.get(unsigned(i)))
        v->my_parent.clear();
    my_children.remove(unsigned(i));
}

void group_u::reparent_children()
{
    for (unsigned i = 0; i < my_children.count(); ++i)
        if (view_u* c = my_children.get(i)) {
            c->my_parent = this;
            if (c->is_group())
                static_cast<group_u*>(c)->reparent_children();
        }
}

view_u* group_u::get(unsigned wanted, bool public_only)
{
    // The group itself is tested first, then the children in order until one matches. A nested
    // group that answers null does not end the search; the next sibling is tried.
    view_u* candidate = id == wanted ? this : nullptr;
    for (unsigned i = 0; !candidate && i < my_children.count(); ++i) {
        view_u* c = my_children.get(i);
        if (!c)
            continue;
        if (c->is_group())
            candidate = static_cast<group_u*>(c)->get(wanted, true);
        else if (c->id == wanted)
            candidate = c;
    }
    // The group's own match is exempt from the public test. Nested groups are searched with
    // public_only set, whatever the caller passed.
    if (candidate && public_only && candidate != this && !public_component(candidate))
        return nullptr;
    return candidate;
}

bool group_u::has_child(const view_u* view) const
{
    for (unsigned i = 0; i < my_children.count(); ++i) {
        view_u* c = my_children.get(i);
        if (!c)
            continue;
        if (c == view || (c->is_group() && static_cast<group_u*>(c)->has_child(view)))
            return true;
    }
    return false;
}

bool group_u::public_component(view_u*)
{
    // The question climbs from parent to parent, each group passing itself, and the topmost group
    // ends it with true. An override anywhere on the way can answer false.
    group_u* p = parent();
    return !p || p->public_component(this);
}

void group_u::setup()
{
    set_area(get_coords(), true);
    // The count starts with all children, public or not. With 3 children of which 2 are public,
    // the first handler call finds 2 against 3 and reports a change; with 3 public ones it stays
    // quiet.
    m_public_count = my_children.count();
    for (unsigned i = 0; i < my_children.count(); ++i)
        if (view_u* c = my_children.get(i))
            c->setup();
    view_u::setup();
}

void group_u::handler()
{
    view_u::handler();
    unsigned count = 0;
    for (unsigned i = 0; i < my_children.count(); ++i)
        if (view_u* c = my_children.get(i)) {
            // Children run before the refit below, so it works with the coordinates they have just
            // set, and a mark they raise is handled in the same call.
            c->handler();
            if (c->is_public())
                ++count;
        }
    if (count != m_public_count) {
        m_public_count = count;
        group_changed();
        changed(16);
    }
    if (m_group_dirty)
        group_update();
}

void group_u::group_changed()
{
    m_group_dirty = true;
    if (group_u* p = parent())
        p->group_changed();
}

void group_u::group_update()
{
    if (!m_group_dirty)
        return;
    if (fitting) {
        bool first = true;
        for (unsigned i = 0; i < my_children.count(); ++i) {
            view_u* c = my_children.get(i);
            if (!c)
                continue;
            if (c->is_group())
                static_cast<group_u*>(c)->group_update();
            ui_rect_t r = c->get_coords();
            // The first child's rectangle replaces the old one, which lets the group shrink; later
            // ones are united with it. Children spanning 0 to 10 and 20 to 30 give 0 to 30.
            // Without children the old coordinates stay.
            if (!first) {
                ui_rect_t u = get_coords();
                u.unite(r);
                r = u;
            }
            first = false;
            set_coords(r, true);
        }
    }
    set_area(get_coords(), true);
    m_group_dirty = false;
}

void group_u::set_fitting(bool on)
{
    fitting = on;
    setup_fitting();
}

void group_u::setup_fitting()
{
    // Turning fitting on only marks the group, and the next handler call does the work. Turning it
    // off takes the current coordinates as the area at once.
    if (fitting)
        group_changed();
    else
        set_area(get_coords(), true);
}

void group_u::offset(float dx, float dy, int what)
{
    for (unsigned i = 0; i < my_children.count(); ++i)
        if (view_u* c = my_children.get(i))
            c->offset(dx, dy, what);
    // A fitting group gets its rectangle from its children, so moving them is enough.
    if (!fitting)
        view_u::offset(dx, dy, what);
    if (group_u* p = parent(); p && (what & 2))
        p->group_changed();
}

void group_u::prepare_for_save()
{
    for (unsigned i = 0; i < my_children.count(); ++i)
        if (view_u* c = my_children.get(i))
            c->prepare_for_save();
}

bool group_u::editable_attribute(const unit_attribute_t* attr)
{
    // The length passed below must match this list, so change both together.
    static const string names[] = {"area_l", "area_r", "area_t", "area_b", "tooltip", "tab", "p2p_zml"};
    return check_editable_attribute(attr, names, 7) && view_u::editable_attribute(attr);
}

void group_u::notify(unsigned what)
{
    view_u::notify(what);
    // Just the top four bits go down the tree: 0x20000001 reaches the children as 0x20000000,
    // while 0x0FFFFFFF stops here.
    if (what >= 0x10000000)
        for (unsigned i = 0; i < my_children.count(); ++i)
            if (view_u* c = my_children.get(i))
                c->notify(what & 0xF0000000);
}

void group_u::release_descendant_grabs(bool)
{
    window_u* w = root_window();
    if (!w)
        return;
    // All three holders are read before the first release, so a release cannot change which views
    // the later tests look at.
    view_u* held[3] = {w->focus_view(), w->input_view(), w->mouse_view()};
    if (held[0] && held[0] != w && has_child(held[0]))
        w->grab_focus(held[0], false);
    if (held[1] && held[1] != w && has_child(held[1]))
        w->grab_input(held[1], false);
    if (held[2] && held[2] != w && has_child(held[2]))
        w->grab_mouse(held[2], false);
}

bool group_u::show(bool on)
{
    if (m_visible == on)
        return m_visible;
    // Grabs are released while the group still counts as visible, before the base class changes
    // its state.
    if (!on)
        release_descendant_grabs(true);
    bool old = view_u::show(on);
    // Direct children are enough here, since a nested group's notify passes this bit on to its own
    // children.
    for (unsigned i = 0; i < my_children.count(); ++i)
        if (view_u* c = my_children.get(i))
            c->notify(0x20000000);
    return old;
}

bool group_u::activate(bool on)
{
    if (m_active == on)
        return m_active;
    if (!on)
        release_descendant_grabs(true);
    bool old = view_u::activate(on);
    for (unsigned i = 0; i < my_children.count(); ++i)
        if (view_u* c = my_children.get(i))
            c->notify(0x10000000);
    return old;
}

}  // namespace ui
}  // namespace morva
