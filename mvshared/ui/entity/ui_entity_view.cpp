// entity interface: views and groups, their value records, per-frame change handling, visibility and fitting
#include "mvshared/ui/entity/ui_entity_view.h"

#include "host_api/c_item.h"
#include "mvshared/editors/me_dstring.h"
#include "mvshared/ui/entity/ui_entity_manager.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

namespace {

// These constants are handed by address to the value records below as starting values, so they
// have static storage rather than being temporaries.
const int32_t zero_int = 0;
const int32_t minus_one = -1;
const uint8_t false_byte = 0;
const uint32_t zero_u32 = 0;
// An area starts out as UNSET rather than zero, so that a rectangle really given as all zeros can
// be told from one that was not given.
const ui_rect_t unset_rect = {ui::UNSET, ui::UNSET, ui::UNSET, ui::UNSET};
const ui_rect_t view_coords = {0, 128, 128, 0};
const ui_rect_t zero_rect = {0, 0, 0, 0};
const ui_rect_t group_coords = {0, 64, 64, 0};

#define UNSIGNED_EDITORS                                                                                 \
    me_unsigned_get, me_u32_set, me_gen_remove, me_gen_insert, me_gen_realloc, me_unsigned_diff_orig, \
        me_unsigned_constr, me_unsigned_destr, me_unsigned_bstore, me_unsigned_brestore, me_unsigned_copy

// Reads a change mark: a set bit 0x04 is cleared with the whole mark and gives its code.
unsigned take_mark(uint8_t& mark, unsigned code)
{
    // A mark without bit 0x04 is left untouched and gives 0. For example 0x05 becomes 0 and
    // returns the code, while 0x03 stays 0x03.
    if (!(mark & 0x04))
        return 0;
    mark = 0;
    return code;
}

}  // namespace

// The entity view as seen by the shared mouse steps: the grab is its window's, the
// pointers are the entity manager's.
struct ui_view_mouse_routes_t {
    // This adapter is built on the stack for one call and only borrows the view, so it must not
    // outlive it.
    ui_view_t* v;
    bool send(ui_action_type code, ui_act_param_t* param) { return v->send(code, param); }
    ui_window_t* holder_window() const
    {
        // window() starts its search at the view's own item, so for a window it finds the window
        // itself. That case gives null here, and a window therefore never takes a mouse grab from
        // itself.
        ui_window_t* w = v->window();
        return w != v ? w : nullptr;
    }
    void grab_mouse(bool on)
    {
        if (ui_window_t* w = holder_window())
            w->grab_mouse(v->item, on);
    }
    bool holds_mouse() const
    {
        ui_window_t* w = holder_window();
        return w && w->mouse_item() == v->item;
    }
    int pointer() const { return v->pointer; }
    static int pindex() { return ui_pindex(); }
    static void pshow(int index) { ui_pshow(index); }
    static double now() { return ui::now(); }
    bool is_focused() const { return v->is_focused(); }
    void focus(bool on) { v->focus(on); }
    bool keeps_focus() const { return (v->view_flags & UI_VF_KEEP_FOCUS) != 0; }
};

// The first argument links a record to the next one, so the view's chain runs layer, pointer, tab,
// p2p_zml, id, tooltip, area, coords and then on into the entity's records. A new record has to be
// linked into this chain to be reached from get_evalue_root. Where -1 stands in place of a mark
// offset, the value has no change mark for handler() to pick up.
MV_ENTITY_RECORDS_BEGIN
#define VIEW_OFFSET(field) MV_ENTITY_OFFSET(ui_view_t, field)
evalue_def_t ui_view_t::evd_layer = evd_single(&evd_pointer, "layer", ME_TYPE_INT, 0, 4, VIEW_OFFSET(layer),
                                               VIEW_OFFSET(layer_mark), &zero_int, MV_EVD_EDITORS(int));
evalue_def_t ui_view_t::evd_pointer = evd_single(&evd_tab, "pointer", ME_TYPE_INT, 0, 4, VIEW_OFFSET(pointer),
                                                 VIEW_OFFSET(pointer_mark), &minus_one, MV_EVD_EDITORS(int));
