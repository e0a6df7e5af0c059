// entity interface manager: the process, window insertion, the window lists, showing, hiding, ordering and searching
#include "mvshared/ui/entity/ui_entity_manager.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <utility>

#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/entity/entity_reg.h"
#include "mvshared/ui/entity/ui_entity_view.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

namespace {

// Owns the interface process and the windows in it. ui_winsert loads a script into an entity
// block, and the window heading that block goes into the hidden or the self-managed list; ui_wshow
// and ui_whide move it between hidden and visible, and ui_wremove destroys it with its block. The
// list holding a window owns one reference to it, and focus, capture, splash and queued operations
// each hold their own. While busy is set, show, hide, order and remove wait in a queue for
// ui_entity_run_deferred. The process registers itself here when constructed, and without it the
// window functions do nothing.
ui_entity_proc_t* manager = nullptr;
// Kept outside the process, so it can be set before ui_init, though ui_init replaces it with the
// default one.
ui_ctrl_callback_t ctrl_callback = nullptr;

// The first top-level entity items of a block, in block order.
unsigned top_level(c_item_t* block, c_item_t** out, unsigned max)
{
    c_item_t** all = new (std::nothrow) c_item_t*[ENTITY_WORK_MAX];
    if (!all)
        return 0;
    const int n = entity_tree_collect(block, all, ENTITY_WORK_MAX);
    unsigned k = 0;
    for (int i = 0; i < n && k < max; ++i)
        if (all[i]->parent == block)
            out[k++] = all[i];
    delete[] all;
    return k;
}

bool in_list(const vptrlist_t& list, c_item_t* item)
{
    return item && list.find_ptr(item) != nullptr;
}

// The list's reference is not released here; the caller passes it on to another list or releases
// it.
void list_remove(vptrlist_t& list, c_item_t* item)
{
    if (vptrlist_node_t* node = list.find_ptr(item))
        list.remove_pos(node);
}

const char* class_of(ui_window_t* w)
{
    return w ? w->wclass : "";
}

// Showing a window passes false and hiding it passes true, unless the window is flagged to leave
// impulses alone.
void impulses(ui_window_t* w, bool on)
{
    if (inp_handle_impulses && !(w->window_flags & UI_WF_KEEP_IMPULSES))
        inp_handle_impulses(on);
}

// With both marks at -1, the next cursor reading differs from the last one and read_input sends a
// move event even if the mouse stands still, so windows can react to the changed list.
void reset_mouse_marks()
{
    manager->mouse_x = manager->mouse_y = -1.0f;
    manager->last_mouse_x = manager->last_mouse_y = -1.0f;
}

// Inserts the window into the visible list (drawn first to last): at the bottom just
// above the bottommost windows, otherwise just below the run of topmost windows.
void place_visible(c_item_t* item, bool bottom)
{
    vptrlist_t& list = manager->visible;
    if (bottom) {
        // With bottommost B, ordinary W and topmost T in the list, a bottom insert gives B, new,
        // W, T and a normal one B, W, new, T.
        vptrlist_node_t* node = list.get_first();
        while (node) {
            ui_window_t* w = ui_window_of(static_cast<c_item_t*>(node->ptr));
            if (!w || !(w->window_flags & UI_WF_BOTTOMMOST))
                break;
            node = node->next;
        }
        list.insert(node, item);
        return;
    }
    vptrlist_node_t* node = list.get_last();
    vptrlist_node_t* before = nullptr;
    while (node) {
        ui_window_t* w = ui_window_of(static_cast<c_item_t*>(node->ptr));
        if (!w || !(w->window_flags & UI_WF_TOPMOST))
            break;
        before = node;
        node = node->prev;
    }
    list.insert(before, item);
}

// True tells the caller to stop, because the call was queued or dropped; false means it should act
// now. Kinds are 0 show, 1 order, 2 hide and 3 remove.
bool defer(int kind, c_item_t* item, uint32_t flags, bool top)
{
    if (!manager->busy)
        return false;
    if (manager->deferred_count >= UI_DEFERRED_MAX) {
        manager->error("too many window operations during one event; one is dropped");
        return true;
    }
    if (!item->add_ref())
        return true;
    manager->deferred[manager->deferred_count++] = {kind, item, flags, top};
    // The walk over the visible windows passes it over for mouse events from here on, until
    // ui_entity_run_deferred clears the state.
    if (ui_window_t* w = ui_window_of(item))
        w->window_state |= UI_WSTATE_NO_EVENTS;
    return true;
}

}  // namespace

