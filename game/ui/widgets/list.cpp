// list widgets: the item operations, the layout of rows, columns and item buttons, scrolling, selection and sorting
#include "game/ui/widgets/list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "game/ui/widgets/button.h"
#include "game/ui/widgets/slider.h"
#include "mvcore/messages.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

namespace {

// Inserts a default element at index, moving the later ones up; false without memory.
template <class T>
bool insert_at(array_dyn_t<T>& array, unsigned index)
{
    if (!array.resize(array.count() + 1))
        return false;
    // Runs from the end down, so each element is copied before it is overwritten. Inserting at 1
    // into three elements copies 2 to 3, then 1 to 2, and leaves the old value in 1 for the reset
    // below.
    for (unsigned i = array.count() - 1; i > index; --i)
        array[i] = array[i - 1];
    array[index] = T();
    return true;
}

template <>
bool insert_at(array_dyn_t<string_dyn_t<>>& array, unsigned index)
{
    if (!array.resize(array.count() + 1))
        return false;
    // Strings are moved, not copied. The last step takes the string out of the slot at index, or
    // the slot is the new last element when appending, so there is no reset as in the general
    // version.
    for (unsigned i = array.count() - 1; i > index; --i)
        array[i - 1].move_to(&array[i]);
    return true;
}

int compare_zml(list_u* list, unsigned a, unsigned b)
{
    return strcasecmp(list->item_zml[a].c_str(), list->item_zml[b].c_str());
}

bool text_matches(const string& item, const char* key, bool partial)
{
    // A null key counts as an empty one: as a prefix it matches every item, as a whole text only
    // an item with an empty string.
    if (!key)
        key = "";
    return partial ? strncmp(item.c_str(), key, strlen(key)) == 0 : strcmp(item.c_str(), key) == 0;
}

}  // namespace

void list_u::clear()
{
    item_zml.clear();
    item_text.clear();
    item_active.clear();
    item_data.clear();
    // Selection and focus are dropped without reporting any item action. The layout below sets top
    // back to 0 when at least one cell fits.
    top = selected = focused = -1;
    rows = 0;
    for (ref_ptr_t<view_u>& v : item_views)
        if (button_u* b = static_cast<button_u*>(v.get()))
            b->clear_labels();
    layout(false);
}

unsigned list_u::insert_item(const list_item_t& item, unsigned position)
{
    const unsigned at = std::min(position, count());
    // The four arrays grow together or not at all.
    if (!insert_at(item_zml, at))
        return at;
    // The first failure stops the chain, so the arrays after it have not grown. Taking the entry
    // out of item_zml first makes its count the measure for the others: with 5 items and
    // item_active failing, item_text has 6 and loses one, item_active has 5 and is left alone.
    // item_data comes last and never needs undoing.
    if (!insert_at(item_text, at) || !insert_at(item_active, at) || !insert_at(item_data, at)) {
        item_zml.remove(at);
        if (item_text.count() > item_zml.count())
            item_text.remove(at);
        if (item_active.count() > item_zml.count())
            item_active.remove(at);
        error("[ui] list: no memory for an item");
        return at;
    }
    if (item.fields & LIST_ZML)
        item_zml[at].copy(item.zml);
    if (item.fields & LIST_TEXT)
        item_text[at].copy(item.text);
    item_active[at] = (item.fields & LIST_ACTIVE) ? item.active : 1;
    item_data[at] = (item.fields & LIST_DATA) ? item.data : 0;
    layout(count() != laid_out_count);
    return at;
}

unsigned list_u::add_item(const list_item_t& item, unsigned after)
{
    // The comparison comes before the addition: for -1, the largest unsigned value, after + 1
    // would wrap to 0 and insert at the front.
    return insert_item(item, after < count() ? after + 1 : count());
}

