// entity interface manager: pointers, the frame (handlers, drawing, input into the event ring, dispatch) and 3D windows
#include <cmath>
#include <cstring>

#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/entity/ui_entity_manager.h"
#include "mvshared/ui/entity/ui_entity_view.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

namespace {

// Runs one frame of the interface and keeps the pointer windows. ui_process calls the window
// handlers, draws the windows back to front, turns host input into events in a ring and then
// dispatches them, so what an event changes is first drawn in the next frame. A splash window,
// when set, takes over handlers, drawing and events from the other windows. While an ordinary
// event is dispatched, busy makes window operations wait until it is done. context_3d is set just
// for the handler call in ui_wadvance3d, and ui_context prefers it to the frame's context.
r_context_t* context_3d = nullptr;

ui_window_t* pointer_window(int index)
{
    ui_entity_proc_t* m = ui_entity_proc();
    return m && index >= 0 && index < int(UI_POINTERS) ? ui_window_of(m->pointers[index]) : nullptr;
}

// Puts the pointer window's centre on the point.
void centre_on(ui_window_t* w, float x, float y)
{
    const float width = w->coords.right - w->coords.left;
    const float height = w->coords.top - w->coords.bottom;
    // offset takes a distance, so the current lower left corner is subtracted from the wanted one:
    // a window from 100 to 132 centred on x 500 must start at 484 and moves by 384.
    w->offset(x - width / 2 - w->coords.left, y - height / 2 - w->coords.bottom, 3);
}

void queue_event(ui_entity_proc_t* m, const ui::event_t& event)
{
    // One slot stays empty so that equal indices can mean an empty ring; it holds UI_EVENT_RING -
    // 1 events. When it is full, the new event is lost and the queued ones stay.
    const unsigned next = (m->event_write + 1) % UI_EVENT_RING;
    if (next == m->event_read) {
        m->warning("[ui] The event ring is full; an event is dropped.");
        return;
    }
    m->events[m->event_write] = event;
    m->event_write = next;
}

void read_input(ui_entity_proc_t* m)
{
    const rect_t& v = m->viewport;
    if (inp_cursor_info) {
        float cx = 0, cy = 0;
        inp_cursor_info(&cx, &cy);
        // The cursor comes as -1 to 1 and is mapped onto the viewport: from left 0 to right 1024,
        // cx 0 gives 512 and cx 0.5 gives 768.
        m->mouse_x = v.left + std::fabs(v.right - v.left) * (cx + 1.0f) / 2.0f;
        m->mouse_y = v.bottom + std::fabs(v.top - v.bottom) * (cy + 1.0f) / 2.0f;
    }
    // The last position is updated just when an event is sent, so a move made while the mouse is
    // blocked is reported after unblocking. A negative x means no known position.
    if ((m->mouse_x != m->last_mouse_x || m->mouse_y != m->last_mouse_y) && !m->blocked[UI_EVENTS_MOUSE] &&
        m->mouse_x >= 0) {
        m->last_mouse_x = m->mouse_x;
        m->last_mouse_y = m->mouse_y;
        ui::event_t e;
        e.type = ui::EV_MOUSE;
        e.mouse = {m->mouse_x, m->mouse_y, 0, false, false, 0};
        queue_event(m, e);
    }
    while (const inp_keycode_t* k = inp_fetch_keycode ? inp_fetch_keycode() : nullptr) {
        ui::event_t e;
        if (k->type == INP_KC_KEY) {
            const bool character = k->key.character != 0;
            if (m->blocked[character ? UI_EVENTS_CHAR : UI_EVENTS_KEY])
                continue;
            e.type = ui::EV_KEY;
            // Going through uint8_t keeps a character stored as -28 at 228 instead of widening it
            // to 4294967268.
            e.key = {k->down != 0, k->key.code, uint32_t(uint8_t(k->key.character)), k->key.modifiers};
        } else if (k->type == INP_KC_MOUSE) {
            if (m->blocked[UI_EVENTS_MOUSE])
                continue;
            e.type = ui::EV_MOUSE;
            e.mouse = {m->mouse_x, m->mouse_y, k->mouse.buttons, k->down != 0, k->mouse.wheel != 0,
                       uint8_t(k->mouse.modifiers)};
        } else {
            continue;
        }
        queue_event(m, e);
    }
}

void dispatch(ui_entity_proc_t* m, ui::event_t* e)
{
    if (ui_window_t* splash = ui_window_of(m->splash)) {
        splash->handle_event(e);
        return;
    }
    // From here defer queues show, hide, order and remove calls, which keeps them from changing
    // the visible list while it is walked below; ui_entity_run_deferred clears the flag and
    // carries them out.
    m->busy = true;
    if (e->type == ui::EV_MOUSE) {
        if (ui_window_t* p = pointer_window(m->pointer_shown))
            centre_on(p, e->mouse.x, e->mouse.y);
        if (ui_window_t* captured = ui_window_of(m->captured)) {
            e->direct = true;
            captured->handle_event(e);
        } else {
            // Front to back: the visible list runs in drawing order.
            bool blocked = false;
            for (vptrlist_node_t* node = m->visible.get_last(); node; node = node->prev) {
                ui_window_t* w = ui_window_of(static_cast<c_item_t*>(node->ptr));
                if (!w || (w->window_state & UI_WSTATE_NO_EVENTS) || (w->window_flags & UI_WF_NO_FOCUS))
                    continue;
                if (blocked && !(w->window_flags & UI_WF_EVENT_FILTER))
                    continue;
                w->handle_event(e);
                // Windows behind a modal or capturing one are skipped unless they are event
                // filters. The test follows the handler, so a capture taken during this very event
                // already counts.
                if ((w->window_flags & UI_WF_MODAL) || w->has_captures())
                    blocked = true;
            }
        }
    } else {
        // Events other than mouse events go to the focused window and to event filters, wherever
        // they stand in the list.
        for (vptrlist_node_t* node = m->visible.get_last(); node; node = node->prev) {
            c_item_t* item = static_cast<c_item_t*>(node->ptr);
            ui_window_t* w = ui_window_of(item);
            if (w && (item == m->focused || (w->window_flags & UI_WF_EVENT_FILTER)))
                w->handle_event(e);
        }
    }
    ui_entity_run_deferred();
}

// The visible windows in drawing order, each held with a reference, so that a window
// hidden or removed by another's handler or drawing is still safe to visit.
unsigned snapshot_visible(ui_entity_proc_t* m, c_item_t** items, unsigned max)
{
    unsigned n = 0;
    // Items past max, the frontmost ones, are left out, as are those whose add_ref fails. The
    // caller must release each item returned.
    for (vptrlist_node_t* node = m->visible.get_first(); node && n < max; node = node->next)
        if (static_cast<c_item_t*>(node->ptr)->add_ref())
            items[n++] = static_cast<c_item_t*>(node->ptr);
    return n;
}

void draw_all(ui_entity_proc_t* m)
{
    r_context_t* c = m->context;
    if (!c)
        return;
    int32_t width = 0, height = 0;
    c->get_size(&width, &height);
    viewport_t view;
    view.rect = {0.0f, float(width), float(height), 0.0f};
    view.orthographic = 1;
    // Interface units are scaled to the whole pixel area: a 1024 by 768 viewport on a 2048 by 1536
    // target gives two pixels a unit.
    view.ortho_rect = m->viewport;
    view.near_plane = -1.0f;
    view.far_plane = 1.0f;
    c->viewport(&view);
    gfx_view_push(&view);
    gfx_camera_push();
    gfx_camera_identity();
    if (ui_window_t* splash = ui_window_of(m->splash)) {
        splash->draw(nullptr);
    } else {
        c_item_t* items[256];
        const unsigned n = snapshot_visible(m, items, 256);
        for (unsigned i = 0; i < n; ++i) {
            // The reference keeps the item alive, yet the window may be gone by now, hence the
            // lookup on each turn.
            if (ui_window_t* w = ui_window_of(items[i]))
                w->draw(nullptr);
            items[i]->release();
        }
        if (ui_window_t* p = pointer_window(m->pointer_shown))
            p->draw(nullptr);
    }
    gfx_camera_pop();
    gfx_view_pop();
    if (m->queue) {
        gfx_queue_render(c, m->queue);
        gfx_queue_flush(m->queue);
    }
    c->vertex_stream(nullptr);
    c->index_stream(nullptr);
}

}  // namespace