// Loads a script's client block into the process, initialised; null (reported) on failure.
c_item_t* ui_entity_load_block(const char* script, uint32_t flags)
{
    c_item_t* structure =
        mm_obtain(MM_LOAD, string(script ? script : ""), &entity_struct_u::unit_descriptor, (flags & UI_WF_ALT_LOAD) ? 16 : 0);
    // The structure is cloned, so each load gets a block of its own. A block that fails to
    // initialise is released here; otherwise the caller takes over the reference.
    c_item_t* block = structure ? manager->clone_eblock(structure, false) : nullptr;
    if (!block || !manager->init_eblock(block)) {
        if (block)
            block->release();
        manager->error("invalid script '%s'", script ? script : "");
        return nullptr;
    }
    return block;
}

// The window that heads a loaded block; null (the block queued for destruction) otherwise.
c_item_t* ui_entity_block_window(c_item_t* block, const char* script, const char* what)
{
    // Zeroed so that an empty block leaves tops[0] null and is reported. On failure the caller
    // still has its own reference to the block to release.
    c_item_t* tops[2] = {};
    top_level(block, tops, 2);
    if (!ui_window_of(tops[0])) {
        manager->error("invalid script '%s'", script ? script : "");
        if (!manager->destroy_eblock(block))
            manager->error("couldn't destroy %s %s", what, block->get_name());
        return nullptr;
    }
    return tops[0];
}

// Destroys the whole block the window heads, not just the window. The caller's reference to the
// item stays and must be released afterwards.
void ui_entity_destroy_window(c_item_t* item, const char* what)
{
    c_item_t* block = item->parent;
    if (block && !manager->destroy_eblock(block))
        manager->error("couldn't destroy %s %s", what, block->get_name());
}

namespace {

void focus_first_visible()
{
    c_item_t* next = nullptr;
    for (vptrlist_node_t* node = manager->visible.get_last(); node && !next; node = node->prev) {
        ui_window_t* w = ui_window_of(static_cast<c_item_t*>(node->ptr));
        if (w && !(w->window_flags & UI_WF_NO_FOCUS))
            next = w->item;
    }
    if (!next && manager->focused) {
        ui_window_t* old = ui_window_of(manager->focused);
        c_item_t* old_item = manager->focused;
        // Cleared before the action so that a handler asking for the focus finds none; the
        // reference is released last, so the item outlives the handler call.
        manager->focused = nullptr;
        if (old)
            old->action(old, ui::act_window_unfocused, nullptr);
        old_item->release();
        return;
    }
    ui_wfocus(next);
}

// A prefix match compares as many characters as b has, so "main" matches "MainMenu" and an empty b
// matches any text.
bool matches(const char* a, const char* b, bool prefix)
{
    return prefix ? strncasecmp(a, b, strlen(b)) == 0 : strcasecmp(a, b) == 0;
}

}  // namespace

// The process

ui_entity_proc_t::ui_entity_proc_t() : entity_proc_t(-1000)
{
    set_name("__ui_proc");
    visible.init_mm(128, &nodes);
    hidden.init_mm(128, &nodes);
    self_managed.init_mm(128, &nodes);
    events = new (std::nothrow) ui::event_t[UI_EVENT_RING];
    manager = this;
}

ui_entity_proc_t::~ui_entity_proc_t()
{
    // ui_entity_destroy_window works through manager, so the windows must go while it is still
    // set.
    release_all();
    if (manager == this)
        ui_entity_unregister_command();
    gfx_queue_free(queue);
    delete[] events;
    if (manager == this)
        manager = nullptr;
}

void ui_entity_proc_t::run_entity(entity_t* entity)
{
    entity->pin_io();
}

// Empties everything it releases, so the second call, from the destructor after a termination
// request, finds nothing left.
void ui_entity_proc_t::release_all()
{
    for (vptrlist_t* list : {&visible, &hidden, &self_managed}) {
        while (vptrlist_node_t* node = list->get_first()) {
            c_item_t* item = static_cast<c_item_t*>(list->remove_pos(node));
            ui_entity_destroy_window(item, "window");
            item->release();
        }
    }
    for (unsigned i = 0; i < UI_POINTERS; ++i)
        if (c_item_t* item = std::exchange(pointers[i], nullptr)) {
            ui_entity_destroy_window(item, "pointer");
            item->release();
        }
    pointer_high = 0;
    pointer_shown = -1;
    for (c_item_t** held : {&splash, &focused, &captured})
        if (c_item_t* item = std::exchange(*held, nullptr))
            item->release();
    for (unsigned i = 0; i < deferred_count; ++i)
        deferred[i].window->release();
    deferred_count = 0;
}