evalue_def_t ui_view_t::evd_tab = evd_single(&evd_p2p_zml, "tab", ME_TYPE_INT, 0, 4, VIEW_OFFSET(tab),
                                             VIEW_OFFSET(tab_mark), &minus_one, MV_EVD_EDITORS(int));
evalue_def_t ui_view_t::evd_p2p_zml = evd_single(&evd_id, "p2p_zml", ME_TYPE_BOOL, 0, 1, VIEW_OFFSET(p2p_zml), -1,
                                                 &false_byte, MV_EVD_EDITORS(bool));
evalue_def_t ui_view_t::evd_id =
    evd_single(&evd_tooltip, "id", ME_TYPE_UNSIGNED, 0, 4, VIEW_OFFSET(id), -1, &zero_u32, UNSIGNED_EDITORS);
evalue_def_t ui_view_t::evd_tooltip = evd_single(&evd_area, "tooltip", ME_TYPE_STRING, 0, sizeof(dstring_t),
                                                 VIEW_OFFSET(tooltip), -1, nullptr, MV_EVD_EDITORS(dstring));
evalue_def_t ui_view_t::evd_area = evd_single(&evd_coords, "area", ME_TYPE_UIRECT, 0, 16, VIEW_OFFSET(area),
                                              VIEW_OFFSET(area_mark), &unset_rect, MV_EVD_EDITORS(uirect));
evalue_def_t ui_view_t::evd_coords = evd_single(&entity_t::evd_rid, "coords", ME_TYPE_UIRECT, 0, 16,
                                                VIEW_OFFSET(coords), VIEW_OFFSET(coords_mark), &view_coords,
                                                MV_EVD_EDITORS(uirect));

// The group's chain runs fitting, tab, p2p_zml, tooltip, area, coords and then enters the view's
// chain at layer. The repeated names use the same fields of ui_view_t, so they must agree with the
// view's records in type and offset; area and coords differ in their defaults.
evalue_def_t ui_group_t::evd_fitting =
    evd_single(&evd_tab, "fitting", ME_TYPE_BOOL, 0, 1, MV_ENTITY_OFFSET(ui_group_t, fitting),
               MV_ENTITY_OFFSET(ui_group_t, fitting_mark), &false_byte, MV_EVD_EDITORS(bool));
evalue_def_t ui_group_t::evd_tab = evd_single(&evd_p2p_zml, "tab", ME_TYPE_INT, 0x01, 4, VIEW_OFFSET(tab),
                                              VIEW_OFFSET(tab_mark), &minus_one, MV_EVD_EDITORS(int));
evalue_def_t ui_group_t::evd_p2p_zml = evd_single(&evd_tooltip, "p2p_zml", ME_TYPE_BOOL, 0x01, 1,
                                                  VIEW_OFFSET(p2p_zml), -1, &false_byte, MV_EVD_EDITORS(bool));
evalue_def_t ui_group_t::evd_tooltip = evd_single(&evd_area, "tooltip", ME_TYPE_STRING, 0x01, sizeof(dstring_t),
                                                  VIEW_OFFSET(tooltip), -1, nullptr, MV_EVD_EDITORS(dstring));
evalue_def_t ui_group_t::evd_area = evd_single(&evd_coords, "area", ME_TYPE_UIRECT, 0x01, 16, VIEW_OFFSET(area),
                                               VIEW_OFFSET(area_mark), &zero_rect, MV_EVD_EDITORS(uirect));
evalue_def_t ui_group_t::evd_coords = evd_single(&ui_view_t::evd_layer, "coords", ME_TYPE_UIRECT, 0x01, 16,
                                                 VIEW_OFFSET(coords), VIEW_OFFSET(coords_mark), &group_coords,
                                                 MV_EVD_EDITORS(uirect));
#undef VIEW_OFFSET
MV_ENTITY_RECORDS_END

const level_list_t ui_group_t::init_list = {&entity_t::init_list, 1, {0}};

// The mark in user_mask is tested before the static_cast, which checks nothing itself. An entity
// without the mark gives null, and callers use that to end their walks up the tree.
ui_view_t* ui_view_of(c_item_t* item)
{
    entity_t* entity = entity_of_item(item);
    return entity && (entity->user_mask & UI_MARK_VIEW) ? static_cast<ui_view_t*>(entity) : nullptr;
}