c_item_t* ui_pinsert(unsigned index, const char* script)
{
    ui_entity_proc_t* m = ui_entity_proc();
    if (!m || index >= UI_POINTERS)
        return nullptr;
    c_item_t* block = ui_entity_load_block(script, 0);
    if (!block)
        return nullptr;
    c_item_t* item = ui_entity_block_window(block, script, "pointer");
    block->release();
    if (!item || !item->add_ref())
        return nullptr;
    ui_window_t* w = ui_window_of(item);
    w->ui_setup();
    // The old pointer goes once the new one has loaded, so a failed load leaves it in place. If it
    // was the shown one, nothing is shown until the next ui_pshow.
    ui_premove(index);
    ui::event_t place;
    place.type = ui::EV_MOUSE;
    place.mouse = {0, 0, 0, false, false, 0};
    w->handle_event(&place);
    w->show(false);
    m->pointers[index] = item;
    if (m->pointer_high < index + 1)
        m->pointer_high = index + 1;
    return item;
}

bool ui_premove(unsigned index)
{
    ui_entity_proc_t* m = ui_entity_proc();
    if (!m || index >= UI_POINTERS || !m->pointers[index])
        return false;
    // Hiding comes before the slot is cleared, because ui_pshow finds the window through the slot.
    if (m->pointer_shown == int(index))
        ui_pshow(-1);
    c_item_t* item = m->pointers[index];
    m->pointers[index] = nullptr;
    ui_entity_destroy_window(item, "pointer");
    item->release();
    // pointer_high is one past the highest filled slot: with slots 0 and 3 filled, removing 3
    // takes it from 4 to 1.
    while (m->pointer_high > 0 && !m->pointers[m->pointer_high - 1])
        --m->pointer_high;
    return true;
}

