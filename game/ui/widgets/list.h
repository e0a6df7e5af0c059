// list widgets: items in four parallel arrays shown on item buttons made by code, scrolled by a slider child, and the templated variant
#pragma once
#include "mvshared/ui/group.h"

namespace morva {
namespace ui {

class button_template_u;
class slider_u;
class window_u;

// The fields of an item an operation reads or writes (list_item_t::fields).
enum : uint8_t { LIST_ZML = 1, LIST_ACTIVE = 2, LIST_TEXT = 4, LIST_DATA = 8, LIST_ALL = 15 };

// One item as the item operations pass it: the marked-up text shown, a plain text for
// finding and for callers, whether it can be chosen, a caller's value, and the mask of the
// fields the operation uses.
struct list_item_t {
    string_dyn_t<> zml;
    string_dyn_t<> text;
    uint32_t data = 0;
    uint8_t active = 1;
    uint8_t fields = LIST_ALL;
};

// The key of find_item: a text for the zml and text fields (a prefix with partial), the
// data word, or the active flag in the low byte of value. The lowest bit of field decides.
struct list_find_t {
    const char* text = nullptr;
    uint32_t value = 0;
    uint8_t partial = 0;
    uint8_t field = LIST_TEXT;
};

// The parameter of the item actions (focused, unfocused, selected, deselected, activated;
// the drop list's choice): the item's texts (valid during the call), its data word in
// value and its index in extra.
struct list_item_param_t : act_param_t {
    const char* zml = "";
    const char* text = "";
};

// Actions a list reports to its window's handler, with a list_item_param_t.
constexpr action_type_t act_item_focused = action_type_t(20);
constexpr action_type_t act_item_unfocused = action_type_t(21);
constexpr action_type_t act_item_selected = action_type_t(22);
constexpr action_type_t act_item_deselected = action_type_t(23);
constexpr action_type_t act_item_activated = action_type_t(24);

// A list: a group showing items on radio buttons it makes itself, one per visible cell, in
// one column or (multi_column) several. The items are filled by code and never stored in
// window files; the item buttons are private children killed before saving. A slider among
// the children scrolls it.
class list_u : public group_u {
    MV_UNIT_CLASS_CORE(list_u, group_u)
public:
    // Orders two items: negative, zero or positive.
    typedef int (*compare_fn_t)(list_u* list, unsigned a, unsigned b);

    explicit list_u(unit_system_t* system);
    void destroy() override;

    uint32_t rows = 0;
    uint32_t columns = 1;
    array_dyn_t<ref_ptr_t<view_u>> item_views;
    int32_t top = -1;
    uint32_t laid_out_count = 0;
    int32_t selected = -1;
    int32_t focused = -1;
    ref_ptr_t<slider_u> slider;
    bool slider_dirty = false;

    // Set by code (a drop list sets it on its list): the cells past the last item show as
    // blank, inactive item buttons, so the list hides what lies under all of its area.
    bool fill_rows = false;

    bool multi_column = false;
    bool slider_management = false;
    float item_height = 32.0f;
    float item_width = 32.0f;
    float item_gap = 0.0f;
    string_dyn_t<> n_zml, s_zml, p_zml, d_zml;

    array_dyn_t<string_dyn_t<>> item_zml;
    array_dyn_t<string_dyn_t<>> item_text;
    array_dyn_t<uint8_t> item_active;
    array_dyn_t<uint32_t> item_data;

    unsigned count() const { return item_zml.count(); }

    // Removes every item, forgets top, selection and focus, empties the item buttons and
    // lays out.
    void clear();
    // Inserts at min(position, count); fields outside the mask are empty, active 1 and
    // data 0. The position used.
    unsigned insert_item(const list_item_t& item, unsigned position);
    // Inserts after the index when it is an item's, else appends (so -1 appends).
    unsigned add_item(const list_item_t& item, unsigned after);
    // Copies the masked fields of the item; false for an index past the end.
    bool get_item(unsigned index, list_item_t* item) const;
    // Writes the masked fields; writing the active field of the selected item drops the
    // selection. Lays out unless only the data word changed. False past the end.
    bool set_item(unsigned index, const list_item_t& item);
    // The first item at or after start whose field matches the key, or -1.
    int32_t find_item(const list_find_t& key, unsigned start) const;
    // Selects the item (scrolled into view): with notify as a click, which reports the old
    // selection's 23 and the new one's 22. -1 drops the selection (23 for the old one).
    // False with "select_item: invalid index" for any other index past the end.
    bool select(unsigned index, bool notify);
    // Scrolls so that the index's row is the top row, as far as the items allow; false
    // past the end.
    bool scroll_to(unsigned index);
    // Sorts the items (by zml text, letter case aside, for none); the selected item stays
    // selected and in view.
    void sort_items(compare_fn_t compare);
    // Inserts a view made by code into the window under parent; nothing is kept when the
    // window refuses it.
    static void insert_child_view(window_u* window, owner_ptr_ret_t<view_u> view, view_u* parent);

    void setup() override;
    bool action(view_u* view, action_type_t code, act_param_t* param) override;
    void handler() override;
    void prepare_for_save() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void changed(unsigned what) override;
    bool public_component(view_u* view) override;

    // A new item button, owned by the caller.
    virtual owner_ptr_ret_t<view_u> create_item_view();
    // Shows an item's zml text on an item button.
    virtual void update_item_view(view_u* view, const string& zml);

    // Places rows, columns, item buttons and the slider; with full every item button is
    // placed at its cell again.
    void layout(bool full);
    // Binds the first slider child (releasing one that left) and, with slider_management,
    // sizes and places it beside the list.
    void bind_slider();
    // The rectangle of cell u.
    ui_rect_t cell_rect(unsigned u) const;
    // The item button index of the view, -1 when it is none.
    int item_view_index(const view_u* view) const;

protected:
    // Reports an item action for the item at index, with the list as the source.
    bool report(action_type_t code, int32_t index);
    void step_slider(int direction);
};

// A list whose item buttons take their looks from a shared button template, and their
// size: the list's item width and height follow the template's.
class list_common_u : public list_u {
    MV_UNIT_CLASS(list_common_u, list_u)
public:
    ref_ptr_t<button_template_u> look_template;

    void setup() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void changed(unsigned what) override;
    owner_ptr_ret_t<view_u> create_item_view() override;
    void update_item_view(view_u* view, const string& zml) override;

protected:
    // Gives every item button the template and takes the item size from them.
    void apply_template();
};

}  // namespace ui
}  // namespace morva
