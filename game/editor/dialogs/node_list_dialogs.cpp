// node list dialogs: the animated model, company, mover and parking place dialogs, whose node list grows and shrinks while they are open
#include <cstdint>

#include "game/editor/dialogs/dialog_lists.h"
#include "game/editor/dialogs/item_dialogs.h"
#include "game/economy/company.h"
#include "game/management/item/animated_model_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/item_values.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/parking_item.h"

namespace morva {

namespace {

// Runs the dialogs of items that own a growing list of nodes. The shared base handles the append
// and remove buttons, while the derived dialogs list the store's definitions with their store
// index as datum and select the one the item uses. Moments of writing differ: node changes and a
// new animated model reach the item at once and mark the map modified, whereas the company and the
// mover values are written by store().
constexpr int ID_APPEND = 1050, ID_REMOVE = 1051;
constexpr int ID_LIST = 1020;
constexpr int ID_SPEED = 1000, ID_DELAY = 1001, ID_MOVER_DISTANCE = 1021;

struct mover_check_t {
    int id;
    uint32_t bit;
};
// Pairs each check box with its flag. on_init() and store() both walk this table, so a new row is
// shown and written without further code.
const mover_check_t mover_checks[] = {
    {1130, MOVER_DAY}, {1131, MOVER_NIGHT}, {1132, MOVER_BOUNCE}, {1133, MOVER_FOLLOW_DIR}, {1134, MOVER_CURVED},
};

}  // namespace

// Works on whichever list the dialog was built with, the kdop one being tried first. The map is
// marked modified when a node was really added or removed: a null from append_node() or false from
// remove_last_node() leaves the mark alone.
void node_list_dialog_t::on_button(int id)
{
    if (id != ID_APPEND && id != ID_REMOVE)
        return;
    bool changed = false;
    if (m_kdop_list)
        changed = id == ID_APPEND ? m_kdop_list->append_node() != nullptr : m_kdop_list->remove_last_node();
    else if (m_registrable_list)
        changed = id == ID_APPEND ? m_registrable_list->append_node() != nullptr : m_registrable_list->remove_last_node();
    if (changed)
        dialog_mark_modified();
}

animated_model_item_dialog_t::animated_model_item_dialog_t(animated_model_item_u* item)
    : node_list_dialog_t(item), m_item(item)
{
}

void animated_model_item_dialog_t::on_init()
{
    const resource_server_u* store = dialog_store();
    // A missing store ends the loop before it starts. An empty slot still gets a row, with a blank
    // label. The current definition is found by comparing pointers, as the item refers to the unit
    // itself and not to an index.
    for (unsigned i = 0; store && i < store->animated_models.count(); ++i) {
        const animated_model_data_u* data = static_cast<const animated_model_data_u*>(store->animated_models.get(i));
        combo_add(ID_LIST, data ? data->name.c_str() : "", i);
        if (m_item && data && data == m_item->data.get())
            combo_select(ID_LIST, i);
    }
}

// Applies a new definition at once. The datum is checked against the store's count before it is
// used as an index, and picking the definition already in use returns early, so nothing is rebuilt
// or marked modified.
void animated_model_item_dialog_t::on_selection_change(int id)
{
    const resource_server_u* store = dialog_store();
    uint32_t datum = 0;
    if (id != ID_LIST || !m_item || !store || !combo_get(ID_LIST, &datum) || datum >= store->animated_models.count())
        return;
    unit_base_t* chosen = store->animated_models.get(datum);
    if (chosen == m_item->data.get())
        return;
    // The definition is replaced first, then the old segment is released and an update requested,
    // so that what is made next comes from the new definition.
    m_item->data.set(static_cast<animated_model_data_u*>(chosen));
    // The model of the new definition is made at the item's next view.
    m_item->release_segment();
    m_item->request_update();
    dialog_mark_modified();
}

company_dialog_t::company_dialog_t(company_item_u* item) : node_list_dialog_t(item), m_item(item) {}

void company_dialog_t::on_init()
{
    const resource_server_u* store = dialog_store();
    // Empty slots are skipped but the datum stays the store index: with slot 1 empty, the rows
    // carry 0 and 2. The item keeps a company's suffix rather than its index, so the current one
    // is found by comparing suffixes.
    for (unsigned i = 0; store && i < store->companies.count(); ++i) {
        const company_permanent_u* company = static_cast<const company_permanent_u*>(store->companies.get(i));
        if (!company)
            continue;
        combo_add(ID_LIST, company->name.c_str(), i);
        if (m_item && company->compose_suffix() == m_item->company)
            combo_select(ID_LIST, i);
    }
}

// Turns the datum back into a store entry and keeps its suffix, the same value on_init() compares
// with. With no selection, no store or an empty slot the item keeps its company.
void company_dialog_t::store()
{
    const resource_server_u* store = dialog_store();
    uint32_t datum = 0;
    if (!m_item || !store || !combo_get(ID_LIST, &datum) || datum >= store->companies.count())
        return;
    if (const company_permanent_u* company = static_cast<const company_permanent_u*>(store->companies.get(datum)))
        m_item->company = company->compose_suffix();
}

mover_dialog_t::mover_dialog_t(mover_item_u* item) : node_list_dialog_t(item), m_item(item) {}

void mover_dialog_t::on_init()
{
    if (!m_item)
        return;
    // Every mover gets a row, so here row and store index agree; the item's definition is that
    // index.
    if (const resource_server_u* store = dialog_store())
        for (unsigned i = 0; i < store->movers.count(); ++i)
            combo_add(ID_LIST, dialog_file_label(store->movers[i].model).c_str(), i);
    combo_select(ID_LIST, m_item->definition);
    set_float(ID_SPEED, m_item->speed);
    set_float(ID_DELAY, m_item->end_delay);
    combo_fill_distance(ID_MOVER_DISTANCE);
    combo_select(ID_MOVER_DISTANCE, m_item->view_class);
    for (const auto& check : mover_checks)
        set_check(check.id, (m_item->flags & check.bit) != 0);
}

void mover_dialog_t::store()
{
    if (!m_item)
        return;
    combo_get(ID_LIST, &m_item->definition);
    // The range is symmetric, so a negative speed is accepted as well.
    get_float(ID_SPEED, &m_item->speed, -MOVER_SPEED_MAX, MOVER_SPEED_MAX);
    get_float(ID_DELAY, &m_item->end_delay);
    combo_get(ID_MOVER_DISTANCE, &m_item->view_class);
    // Each pass changes one bit of the flags left by the pass before, so flags outside the table
    // are kept.
    for (const auto& check : mover_checks)
        m_item->flags = get_check(check.id) ? m_item->flags | check.bit : m_item->flags & ~check.bit;
}

// Hands the item to the base alone, whose on_button() then appends and removes its nodes.
parking_place_dialog_t::parking_place_dialog_t(parking_item_u* item) : node_list_dialog_t(item) {}

}  // namespace morva