ui_window_t* ui_window_of(c_item_t* item)
{
    entity_t* entity = entity_of_item(item);
    return entity && (entity->user_mask & UI_MARK_WINDOW) ? static_cast<ui_window_t*>(entity) : nullptr;
}

// ui_view_t

ui_view_t::ui_view_t()
{
    // ui_view_of relies on this bit. Derived constructors add their own bit with |=, so a group
    // carries both the view and the group mark.
    user_mask |= UI_MARK_VIEW;
}

ui_view_t::~ui_view_t() {}

evalue_def_t* ui_view_t::get_evalue_root()
{
    return &evd_layer;
}

// Gives null for a view without an item and also when the parent item is not a view, so a chain of
// views ends at the first item of another kind.
ui_view_t* ui_view_t::parent_view() const
{
    return item ? ui_view_of(item->parent) : nullptr;
}

ui_group_t* ui_view_t::parent_group() const
{
    ui_view_t* p = parent_view();
    return p && (p->user_mask & UI_MARK_GROUP) ? static_cast<ui_group_t*>(p) : nullptr;
}

// The search includes the view's own item and looks at no more than 64 items, so a damaged or
// circular parent chain cannot hang it. Callers must expect null, and must compare the result with
// this when they mean an enclosing window.
ui_window_t* ui_view_t::window() const
{
    unsigned depth = 0;
    for (c_item_t* at = item; at && depth < 64; at = at->parent, ++depth)
        if (ui_window_t* w = ui_window_of(at))
            return w;
    return nullptr;
}

void ui_view_t::handler()
{
    // The bitwise | matters: unlike ||, it evaluates all three calls, so each mark is cleared in
    // the same pass. Simultaneous changes reach changed() as one combined code.
    const unsigned code = take_mark(coords_mark, UI_CHANGE_COORDS) | take_mark(area_mark, UI_CHANGE_AREA) |
                          take_mark(layer_mark, UI_CHANGE_LAYER);
    if (code)
        changed(code);
}

void ui_view_t::ui_setup()
{
    // Inside this class evd_area names the view's record even when the object is a group, so the
    // comparison is made with the UNSET default and not with the group's zero rectangle.
    m_area_set = evd_area.diff_orig(this, &evd_area, 0);
}

bool ui_view_t::mouse_step(ui_event_t* event, const ui_rect_t& hit, bool own_window)
{
    ui_view_mouse_routes_t routes{this};
    return ui::mouse_step(routes, m_mouse, event, hit, own_window);
}

void ui_view_t::handle_event(ui_event_t* event)
{
    // is_active() also looks at the ancestors, so a view inside a hidden or inactive parent
    // ignores events although its own state allows them.
    if (!event->alive() || !is_active())
        return;
    // Tab handling comes before the ordinary key actions. A key that moved the focus is consumed
    // there and must not also arrive as act_key_down.
    if (is_focused()) {
        handle_tab(event);
        if (!event->alive())
            return;
    }
    if (event->type == ui::EV_MOUSE) {
        ui_view_mouse_routes_t routes{this};
        // Hits are tested against area when one is set, otherwise against coords. Consuming the
        // event is left to the shared mouse step, which is why this branch returns before send().
        ui::view_mouse_event(routes, m_mouse, event, m_area_set ? area : coords);
        return;
    }
    ui_act_param_t param;
    ui_action_type code;
    if (event->type == ui::EV_KEY) {
        // The key code in the low 16 bits with the modifiers above; the character beside.
        param.value = event->key.code | (int(event->key.modifiers) << 16);
        param.extra = int(event->key.character);
        code = event->key.pressed ? ui::act_key_down : ui::act_key_up;
    } else if (event->type == ui::EV_PAD) {
        // Any nonzero button field makes this a press or release; direction bytes are read only
        // when no button is reported.
        if (event->pad.buttons) {
            param.value = event->pad.buttons;
            code = event->pad.pressed ? ui::act_pad_down : ui::act_pad_up;
        } else {
            param.bytes[0] = event->pad.left, param.bytes[1] = event->pad.right;
            param.bytes[2] = event->pad.up, param.bytes[3] = event->pad.down;
            code = ui::act_pad_direction;
        }
    } else {
        return;
    }
    // The event is consumed only if the action was handled; otherwise it stays alive for whoever
    // is asked next.
    if (send(code, &param))
        event->consume();
}

