// replacement dialog: "Material / Distance replacement", the materials, view distance and road flags of the whole selection
#include "game/editor/dialogs/replacement_dialog.h"

#include <cstring>

#include "game/editor/dialogs/dialog_lists.h"
#include "game/editor/edit_ctrl.h"
#include "platform/dialog/dialog.h"

namespace morva {

namespace {

constexpr int ID_NAME = 900, ID_CHOICE = 1020, ID_REPLACE = 1050, ID_DISTANCE_FIRST = 1051, ID_DISTANCE_LAST = 1054;
constexpr uint32_t ROAD_MARK = 0xFF000000u, INDEX_BITS = 0x00FFFFFFu;
// The one material no row offers: the stand-in for a material that could not be found.
constexpr const char* NOT_FOUND_NAME = "notfound.mat";

// The road flags of the radio pairs: the radio that sets the flag and the one that clears it.
struct flag_pair_t {
    int sets, clears;
    uint32_t flag;
};
// "Show in ui map" is kept as a flag that hides the road, so its "Off" radio sets it.
constexpr flag_pair_t FLAG_PAIRS[] = {
    {1090, 1091, 0x2000000u},
    {1093, 1092, 0x400000u},
    {1095, 1094, 0x1000000u},
    {1097, 1096, 0x8000000u},
};

// The store's list an entry's material comes from.
const array_dyn_t<resource_tie_t<material_u>>* material_list(const resource_server_u& store, uint32_t entry)
{
    return (entry & ROAD_MARK) == ROAD_MARK ? &store.road_materials : &store.terrain_materials;
}

// Whether the entry names a material of its list (slot 0 is the not-found material, entry
// index i is in slot i + 1).
bool entry_in_list(const array_dyn_t<resource_tie_t<material_u>>& list, uint32_t entry)
{
    return (entry & INDEX_BITS) + 1 < list.count();
}

}  // namespace

void replacement_dialog_t::on_init()
{
    edit_ctrl_u* editor = edit_ctrl_current();
    if (editor)
        editor->collect_materials(current);
    replacement.clear();
    for (unsigned i = 0; i < current.count(); ++i)
        replacement.append(current[i]);
    const resource_server_u* store = dialog_store();
    for (unsigned row = 0; row < REPLACEMENT_ROWS; ++row) {
        const int name = ID_NAME + int(row), choice = ID_CHOICE + int(row);
        if (row >= current.count() || !store) {
            set_text(name, "");
            enable(choice, false);
            continue;
        }
        const uint32_t entry = current[row];
        const array_dyn_t<resource_tie_t<material_u>>& list = *material_list(*store, entry);
        // A material outside its list is shown as such and left as it is.
        if (!entry_in_list(list, entry)) {
            set_text(name, "(none)");
            enable(choice, false);
            continue;
        }
        set_text(name, dialog_file_label(list[(entry & INDEX_BITS) + 1]).c_str());
        for (unsigned slot = 1; slot < list.count(); ++slot) {
            const std::string label = dialog_file_label(list[slot]);
            if (label != NOT_FOUND_NAME)
                combo_add(choice, label.c_str(), slot - 1);
        }
        combo_select(choice, entry & INDEX_BITS);
    }
}

void replacement_dialog_t::on_selection_change(int id)
{
    const int row = id - ID_CHOICE;
    uint32_t datum = 0;
    if (row < 0 || unsigned(row) >= REPLACEMENT_ROWS || unsigned(row) >= replacement.count() || !combo_get(id, &datum))
        return;
    // The row keeps its kind: a road material stays one.
    replacement[unsigned(row)] = (datum & INDEX_BITS) | (current[unsigned(row)] & ROAD_MARK);
}

void replacement_dialog_t::on_button(int id)
{
    edit_ctrl_u* editor = edit_ctrl_current();
    if (id == ID_REPLACE) {
        if (editor) {
            editor->replace_materials(current, replacement);
            for (const flag_pair_t& pair : FLAG_PAIRS)
                if (get_check(pair.sets))
                    editor->set_road_flags(pair.flag, true);
                else if (get_check(pair.clears))
                    editor->set_road_flags(pair.flag, false);
        }
    } else if (id >= ID_DISTANCE_FIRST && id <= ID_DISTANCE_LAST) {
        if (editor)
            editor->set_view_class(uint8_t(id - ID_DISTANCE_FIRST));
    } else {
        return;
    }
    if (window)
        plat::dialog_end(*window, EDITOR_RESULT_OK);
}

}  // namespace morva
