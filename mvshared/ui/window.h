// interface windows: the root of a view tree with its handler, layers, focus order, grabs, captures and event routing
#pragma once
#include "mvshared/ui/group.h"
#include "mvshared/ui/zml/zml_bin_buffer.h"

namespace morva {
namespace ui {

class handler_u;

// window_flags bits.
enum : uint32_t {
    WF_MODAL = 0x01,
    WF_HIDE_POINTER = 0x02,
    WF_KEEP_IMPULSES = 0x04,
    WF_TOPMOST = 0x08,
    WF_BOTTOMMOST = 0x10,
    WF_NO_FOCUS = 0x20,
    WF_EVENT_FILTER = 0x40,
    WF_SELF_MANAGED = 0x80,
    WF_DEFERRED = 0x10000000,
};

// One layer of a window: the compiled text of its views, with its drawing state.
struct layer_t : zml_bin_buffer_t {
    bool dirty = true;
    bool enabled = true;
    int code = 0;
    view_u* first = nullptr;  // first view of the layer in the layer list
};

class window_u : public group_u {
    MV_UNIT_CLASS_CORE(window_u, group_u)
public:
    explicit window_u(unit_system_t* system);
    ~window_u() override;
    void destroy() override;

    owner_ptr_t<handler_u> window_handler;
    bool clip_children = true;

    string_dyn_t<> window_class;
    string_dyn_t<> window_name;
    uint32_t window_flags = 0;
    int saved_pointer_index = -1;
    // Set by widgets while they compile their text into a layer.
    layer_t* precache_layer = nullptr;
    // The view that shows this window inside another one (a portal), counted; none for a
    // window of its own.
    ref_ptr_t<view_u> master_link;

    void setup() override;
    void draw(r_queue_t* target) override;
    void handle_event(event_t* event) override;
    bool action(view_u* view, action_type_t code, act_param_t* param) override;
    void handler() override;
    void notify(unsigned what) override;
    bool show(bool on) override;
    view_u* next_focus(view_u* view) override;
    view_u* prev_focus(view_u* view) override;
    void changed(unsigned what) override;
    virtual void acquire_mouse() {}
    virtual void release_mouse() {}

    handler_u* get_handler() const;
    // Makes this window the focused window and focuses the view; nothing for none.
    void focus(view_u* view);
    void grab_focus(view_u* view, bool on);
    void grab_input(view_u* view, bool on);
    void grab_mouse(view_u* view, bool on);
    view_u* focus_view() const { return m_focus_view.get(); }
    view_u* input_view() const { return m_input_view.get(); }
    view_u* mouse_view() const { return m_mouse_view.get(); }
    void capture_events(view_u* view, bool on, bool exclusive);
    view_u* capture_view() const { return m_capture_stack.count() ? m_capture_stack[0].get() : nullptr; }
    unsigned capture_depth() const { return m_capture_stack.count(); }

    void _insert_view(owner_ptr_t<view_u>& view, view_u* parent);
    void kill_view(view_u* view);
    layer_t* code2layer(int code, bool create);
    void dirty_cache(view_u* view);
    void layer_change(view_u* view, int new_layer);
    bool layer_up(view_u* view);
    bool layer_down(view_u* view);
    void foclist_insert(view_u* view);
    void foclist_remove(view_u* view);
    void layers_insert(view_u* view, bool recursive);
    void layers_remove(view_u* view, bool recursive);
    void layers_build(view_u* view);
    // Replaces the handler by a new unit of the type name (none for an empty name).
    bool create_handler(const string& type_name);

    // Read access for the manager and for tests.
    unsigned layer_count() const { return m_layers.count(); }
    const layer_t& layer_at(unsigned i) const { return *m_layers[i]; }
    unsigned layer_list_count() const { return m_layer_list.count(); }
    view_u* layer_list_at(unsigned i) const { return m_layer_list[i].get(); }
    unsigned focus_list_count() const { return m_focus_list.count(); }
    view_u* focus_list_at(unsigned i) const { return m_focus_list[i].get(); }
    r_queue_t* get_queue() const { return m_queue; }

protected:
    friend struct window_routes_t;
    void foclist_build(view_u* view);
    // Hands the event to the view with direct set as asked.
    void deliver(view_u* view, event_t* event, bool direct);
    void route_mouse(event_t* event);
    void route_key(event_t* event);
    void route_pad(event_t* event);
    bool own_input(event_t* event);
    void pop_all_captures();
    void release_grabs();
    view_u* walk_focus(view_u* view, bool forward);
    int layer_list_index(const view_u* view) const;
    int layer_record_index(int code) const;
    void collect(view_u* view, bool with_self, bool tabs_only, array_dyn_t<view_u*>* out);

    bool m_capture_exclusive = false;
    ref_ptr_t<view_u> m_focus_view, m_input_view, m_mouse_view;
    array_dyn_t<ref_ptr_t<view_u>> m_focus_list;
    array_dyn_t<ref_ptr_t<view_u>> m_layer_list;
    array_dyn_t<ref_ptr_t<view_u>> m_capture_stack;
    array_dyn_t<layer_t*> m_layers;
    bool m_set_up = false;
    // The views' own drawing when the window draws without a target queue.
    r_queue_t* m_queue = nullptr;
};

}  // namespace ui
}  // namespace morva
