// interface manager: the process, its window lists, insertion, showing, hiding, ordering, focus and the deferred queue
#include "mvshared/ui/ui_manager.h"

#include <cmath>
#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/window_file.h"

namespace morva {
namespace ui {

namespace {

// Set by the constructor and cleared by the destructor. Apart from init and the list helpers, the
// free functions below fetch it through manager_t::get() on each call and, without a manager, do
// nothing or return null, zero or false.
manager_t* g_manager = nullptr;
cmd_t ui_cmd("ui", command);

bool matches(const window_u* w, const string& window_class, const string& name)
{
    return (window_class.is_empty() || w->window_class == window_class) && (name.is_empty() || w->window_name == name);
}

// Called with false when a window is shown and with true when it is hidden or forgotten dead.
// Changing WF_KEEP_IMPULSES on a visible window would leave one of the two calls without its
// partner.
void impulses(const window_u* w, bool on)
{
    if (!(w->window_flags & WF_KEEP_IMPULSES) && inp_handle_impulses)
        inp_handle_impulses(on);
}

// True tells the caller to stop, because the operation now waits for run_deferred. wshow, whide,
// worder and wremove ask this before they touch a list, so the lists keep their order during a
// dispatch. Focus and capture changes do not pass through here and take effect at once.
bool defer(manager_t* m, window_u* w, int kind, unsigned show_flags, bool bottom)
{
    if (!m->dispatching)
        return false;
    // A failed resize still returns true: the operation is dropped with an error rather than run
    // in the middle of the dispatch.
    if (!m->deferred.resize(m->deferred.count() + 1)) {
        m->error("Cannot queue a window operation.");
        return true;
    }
    deferred_t& d = m->deferred.last();
    d.kind = kind;
    d.window = w;
    d.show_flags = show_flags;
    d.bottom = bottom;
    w->window_flags |= WF_DEFERRED;
    return true;
}

// Removes a window from the lists whether or not it is still alive: a window that
// dies while events are dispatched is forgotten once the dispatch is over.
void forget(manager_t* m, window_u* window)
{
    if (list_find(m->self_managed_windows, window) >= 0) {
        list_remove(m->self_managed_windows, window);
    } else {
        // A live window goes through whide, which passes the focus on and puts the window into the
        // hidden list; that is why the removal from the hidden list has to come after this block.
        // A dead one is only unlinked and gets no further show or action calls.
        if (list_find(m->visible_windows, window) >= 0) {
            if (window->is_alive()) {
                whide(window);
            } else {
                list_remove(m->visible_windows, window);
                impulses(window, true);
            }
        }
        list_remove(m->hidden_windows, window);
    }
    // raw() is compared because the window may already be dead. After whide the focus has normally
    // moved on, so this matters mainly for a window that skipped whide.
    if (m->focused_window.raw() == window)
        m->focused_window.clear();
    if (m->captured_window.raw() == window)
        m->captured_window.clear();
    if (m->splash_window.raw() == window)
        m->splash_window.clear();
}

}  // namespace

int list_find(const window_list_t& list, const window_u* window)
{
    for (unsigned i = 0; i < list.count(); ++i)
        if (list[i].raw() == window)
            return int(i);
    return -1;
}

// An index equal to the count appends and a larger one fails. Entries from index on move back by
// one, last first so that none is overwritten: inserting at 1 into three entries moves 2 to 3,
// then 1 to 2, and fills 1.
bool list_insert(window_list_t& list, unsigned index, window_u* window)
{
    if (index > list.count() || !list.resize(list.count() + 1))
        return false;
    for (unsigned i = list.count() - 1; i > index; --i)
        list[i] = std::move(list[i - 1]);
    list[index].clear();
    list[index] = window;
    return true;
}

bool list_remove(window_list_t& list, const window_u* window)
{
    int i = list_find(list, window);
    if (i < 0)
        return false;
    list.remove(unsigned(i));
    return true;
}

manager_t::manager_t() : vprocess_t(-1000)
{
    set_name("__ui::process");
    g_manager = this;
    set_ctrlcallback(default_ctrlcallback);
    if (_cmd_register_command)
        _cmd_register_command(&ui_cmd, CMD_IMMEDIATE);
}

manager_t::~manager_t()
{
    // Released while g_manager still points here, so anything that runs during the release can
    // still reach the manager.
    release_all();
    // Unregistering goes by name: only this manager's own record is taken away.
    if (cmd_unregister_command && cmd_get && cmd_get(string(ui_cmd.name)) == &ui_cmd)
        cmd_unregister_command(&ui_cmd);
    if (g_manager == this)
        g_manager = nullptr;
}

manager_t* manager_t::get() { return g_manager; }

void manager_t::system()
{
    if (state == VPROCESS_TERMINATE_REQUESTED)
        release_all();
    vprocess_t::system();
}

// Clears without hiding windows or sending focus actions. Both a terminate request and the
// destructor come here, and a second call finds everything empty already. Slots are emptied before
// pointer_high returns to 0, so the two agree afterwards.
void manager_t::release_all()
{
    self_managed_windows.clear();
    visible_windows.clear();
    hidden_windows.clear();
    focused_window.clear();
    captured_window.clear();
    splash_window.clear();
    deferred.clear();
    pointer_current = -1;
    for (owner_ptr_t<window_u>& p : pointers)
        p.clear();
    pointer_high = 0;
    command_windows.clear();
}

// The list runs front to back: topmost windows, ordinary ones, then bottommost ones. With T
// topmost, A and B ordinary and Z bottommost in the order T A B Z, an ordinary window goes to
// index 1, or to index 3 with bottom set. The window must not be in the list already, or it would
// appear twice.
void manager_t::place_visible(window_u* window, bool bottom)
{
    // A bottommost window takes the bottom path even when the front was asked for, which puts it
    // at the front of the bottommost band. This path never changes the focus.
    bottom |= (window->window_flags & WF_BOTTOMMOST) != 0;
    unsigned n = visible_windows.count();
    unsigned index = 0;
    if (bottom) {
        while (index < n && !(visible_windows[index].raw()->window_flags & WF_BOTTOMMOST))
            ++index;
        list_insert(visible_windows, index, window);
        return;
    }
    bool focus = !(window->window_flags & WF_NO_FOCUS);
    while (index < n && (visible_windows[index].raw()->window_flags & WF_TOPMOST)) {
        // The new window takes the focus only if it accepts focus itself and each topmost window
        // in front of it refuses focus.
        focus &= (visible_windows[index].raw()->window_flags & WF_NO_FOCUS) != 0;
        ++index;
    }
    list_insert(visible_windows, index, window);
    if (focus)
        wfocus(window);
}

void manager_t::run_deferred()
{
    // Cleared first, since otherwise the calls below would go through defer again and queue
    // themselves instead of running.
    dispatching = false;
    if (!deferred.count())
        return;
    // The operations may queue again (a recache from a handler); they work on a copy.
    array_dyn_t<deferred_t> work;
    // If the copy cannot be allocated, the operations stay in the queue.
    if (!work.resize(deferred.count()))
        return;
    for (unsigned i = 0; i < deferred.count(); ++i)
        work[i] = std::move(deferred[i]);
    deferred.clear();
    for (deferred_t& d : work) {
        window_u* w = d.window.raw();
        if (!w)
            continue;
        w->window_flags &= ~WF_DEFERRED;
        switch (d.kind) {
        // A null from get() makes these three return early, while removal works with the raw
        // pointer so that a dead window still leaves the lists.
        case deferred_t::SHOW: wshow(d.window.get(), d.show_flags); break;
        case deferred_t::REORDER: worder(d.window.get(), d.bottom); break;
        case deferred_t::HIDE: whide(d.window.get()); break;
        default: forget(this, w); break;
        }
    }
}

// False means only that the manager could not be created; a missing template manager unit is
// reported and still gives true. A second call keeps the existing manager and loads the templates
// again.
bool init()
{
    manager_t* m = manager_t::get();
    if (!m) {
        m = new (std::nothrow) manager_t;
        if (!m) {
            error("[ui] Cannot create the interface manager.");
            return false;
        }
        if (process_add)
            process_add(m, nullptr);
    }
    unit_t* unit = unit_system_t::find_unit(template_manager_u::manager_name);
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &template_manager_u::unit_descriptor)) {
        m->error("Cannot find template manager unit !");
        return true;
    }
    static_cast<template_manager_u*>(unit)->load_ui_templates();
    return true;
}