bool list_u::get_item(unsigned index, list_item_t* item) const
{
    if (index >= count() || !item)
        return false;
    if (item->fields & LIST_ZML)
        item->zml.copy(item_zml[index]);
    if (item->fields & LIST_TEXT)
        item->text.copy(item_text[index]);
    if (item->fields & LIST_ACTIVE)
        item->active = item_active[index];
    if (item->fields & LIST_DATA)
        item->data = item_data[index];
    return true;
}

bool list_u::set_item(unsigned index, const list_item_t& item)
{
    if (index >= count())
        return false;
    if (item.fields & LIST_ZML)
        item_zml[index].copy(item.zml);
    if (item.fields & LIST_TEXT)
        item_text[index].copy(item.text);
    if (item.fields & LIST_ACTIVE) {
        item_active[index] = item.active;
        // Writing the flag drops the selection even when its value stays the same, and no deselect
        // action is reported. The layout below then clears the button's state.
        if (int32_t(index) == selected)
            selected = -1;
    }
    if (item.fields & LIST_DATA)
        item_data[index] = item.data;
    if (item.fields & (LIST_ZML | LIST_TEXT | LIST_ACTIVE))
        layout(false);
    return true;
}

int32_t list_u::find_item(const list_find_t& key, unsigned start) const
{
    // Keeps the lowest set bit: LIST_ACTIVE | LIST_TEXT is 6, and 6 & -6 is 2, so the active flag
    // decides. A mask of 0 reaches the default case and finds nothing.
    const uint8_t field = uint8_t(key.field & -key.field);
    for (unsigned i = start; i < count(); ++i) {
        bool match = false;
        switch (field) {
        case LIST_ZML: match = text_matches(item_zml[i], key.text, key.partial != 0); break;
        case LIST_TEXT: match = text_matches(item_text[i], key.text, key.partial != 0); break;
        case LIST_ACTIVE: match = item_active[i] == uint8_t(key.value); break;
        case LIST_DATA: match = item_data[i] == key.value; break;
        default: return -1;
        }
        if (match)
            return int32_t(i);
    }
    return -1;
}

// Cells run along a row first, then down, with y falling from coords_t: in 3 columns cell 7 is
// column 1 of row 2. With columns at 0 the division is avoided. A single-column list ignores
// item_width and uses the full width of the list.
ui_rect_t list_u::cell_rect(unsigned u) const
{
    const unsigned column = columns ? u % columns : 0;
    const unsigned row = columns ? u / columns : u;
    ui_rect_t r;
    if (multi_column) {
        r.left = coords_l + (item_width + item_gap) * float(column);
        r.right = r.left + item_width;
    } else {
        r.left = coords_l;
        r.right = coords_r;
    }
    r.top = coords_t - (item_height + item_gap) * float(row);
    r.bottom = r.top - item_height;
    return r;
}