void ui_entity_proc_t::system()
{
    if (state == VPROCESS_TERMINATE_REQUESTED) {
        release_all();
        ui_entity_unregister_command();
        gfx_queue_free(queue);
        // Set to null because the destructor frees the queue as well.
        queue = nullptr;
        ui_entity_unregister_classes();
    }
    entity_proc_t::system();
}

ui_entity_proc_t* ui_entity_proc()
{
    return manager;
}

bool ui_init()
{
    if (manager)
        return true;
    ui_entity_proc_t* proc = new (std::nothrow) ui_entity_proc_t();
    // The constructor has already set manager; deleting the process clears it again, so ui_init
    // can be retried.
    if (!proc || !proc->events) {
        delete proc;
        error("[ui] Can not create the interface manager.");
        return false;
    }
    ui_entity_register_classes();
    ui_entity_register_command();
    ui_set_ctrlcallback(ui::default_ctrlcallback);
    int width = 0, height = 0;
    ui_get_reference_mode(&width, &height);
    proc->viewport = {0.0f, float(width), float(height), 0.0f};
    if (process_add)
        process_add(proc, nullptr);
    proc->queue = gfx_queue_alloc();
    return true;
}

void ui_set_ctrlcallback(ui_ctrl_callback_t fn)
{
    ctrl_callback = fn;
}

ui_ctrl_callback_t ui_get_ctrlcallback()
{
    return ctrl_callback;
}

// ui_wshow centres windows with the same 1024 and 768 written out, so the two places must change
// together.
void ui_get_reference_mode(int* width, int* height)
{
    if (width)
        *width = 1024;
    if (height)
        *height = 768;
}

// Windows

c_item_t* ui_winsert(const char* window_class, const char* name, uint32_t flags, const char* script, bool handler)
{
    if (!manager)
        return nullptr;
    c_item_t* block = ui_entity_load_block(script, flags);
    if (!block)
        return nullptr;
    c_item_t* item = ui_entity_block_window(block, script, "window");
    // This reference becomes the list's; the returned pointer carries none of its own for the
    // caller.
    if (!item || !item->add_ref()) {
        block->release();
        return nullptr;
    }
    ui_window_t* w = ui_window_of(item);
    // Name, class and flags are set before ui_setup so that the setup sees the final values.
    if (name)
        w->set_value("name", name);
    if (window_class)
        w->set_value("wclass", window_class);
    w->window_flags = flags;
    w->ui_setup();
    // A self-managed window is shown right away but stays out of the visible list, so the walks in
    // ui_process pass it by and its owner must run and draw it.
    if (flags & UI_WF_SELF_MANAGED) {
        w->show(true);
        manager->self_managed.insert(item);
    } else {
        w->activate(false);
        w->show(false);
        manager->hidden.insert(item);
    }
    if (handler) {
        c_item_t* tops[2] = {};
        if (top_level(block, tops, 2) == 2)
            w->set_handler(tops[1]);
    }
    block->release();
    return item;
}

// True for a place in the visible list; self-managed windows give false even while shown.
bool ui_wvisible(c_item_t* window)
{
    return manager && in_list(manager->visible, window);
}

