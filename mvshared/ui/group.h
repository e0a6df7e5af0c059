// interface groups: views that own child views, fit around them and find them by id
#pragma once
#include "mvshared/ui/view.h"

namespace morva {
namespace ui {

class group_u : public view_u {
    MV_UNIT_CLASS_CORE(group_u, view_u)
public:
    explicit group_u(unit_system_t* system);
    void destroy() override;

    bool fitting = false;
    owner_array_t<view_u> my_children;

    void setup() override;
    void handle_event(event_t*) override {}
    void handler() override;
    void offset(float dx, float dy, int what) override;
    void prepare_for_save() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void notify(unsigned what) override;
    bool activate(bool on) override;
    bool show(bool on) override;

    virtual bool has_child(const view_u* view) const;
    virtual bool public_component(view_u* view);
    virtual void group_changed();
    virtual void group_update();

    unsigned child_count() const { return my_children.count(); }
    view_u* child(unsigned i) const { return my_children.get(i); }
    // Takes the child over from the caller and links it to this group.
    view_u* add_child(owner_ptr_t<view_u>& child);
    // Hands a child's ownership to the caller; empty when it is no child.
    owner_ptr_ret_t<view_u> unlink_child(view_u* view);
    // Drops a child; nothing when it is no child.
    void remove_child(view_u* view);
    void reparent_children();
    // The first view with the id, depth first; inside nested groups only public ones.
    view_u* get(unsigned id, bool public_only);
    void set_fitting(bool on);
    bool get_fitting() const { return fitting; }

protected:
    void setup_fitting();
    // Releases the root window's grabs held by this group or any descendant.
    void release_descendant_grabs(bool focus_input_mouse);
    int find_child(const view_u* view) const;

    bool m_group_dirty = false;
    unsigned m_public_count = 0;
};

}  // namespace ui
}  // namespace morva
