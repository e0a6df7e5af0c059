// interface windows: life, handler, grabs, captures, showing, actions and drawing order
#include "mvshared/ui/window.h"

#include "mvcore/messages.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/layer_records.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml.h"

namespace morva {
namespace ui {

// Carries a window through its life and stands between its views and its handler. Setup builds the
// focus and layer lists that focus walking and drawing read later, then tells the handler; destroy
// tells the handler before it drops anything. Actions arrive in action(), which turns the window's
// own life codes into handler callbacks and passes the rest on. Grabs hold one view per kind of
// input, captures form a stack with the newest at index 0, and hiding or destroying the window
// empties both.
MV_UNIT_DEFINE_NAMED(window_u, "ui::window_u",
    MV_ATTR(clip_children, UA_BOOL, nullptr),
    MV_ATTR(window_handler, UA_OWNED, nullptr))

window_u::window_u(unit_system_t* system) : group_u(system)
{
    coords_l = 0, coords_r = 1024, coords_t = 768, coords_b = 0;
    m_visible = false;
}

window_u::~window_u()
{
    for (layer_t* l : m_layers)
        delete l;
    m_layers.clear();
    gfx_queue_free(m_queue);
}

// The handler is told while window_handler is still set, because action() finds it through
// get_handler(). Grabs and captures go next, while the views still exist to receive their notes,
// and the group with its children is destroyed last.
void window_u::destroy()
{
    if (is_alive()) {
        wremove(this);
        send(act_handler_destroyed, nullptr);
        dirty_cache(nullptr);
        release_grabs();
        pop_all_captures();
        m_focus_list.clear();
        m_layer_list.clear();
        m_capture_stack.clear();
        for (layer_t* l : m_layers)
            delete l;
        m_layers.clear();
        window_handler.clear();
        master_link.clear();
        gfx_queue_free(m_queue);
        m_queue = nullptr;
    }
    _destroy_attributes(unit_descriptor);
    group_u::destroy();
}

handler_u* window_u::get_handler() const
{
    // While a window file is read (and when reading it fails) the slot may still hold the
    // loader's placeholder: only a handler is one.
    unit_base_t* unit = window_handler.owner_ptr_base_t::get();
    // The order matters: the descriptor is read only from a unit that is neither null nor a
    // placeholder, and the cast below relies on the inheritance test.
    if (!unit || unit->is_proxy() || !unit_system_t::inherits_from(unit->get_descriptor(), &handler_u::unit_descriptor))
        return nullptr;
    return static_cast<handler_u*>(unit);
}

void window_u::setup()
{
    // foclist_build() only appends, so a second setup would list views twice without this;
    // layers_build() clears its own list.
    m_focus_list.clear();
    foclist_build(this);
    layers_build(nullptr);
    if (!m_queue)
        m_queue = gfx_queue_alloc();
    group_u::setup();
    m_set_up = true;
    if (get_handler())
        send(act_handler_created, nullptr);
}

void window_u::handler()
{
    group_u::handler();
    if (handler_u* h = get_handler())
        h->handler();
}

void window_u::notify(unsigned what)
{
    if (what & 0x80000000u)
        dirty_cache(nullptr);
    group_u::notify(what);
}

void window_u::changed(unsigned what)
{
    if (what & 1)
        dirty_cache(nullptr);
    // Either bit is enough, and with both set the action is still sent once.
    if (what & (16 | 64))
        send(act_window_changed, nullptr);
    view_u::changed(what);
}

bool window_u::show(bool on)
{
    if (m_visible == on)
        return m_visible;
    bool old = group_u::show(on);
    // The handler hears of the hiding before the grabs and captures go, so on_whide() can still
    // ask who held them.
    if (old && !on) {
        send(act_window_hidden, nullptr);
        release_grabs();
        pop_all_captures();
        reset_mouse();
    } else if (!old && on) {
        send(act_window_shown, nullptr);
    }
    return old;
}

bool window_u::action(view_u* view, action_type_t code, act_param_t* param)
{
    if (view == this) {
        // An index of -1 means nothing is saved. With pointer 2, entering saves 2 and hides it; a
        // second enter finds 2 saved and does not overwrite it with the hidden state; leaving
        // shows 2 again and resets to -1.
        if (code == act_mouse_enter && (window_flags & WF_HIDE_POINTER) && saved_pointer_index < 0) {
            saved_pointer_index = pindex();
            pshow(-1);
        } else if ((code == act_mouse_leave || code == act_window_hidden) && (window_flags & WF_HIDE_POINTER) &&
                   saved_pointer_index >= 0) {
            // A hidden window gives the pointer back whether or not it has a handler.
            pshow(saved_pointer_index);
            saved_pointer_index = -1;
        }
    }
    handler_u* h = get_handler();
    if (!h)
        return false;
    // The range test needs these codes to stay contiguous in the enumeration, with
    // act_window_unfocused as the one left for the default case. They return false, so a sender
    // never sees them as consumed.
    if (view == this && code >= act_handler_created && code <= act_window_unfocused) {
        switch (code) {
        case act_handler_created:
            // The link is set before on_wcreate() and cleared after on_wdestroy(), so both
            // callbacks can reach their window.
            h->window_link = this;
            h->on_wcreate();
            break;
        case act_handler_destroyed:
            h->on_wdestroy();
            h->window_link.clear();
            break;
        case act_window_shown: h->on_wshow(); break;
        case act_window_hidden: h->on_whide(); break;
        case act_window_focused: h->on_wfocus(); break;
        default: h->on_wunfocus(); break;
        }
        return false;
    }
    return h->handle(view, code, param);
}

// The old handler is dropped before the new type is looked up, so an unknown or unsuitable name
// leaves the window without one. Each path returns true; get_handler() tells whether a handler was
// made.
bool window_u::create_handler(const string& type_name)
{
    if (get_handler()) {
        send(act_handler_destroyed, nullptr);
        window_handler.clear();
    }
    if (type_name.length() == 0)
        return true;
    unit_system_t* system = unit_system_t::get_default();
    unit_base_t* unit = system ? system->create_unit(type_name) : nullptr;
    if (unit && !unit_system_t::inherits_from(unit->get_descriptor(), &handler_u::unit_descriptor)) {
        error("[ui] '%s' is not a handler class", type_name.c_str());
        unit_base_t::destroy_unowned(unit);
        unit = nullptr;
    }
    if (!unit)
        return true;
    window_handler.set(unit);
    static_cast<handler_u*>(unit)->window_link = this;
    send(act_handler_created, nullptr);
    return true;
}

void window_u::focus(view_u* view)
{
    if (!view)
        return;
    wfocus(this);
    view->focus(true);
}

// Taking a grab releases the other holder first; releasing acts only for the holder.
static void grab(ref_ptr_t<view_u>& slot, view_u* view, bool on, unsigned note)
{
    if (on) {
        view_u* old = slot.get();
        if (old == view)
            return;
        if (old) {
            // The slot is emptied before the note, so the old holder already finds itself released
            // when it reacts. The new view is stored afterwards and replaces whatever the reaction
            // put there.
            slot.clear();
            old->notify(note);
        }
        slot = view;
    } else if (view && slot.get() == view) {
        slot.clear();
        view->notify(note);
    }
}

// The last argument is the notify() bit sent to a view that loses the hold: 1 for focus, 2 for
// input, 4 for mouse. The end of a capture sends 8.
void window_u::grab_focus(view_u* view, bool on) { grab(m_focus_view, view, on, 1); }
void window_u::grab_input(view_u* view, bool on) { grab(m_input_view, view, on, 2); }
void window_u::grab_mouse(view_u* view, bool on) { grab(m_mouse_view, view, on, 4); }

void window_u::release_grabs()
{
    grab_input(input_view(), false);
    grab_focus(focus_view(), false);
    grab_mouse(mouse_view(), false);
}

void window_u::capture_events(view_u* view, bool on, bool exclusive)
{
    if (!view)
        return;
    if (on) {
        // The manager is told only when no live view captures yet; nested captures stay inside
        // this window's stack.
        if (!capture_view())
            wcapture(this);
        m_capture_exclusive = exclusive;
        if (!m_capture_stack.resize(m_capture_stack.count() + 1))
            return;
        // Shifts from the end so that no entry is overwritten: pushing C on [A, B] gives [C, A,
        // B].
        for (unsigned i = m_capture_stack.count() - 1; i > 0; --i)
            m_capture_stack[i] = std::move(m_capture_stack[i - 1]);
        m_capture_stack[0] = view;
        view_u* m = mouse_view();
        // A mouse or input holder outside the capturing view loses its grab, while one inside it
        // keeps it. The focus holder is left alone.
        if (m && m != view && !m->has_parent(view))
            grab_mouse(m, false);
        view_u* in = input_view();
        if (in && in != view && !in->has_parent(view))
            grab_input(in, false);
        return;
    }
    // Only the newest capture can be released; a request from a view deeper in the stack is
    // ignored.
    if (capture_view() != view)
        return;
    m_capture_stack.remove(0);
    view->notify(8);
    if (!m_capture_stack.count()) {
        wcapture(nullptr);
        m_capture_exclusive = false;
    }
}

void window_u::pop_all_captures()
{
    // Each pop removes one entry; an entry whose view died is dropped as well.
    while (m_capture_stack.count()) {
        view_u* v = capture_view();
        if (v) {
            capture_events(v, false, false);
        } else {
            m_capture_stack.remove(0);
            if (!m_capture_stack.count()) {
                wcapture(nullptr);
                m_capture_exclusive = false;
            }
        }
    }
}

void window_u::draw(r_queue_t* target)
{
    ui_rect_t clip = clip_children ? get_coords() : ui_rect_t{-UNBOUNDED, UNBOUNDED, UNBOUNDED, -UNBOUNDED};
    // A window drawn inside a view (a portal's child) stays within the scissor the view set.
    const zml_scissor_t& outer = zml_get_scissor();
    // Narrows clip to the outer scissor as a side effect. With nothing left to show, the handler's
    // pre_wdraw() and post_wdraw() are skipped too.
    if (outer.active && (!outer.not_empty || !clip.intersect(outer.rect)))
        return;
    handler_u* h = get_handler();
    if (h)
        h->pre_wdraw();
    zml_scissor(clip, target != nullptr);
    draw_layers(m_layers, clip, target, context(), m_queue, [&](layer_t* rec, bool precache, r_queue_t* queue) {
        // Views of one layer lie side by side in the layer list, so the walk starts at the
        // record's first view and stops at the first other layer code. An index of -1 becomes the
        // list's count, and the loop does not run.
        const int start = layer_list_index(rec->first);
        for (unsigned i = start < 0 ? m_layer_list.count() : unsigned(start); i < m_layer_list.count(); ++i) {
            view_u* v = m_layer_list[i].get();
            if (!v || v->layer != rec->code)
                break;
            if (precache && (v->render_flags & RF_PRECACHE))
                v->zml_precache();
            else if (!precache && (v->render_flags & RF_DRAW))
                v->draw(queue);
        }
    });
    zml_scissor_pop();
    if (h)
        h->post_wdraw();
}

}  // namespace ui
}  // namespace morva
