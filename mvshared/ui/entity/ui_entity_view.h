// entity interface: views, groups, windows and window handlers built from entities of an entity file
#pragma once
#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvshared/text/dstring.h"
#include "mvshared/entity/entity.h"
#include "mvshared/ui/ui_types.h"
#include "mvshared/ui/view_mouse.h"
#include "mvshared/ui/zml/zml_bin_buffer.h"

namespace morva {

class r_queue_t;
class ui_group_t;
class ui_window_t;

using ui_event_t = ui::event_t;
using ui_action_type = ui::action_type_t;
using ui_act_param_t = ui::act_param_t;

// Class marks in user_mask.
enum : uint32_t { UI_MARK_VIEW = 0x01, UI_MARK_GROUP = 0x80, UI_MARK_WINDOW = 0x400 };
// Bits of entity_t::state used by the interface classes.
enum : uint8_t { UI_STATE_VISIBLE = 0x01, UI_STATE_FOCUSED = 0x02, UI_STATE_INACTIVE = 0x04 };
// view_flags bits: what a view does with the window's grabs as its focus comes and goes.
enum : uint16_t {
    UI_VF_FOCUS_GRAB = 1,  // takes the window's focus grab with the focus
    UI_VF_KEEP_FOCUS = 2,  // keeps the focus when the mouse leaves
    UI_VF_INPUT_GRAB = 4,  // takes the window's input grab with the focus
    UI_VF_KEEP_INPUT = 8,  // keeps the input grab when the focus goes
};
// Change codes of changed().
enum : unsigned { UI_CHANGE_COORDS = 0x01, UI_CHANGE_AREA = 0x02, UI_CHANGE_CHILDREN = 0x10, UI_CHANGE_LAYER = 0x20 };
// The window state bit that keeps a window out of event dispatch.
constexpr uint32_t UI_WSTATE_NO_EVENTS = 0x10000000;
// Entries of a window's focus list.
constexpr unsigned UI_FOCUS_LIST_MAX = 256;

// One layer of a window: the compiled text of its views, with its drawing state.
struct ui_layer_t : zml_bin_buffer_t {
    bool dirty = true;
    bool enabled = true;
    int32_t code = 0;
    c_item_t* first = nullptr;  // first view item of the layer in the layer list
};

// An entry of a window's layer list: the view item and the layer it was filed under, so
// that a view whose "layer" value changed is still found in its old place.
struct ui_layer_node_t {
    c_item_t* item;
    int32_t code;
};

// The view: a rectangle in reference units inside a window; its values come from the
// entity file and reach it one frame after they were set.
class ui_view_t : public entity_t {
public:
    ui_view_t();
    ~ui_view_t() override;

    evalue_def_t* get_evalue_root() override;
    // Turns set change marks into one changed() call.
    void handler() override;

    virtual void ui_setup();
    virtual void zml_precache() {}
    // A view draws into a queue; the entity's own frame step of that name stays reachable.
    using entity_t::draw;
    virtual void draw(r_queue_t*) {}
    // Keys and controllers become actions (a focused view first moves the focus on Tab);
    // the mouse over the area (or the coords) becomes entering with the mouse grab and the
    // view's pointer, leaving, moving, button, multi-click and wheel actions, and the focus
    // follows it. Mouse events are left for the window's routing to consume.
    virtual void handle_event(ui_event_t* event);
    // Climbs to the window, whose handler decides; true consumes.
    virtual bool action(ui_view_t* view, ui_action_type code, ui_act_param_t* param);
    virtual void offset(float dx, float dy, int what);
    virtual void notify(unsigned what);
    virtual bool activate(bool on);
    virtual bool show(bool on);
    // Tab and Shift+Tab (as the control callback tells them) focus the next or previous
    // view of the window's focus order; either is consumed even when none is found.
    virtual void handle_tab(ui_event_t* event);
    // The parent's answer; none without a parent.
    virtual c_item_t* next_focus(c_item_t* item);
    virtual c_item_t* prev_focus(c_item_t* item);
    virtual void changed(unsigned what);

    bool has_area_set() const { return m_area_set; }
    void move_to(float x, float y) { offset(x - coords.left, y - coords.bottom, 3); }
    void reset_mouse()
    {
        m_mouse.inside = false;
        m_mouse.x = m_mouse.y = ui::UNSET;
    }
    bool is_mouse_inside() const { return m_mouse.inside; }
    static void uiref2view(rect_t* out, const ui_rect_t& in, int width, int height);
    bool is_visible();
    bool is_active();
    bool has_parent(c_item_t* parent_item);
    bool is_public();
    // Stores the focus state; a change takes or lets go of the window's grabs as view_flags
    // say and sends focus in or out. The old state.
    bool focus(bool on);
    bool is_focused() const { return (state & UI_STATE_FOCUSED) != 0; }