owner_ptr_ret_t<window_u> winsert(const string& window_class, const string& name, unsigned flags, const string& script)
{
    manager_t* m = manager_t::get();
    if (!m)
        return nullptr;
    owner_ptr_ret_t<window_u> result = load_window_file(script);
    window_u* w = result.get();
    if (!w) {
        m->error("Failed to load ui script '%s'", script.c_str());
        return nullptr;
    }
    // Class, name and flags are set before setup so that it can see them. The flags replace
    // whatever the window file gave.
    w->window_class.copy(window_class);
    w->window_name.copy(name);
    w->window_flags = flags;
    w->setup();
    if (flags & WF_SELF_MANAGED) {
        // A self-managed window is shown at once and stays out of the visible list, so the
        // ordering and focus rules of place_visible do not reach it. Other windows wait in the
        // hidden list for wshow.
        w->show(true);
        list_insert(m->self_managed_windows, 0, w);
    } else {
        w->activate(false);
        list_insert(m->hidden_windows, 0, w);
    }
    return result;
}

void wshow(window_u* window, unsigned flags)
{
    manager_t* m = manager_t::get();
    if (!window || !m || defer(m, window, deferred_t::SHOW, flags, false))
        return;
    if (list_find(m->visible_windows, window) >= 0 || list_find(m->self_managed_windows, window) >= 0)
        return;
    if (!window->window_class.is_empty()) {
        // At most one window of a named class stays visible. whide takes the entry out of the
        // list, so the index advances only when nothing was hidden.
        for (unsigned i = 0; i < m->visible_windows.count();) {
            window_u* other = m->visible_windows[i].get();
            if (other && other->window_class == window->window_class)
                whide(other);
            else
                ++i;
        }
    }
    list_remove(m->hidden_windows, window);
    m->place_visible(window, (flags & SF_BOTTOM) != 0);
    impulses(window, false);
    window->activate(true);
    if (flags & SF_CENTRE) {
        // Centres within the 1024 by 768 reference space, with y growing upwards, and rounds down
        // to whole units. A window from 10 to 311 is 301 wide: floor(723 / 2) is 361, so it moves
        // by 351.
        float width = window->coords_r - window->coords_l;
        float height = window->coords_t - window->coords_b;
        window->offset(std::floor((1024.0f - width) / 2) - window->coords_l,
                       std::floor((768.0f - height) / 2) - window->coords_b, 3);
    }
    window->show(true);
    m->mouse_x = m->mouse_y = -1.0f;
}