void ui_pshow(int index)
{
    ui_entity_proc_t* m = ui_entity_proc();
    if (!m || index == m->pointer_shown)
        return;
    if (ui_window_t* old = pointer_window(m->pointer_shown))
        old->show(false);
    // Cleared first so that a negative index or an empty slot leaves no pointer shown.
    m->pointer_shown = -1;
    if (ui_window_t* w = pointer_window(index)) {
        centre_on(w, m->mouse_x, m->mouse_y);
        w->show(true);
        m->pointer_shown = index;
    }
}

int ui_pindex()
{
    ui_entity_proc_t* m = ui_entity_proc();
    return m ? m->pointer_shown : -1;
}

c_item_t* ui_pget(unsigned index)
{
    ui_entity_proc_t* m = ui_entity_proc();
    return m && index < UI_POINTERS ? m->pointers[index] : nullptr;
}

unsigned ui_phigh()
{
    ui_entity_proc_t* m = ui_entity_proc();
    return m ? m->pointer_high : 0;
}

// The rect serves both as the drawn area and as the range the cursor is mapped to, so drawing and
// mouse positions change together.
void ui_set_viewport_rect(const rect_t& rect)
{
    if (ui_entity_proc_t* m = ui_entity_proc())
        m->viewport = rect;
}

r_context_t* ui_context()
{
    ui_entity_proc_t* m = ui_entity_proc();
    return context_3d ? context_3d : (m ? m->context : nullptr);
}

void set_ui_context(r_context_t* context)
{
    if (ui_entity_proc_t* m = ui_entity_proc())
        m->context = context;
}

void ui_process(r_context_t* context)
{
    ui_entity_proc_t* m = ui_entity_proc();
    if (!m || m->state != VPROCESS_RUNNING)
        return;
    m->context = context;
    // Handlers.
    if (ui_window_t* splash = ui_window_of(m->splash)) {
        const bool shown = ui_wvisible(splash->item);
        if (!shown)
            splash->show(true);
        splash->handler();
    } else {
        c_item_t* items[256];
        const unsigned n = snapshot_visible(m, items, 256);
        for (unsigned i = 0; i < n; ++i) {
            if (ui_window_t* w = ui_window_of(items[i]))
                w->handler();
            items[i]->release();
        }
        if (ui_window_t* p = pointer_window(m->pointer_shown))
            p->handler();
    }
    draw_all(m);
    read_input(m);
    while (m->event_read != m->event_write) {
        ui::event_t event = m->events[m->event_read];
        // The slot is freed before dispatch, which works on its own copy and may change it.
        m->event_read = (m->event_read + 1) % UI_EVENT_RING;
        dispatch(m, &event);
    }
}

void ui_wadvance3d(r_context_t* context, c_item_t* window)
{
    ui_window_t* w = ui_window_of(window);
    if (!w)
        return;
    context_3d = context;
    w->handler();
    context_3d = nullptr;
}

void ui_wdraw3d() {}

}  // namespace morva