    // The parent view (when the item's parent is an entity item) and the window.
    ui_view_t* parent_view() const;
    ui_group_t* parent_group() const;
    ui_window_t* window() const;

    static evalue_def_t evd_layer, evd_pointer, evd_tab, evd_p2p_zml, evd_id, evd_tooltip, evd_area, evd_coords;

    int32_t layer = 0;
    int32_t pointer = -1;
    int32_t tab = -1;
    bool p2p_zml = false;
    uint32_t id = 0;
    dstring_t tooltip;
    ui_rect_t area = {ui::UNSET, ui::UNSET, ui::UNSET, ui::UNSET};
    ui_rect_t coords = {0, 128, 128, 0};
    uint8_t coords_mark = 0, area_mark = 0, tab_mark = 0, pointer_mark = 0, layer_mark = 0;
    uint16_t view_flags = UI_VF_FOCUS_GRAB;

protected:
    friend struct ui_view_mouse_routes_t;
    bool send(ui_action_type code, ui_act_param_t* param) { return action(this, code, param); }
    // The mouse over the hit rectangle as actions, as a view or as the window itself
    // (own_window: no grab, no pointer); whether any action answered true.
    bool mouse_step(ui_event_t* event, const ui_rect_t& hit, bool own_window);
    bool m_area_set = false;
    ui::mouse_track_t m_mouse;
};

// A view whose children are the entity items linked under its item.
class ui_group_t : public ui_view_t {
public:
    ui_group_t();

    evalue_def_t* get_evalue_root() override;
    void handler() override;
    int init(int level) override;
    const level_list_t* get_init_list() override;
    void ui_setup() override;
    void handle_event(ui_event_t*) override {}
    void offset(float dx, float dy, int what) override;
    void notify(unsigned what) override;
    bool activate(bool on) override;
    bool show(bool on) override;
    virtual bool public_component(c_item_t* item);
    virtual void group_changed();
    virtual void group_update();

    void setup_fitting();
    // Searches the whole item subtree, groups included.
    bool has_child(c_item_t* child);
    // The child views in order (at most max); their number.
    unsigned children(ui_view_t** out, unsigned max) const;

    static evalue_def_t evd_fitting, evd_tab, evd_p2p_zml, evd_tooltip, evd_area, evd_coords;
    static const level_list_t init_list;

    bool fitting = false;
    uint8_t fitting_mark = 0;

protected:
    void release_descendant_grabs();
    // Sends the code to every child view.
    void notify_children(unsigned what);
    bool m_group_dirty = false;
    unsigned m_public_count = 0;
};

// The window: the first top-level entity of a window script, with its handler entity.
class ui_window_t : public ui_group_t {
public:
    ui_window_t();
    ui_window_t(const char* window_class, const char* window_name);
    ~ui_window_t() override;

    evalue_def_t* get_evalue_root() override;
    void handler() override;
    int init(int level) override;
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    void draw(r_queue_t* queue) override;
    void handle_event(ui_event_t* event) override;
    bool action(ui_view_t* view, ui_action_type code, ui_act_param_t* param) override;
    void notify(unsigned what) override;
    bool show(bool on) override;
    c_item_t* next_focus(c_item_t* item) override;
    c_item_t* prev_focus(c_item_t* item) override;
    void changed(unsigned what) override;
    virtual void acquire_mouse() {}
    virtual void release_mouse() {}

    // Replaces the handler: action 27 for the old one, then 26 for the new one.
    void set_handler(c_item_t* handler);
    // Spawns, initialises and links a handler of the registered class; false when unknown.
    bool create_handler(const char* class_name);
    c_item_t* handler_item() const { return m_handler; }
    // The focus list: views with a tab order, sorted by it.
    void foclist_build();
    void foclist_insert(c_item_t* item);
    void foclist_remove(c_item_t* item);
    unsigned foclist_count() const { return m_focus_count; }
    // Makes this window the focused window and focuses the view; nothing for none.
    void focus(c_item_t* item);
    c_item_t* focus_item() const { return m_focus; }
    // Taking a grab first lets the other holder go (notified 1, 2 or 4); letting go acts
    // only for the holder, which is notified.
    void grab_focus(c_item_t* item, bool on);
    void grab_input(c_item_t* item, bool on);
    void grab_mouse(c_item_t* item, bool on);
    c_item_t* input_item() const { return m_input; }
    c_item_t* mouse_item() const { return m_mouse; }
    // Captures nest: capturing pushes the view (the first capture makes the manager send
    // this window every mouse event) and lets go of the mouse and input grabs held outside
    // the view; exclusive keeps the events from every other view. Ending acts only for the
    // current capture view, which is notified (8); the last end frees the manager's capture.
    void capture_events(c_item_t* item, bool capture, bool exclusive);
    c_item_t* capture_view() const { return m_capture_stack.count() ? m_capture_stack[0] : nullptr; }
    unsigned capture_depth() const { return m_capture_stack.count(); }
    bool has_captures() const { return m_capture_stack.count() != 0; }
    bool capture_exclusive() const { return m_capture_exclusive; }

