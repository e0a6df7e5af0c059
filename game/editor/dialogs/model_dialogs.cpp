// model dialogs: the model item and buildings edge dialogs, whose lists name models of the store and their looks
#include <cstdint>
#include <cstdio>

#include "game/editor/dialogs/dialog_lists.h"
#include "game/editor/dialogs/item_dialogs.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "game/models/model_desc.h"
#include "mvcore/strings/token.h"

namespace morva {

namespace {

// Fills two dialogs from a map item and writes the user's choices back to it. on_init() lists the
// entries of the resource store, each with its index as datum, and then selects the item's current
// values by that datum; store() reads the datums and fields back into the item. The look lists
// depend on the chosen model or building, so they are rebuilt whenever that choice changes. A
// buildings edge can also be generic, which the lists carry as 0xFFFFFFFF and the item as -1.
constexpr uint32_t GENERIC = 0xFFFFFFFFu;
constexpr const char* GENERIC_NAME = " Generic";
constexpr uint32_t NO_ACC = 0x1;

// Model item.
constexpr int ID_POSITION = 1000, ID_ROTATION = 1003, ID_SCALE = 1006;
// Control ids are unique within one dialog, not across the two: 1020 is the model list here and
// the scheme list of the buildings edge.
constexpr int ID_MODEL = 1020, ID_VARIANT = 1021, ID_MODEL_DISTANCE = 1022;
// Buildings edge.
constexpr int ID_SCHEME = 1020, ID_BUILDING = 1021, ID_LOOK = 1022, ID_BUILDINGS_DISTANCE = 1023;
constexpr int ID_SEED = 1000, ID_NO_ACC = 1130, ID_EDGE_TEXT = 902;

// The look names of a model, datum = look index.
void fill_model_looks(editor_dialog_t& dialog, int id, model_desc_u* model)
{
    // The old rows go first, as this runs again for every newly chosen model. A null model leaves
    // the list empty.
    dialog.combo_clear(id);
    const uint32_t count = model ? model->get_look_count() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        string_dyn_t<> text;
        token_to_string(&text, model->get_look_token(int(i)));
        dialog.combo_add(id, text.c_str(), i);
    }
}

// Gives null when there is no store, no record at the index or no model in the record, which
// fill_model_looks() shows as an empty list.
model_desc_u* model_of(uint32_t index)
{
    const resource_server_u* store = dialog_store();
    const model_def_t* record = store ? store->get_model_def(index) : nullptr;
    return record ? record->model.get() : nullptr;
}

model_desc_u* building_model_of(uint32_t index)
{
    const resource_server_u* store = dialog_store();
    const building_def_t* record = store ? store->get_building_def(index) : nullptr;
    return record ? record->model.get() : nullptr;
}

}  // namespace

void model_item_dialog_t::on_init()
{
    if (!m_item)
        return;
    model_item_u& item = *m_item;
    // An item without a node leaves the position fields unfilled, and store() makes the same test
    // before it reads them.
    if (const node_item_u* node = item.node.get()) {
        set_float(ID_POSITION, node->position.x);
        set_float(ID_POSITION + 1, node->position.y);
        set_float(ID_POSITION + 2, node->position.z);
    }
    set_float(ID_ROTATION, item.pitch);
    set_float(ID_ROTATION + 1, item.yaw);
    set_float(ID_ROTATION + 2, item.roll);
    // The model item keeps no scale of its own: the fields show the model's size.
    for (int axis = 0; axis < 3; ++axis)
        set_float(ID_SCALE + axis, 1.0f);
    // The datum is the index in the store, not the row. With models at 0 and 2 but none at 1, the
    // list has two rows with datums 0 and 2, and model_index 2 still selects the right one.
    if (const resource_server_u* store = dialog_store())
        for (unsigned i = 0; i < store->models.count(); ++i)
            if (store->models[i].model)
                combo_add(ID_MODEL, dialog_file_label(store->models[i].model).c_str(), i);
    combo_select(ID_MODEL, item.model_index);
    // The looks have to be listed before look_index can be selected among them.
    fill_model_looks(*this, ID_VARIANT, model_of(item.model_index));
    combo_select(ID_VARIANT, item.look_index);
    combo_fill_distance(ID_MODEL_DISTANCE);
    combo_select(ID_MODEL_DISTANCE, item.view_class);
}

// Picking a model rebuilds the look list for it. The item itself is not touched here: model_index
// and look_index change in store().
void model_item_dialog_t::on_select_end(int id)
{
    uint32_t model = 0;
    if (id == ID_MODEL && combo_get(ID_MODEL, &model))
        fill_model_looks(*this, ID_VARIANT, model_of(model));
}