void ui_view_t::handle_tab(ui_event_t* event)
{
    const ui_ctrl_callback_t classify = ui_get_ctrlcallback();
    // Without a registered callback the bits are 0 and no key counts as tab. The shift bit is
    // tested first, so if both bits are set the focus moves backwards.
    const int bits = classify ? classify(event) : 0;
    c_item_t* found;
    if (bits & ui::CTRL_SHIFT_TAB)
        found = prev_focus(item);
    else if (bits & ui::CTRL_TAB)
        found = next_focus(item);
    else
        return;
    if (found)
        if (ui_window_t* w = window())
            w->focus(found);
    // The event is consumed even when no view was found to take the focus, so a recognised tab key
    // does not reach the key actions.
    event->consume();
}

// An unhandled action climbs from parent to parent. The view argument stays the one that started
// it, so a handler further up can tell the source; at the top the answer is false.
bool ui_view_t::action(ui_view_t* view, ui_action_type code, ui_act_param_t* param)
{
    if (ui_view_t* p = parent_view())
        return p->action(view, code, param);
    return false;
}

void ui_view_t::offset(float dx, float dy, int what)
{
    unsigned change = 0;
    // Bit 1 of what moves area and bit 2 moves coords. An area that is not set is skipped, because
    // shifting its UNSET values would make it look like a real rectangle.
    if ((what & 1) && m_area_set) {
        area.left += dx, area.right += dx, area.top += dy, area.bottom += dy;
        change |= UI_CHANGE_AREA;
    }
    if (what & 2) {
        coords.left += dx, coords.right += dx, coords.top += dy, coords.bottom += dy;
        change |= UI_CHANGE_COORDS;
    }
    if (change)
        changed(change);
}

// Passes a change on to those that depend on it: the window for its cache and layer order, the
// parent group for its fitting, and m_area_set for hit tests. Code that writes coords, area or
// layer directly has to call this, or these go stale.
void ui_view_t::changed(unsigned what)
{
    ui_window_t* w = (what & (UI_CHANGE_COORDS | UI_CHANGE_LAYER)) ? window() : nullptr;
    // A window finds itself through window(); it is not its own item to cache or to order by
    // layer.
    if (w == this)
        w = nullptr;
    if (w && (what & UI_CHANGE_COORDS))
        w->dirty_cache(item);
    if (w && (what & UI_CHANGE_LAYER))
        w->layer_moved(item);
    if (what & UI_CHANGE_COORDS)
        if (ui_group_t* p = parent_group())
            p->group_changed();
    if (what & UI_CHANGE_AREA)
        m_area_set = evd_area.diff_orig(this, &evd_area, 0);
    // A change in the set of children climbs as 0x40 from group to group, because p->changed(0x40)
    // meets this same test again.
    if (what & (UI_CHANGE_CHILDREN | 0x40))
        if (ui_group_t* p = parent_group())
            p->changed(0x40);
}

// Bit 1 takes the focus away and bit 4 ends a mouse grab; both may come in one call. Other bits
// have no effect here.
void ui_view_t::notify(unsigned what)
{
    if (what & 1)
        focus(false);
    if (what & 4) {
        ui_view_mouse_routes_t routes{this};
        ui::mouse_grab_lost(routes, m_mouse);
    }
}

// Returns the previous focus state, and does nothing when it already matches.
bool ui_view_t::focus(bool on)
{
    const bool old = is_focused();
    if (old == on)
        return old;
    // The state is switched before the window and the action are told, so code that runs from
    // those calls already sees the new focus.
    state = on ? uint8_t(state | UI_STATE_FOCUSED) : uint8_t(state & ~UI_STATE_FOCUSED);
    if (ui_window_t* w = window(); w && w != this) {
        if (view_flags & UI_VF_FOCUS_GRAB)
            w->grab_focus(item, on);
        // Gaining focus takes the input grab along. Losing focus gives it back unless
        // UI_VF_KEEP_INPUT is set, in which case the view goes on receiving input without the
        // focus.
        if ((view_flags & UI_VF_INPUT_GRAB) && (on || !(view_flags & UI_VF_KEEP_INPUT)))
            w->grab_input(item, on);
    }
    send(on ? ui::act_focus_in : ui::act_focus_out, nullptr);
    return old;
}