    // Layers: every view of the window but the window itself, in ascending layer and,
    // within a layer, newest insertion first (drawn first, so below the older ones).
    void layers_build(c_item_t* item = nullptr);
    void layers_insert(c_item_t* item, bool recursive);
    void layers_remove(c_item_t* item, bool recursive);
    // The view alone moves to the layer (with a change notification).
    void layer_change(c_item_t* item, int32_t layer);
    // Raises the view above (or lowers it below) the first other view it overlaps; true
    // when it moved (always true for the window itself).
    bool layer_up(c_item_t* item);
    bool layer_down(c_item_t* item);
    // Files a view whose "layer" value changed under its new layer.
    void layer_moved(c_item_t* item);
    ui_layer_t* code2layer(int32_t code, bool create);
    // Every layer (none given) or the view's layer must compile its text again.
    void dirty_cache(c_item_t* item);
    // Links the view item (with everything below it) under the parent view item (the
    // window when none) and enters it in the layer and focus lists.
    void insert_view(c_item_t* view_item, c_item_t* parent_item);
    // Takes the view and everything below it out of the window's lists and grabs and
    // destroys it.
    void kill_view(c_item_t* view_item);

    // Read access for the manager and for tests.
    unsigned layer_count() const { return m_layers.count(); }
    const ui_layer_t& layer_at(unsigned i) const { return *m_layers[i]; }
    unsigned layer_list_count() const { return m_layer_list.count(); }
    c_item_t* layer_list_at(unsigned i) const { return m_layer_list[i].item; }
    r_queue_t* get_queue() const { return m_queue; }

    static evalue_def_t evd_clip_children, evd_wclass, evd_coords;
    static const level_list_t init_list;
    static const level_list_t destroy_list;

    bool clip_children = true;
    char wclass[32] = {};
    uint32_t window_flags = 0;
    uint32_t window_state = 0;
    int32_t saved_pointer = -1;

protected:
    friend struct ui_window_routes_t;
    void release_grabs();
    // Ends every capture, the current one first.
    void pop_all_captures();
    // Ends the captures of the view and of the views below it, wherever they are stacked.
    void drop_captures(c_item_t* view_item);
    void deliver(c_item_t* view_item, ui_event_t* event, bool direct);
    void own_input(ui_event_t* event);
    c_item_t* walk_focus(c_item_t* from, bool forward);
    void release_layers();
    int layer_list_index(const c_item_t* item) const;
    int layer_record_index(int32_t code) const;
    void layers_collect(c_item_t* from, bool with_self, array_dyn_t<ui_layer_node_t>* out);

    c_item_t* m_handler = nullptr;
    c_item_t* m_focus = nullptr;
    c_item_t* m_input = nullptr;
    c_item_t* m_mouse = nullptr;
    // The first entry is the current capture view.
    array_dyn_t<c_item_t*> m_capture_stack;
    bool m_capture_exclusive = false;
    c_item_t* m_focus_list[UI_FOCUS_LIST_MAX] = {};
    unsigned m_focus_count = 0;
    array_dyn_t<ui_layer_node_t> m_layer_list;
    array_dyn_t<ui_layer_t*> m_layers;
    r_queue_t* m_queue = nullptr;
};

// The entity that receives a window's actions and life events.
class ui_handler_t : public entity_t {
public:
    void handler() override {}
    int destroy(int level) override;
    const level_list_t* get_destroy_list() override;
    virtual bool handle(ui_view_t*, ui_action_type, ui_act_param_t*) { return false; }
    // Asked first for the window's focus order; none leaves it to the window.
    virtual c_item_t* next_focus(c_item_t*) { return nullptr; }
    virtual c_item_t* prev_focus(c_item_t*) { return nullptr; }
    virtual void on_wcreate() {}
    virtual void on_wdestroy() {}
    virtual void on_wshow() {}
    virtual void on_whide() {}
    virtual void pre_wdraw() {}
    virtual void post_wdraw() {}
    virtual void on_wfocus() {}
    virtual void on_wunfocus() {}

    // The window item this handler serves (held with a reference), or null.
    c_item_t* window_item() const { return m_window; }
    void set_window_item(c_item_t* item);

    static const level_list_t destroy_list;

private:
    c_item_t* m_window = nullptr;
};

// The view of an entity item when its entity carries the view mark, else null.
ui_view_t* ui_view_of(c_item_t* item);
ui_window_t* ui_window_of(c_item_t* item);

// Registers (and unregisters) the interface classes under the names "ui_view_t",
// "ui_group_t", "ui_window_t" and "ui_handler_t".
void ui_entity_register_classes();
void ui_entity_unregister_classes();

}  // namespace morva
