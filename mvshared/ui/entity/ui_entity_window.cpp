// entity interface: windows with their handler entity, life, showing, actions, drawing and focus list, and handlers
#include <cstring>

#include "host_api/c_item.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/entity/entity_reg.h"
#include "mvshared/ui/layer_records.h"
#include "mvshared/ui/entity/ui_entity_manager.h"
#include "mvshared/ui/entity/ui_entity_view.h"
#include "mvshared/ui/ui_resources.h"
#include "mvshared/ui/zml/zml.h"

namespace morva {

namespace {

const uint8_t true_byte = 1;
const ui_rect_t window_coords = {0, 128, 128, 0};

entity_reg_t view_class = entity_reg_of<ui_view_t>("ui_view_t");
entity_reg_t group_class = entity_reg_of<ui_group_t>("ui_group_t");
entity_reg_t window_class = entity_reg_of<ui_window_t>("ui_window_t");
entity_reg_t handler_class = entity_reg_of<ui_handler_t>("ui_handler_t");
entity_reg_t* const classes[] = {&view_class, &group_class, &window_class, &handler_class};

// The handler entity of an item; null when the item holds another kind of entity.
ui_handler_t* handler_of(c_item_t* item)
{
    return dynamic_cast<ui_handler_t*>(entity_of_item(item));
}

}  // namespace

// Each record names the next one: clip_children, wclass, coords, then the group's chain from
// fitting. get_evalue_root() returns the head, so a record put in front of clip_children must be
// returned there instead.
MV_ENTITY_RECORDS_BEGIN
evalue_def_t ui_window_t::evd_clip_children =
    evd_single(&evd_wclass, "clip_children", ME_TYPE_BOOL, 0, 1, MV_ENTITY_OFFSET(ui_window_t, clip_children), -1,
               &true_byte, MV_EVD_EDITORS(bool));
// The size 32 repeats the length of the wclass array; the two must change together.
evalue_def_t ui_window_t::evd_wclass = evd_single(&evd_coords, "wclass", ME_TYPE_STRING, 0, 32,
                                                  MV_ENTITY_OFFSET(ui_window_t, wclass), -1, "", MV_EVD_EDITORS(string));
evalue_def_t ui_window_t::evd_coords =
    evd_single(&ui_group_t::evd_fitting, "coords", ME_TYPE_UIRECT, 0, 16, MV_ENTITY_OFFSET(ui_window_t, coords), -1,
               &window_coords, MV_EVD_EDITORS(uirect));
MV_ENTITY_RECORDS_END

const level_list_t ui_window_t::init_list = {&ui_group_t::init_list, 1, {0}};
const level_list_t ui_window_t::destroy_list = {&entity_t::destroy_list, 1, {0}};
const level_list_t ui_handler_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

void ui_entity_register_classes()
{
    // A name that is already registered is skipped, so a repeated call adds nothing twice.
    for (entity_reg_t* record : classes)
        if (!entity_get_struct(record->name))
            entity_register(record);
}

void ui_entity_unregister_classes()
{
    for (entity_reg_t* record : classes)
        entity_unregister(record);
}

// ui_window_t

ui_window_t::ui_window_t()
{
    user_mask |= UI_MARK_WINDOW;
    coords = {0, 1024, 768, 0};
}

ui_window_t::ui_window_t(const char* window_class, const char* window_name) : ui_window_t()
{
    if (window_class) {
        // At most 31 characters are kept, and the last byte is set because strncpy writes no
        // terminator when it fills its limit. A null class leaves wclass empty.
        strncpy(wclass, window_class, sizeof wclass - 1);
        wclass[sizeof wclass - 1] = 0;
    }
    set_name(window_name);
}

// A handler, layers or a queue still held (a window torn down without its destroy
// levels) are let go quietly.
ui_window_t::~ui_window_t()
{
    // No action is sent here, unlike in set_handler(). The member is cleared first, then the data
    // use is dropped while the reference still keeps the item alive.
    if (c_item_t* old = m_handler) {
        m_handler = nullptr;
        item_drop_data(old);
        old->release();
    }
    release_layers();
    gfx_queue_free(m_queue);
}

evalue_def_t* ui_window_t::get_evalue_root()
{
    return &evd_clip_children;
}

const level_list_t* ui_window_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_window_t::get_destroy_list()
{
    return &destroy_list;
}

int ui_window_t::init(int level)
{
    const int result = ui_group_t::init(level);
    if (level == 0) {
        foclist_build();
        layers_build(nullptr);
        // A second pass through level 0 rebuilds the lists but keeps the queue it already has.
        if (!m_queue)
            m_queue = gfx_queue_alloc();
    }
    return result;
}

int ui_window_t::destroy(int level)
{
    // The order matters: the layers are marked dirty while they still exist, and grabs and
    // captures end while the handler is still attached, so actions sent on the way can reach it.
    // The handler goes after them, and clearing m_queue keeps the destructor from freeing the same
    // queue again.
    if (level == 0) {
        dirty_cache(nullptr);
        release_grabs();
        pop_all_captures();
        m_focus_count = 0;
        release_layers();
        set_handler(nullptr);
        gfx_queue_free(m_queue);
        m_queue = nullptr;
    }
    return 0;
}

void ui_window_t::handler()
{
    ui_group_t::handler();
    if (ui_handler_t* h = handler_of(m_handler))
        h->handler();
}

// Layer by layer in ascending code: a dirty layer compiles its views' text again within
// the clip; the text is output, then the layer's visible views draw; without a target
// queue the text and the window's own queue are rendered in the interface context.
void ui_window_t::draw(r_queue_t* target)
{
    const ui_rect_t clip =
        clip_children ? coords : ui_rect_t{-ui::UNBOUNDED, ui::UNBOUNDED, ui::UNBOUNDED, -ui::UNBOUNDED};
    ui_handler_t* h = handler_of(m_handler);
    // The handler's two drawing hooks run before the scissor is set and after it is popped, so
    // what they draw is not cut by the window's clip.
    if (h)
        h->pre_wdraw();
    zml_scissor(clip, target != nullptr);
    // The callback serves two passes over a layer: with precache set, views prepare their text
    // whether visible or not; otherwise only visible views draw.
    draw_layers(m_layers, clip, target, ui_context(), m_queue, [&](ui_layer_t* rec, bool precache, r_queue_t* queue) {
        const int start = layer_list_index(rec->first);
        // The list is sorted by layer, so a layer's views form one run. With filed codes 0 0 2 2
        // 5, layer 2 starts at index 2 and the loop ends at index 4. The filed code is compared,
        // not the view's own layer value, which may have changed already. A layer whose first view
        // is not found starts at the end and draws none.
        for (unsigned i = start < 0 ? m_layer_list.count() : unsigned(start);
             i < m_layer_list.count() && m_layer_list[i].code == rec->code; ++i) {
            ui_view_t* v = ui_view_of(m_layer_list[i].item);
            if (v && precache)
                v->zml_precache();
            else if (v && v->is_visible())
                v->draw(queue);
        }
    });
    zml_scissor_pop();
    if (h)
        h->post_wdraw();
}

bool ui_window_t::action(ui_view_t* view, ui_action_type code, ui_act_param_t* param)
{
    ui_handler_t* h = handler_of(m_handler);
    // Only actions sent by the window itself are sorted out here; those of its child views go
    // straight to the handler's handle().
    if (view == this) {
        // With the hiding flag the pointer is hidden while the mouse is over the window:
        // entering remembers the shown pointer and hides it, leaving shows it again.
        switch (int(code)) {
        case ui::act_mouse_enter:
            // A negative saved_pointer means nothing is remembered, so a second entering cannot
            // overwrite the saved index with the hidden one. With pointer 3 shown, entering saves
            // 3 and shows -1; leaving shows 3 and resets the field to -1.
            if ((window_flags & UI_WF_HIDE_POINTER) && saved_pointer < 0) {
                saved_pointer = ui_pindex();
                ui_pshow(-1);
            }
            return false;
        case ui::act_mouse_leave:
            if ((window_flags & UI_WF_HIDE_POINTER) && saved_pointer >= 0) {
                ui_pshow(saved_pointer);
                saved_pointer = -1;
            }
            return false;
        default:
            break;
        }
        // A hidden window gives the pointer back whether or not it has a handler.
        if (code == ui::act_window_hidden && saved_pointer >= 0) {
            ui_pshow(saved_pointer);
            saved_pointer = -1;
        }
        if (h) {
            switch (int(code)) {
            case ui::act_handler_created:
                // The window item is set before on_wcreate() and cleared after on_wdestroy(), so
                // both hooks can use window_item().
                h->set_window_item(item);
                h->on_wcreate();
                return false;
            case ui::act_handler_destroyed:
                h->on_wdestroy();
                h->set_window_item(nullptr);
                return false;
            case ui::act_window_shown:
                h->on_wshow();
                return false;
            case ui::act_window_hidden:
                h->on_whide();
                return false;
            case ui::act_window_focused:
                h->on_wfocus();
                return false;
            case ui::act_window_unfocused:
                h->on_wunfocus();
                return false;
            default:
                break;
            }
        }
    }
    // Reached by child views' actions and by the window's own codes not taken above. Without a
    // handler nothing is consumed.
    return h ? h->handle(view, code, param) : false;
}

void ui_window_t::notify(unsigned what)
{
    if (what & 0x80000000u)
        dirty_cache(nullptr);
    ui_group_t::notify(what);
}

// Hiding lets go of every grab and ends every capture, so that no view of a hidden window
// keeps the manager's events.
bool ui_window_t::show(bool on)
{
    const bool old = ui_group_t::show(on);
    // Asking for the state the window already has sends no action and leaves the grabs alone.
    if (old == on)
        return old;
    if (on) {
        send(ui::act_window_shown, nullptr);
    } else {
        // The handler hears of the hiding before the grabs and captures go, so on_whide() still
        // finds their holders. The mouse state is reset last, so that a window shown again does
        // not start with the mouse counted as inside.
        send(ui::act_window_hidden, nullptr);
        release_grabs();
        pop_all_captures();
        reset_mouse();
    }
    return old;
}

void ui_window_t::changed(unsigned what)
{
    // Layer text is compiled within the clip, which is coords when clip_children is set, so new
    // coords make all compiled text stale.
    if (what & UI_CHANGE_COORDS)
        dirty_cache(nullptr);
    ui_group_t::changed(what);
}

void ui_window_t::set_handler(c_item_t* handler)
{
    if (m_handler) {
        // Sent while m_handler is still set, because action() finds the old handler through it.
        send(ui::act_handler_destroyed, nullptr);
        c_item_t* old = m_handler;
        m_handler = nullptr;
        item_drop_data(old);
        old->release();
    }
    // The old handler is gone by now, so refusing an item of the wrong kind leaves the window
    // without a handler.
    if (handler && !handler_of(handler)) {
        entity_t* other = entity_of_item(handler);
        if (proc)
            proc->error("[ui] '%s' is not a handler", other ? other->name : "");
        return;
    }
    // The window holds its handler twice, by a reference and by a use of its data. If the data
    // cannot be used, the reference is given back and no handler is set.
    if (handler && handler->add_ref()) {
        if (item_use_data(handler)) {
            m_handler = handler;
            send(ui::act_handler_created, nullptr);
        } else {
            handler->release();
        }
    }
}

bool ui_window_t::create_handler(const char* class_name)
{
    c_item_t* handler = ui_spawn_ci(class_name);
    if (!handler)
        return false;
    if (!handler_of(handler)) {
        if (proc)
            proc->error("[ui] '%s' is not a handler class", class_name);
        ui_kill_ci(handler);
        return false;
    }
    ui_init_ci(handler);
    // The handler becomes a sibling of the window, not a child, so it stays out of the window's
    // own view tree. A window without a parent leaves it unlinked.
    if (item && item->parent)
        item->manager->add_child(item->parent, handler);
    set_handler(handler);
    return true;
}

void ui_window_t::foclist_build()
{
    m_focus_count = 0;
    c_item_t* items[ENTITY_WORK_MAX > UI_FOCUS_LIST_MAX ? UI_FOCUS_LIST_MAX : ENTITY_WORK_MAX];
    const int n = entity_tree_collect(item, items, UI_FOCUS_LIST_MAX);
    for (int i = 0; i < (n < 0 ? int(UI_FOCUS_LIST_MAX) : n); ++i)
        foclist_insert(items[i]);
}

void ui_window_t::foclist_insert(c_item_t* view_item)
{
    ui_view_t* view = ui_view_of(view_item);
    // A negative tab keeps a view out of the focus order, as does a full list; the window never
    // lists itself.
    if (!view || view == this || view->tab < 0 || m_focus_count >= UI_FOCUS_LIST_MAX)
        return;
    // Taking out an earlier entry first makes a repeated insert move the view instead of listing
    // it twice.
    foclist_remove(view_item);
    unsigned at = m_focus_count;
    // The strict comparison puts a view behind those with an equal tab. Inserting tab 3 into 1 3 3
    // 5 shifts only the 5 and gives 1 3 3 3 5. The entries are used without a null check, so an
    // item must leave the list before it stops being a view.
    while (at > 0 && ui_view_of(m_focus_list[at - 1])->tab > view->tab) {
        m_focus_list[at] = m_focus_list[at - 1];
        --at;
    }
    m_focus_list[at] = view_item;
    ++m_focus_count;
}

void ui_window_t::foclist_remove(c_item_t* view_item)
{
    for (unsigned i = 0; i < m_focus_count; ++i) {
        if (m_focus_list[i] != view_item)
            continue;
        // Closing the gap by shifting keeps the tab order, which swapping in the last entry would
        // break.
        for (unsigned j = i + 1; j < m_focus_count; ++j)
            m_focus_list[j - 1] = m_focus_list[j];
        --m_focus_count;
        return;
    }
}

// ui_handler_t

int ui_handler_t::destroy(int level)
{
    // Window and handler hold references to each other; letting go here ends the handler's side
    // even when the window never sent the destroyed action.
    if (level == 0)
        set_window_item(nullptr);
    return 0;
}

const level_list_t* ui_handler_t::get_destroy_list()
{
    return &destroy_list;
}

void ui_handler_t::set_window_item(c_item_t* window)
{
    // The new reference is taken before the old one is released, so setting the same window again
    // cannot drop its last reference in between. If it cannot be taken, the handler ends up with
    // no window.
    if (window && !window->add_ref())
        window = nullptr;
    c_item_t* old = m_window;
    m_window = window;
    if (old)
        old->release();
}

}  // namespace morva
