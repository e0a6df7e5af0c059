// drop list widgets: a choice box showing the chosen item on a button it makes itself and opening a child list, and its templated variant
#pragma once
#include "game/ui/widgets/list.h"

namespace morva {
namespace ui {

class button_u;

// A drop list: a group whose private check button shows the chosen item; clicking it opens
// the first child list (placed under the button with list_management) and captures the
// window's input until an item is chosen, the button is clicked again or Escape comes.
// The choice reports act_item_selected with the list's item parameter.
class droplist_u : public group_u {
    MV_UNIT_CLASS_CORE(droplist_u, group_u)
public:
    explicit droplist_u(unit_system_t* system);
    void destroy() override;

    ref_ptr_t<button_u> drop_button;
    ref_ptr_t<list_u> inner_list;
    bool open = false;
    bool rebuild = false;
    list_item_t chosen;
    bool has_choice = false;
    // Set while select runs: the choice is shown but not reported.
    bool quiet = false;

    bool list_management = false;
    string_dyn_t<> n_zml, s_zml, p_zml, d_zml;

    // Selects the item of the inner list as a click would, without reporting the choice:
    // the button shows it and the list closes. False without a list or for an invalid index.
    bool select(unsigned index);
    // Opens or closes the list, capturing the window's input while open.
    void set_open(bool on);

    void setup() override;
    void handle_event(event_t* event) override;
    bool action(view_u* view, action_type_t code, act_param_t* param) override;
    void handler() override;
    void prepare_for_save() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void notify(unsigned what) override;
    void changed(unsigned what) override;
    bool public_component(view_u* view) override;

    // Shows an empty choice on the button and clears the list.
    virtual void clear_choice();
    // A new drop button, owned by the caller.
    virtual owner_ptr_ret_t<view_u> create_drop_button();
    // Writes the button's looks for a chosen zml text.
    virtual void show_choice(button_u* button, const string& zml);

    // Makes the button when it is missing and binds the first child list.
    void bind();

protected:
    void choose(act_param_t* param);
};

// A drop list whose button takes its looks from a shared button template, and the drop
// list its size from the button.
class droplist_common_u : public droplist_u {
    MV_UNIT_CLASS(droplist_common_u, droplist_u)
public:
    ref_ptr_t<button_template_u> look_template;

    void setup() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void changed(unsigned what) override;
    owner_ptr_ret_t<view_u> create_drop_button() override;
    void show_choice(button_u* button, const string& zml) override;

protected:
    void apply_template();
};

}  // namespace ui
}  // namespace morva