bool ui_view_t::show(bool on)
{
    const bool old = (state & UI_STATE_VISIBLE) != 0;
    if (old == on)
        return old;
    state = on ? uint8_t(state | UI_STATE_VISIBLE) : uint8_t(state & ~UI_STATE_VISIBLE);
    // A hidden view must not stay the holder of focus, input or mouse, so all three are given up.
    // Showing it again does not bring them back.
    if (!on)
        if (ui_window_t* w = window(); w && w != this) {
            w->grab_focus(item, false);
            w->grab_input(item, false);
            w->grab_mouse(item, false);
        }
    return old;
}

bool ui_view_t::activate(bool on)
{
    // The stored bit is the inverse of the argument: UI_STATE_INACTIVE is set for an inactive
    // view, so a state of 0 means active but not visible.
    const bool old = !(state & UI_STATE_INACTIVE);
    if (old == on)
        return old;
    state = on ? uint8_t(state & ~UI_STATE_INACTIVE) : uint8_t(state | UI_STATE_INACTIVE);
    if (!on)
        if (ui_window_t* w = window(); w && w != this) {
            w->grab_focus(item, false);
            w->grab_input(item, false);
            w->grab_mouse(item, false);
        }
    return old;
}

// A view is visible only if its parent views are too. The walk covers up to 64 views and ends
// early at a parent that is not a view.
bool ui_view_t::is_visible()
{
    unsigned depth = 0;
    for (ui_view_t* v = this; v && depth < 64; v = v->parent_view(), ++depth)
        if (!(v->state & UI_STATE_VISIBLE))
            return false;
    return true;
}

bool ui_view_t::is_active()
{
    if (!is_visible())
        return false;
    unsigned depth = 0;
    for (ui_view_t* v = this; v && depth < 64; v = v->parent_view(), ++depth)
        if (v->state & UI_STATE_INACTIVE)
            return false;
    return true;
}

// Only true ancestors count; asking about the view's own item gives false.
bool ui_view_t::has_parent(c_item_t* parent_item)
{
    unsigned depth = 0;
    for (c_item_t* at = item ? item->parent : nullptr; at && depth < 64; at = at->parent, ++depth)
        if (at == parent_item)
            return true;
    return false;
}

// A view outside any group is public. Otherwise the group decides, and handler() counts the
// children by this answer.
bool ui_view_t::is_public()
{
    ui_group_t* p = parent_group();
    return !p || p->public_component(item);
}

// A plain view knows no focus order, so the question climbs with from unchanged until a parent
// answers it, and gives null at the top.
c_item_t* ui_view_t::next_focus(c_item_t* from)
{
    ui_view_t* p = parent_view();
    return p ? p->next_focus(from) : nullptr;
}

c_item_t* ui_view_t::prev_focus(c_item_t* from)
{
    ui_view_t* p = parent_view();
    return p ? p->prev_focus(from) : nullptr;
}

// Scales from the 1024 by 768 reference screen to the real size. With width 2048 and height 1536,
// a left of 512 becomes 1024 and a top of 768 becomes 1536.
void ui_view_t::uiref2view(rect_t* out, const ui_rect_t& in, int width, int height)
{
    out->left = in.left * float(width) / 1024;
    out->right = in.right * float(width) / 1024;
    out->top = in.top * float(height) / 768;
    out->bottom = in.bottom * float(height) / 768;
}

// ui_group_t

ui_group_t::ui_group_t()
{
    user_mask |= UI_MARK_GROUP;
    // The base constructor has already run, so these replace the view's starting rectangles with
    // the group's own defaults.
    area = zero_rect;
    coords = group_coords;
}

evalue_def_t* ui_group_t::get_evalue_root()
{
    return &evd_fitting;
}

const level_list_t* ui_group_t::get_init_list()
{
    return &init_list;
}