void ui_wshow(c_item_t* item, uint32_t flags)
{
    ui_window_t* w = ui_window_of(item);
    // Self-managed windows are shown by their owner, never through the lists.
    if (!manager || !w || in_list(manager->self_managed, item) || defer(0, item, flags, false) ||
        in_list(manager->visible, item))
        return;
    // An empty class name sets no limit. defer has let the call through, so busy is clear and
    // ui_whide acts at once.
    if (w->wclass[0]) {
        // One window of a class is visible at a time.
        for (vptrlist_node_t* node = manager->visible.get_first(); node;) {
            // Saved first, because ui_whide takes the node out of the list.
            vptrlist_node_t* next = node->next;
            c_item_t* other = static_cast<c_item_t*>(node->ptr);
            if (strcmp(class_of(ui_window_of(other)), w->wclass) == 0)
                ui_whide(other);
            node = next;
        }
    }
    list_remove(manager->hidden, item);
    place_visible(item, (flags & UI_SHOW_BOTTOM) || (w->window_flags & UI_WF_BOTTOMMOST));
    impulses(w, false);
    w->activate(true);
    // A 400 by 300 window goes to (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234; the floor
    // keeps odd sizes on whole units.
    if (flags & UI_SHOW_CENTRE) {
        const float width = w->coords.right - w->coords.left;
        const float height = w->coords.top - w->coords.bottom;
        w->move_to(std::floor((1024 - width) / 2), std::floor((768 - height) / 2));
    }
    w->show(true);
    reset_mouse_marks();
}

void ui_whide(c_item_t* item)
{
    ui_window_t* w = ui_window_of(item);
    if (!manager || !w || defer(2, item, 0, false) || !in_list(manager->visible, item))
        return;
    // The window leaves the visible list before the focus moves, or focus_first_visible could pick
    // it again.
    list_remove(manager->visible, item);
    manager->hidden.insert(item);
    impulses(w, true);
    w->show(false);
    if (manager->focused == item)
        focus_first_visible();
}

void ui_worder(c_item_t* item, bool top)
{
    ui_window_t* w = ui_window_of(item);
    if (!manager || !w || defer(1, item, 0, top) || !in_list(manager->visible, item))
        return;
    list_remove(manager->visible, item);
    // A bottommost window goes to the bottom run even when the top is asked for.
    place_visible(item, !top || (w->window_flags & UI_WF_BOTTOMMOST));
    reset_mouse_marks();
}

void ui_wremove(c_item_t* item)
{
    if (!manager || !item || defer(3, item, 0, false))
        return;
    // Hiding first switches impulses back on and moves the focus; the window then sits in the
    // hidden list and is taken out of it below.
    if (in_list(manager->visible, item))
        ui_whide(item);
    bool held = false;
    for (vptrlist_t* list : {&manager->hidden, &manager->self_managed, &manager->visible})
        if (in_list(*list, item)) {
            list_remove(*list, item);
            held = true;
        }
    if (!held)
        return;
    if (manager->focused == item)
        focus_first_visible();
    if (manager->captured == item)
        ui_wcapture(nullptr);
    ui_entity_destroy_window(item, "window");
    item->release();
}

void ui_wfocus(c_item_t* item)
{
    if (!manager || item == manager->focused)
        return;
    if (item && !item->add_ref())
        return;
    c_item_t* old = manager->focused;
    // The new focus is stored before either window is told, the old one first, so handlers already
    // see it. The old window keeps its reference until both have run.
    manager->focused = item;
    if (ui_window_t* w = ui_window_of(old))
        w->action(w, ui::act_window_unfocused, nullptr);
    if (ui_window_t* w = ui_window_of(item))
        w->action(w, ui::act_window_focused, nullptr);
    if (old)
        old->release();
}

c_item_t* ui_wfocused()
{
    return manager ? manager->focused : nullptr;
}

bool ui_wcapture(c_item_t* item)
{
    if (!manager)
        return false;
    if (item) {
        // A capture is not replaced: a second one is refused until null releases the first.
        if (manager->captured || !item->add_ref())
            return false;
        manager->captured = item;
        return true;
    }
    if (!manager->captured)
        return false;
    c_item_t* old = manager->captured;
    manager->captured = nullptr;
    old->release();
    return true;
}

c_item_t* ui_wget(const char* window_class, const char* name, bool visible_only)
{
    if (!manager)
        return nullptr;
    // Hidden windows are searched before visible ones, and self-managed ones are not searched. A
    // null class or name matches any, and the result carries no reference.
    for (int pass = visible_only ? 1 : 0; pass < 2; ++pass) {
        const vptrlist_t& list = pass == 0 ? manager->hidden : manager->visible;
        for (vptrlist_node_t* node = list.get_first(); node; node = node->next) {
            ui_window_t* w = ui_window_of(static_cast<c_item_t*>(node->ptr));
            if (!w)
                continue;
            if ((!window_class || strcasecmp(w->wclass, window_class) == 0) && (!name || strcasecmp(w->name, name) == 0))
                return w->item;
        }
    }
    return nullptr;
}