void list_u::layout(bool full)
{
    // A cell step that is not above 0 (a height of 0, a gap eating the height) lays out
    // nothing, as a list lower than one item does.
    const float height = std::fabs(coords_b - coords_t);
    const float step = item_gap + item_height;
    if (height >= item_height && step > 0) {
        // The first row needs no gap, so it is taken off before dividing: a height of 100 with
        // items of 32 and a gap of 2 gives 68 / 34 + 1 = 3 rows.
        rows = uint32_t((height - item_height) / step) + 1;
        if (top == -1)
            top = 0;
    } else {
        rows = 0;
        top = -1;
    }
    if (!multi_column) {
        columns = 1;
    } else {
        const float width = std::fabs(coords_l - coords_r);
        const float across = item_gap + item_width;
        if (width >= item_width && across > 0) {
            columns = uint32_t((width - item_width) / across) + 1;
        } else {
            columns = 0;
            top = -1;
        }
    }
    // Computed in 64 bits, so the product of the two 32-bit counts cannot wrap.
    const uint64_t cells = uint64_t(rows) * columns;

    window_u* w = root_window();
    // Buttons are only added here, never removed: when the list shrinks, the surplus ones are
    // hidden below and used again later. At least one is asked for even when no cell fits.
    while (w && item_views.count() < std::max<uint64_t>(cells, 1)) {
        owner_ptr_ret_t<view_u> made = create_item_view();
        button_u* button = static_cast<button_u*>(made.get());
        if (!button)
            break;
        button->button_type = button_u::RADIO;
        button->set_layer(layer, false);
        button->name.copy(string("_list item"));
        insert_child_view(w, std::move(made), this);
        if (button->parent() != this || !item_views.resize(item_views.count() + 1))
            break;
        item_views.last() = button;
        button->setup();
        button->show(false);
        const ui_rect_t r = cell_rect(item_views.count() - 1);
        button->set_coords(r, true);
        button->set_area(r, true);
    }

    for (unsigned u = 0; u < item_views.count(); ++u) {
        button_u* button = static_cast<button_u*>(item_views[u].get());
        if (!button)
            continue;
        // Button u shows item top + u. Buttons with an item are moved only with full, while blank
        // cells are placed on every pass.
        const int64_t index = int64_t(top) + u;
        if (u < cells && top >= 0 && index < int64_t(count())) {
            if (full) {
                const ui_rect_t r = cell_rect(u);
                button->set_coords(r, true);
                button->set_area(r, true);
            }
            button->id = uint32_t(index);
            update_item_view(button, item_zml[unsigned(index)]);
            button->state = index == selected;
            button->activate(item_active[unsigned(index)] != 0);
            button->show(true);
        } else if (fill_rows && u < cells && top >= 0) {
            // A cell without an item, blank and inactive: the list covers all of its area.
            const ui_rect_t r = cell_rect(u);
            button->set_coords(r, true);
            button->set_area(r, true);
            button->id = uint32_t(std::min<int64_t>(index, INT32_MAX));
            update_item_view(button, string::EMPTY);
            button->state = false;
            button->activate(false);
            button->show(true);
        } else {
            button->show(false);
        }
    }

    if (slider_u* s = slider.get()) {
        if (rows == 0 || columns == 0 || count() <= cells) {
            s->activate(false);
            s->max = 1;
            s->set_value(0, false);
        } else {
            s->activate(true);
            // The slider counts rows, and max is the number of item rows, rounded up, less the
            // visible ones: 10 items in 3 columns with 2 rows showing give (-3 + 9) / 3 = 2, so
            // the top row runs from 0 to 2.
            s->max = int32_t(((1 - int64_t(rows)) * columns + count() - 1) / columns);
            s->set_value(top / int32_t(columns), false);
        }
    }
    // insert_item and select compare this with count() to tell whether a full layout is due.
    laid_out_count = count();
}

bool list_u::scroll_to(unsigned index)
{
    if (index >= count())
        return false;
    if (int64_t(top) == int64_t(index))
        return true;
    int32_t distance = -1;
    // Focus belongs to the cell, not the item: the old item is reported unfocused while top is
    // unchanged, and after the layout the item now at the same distance from top gets the focus,
    // if there is one.
    if (focused >= 0) {
        report(act_item_unfocused, focused);
        distance = focused - top;
    }
    const uint64_t cells = uint64_t(rows) * columns;
    if (count() > cells && columns > 0) {
        const int64_t row = index / columns;
        const int64_t rows_left = (int64_t(count()) - row * columns + columns - 1) / columns;
        // Near the end the top row is pulled back so the rows stay filled: with 10 items, one
        // column and 4 rows, index 8 leaves 2 rows, and top becomes 8 + 2 - 4 = 6. The result is a
        // multiple of columns, which the slider value in layout relies on.
        top = int32_t((row + std::min<int64_t>(rows, rows_left) - rows) * columns);
    } else {
        top = 0;
    }
    layout(false);
    if (distance >= 0) {
        focused = top >= 0 && top + distance < int32_t(count()) ? top + distance : -1;
        if (focused >= 0)
            report(act_item_focused, focused);
    }
    return true;
}