// Works only on windows in the visible list; for others nothing changes, so hiding twice sends no
// second impulse call.
void whide(window_u* window)
{
    manager_t* m = manager_t::get();
    if (!window || !m || defer(m, window, deferred_t::HIDE, 0, false))
        return;
    if (!list_remove(m->visible_windows, window))
        return;
    list_insert(m->hidden_windows, 0, window);
    impulses(window, true);
    window->show(false);
    if (m->focused_window.raw() != window)
        return;
    // The focus passes to the frontmost remaining window that accepts it. The hidden window has
    // already left the list, so it cannot be picked again; with no candidate the focus becomes
    // empty.
    window_u* next = nullptr;
    for (ref_ptr_t<window_u>& r : m->visible_windows) {
        window_u* w = r.get();
        if (w && !(w->window_flags & WF_NO_FOCUS)) {
            next = w;
            break;
        }
    }
    window->action(next, act_window_unfocused, nullptr);
    m->focused_window = next;
    if (next)
        next->action(next, act_window_focused, nullptr);
}

void worder(window_u* window, bool bottom)
{
    manager_t* m = manager_t::get();
    if (!window || !m || defer(m, window, deferred_t::REORDER, 0, bottom))
        return;
    if (!list_remove(m->visible_windows, window))
        return;
    // Moving to the front can also take the focus, by the rule in place_visible; moving to the
    // back leaves the focus where it is.
    m->place_visible(window, bottom);
    m->mouse_x = m->mouse_y = -1.0f;
}

void wremove(window_u* window)
{
    manager_t* m = manager_t::get();
    if (!window || !m || defer(m, window, deferred_t::REMOVE, 0, false))
        return;
    forget(m, window);
}

void wfocus(window_u* window)
{
    manager_t* m = manager_t::get();
    if (!m)
        return;
    window_u* old = m->focused_window.get();
    if (old == window)
        return;
    // The old window is told before focused_window changes, so wfocused() called from its handler
    // still returns the old window. A null window just takes the focus away.
    if (old)
        old->action(window, act_window_unfocused, nullptr);
    m->focused_window = window;
    if (window)
        window->action(window, act_window_focused, nullptr);
}

window_u* wfocused()
{
    manager_t* m = manager_t::get();
    return m ? m->focused_window.get() : nullptr;
}

window_u* wget(const char* window_class, const char* name, bool visible_only)
{
    manager_t* m = manager_t::get();
    if (!m)
        return nullptr;
    string c(window_class), n(name);
    if (!visible_only)
        for (ref_ptr_t<window_u>& r : m->hidden_windows)
            if (window_u* w = r.get(); w && matches(w, c, n))
                return w;
    for (ref_ptr_t<window_u>& r : m->visible_windows)
        if (window_u* w = r.get(); w && matches(w, c, n))
            return w;
    return nullptr;
}

bool wcapture(window_u* window)
{
    manager_t* m = manager_t::get();
    if (!m)
        return false;
    if (window) {
        // Tested with get(), so a capture whose window get() no longer returns counts as none and
        // can be replaced.
        if (m->captured_window.get())
            return false;
        m->captured_window = window;
        return true;
    }
    if (!m->captured_window.get())
        return false;
    m->captured_window.clear();
    return true;
}

window_u* wcaptured()
{
    manager_t* m = manager_t::get();
    return m ? m->captured_window.get() : nullptr;
}

void set_splash(window_u* window)
{
    if (manager_t* m = manager_t::get())
        m->splash_window = window;
}

void set_viewport_rect(const rect_t& rect)
{
    if (manager_t* m = manager_t::get())
        m->viewport = rect;
}

unsigned visible_count()
{
    manager_t* m = manager_t::get();
    return m ? m->visible_windows.count() : 0;
}

// Null for an index past the end, and also for an entry whose window get() no longer returns,
// although visible_count still counts that entry.
window_u* visible_at(unsigned index)
{
    manager_t* m = manager_t::get();
    return m && index < m->visible_windows.count() ? m->visible_windows[index].get() : nullptr;
}

unsigned hidden_count()
{
    manager_t* m = manager_t::get();
    return m ? m->hidden_windows.count() : 0;
}

unsigned self_managed_count()
{
    manager_t* m = manager_t::get();
    return m ? m->self_managed_windows.count() : 0;
}

}  // namespace ui
}  // namespace morva