c_item_t* ui_wsearch(const char* query, c_item_t* const* excluded, unsigned count)
{
    if (!manager || !query)
        return nullptr;
    struct condition_t {
        char key;
        char value[UI_QUERY_VALUE_MAX + 1];
    };
    condition_t conditions[8];
    unsigned n = 0;
    int want_visible = -1;
    // The query is a row of key=value parts separated by question marks: "v=1?C=menu" finds the
    // first visible window whose class starts with menu, ignoring case. Parts after the eighth
    // accepted condition are ignored.
    for (const char* part = query; *part && n < 8;) {
        const char* end = strchr(part, '?');
        const size_t length = end ? size_t(end - part) : strlen(part);
        const char* equal = static_cast<const char*>(memchr(part, '=', length));
        if (equal && equal > part) {
            condition_t& c = conditions[n];
            c.key = *part;
            size_t value_length = length - size_t(equal + 1 - part);
            if (value_length > UI_QUERY_VALUE_MAX)
                value_length = UI_QUERY_VALUE_MAX;
            memcpy(c.value, equal + 1, value_length);
            c.value[value_length] = 0;
            // A part with an unknown key or a key of several letters is dropped, and the rest
            // still count.
            if (equal == part + 1 && strchr("vancNC", c.key)) {
                if (c.key == 'v')
                    want_visible = strtol(c.value, nullptr, 0) != 0;
                ++n;
            }
        }
        part = end ? end + 1 : part + length;
    }
    for (int pass = 0; pass < 2; ++pass) {
        // A v condition lets one list be skipped outright. The last v sets this, but each is still
        // checked below, so "v=0?v=1" finds nothing.
        if ((pass == 0 && want_visible == 0) || (pass == 1 && want_visible == 1))
            continue;
        const vptrlist_t& list = pass == 0 ? manager->visible : manager->hidden;
        for (vptrlist_node_t* node = list.get_first(); node; node = node->next) {
            c_item_t* item = static_cast<c_item_t*>(node->ptr);
            ui_window_t* w = ui_window_of(item);
            if (!w)
                continue;
            bool ok = true;
            for (unsigned i = 0; i < count && ok; ++i)
                ok = excluded[i] != item;
            for (unsigned i = 0; i < n && ok; ++i) {
                const condition_t& c = conditions[i];
                switch (c.key) {
                case 'v':
                    ok = (strtol(c.value, nullptr, 0) != 0) == (pass == 0);
                    break;
                case 'a':
                    ok = (strtol(c.value, nullptr, 0) != 0) == w->is_active();
                    break;
                case 'n':
                    ok = matches(w->name, c.value, false);
                    break;
                case 'c':
                    ok = matches(w->wclass, c.value, false);
                    break;
                case 'N':
                    ok = matches(w->name, c.value, true);
                    break;
                case 'C':
                    ok = matches(w->wclass, c.value, true);
                    break;
                default:
                    break;
                }
            }
            if (ok)
                return item;
        }
    }
    return nullptr;
}

void ui_set_splash(c_item_t* item)
{
    if (!manager || item == manager->splash)
        return;
    if (item && !item->add_ref())
        return;
    c_item_t* old = manager->splash;
    manager->splash = item;
    if (old)
        old->release();
}

void ui_recache()
{
    if (!manager)
        return;
    // Windows may ask to be shown or removed while being notified; busy holds such calls back
    // until the walk over the three lists is done. Pointers are in none of these lists and follow
    // afterwards.
    manager->busy = true;
    for (vptrlist_t* list : {&manager->self_managed, &manager->visible, &manager->hidden})
        for (vptrlist_node_t* node = list->get_first(); node; node = node->next)
            if (ui_window_t* w = ui_window_of(static_cast<c_item_t*>(node->ptr)))
                w->notify(0x80000000);
    ui_entity_run_deferred();
    for (c_item_t* item : manager->pointers)
        if (ui_window_t* w = ui_window_of(item))
            w->notify(0x80000000);
}