bool list_u::select(unsigned index, bool notify)
{
    if (index == ~0u) {
        const int32_t old = selected;
        // Reported while selected still holds the old index, so a handler that reads it sees the
        // item being dropped.
        if (old >= 0)
            report(act_item_deselected, old);
        selected = -1;
        layout(false);
        return true;
    }
    if (index >= count()) {
        error("select_item: invalid index");
        return false;
    }
    // The button lookup below needs buttons and a top that match the current items, so a stale
    // layout is redone first.
    if (item_views.count() == 0 || laid_out_count != count())
        layout(true);
    const int64_t cells = int64_t(rows) * columns;
    if (int64_t(index) < top || int64_t(index) >= int64_t(top) + cells)
        scroll_to(index);
    button_u* button = nullptr;
    // Worked out after the scroll, which may have changed top.
    const int64_t u = int64_t(index) - top;
    if (top >= 0 && u >= 0 && u < cells && u < int64_t(item_views.count()))
        button = static_cast<button_u*>(item_views[unsigned(u)].get());
    if (notify) {
        if (button) {
            button->click();
        } else {
            // No cell shows the item: the actions of a click without the button.
            if (selected >= 0)
                report(act_item_deselected, selected);
            selected = int32_t(index);
            report(act_item_selected, selected);
        }
    } else if (button) {
        button->set_state(true);
    }
    // Set on every path, so the selection ends at index whatever the handlers run by the click or
    // the reports did to it.
    selected = int32_t(index);
    return true;
}

void list_u::sort_items(compare_fn_t compare)
{
    if (!compare)
        compare = compare_zml;
    // The compare function gets indices into the item arrays, so the items must stay in place
    // while order is sorted. They are moved only afterwards. std::sort does not keep the order of
    // items that compare equal.
    const unsigned n = count();
    array_dyn_t<uint32_t> order;
    array_dyn_t<uint32_t> moved_to;
    array_dyn_t<uint8_t> done;
    // All scratch memory is obtained before anything moves, so a failure leaves the list as it
    // was.
    if (!order.resize(n) || !moved_to.resize(n) || !done.resize(n)) {
        error("[ui] list: no memory for sorting");
        return;
    }
    for (unsigned i = 0; i < n; ++i)
        order[i] = i, done[i] = 0;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return compare(this, a, b) < 0; });
    // Position k receives the item that was at order[k]: the items move along the cycles of
    // the permutation.
    for (unsigned start = 0; start < n; ++start) {
        if (done[start])
            continue;
        // The item at start is held aside because the first move overwrites it. With order 2, 0,
        // 1, slot 0 takes item 2, slot 2 takes item 1, and slot 1 closes the cycle with the held
        // item 0.
        string_dyn_t<> zml, text;
        item_zml[start].move_to(&zml);
        item_text[start].move_to(&text);
        const uint8_t active = item_active[start];
        const uint32_t data = item_data[start];
        unsigned k = start;
        for (;;) {
            done[k] = 1;
            const unsigned from = order[k];
            moved_to[from] = k;
            if (from == start) {
                zml.move_to(&item_zml[k]);
                text.move_to(&item_text[k]);
                item_active[k] = active;
                item_data[k] = data;
                break;
            }
            item_zml[from].move_to(&item_zml[k]);
            item_text[from].move_to(&item_text[k]);
            item_active[k] = item_active[from];
            item_data[k] = item_data[from];
            k = from;
        }
    }
    if (selected >= 0 && unsigned(selected) < n) {
        // The selection follows its item: in the order 2, 0, 1 a selection of 2 becomes 0.
        selected = int32_t(moved_to[unsigned(selected)]);
        const int64_t cells = int64_t(rows) * columns;
        if (selected < top || int64_t(selected) >= int64_t(top) + cells)
            scroll_to(unsigned(selected));
    }
    layout(false);
}

void list_u::insert_child_view(window_u* window, owner_ptr_ret_t<view_u> view, view_u* parent)
{
    // The local holder owns the view until the window takes it over. With a null window the view
    // is released on return.
    owner_ptr_t<view_u> held(std::move(view));
    if (window)
        window->_insert_view(held, parent);
}

}  // namespace ui
}  // namespace morva
