// tool dialogs: Find (moving the view to an edge, node, city or road) and Select Stamp (the Brush tool's stamp and material)
#include "game/editor/dialogs/tool_dialogs.h"

#include "game/editor/dialogs/dialog_lists.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/city_item.h"
#include "game/management/item/node_item.h"

namespace morva {

namespace {

// Fills the lists of two dialogs and acts on what is chosen in them. Find tries its controls in a
// fixed order and hands the first node it gets to the current camera, while Select Stamp writes
// each choice straight into the caller's pair. Both draw their lists from the shared resource
// store, and the row data are indices that are used later for lookup or selection.
constexpr int ID_EDGE = 1000, ID_NODE = 1001, ID_CITY = 1020, ID_ROAD_NAME = 1021;
constexpr int ID_STAMPS = 1070, ID_MATERIALS = 1071;
// Marks the prompt rows of the combos, so an untouched combo names no place.
constexpr uint32_t NONE = 0xFFFFFFFFu;

// The place Find moves to, null when the controls name none.
node_item_u* found_node(editor_dialog_t& dialog, edit_ctrl_u& editor)
{
    int32_t index = 0;
    // An edge that is missing or has no nodes does not end the search: the node index, city and
    // road name are still tried.
    if (dialog.get_int(ID_EDGE, &index) && index >= 0 && uint32_t(index) < editor.items.count()) {
        kdop_item_u* item = editor.items.get(uint32_t(index));
        if (item && item->get_node_count() > 0)
            return item->get_node(0);
    }
    if (dialog.get_int(ID_NODE, &index) && index >= 0 && uint32_t(index) < editor.nodes.count())
        return editor.nodes.get(uint32_t(index));
    const resource_server_u* store = dialog_store();
    uint32_t datum = NONE;
    // The datum is an index into the store's cities; the map item is then found by comparing city
    // pointers, with the type tested before the cast.
    if (store && dialog.combo_get(ID_CITY, &datum) && datum != NONE && datum < store->cities.count()) {
        const unit_base_t* city = store->cities.get(datum);
        for (unsigned i = 0; i < editor.items.count(); ++i) {
            kdop_item_u* item = editor.items.get(i);
            if (item && item->get_type() == KIT_city && static_cast<city_item_u*>(item)->city.get() == city)
                return item->get_node(0);
        }
    }
    // NONE is excluded here so that the prompt row cannot match a node whose road_name_index holds
    // that same value.
    if (dialog.combo_get(ID_ROAD_NAME, &datum) && datum != NONE)
        for (unsigned i = 0; i < editor.nodes.count(); ++i) {
            node_item_u* node = editor.nodes.get(i);
            if (node && node->road_name_index == datum)
                return node;
        }
    return nullptr;
}

}  // namespace

void find_dialog_t::on_init()
{
    dialog_fill_cities(*this, ID_CITY);
    combo_add(ID_CITY, " Select City", NONE);
    combo_select(ID_CITY, NONE);
    dialog_fill_road_names(*this, ID_ROAD_NAME);
    combo_add(ID_ROAD_NAME, " Select Road Name", NONE);
    combo_select(ID_ROAD_NAME, NONE);
}

void find_dialog_t::store()
{
    edit_ctrl_u* editor = edit_ctrl_current();
    if (!editor)
        return;
    // With no place found the camera stays put. Only the node's x and z count, since the camera's
    // set_position sets the height itself.
    node_item_u* node = found_node(*this, *editor);
    edit_camera_u* camera = editor->camera();
    if (node && camera)
        camera->set_position(node->position);
}

void select_stamp_dialog_t::on_init()
{
    const resource_server_u* store = dialog_store();
    if (!store || !m_pair)
        return;
    for (unsigned i = 0; i < store->stamps.count(); ++i)
        list_add(ID_STAMPS, store->stamps[i].name.c_str(), i);
    // Slot 0 of the terrain materials is the not-found material.
    for (unsigned slot = 1; slot < store->terrain_materials.count(); ++slot)
        list_add(ID_MATERIALS, dialog_file_label(store->terrain_materials[slot]).c_str(), slot - 1);
    list_select(ID_STAMPS, m_pair[0]);
    // Material data are slot - 1: slot 3 is listed with datum 2, so a stored 2 selects slot 3
    // again.
    list_select(ID_MATERIALS, m_pair[1]);
}

void select_stamp_dialog_t::on_selection_change(int id)
{
    uint32_t datum = 0;
    if (!m_pair || (id != ID_STAMPS && id != ID_MATERIALS) || !list_get(id, &datum))
        return;
    // Stamp goes to element 0 and material to element 1, the same order on_init reads them in.
    m_pair[id == ID_STAMPS ? 0 : 1] = datum;
}

}  // namespace morva
