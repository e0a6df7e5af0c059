// platform dialog model: control states set by the program without notifying, and what a user does to them
#include "platform/dialog/dialog_model.h"

namespace plat {

// Holds the state of one open dialog as a list that matches the template's controls entry for
// entry, and changes it by control id. A setter looks its control up with find, returns false
// without touching anything when the id is missing or a value is refused, and otherwise stores the
// value and raises changed, even if the value is the same as before. The user_* methods first
// check that the control is enabled and of the right kind, then go through the same setters. The
// setters skip the enabled check, so the program can alter a disabled control.
const dialog_control_t* dialog_template_control(const dialog_template_t& dialog, int id)
{
    for (int i = 0; i < dialog.control_count; ++i)
        if (dialog.controls[i].id == id)
            return &dialog.controls[i];
    return nullptr;
}

// Keeps pointers to the template and its control table rather than copies, so both must outlive
// the model. A null caption becomes an empty one.
dialog_model_t::dialog_model_t(const dialog_template_t& dialog) : caption(dialog.caption ? dialog.caption : ""), m_template(&dialog)
{
    m_controls.resize(dialog.control_count);
    for (int i = 0; i < dialog.control_count; ++i) {
        m_controls[i].control = &dialog.controls[i];
        const dialog_control_kind_t kind = dialog.controls[i].kind;
        // Lists and progress bars show no label of their own.
        if (kind != dialog_control_kind_t::combo && kind != dialog_control_kind_t::list_box &&
            kind != dialog_control_kind_t::progress && dialog.controls[i].label)
            m_controls[i].text = dialog.controls[i].label;
    }
}

// Scans in template order, so with duplicate ids the first control wins. The list gets its size in
// the constructor and no method here resizes it, which keeps the returned pointer usable between
// calls.
dialog_control_state_t* dialog_model_t::find(int id)
{
    for (auto& state : m_controls)
        if (state.control->id == id)
            return &state;
    return nullptr;
}

const dialog_control_state_t* dialog_model_t::find(int id) const
{
    // The non-const find changes nothing itself, so casting const away here only shares the
    // search.
    return const_cast<dialog_model_t*>(this)->find(id);
}

bool dialog_model_t::set_text(int id, const char* text)
{
    dialog_control_state_t* state = find(id);
    if (!state)
        return false;
    state->text = text ? text : "";
    changed = true;
    return true;
}

// The pointer refers to the control's own string, so a later set_text on that control can leave it
// dangling.
const char* dialog_model_t::text(int id) const
{
    const dialog_control_state_t* state = find(id);
    return state ? state->text.c_str() : nullptr;
}

bool dialog_model_t::enable(int id, bool enabled)
{
    dialog_control_state_t* state = find(id);
    if (!state)
        return false;
    state->enabled = enabled;
    changed = true;
    return true;
}

bool dialog_model_t::set_checked(int id, bool checked)
{
    dialog_control_state_t* state = find(id);
    if (!state)
        return false;
    state->checked = checked;
    changed = true;
    return true;
}

bool dialog_model_t::checked(int id) const
{
    const dialog_control_state_t* state = find(id);
    return state && state->checked;
}

bool dialog_model_t::clear_items(int id)
{
    dialog_control_state_t* state = find(id);
    if (!state)
        return false;
    state->items.clear();
    // The old index would point past the end of the emptied list, and selected_datum would then
    // read outside it.
    state->selection = -1;
    changed = true;
    return true;
}

bool dialog_model_t::add_item(int id, const char* text, uint32_t datum)
{
    dialog_control_state_t* state = find(id);
    if (!state)
        return false;
    state->items.push_back({text ? text : "", datum});
    changed = true;
    return true;
}

bool dialog_model_t::select(int id, int index)
{
    dialog_control_state_t* state = find(id);
    // The size is cast to int because -1 compared with an unsigned size would turn into a huge
    // number and be refused. With three items, -1 to 2 pass and 3 fails.
    if (!state || index < -1 || index >= static_cast<int>(state->items.size()))
        return false;
    state->selection = index;
    changed = true;
    return true;
}

int dialog_model_t::selection(int id) const
{
    const dialog_control_state_t* state = find(id);
    return state ? state->selection : -1;
}

bool dialog_model_t::select_datum(int id, uint32_t datum)
{
    dialog_control_state_t* state = find(id);
    if (!state)
        return false;
    // When several items share a datum, the first is selected. Without a match the earlier
    // selection stays.
    for (size_t i = 0; i < state->items.size(); ++i)
        if (state->items[i].datum == datum)
            return select(id, static_cast<int>(i));
    return false;
}

// Writes the datum only on success. Indexing needs no upper check as long as selections are made
// through select, since add_item only appends and clear_items resets the selection.
bool dialog_model_t::selected_datum(int id, uint32_t* datum) const
{
    const dialog_control_state_t* state = find(id);
    if (!state || state->selection < 0)
        return false;
    *datum = state->items[state->selection].datum;
    return true;
}

bool dialog_model_t::set_progress(int id, int value, int max)
{
    dialog_control_state_t* state = find(id);
    if (!state || max <= 0)
        return false;
    state->progress_max = max;
    // With max 100, a value of -5 is stored as 0 and 150 as 100.
    state->progress = value < 0 ? 0 : value > max ? max : value;
    changed = true;
    return true;
}

bool dialog_model_t::set_image(int id, dialog_image_t image)
{
    dialog_control_state_t* state = find(id);
    // The buffer must fit the size exactly: 2 x 2 pixels need 12 bytes. Casting the width first
    // makes the whole product a size_t. An empty 0 x 0 image passes and clears the picture.
    if (!state || image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
        return false;
    state->image = std::move(image);
    changed = true;
    return true;
}

bool dialog_model_t::set_scroll(int id, int position, int low, int high)
{
    dialog_control_state_t* state = find(id);
    if (!state || state->control->kind != dialog_control_kind_t::scroll_bar || high < low)
        return false;
    state->range_min = low;
    state->range_max = high;
    // Equal ends are allowed and pin the position to that one value.
    state->position = position < low ? low : position > high ? high : position;
    changed = true;
    return true;
}

int dialog_model_t::scroll_position(int id) const
{
    const dialog_control_state_t* state = find(id);
    return state ? state->position : 0;
}

bool dialog_model_t::user_scroll(int id, int position)
{
    dialog_control_state_t* state = find(id);
    if (!state || !state->enabled || state->control->kind != dialog_control_kind_t::scroll_bar)
        return false;
    return set_scroll(id, position, state->range_min, state->range_max);
}

bool dialog_model_t::user_type(int id, const char* text)
{
    dialog_control_state_t* state = find(id);
    if (!state || !state->enabled || state->control->kind != dialog_control_kind_t::edit || state->control->read_only)
        return false;
    return set_text(id, text);
}

bool dialog_model_t::user_pick(int id, int index)
{
    dialog_control_state_t* state = find(id);
    // Unlike select, this refuses -1, so a user can change a selection but not remove it.
    if (!state || !state->enabled || index < 0 ||
        (state->control->kind != dialog_control_kind_t::combo && state->control->kind != dialog_control_kind_t::list_box))
        return false;
    return select(id, index);
}

bool dialog_model_t::user_click(int id)
{
    dialog_control_state_t* state = find(id);
    if (!state || !state->enabled)
        return false;
    switch (state->control->kind) {
    case dialog_control_kind_t::button:
        // A press alters no state, so changed stays as it was.
        return true;
    case dialog_control_kind_t::check:
        return set_checked(id, !state->checked);
    case dialog_control_kind_t::radio:
        // The clicked radio is cleared with its group and then checked again below. Radios that
        // leave radio_group at its default of 0 all belong to one group.
        for (auto& other : m_controls)
            if (other.control->kind == dialog_control_kind_t::radio && other.control->radio_group == state->control->radio_group)
                other.checked = false;
        return set_checked(id, true);
    default:
        return false;
    }
}

}  // namespace plat
