// interface frame: updating and drawing the windows, turning the host's input into events and dispatching them
#include <cmath>

#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/ui_manager_proc.h"

namespace morva {
namespace ui {

namespace {

// Runs one interface frame: windows are updated and drawn, then the host's input is read into a
// ring of events and dispatched. Since drawing comes before input, what an event changes is seen
// in the next frame at the earliest. While a splash window exists it alone is updated, drawn and
// given events. The render context is current only for the length of the frame, and a separate
// override serves a single window's handler.
r_context_t* g_override = nullptr;

// The living windows of a list, held while their handlers may change the list.
void snapshot(const window_list_t& list, window_list_t* out)
{
    out->clear();
    for (const ref_ptr_t<window_u>& r : list)
        if (window_u* w = r.get())
            out->append(ref_ptr_t<window_u>(w));
}

}  // namespace

r_context_t* context()
{
    if (g_override)
        return g_override;
    manager_t* m = manager_t::get();
    return m ? m->current_context : nullptr;
}

void set_context(r_context_t* c)
{
    if (manager_t* m = manager_t::get())
        m->current_context = c;
}

void wadvance3d(r_context_t* c, window_u* window)
{
    if (!window)
        return;
    // The override takes precedence in context(), so the handler sees this context whatever the
    // manager holds.
    g_override = c;
    window->handler();
    g_override = nullptr;
}

void wdraw3d() {}

void manager_t::update()
{
    if (window_u* splash = splash_window.get()) {
        // A splash window that is not in the visible list is shown just for this call and hidden
        // again afterwards.
        bool shown = list_find(visible_windows, splash) >= 0;
        if (!shown)
            wshow(splash, 0);
        splash->handler();
        if (!shown)
            whide(splash);
        return;
    }
    window_list_t windows;
    snapshot(visible_windows, &windows);
    // The unsigned index is tested before it is lowered, so 3 windows are visited as 2, 1, 0 and
    // an empty list is skipped. The null test is needed because an earlier handler may have
    // destroyed a window in the snapshot.
    for (unsigned i = windows.count(); i-- > 0;)
        if (window_u* w = windows[i].get())
            w->handler();
    if (window_u* p = pget(unsigned(pointer_current)))
        p->handler();
}

void manager_t::draw()
{
    r_context_t* c = current_context;
    if (!c)
        return;
    int32_t width = 0, height = 0;
    c->get_size(&width, &height);
    viewport_t view;
    view.rect = {0.0f, float(width), float(height), 0.0f};
    view.orthographic = 1;
    // Windows are drawn in the manager's viewport units, the same ones read_input converts the
    // cursor to, whatever the pixel size of the context.
    view.ortho_rect = viewport;
    view.near_plane = -1.0f;
    view.far_plane = 1.0f;
    c->viewport(&view);
    gfx_view_push(&view);
    gfx_camera_push();
    gfx_camera_identity();
    if (window_u* splash = splash_window.get()) {
        bool shown = list_find(visible_windows, splash) >= 0;
        if (!shown)
            wshow(splash, 0);
        splash->draw(nullptr);
        if (!shown)
            whide(splash);
    } else {
        window_list_t windows;
        snapshot(visible_windows, &windows);
        // The list is drawn from its end, so the window at index 0 lands on top; dispatch offers
        // it events first. The pointer is drawn after all of them.
        for (unsigned i = windows.count(); i-- > 0;)
            if (window_u* w = windows[i].get())
                w->draw(nullptr);
        if (window_u* p = pget(unsigned(pointer_current)))
            p->draw(nullptr);
    }
    // The pops mirror the pushes above in reverse order, and both branches must reach them.
    gfx_camera_pop();
    gfx_view_pop();
    c->vertex_stream(nullptr);
    c->index_stream(nullptr);
}

bool manager_t::queue_event(const event_t& event)
{
    // A full ring and an empty one have equal read and write positions, so the separate count
    // tells them apart. When full, the new event is dropped and the queued ones are kept.
    if (event_count >= EVENT_RING_SIZE) {
        ++events_dropped;
        return false;
    }
    events[event_write] = event;
    event_write = (event_write + 1) % EVENT_RING_SIZE;
    ++event_count;
    return true;
}

void manager_t::read_input()
{
    if (inp_cursor_info) {
        float cx = 0.0f, cy = 0.0f;
        inp_cursor_info(&cx, &cy);
        // The host's cursor runs from -1 to 1. In a viewport from 0 to 640, cx = 0.5 gives 640 *
        // 1.5 / 2 = 480.
        float x = viewport.left + std::fabs(viewport.right - viewport.left) * (cx + 1.0f) / 2.0f;
        float y = viewport.bottom + std::fabs(viewport.top - viewport.bottom) * (cy + 1.0f) / 2.0f;
        // A resting cursor queues nothing. The position is stored before the buttons are read, so
        // clicks below carry this frame's position.
        if (x != mouse_x || y != mouse_y) {
            mouse_x = x;
            mouse_y = y;
            event_t e;
            e.type = EV_MOUSE;
            e.mouse = {x, y, 0, false, false, 0};
            queue_event(e);
        }
    }
    while (const inp_keycode_t* k = inp_fetch_keycode ? inp_fetch_keycode() : nullptr) {
        event_t e;
        if (k->type == INP_KC_KEY) {
            e.type = EV_KEY;
            // The cast through uint8_t prevents sign extension: a character of -28 is stored as
            // 228.
            e.key = {k->down != 0, k->key.code, uint32_t(uint8_t(k->key.character)), k->key.modifiers};
        } else if (k->type == INP_KC_MOUSE) {
            e.type = EV_MOUSE;
            e.mouse = {mouse_x, mouse_y, k->mouse.buttons, k->down != 0, k->mouse.wheel != 0, uint8_t(k->mouse.modifiers)};
        } else if (k->type == INP_KC_JOYSTICK) {
            bool now[4];
            for (int i = 0; i < 4; ++i)
                now[i] = k->joystick.pov[i] != 0;
            e.type = EV_PAD;
            // A direction is reported only in the record where it goes from released to held, so
            // holding it does not repeat. The old state may be overwritten only after this
            // comparison.
            e.pad = {now[0] && !pad_state[0], now[1] && !pad_state[1], now[2] && !pad_state[2],
                     now[3] && !pad_state[3], k->down != 0, int(k->joystick.buttons)};
            for (int i = 0; i < 4; ++i)
                pad_state[i] = now[i];
        } else {
            continue;
        }
        queue_event(e);
    }
}

void manager_t::dispatch(event_t* e)
{
    if (window_u* splash = splash_window.get()) {
        splash->handle_event(e);
        return;
    }
    // Only plain movement, with no button and no wheel, drags the pointer window along.
    if (pointer_current >= 0 && e->type == EV_MOUSE && e->mouse.buttons == 0 && !e->mouse.wheel)
        pointer_follow(e->mouse.x, e->mouse.y);
    if (e->type == EV_MOUSE) {
        // A capturing window receives the mouse event alone, marked as direct.
        if (window_u* captured = captured_window.get()) {
            e->direct = true;
            captured->handle_event(e);
            return;
        }
        // This walk uses the live list and not a snapshot. The mark is set before it and
        // run_deferred follows it, so the loop must not return early.
        dispatching = true;
        bool blocked = false;
        for (unsigned i = 0; i < visible_windows.count(); ++i) {
            window_u* w = visible_windows[i].get();
            if (!w || (w->window_flags & WF_NO_FOCUS))
                continue;
            // After a capturing or modal window only event filters further down still get the
            // event. With a modal window at 0, a plain one at 1 and a filter at 2, windows 0 and 2
            // receive it.
            if (blocked && !(w->window_flags & WF_EVENT_FILTER))
                continue;
            w->handle_event(e);
            if (w->capture_view() || (w->window_flags & WF_MODAL))
                blocked = true;
        }
        run_deferred();
        return;
    }
    if (e->type != EV_KEY && e->type != EV_PAD)
        return;
    dispatching = true;
    for (unsigned i = 0; i < visible_windows.count(); ++i) {
        window_u* w = visible_windows[i].get();
        // Keys and pad input go to the focused window and to event filters, in list order; modal
        // windows do not block them here.
        if (w && (w == focused_window.get() || (w->window_flags & WF_EVENT_FILTER)))
            w->handle_event(e);
    }
    run_deferred();
}

void manager_t::dispatch_events()
{
    while (event_count) {
        // The event is copied and its slot freed before dispatch, so a handler may queue another
        // one, which this same loop then handles.
        event_t e = events[event_read];
        event_read = (event_read + 1) % EVENT_RING_SIZE;
        --event_count;
        dispatch(&e);
    }
}

void process(r_context_t* c)
{
    manager_t* m = manager_t::get();
    if (!m || m->state != VPROCESS_RUNNING)
        return;
    // The earlier context is put back at the end, so the caller's setting survives the frame.
    r_context_t* previous = m->current_context;
    m->current_context = c;
    m->update();
    m->draw();
    m->read_input();
    if (m->events_dropped) {
        m->warning("The event ring is full: %u events of this frame dropped.", m->events_dropped);
        m->events_dropped = 0;
    }
    m->dispatch_events();
    m->current_context = previous;
}

void recache()
{
    manager_t* m = manager_t::get();
    if (!m)
        return;
    m->dispatching = true;
    for (window_list_t* list : {&m->self_managed_windows, &m->visible_windows, &m->hidden_windows})
        for (unsigned i = 0; i < list->count(); ++i)
            if (window_u* w = (*list)[i].get())
                w->notify(0x80000000u);
    // This bit is among those group_u::notify passes down, so nested views are reached too. The
    // pointers are held in their own array and are notified separately.
    m->run_deferred();
    for (owner_ptr_t<window_u>& p : m->pointers)
        if (window_u* w = p.get())
            w->notify(0x80000000u);
}

}  // namespace ui
}  // namespace morva