void model_item_dialog_t::store()
{
    if (!m_item)
        return;
    model_item_u& item = *m_item;
    if (node_item_u* node = item.node.get()) {
        get_float(ID_POSITION, &node->position.x);
        get_float(ID_POSITION + 1, &node->position.y);
        get_float(ID_POSITION + 2, &node->position.z);
    }
    get_float(ID_ROTATION, &item.pitch);
    get_float(ID_ROTATION + 1, &item.yaw);
    get_float(ID_ROTATION + 2, &item.roll);
    combo_get(ID_MODEL, &item.model_index);
    combo_get(ID_VARIANT, &item.look_index);
    combo_get(ID_MODEL_DISTANCE, &item.view_class);
}

void buildings_edge_dialog_t::on_init()
{
    if (!m_item)
        return;
    buildings_item_u& item = *m_item;
    if (const resource_server_u* store = dialog_store()) {
        for (unsigned i = 0; i < store->building_schemes.count(); ++i)
            combo_add(ID_SCHEME, store->building_schemes[i].name.c_str(), i);
        for (unsigned i = 0; i < store->buildings.count(); ++i)
            if (store->buildings[i].model)
                combo_add(ID_BUILDING, dialog_file_label(store->buildings[i].model).c_str(), i);
    }
    // Added outside the store test, so the generic entry exists even without a store, and before
    // the selection below, which needs it: a first_building of -1 converts to 0xFFFFFFFF, the
    // datum of this row.
    combo_add(ID_BUILDING, GENERIC_NAME, GENERIC);
    combo_select(ID_SCHEME, item.scheme);
    combo_select(ID_BUILDING, uint32_t(item.first_building));
    // Reads the building back from its list, so it has to follow the selection above.
    fill_looks();
    combo_fill_distance(ID_BUILDINGS_DISTANCE);
    combo_select(ID_BUILDINGS_DISTANCE, item.view_class);
    set_text(ID_SEED, std::to_string(item.seed).c_str());
    set_check(ID_NO_ACC, (item.flags & NO_ACC) != 0);
    // Stays -1 in the text when no editor is current.
    int32_t index = -1;
    if (edit_ctrl_u* editor = edit_ctrl_current())
        index = editor->get_item_index(&item);
    char text[96];
    std::snprintf(text, sizeof text, "Edge index : %d    length : %.2f m", index, double(item.length));
    set_text(ID_EDGE_TEXT, text);
}

// Rebuilds the look list for the building now selected in the dialog, not for the one kept in the
// item, so it serves both the first fill and a later change. With no building selected the list
// stays empty.
void buildings_edge_dialog_t::fill_looks()
{
    uint32_t building = GENERIC;
    combo_clear(ID_LOOK);
    if (!combo_get(ID_BUILDING, &building))
        return;
    // A generic building has no model to take looks from, so one generic row is offered. The
    // item's first_look is set to -1 right here, without waiting for store().
    if (building == GENERIC) {
        combo_add(ID_LOOK, GENERIC_NAME, GENERIC);
        combo_select(ID_LOOK, GENERIC);
        m_item->first_look = -1;
        return;
    }
    fill_model_looks(*this, ID_LOOK, building_model_of(building));
    // A look past the model's looks shows the first one.
    if (m_item->first_look < 0 || !combo_select(ID_LOOK, uint32_t(m_item->first_look)))
        combo_select(ID_LOOK, 0);
}

void buildings_edge_dialog_t::on_selection_change(int id)
{
    if (id == ID_BUILDING && m_item)
        fill_looks();
}

// Writes the choices to the item. The two datums go through a local because the item keeps them
// signed: GENERIC, 0xFFFFFFFF, becomes -1, and on_init() turns it back. Where combo_get() fails,
// the building or look stays as it was.
void buildings_edge_dialog_t::store()
{
    if (!m_item)
        return;
    buildings_item_u& item = *m_item;
    uint32_t datum = 0;
    combo_get(ID_SCHEME, &item.scheme);
    if (combo_get(ID_BUILDING, &datum))
        item.first_building = int32_t(datum);
    if (combo_get(ID_LOOK, &datum))
        item.first_look = int32_t(datum);
    combo_get(ID_BUILDINGS_DISTANCE, &item.view_class);
    get_uint(ID_SEED, &item.seed);
    // Changes this one bit and keeps the others: flags 0x5 with the box cleared become 0x4.
    item.flags = get_check(ID_NO_ACC) ? item.flags | NO_ACC : item.flags & ~NO_ACC;
}

}  // namespace morva