void ui_entity_run_deferred()
{
    if (!manager)
        return;
    // Cleared first, otherwise the calls below would be queued again.
    manager->busy = false;
    const unsigned count = manager->deferred_count;
    ui_entity_proc_t::deferred_t queue[UI_DEFERRED_MAX];
    // Copied out and the count reset, so that operations queued while these run go into an empty
    // table instead of overwriting entries not yet handled.
    memcpy(static_cast<void*>(queue), manager->deferred, sizeof(queue[0]) * count);
    manager->deferred_count = 0;
    for (unsigned i = 0; i < count; ++i) {
        c_item_t* item = queue[i].window;
        if (ui_window_t* w = ui_window_of(item))
            w->window_state &= ~UI_WSTATE_NO_EVENTS;
        switch (queue[i].kind) {
        case 0:
            ui_wshow(item, queue[i].flags);
            break;
        case 1:
            ui_worder(item, queue[i].top);
            break;
        case 2:
            ui_whide(item);
            break;
        default:
            ui_wremove(item);
            break;
        }
        item->release();
    }
}

// Single client entities

c_item_t* ui_spawn_ci(const char* class_name)
{
    entity_reg_t* eclass = entity_get_struct(class_name);
    if (!manager || !eclass)
        return nullptr;
    c_item_t* item = manager->alloc_eitem();
    if (!item)
        return nullptr;
    static_cast<entity_u*>(item->unit)->eclass = eclass;
    static_cast<entity_u*>(item->unit)->size = eclass->client_size;
    manager->entity_insert(item);
    // The entity is built inside memory allocated for the item, sized by the class; if that fails,
    // the item is destroyed again.
    void* placement = item->manager->alloc_data(item, eclass->client_size);
    entity_t* entity = placement ? entity_create(eclass, false, placement) : nullptr;
    if (!entity) {
        manager->entity_destroy(item);
        return nullptr;
    }
    item->fix();
    static_cast<entity_u*>(item->unit)->set_built(true);
    entity->side = 0;
    entity->proc = manager;
    entity->item = item;
    return item;
}

// Runs the entity's init levels one by one and stops at the first negative result; levels already
// run are not undone.
bool ui_init_ci(c_item_t* item)
{
    entity_t* entity = entity_of_item(item);
    if (!entity)
        return false;
    int32_t levels[ENTITY_LEVELS_MAX];
    unsigned count = 0;
    if (!level_set_collect(entity->get_init_list(), levels, &count, ENTITY_LEVELS_MAX))
        return false;
    for (unsigned i = 0; i < count; ++i)
        if (entity->init(levels[i]) < 0)
            return false;
    return true;
}

void ui_kill_ci(c_item_t* item)
{
    if (!manager || !entity_of_item(item))
        return;
    c_item_t** items = new (std::nothrow) c_item_t*[ENTITY_WORK_MAX];
    if (!items)
        return;
    items[0] = item;
    const int below = entity_tree_collect(item, items + 1, ENTITY_WORK_MAX - 1);
    // A negative result is taken as a full array, ENTITY_WORK_MAX items counting the first.
    const int count = 1 + (below < 0 ? int(ENTITY_WORK_MAX) - 1 : below);
    int32_t levels[ENTITY_LEVELS_MAX];
    unsigned level_count = 0;
    for (int i = 0; i < count; ++i)
        if (entity_t* e = entity_of_item(items[i]))
            level_set_collect(e->get_destroy_list(), levels, &level_count, ENTITY_LEVELS_MAX);
    // Each level is run on the whole set before the next begins: levels 1 and 2 on A and B run as
    // A1, B1, A2, B2.
    for (unsigned l = 0; l < level_count; ++l)
        for (int i = 0; i < count; ++i)
            if (entity_t* e = entity_of_item(items[i]))
                e->destroy(levels[l]);
    for (int i = 0; i < count; ++i)
        manager->entity_destroy(items[i]);
    delete[] items;
}

// Event blocking

void ui_block_events(int type)
{
    if (type < 0 || type > 3) {
        if (manager)
            manager->error("[ui] Unknown ui_event_type_t value.");
        return;
    }
    // The count nests, so two blocks need two unblocks; type 0 is accepted and changes nothing.
    if (manager && type)
        ++manager->blocked[type];
}

void ui_unblock_events(int type)
{
    if (type < 0 || type > 3) {
        if (manager)
            manager->error("[ui] Unknown ui_event_type_t value.");
        return;
    }
    if (!manager || !type)
        return;
    if (manager->blocked[type] == 0) {
        manager->error("[ui] Ignoring unbalanced unblock_event() call.");
        return;
    }
    --manager->blocked[type];
}

}  // namespace morva