// Collects up to UI_FOCUS_LIST_MAX child views, sorts them, and writes at most max of them to out.
// The return value is the number written, which is also the only part of out that is filled.
unsigned ui_group_t::children(ui_view_t** out, unsigned max) const
{
    // Children in the order they were built: embedded ones by their place in the block.
    c_item_t* items[UI_FOCUS_LIST_MAX];
    unsigned n = 0;
    // A killed view that stays linked in its block's memory is no longer a child.
    for (c_item_t* child = item ? item->first_child : nullptr; child && n < UI_FOCUS_LIST_MAX; child = child->next_sibling)
        if (ui_view_of(child) && static_cast<entity_u*>(child->unit)->proc_list != ENTITY_LIST_DYING)
            items[n++] = child;
    // Newest first in the item list; a loaded child moves to the front: order by place.
    for (unsigned i = 1; i < n; ++i)
        for (unsigned j = i; j > 0; --j) {
            // Embedded children go before the others. Embedded ones are ordered by rising offset,
            // the rest by rising sequence. For example a separate child, then embedded ones at
            // offsets 64 and 32, end up as 32, 64, separate.
            const auto* a = static_cast<entity_u*>(items[j - 1]->unit);
            const auto* b = static_cast<entity_u*>(items[j]->unit);
            const bool swap = a->embedded == b->embedded ? (a->embedded ? a->offset > b->offset : a->sequence > b->sequence)
                                                         : !a->embedded;
            if (!swap)
                break;
            c_item_t* t = items[j - 1];
            items[j - 1] = items[j];
            items[j] = t;
        }
    unsigned k = 0;
    for (unsigned i = 0; i < n && k < max; ++i)
        out[k++] = ui_view_of(items[i]);
    return k;
}

int ui_group_t::init(int level)
{
    if (level == 0) {
        // The area of a group follows its coords from the start. The first count takes in children
        // that are not public as well, so with three children of which one is private, the first
        // handler() compares 3 with 2 and refits the group.
        area = coords;
        changed(UI_CHANGE_AREA);
        ui_view_t* kids[UI_FOCUS_LIST_MAX];
        m_public_count = children(kids, UI_FOCUS_LIST_MAX);
    }
    return 0;
}

void ui_group_t::ui_setup()
{
    ui_view_t* kids[UI_FOCUS_LIST_MAX];
    const unsigned n = children(kids, UI_FOCUS_LIST_MAX);
    // Children are set up before the group itself.
    for (unsigned i = 0; i < n; ++i)
        kids[i]->ui_setup();
    ui_view_t::ui_setup();
}

// The order of steps matters. The children's handlers come first because their coords changes mark
// this group dirty; the fitting mark and the public count may do the same. The update is last, so
// one pass covers whatever changed in this frame.
void ui_group_t::handler()
{
    ui_view_t::handler();
    ui_view_t* kids[UI_FOCUS_LIST_MAX];
    const unsigned n = children(kids, UI_FOCUS_LIST_MAX);
    unsigned count = 0;
    for (unsigned i = 0; i < n; ++i) {
        kids[i]->handler();
        if (kids[i]->is_public())
            ++count;
    }
    if (fitting_mark & 0x04) {
        fitting_mark = 0;
        setup_fitting();
    }
    // A changed count needs both calls: group_changed() asks for a refit here and in the groups
    // above, while changed() reports the new set of children upwards.
    if (count != m_public_count) {
        m_public_count = count;
        group_changed();
        changed(UI_CHANGE_CHILDREN);
    }
    if (m_group_dirty)
        group_update();
}

void ui_group_t::setup_fitting()
{
    // Switching fitting on only marks the group, and the update at the end of handler() does the
    // work. Switching it off keeps the last fitted coords and resets area to them at once.
    if (fitting) {
        group_changed();
    } else {
        area = coords;
        changed(UI_CHANGE_AREA);
    }
}

// The component asked about is ignored: it is as public as this group is within its own parent, so
// the question climbs to the outermost group.
bool ui_group_t::public_component(c_item_t*)
{
    ui_group_t* p = parent_group();
    return !p || p->public_component(item);
}

// The ancestors are marked too, since a fitting group further up may take its size from this one.
void ui_group_t::group_changed()
{
    m_group_dirty = true;
    if (ui_group_t* p = parent_group())
        p->group_changed();
}

void ui_group_t::group_update()
{
    if (fitting) {
        ui_view_t* kids[UI_FOCUS_LIST_MAX];
        const unsigned n = children(kids, UI_FOCUS_LIST_MAX);
        for (unsigned i = 0; i < n; ++i) {
            // A nested group is brought up to date first, because its coords are read just below.
            if (kids[i]->user_mask & UI_MARK_GROUP)
                static_cast<ui_group_t*>(kids[i])->group_update();
            const ui_rect_t& r = kids[i]->coords;
            // The first child replaces the old coords, so the former size has no influence and the
            // group can shrink. Top is the larger value and bottom the smaller: 10..50 across and
            // 40..90 up, joined with 30..80 and 60..100, gives 10..80 and 40..100. Hidden children
            // count as well.
            if (i == 0) {
                coords = r;
            } else {
                coords.left = r.left < coords.left ? r.left : coords.left;
                coords.right = r.right > coords.right ? r.right : coords.right;
                coords.top = r.top > coords.top ? r.top : coords.top;
                coords.bottom = r.bottom < coords.bottom ? r.bottom : coords.bottom;
            }
        }
        // Without children the coords stay as they were and no coords change is reported.
        if (n)
            changed(UI_CHANGE_COORDS);
    }
    area = coords;
    changed(UI_CHANGE_AREA);
    // Cleared last, because a nested fitting group that reports its coords during the loop sets
    // this flag again through group_changed().
    m_group_dirty = false;
}

// Finds descendants at any depth within 64 parents, not only direct children. The group's own item
// and null give false.
bool ui_group_t::has_child(c_item_t* child)
{
    unsigned depth = 0;
    for (c_item_t* at = child ? child->parent : nullptr; at && depth < 64; at = at->parent, ++depth)
        if (at == item)
            return true;
    return false;
}

void ui_group_t::offset(float dx, float dy, int what)
{
    ui_view_t* kids[UI_FOCUS_LIST_MAX];
    const unsigned n = children(kids, UI_FOCUS_LIST_MAX);
    for (unsigned i = 0; i < n; ++i)
        kids[i]->offset(dx, dy, what);
    // A fitting group is not moved itself: its coords are rebuilt from the moved children at the
    // next update, and shifting them here would add nothing lasting.
    if (!fitting)
        ui_view_t::offset(dx, dy, what);
    if (ui_group_t* p = parent_group(); p && (what & 2))
        p->group_changed();
}

void ui_group_t::notify(unsigned what)
{
    ui_view_t::notify(what);
    // Only the top four bits go down to the children. With 0x20000001 the group loses its own
    // focus, while the children receive 0x20000000 and keep theirs.
    if (what >= 0x10000000)
        notify_children(what & 0xF0000000);
}

void ui_group_t::notify_children(unsigned what)
{
    ui_view_t* kids[UI_FOCUS_LIST_MAX];
    const unsigned n = children(kids, UI_FOCUS_LIST_MAX);
    for (unsigned i = 0; i < n; ++i)
        kids[i]->notify(what);
}

// The base show() and activate() give up only grabs held by the group's own item, so grabs held by
// views inside it are ended here. Each holder is released only if it lies within this group.
void ui_group_t::release_descendant_grabs()
{
    ui_window_t* w = window();
    if (!w)
        return;
    if (w->focus_item() && has_child(w->focus_item()))
        w->grab_focus(w->focus_item(), false);
    if (w->input_item() && has_child(w->input_item()))
        w->grab_input(w->input_item(), false);
    if (w->mouse_item() && has_child(w->mouse_item()))
        w->grab_mouse(w->mouse_item(), false);
}

bool ui_group_t::show(bool on)
{
    // Grabs inside the group are released before the state changes, so those views get their loss
    // notices while the group is still marked visible.
    if (!on)
        release_descendant_grabs();
    const bool old = ui_view_t::show(on);
    // The children are told even if the state was already as asked, because the early return in
    // the base method does not end this one.
    notify_children(0x20000000);
    return old;
}

bool ui_group_t::activate(bool on)
{
    // As with hiding, views inside give up focus, input and mouse before the group turns inactive;
    // activating restores none of them.
    if (!on)
        release_descendant_grabs();
    const bool old = ui_view_t::activate(on);
    notify_children(0x10000000);
    return old;
}

}  // namespace morva
