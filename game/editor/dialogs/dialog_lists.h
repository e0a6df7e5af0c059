// dialog lists: what the editor's dialogs share: the store's lists in combo boxes, file-name labels, centimetres typed as metres, the map marked modified
#pragma once
#include <cstdint>
#include <string>

#include "game/management/resource_server.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class edit_ctrl_u;
class editor_dialog_t;
class material_u;

// The current editor's world definition store, null without an editor or a store.
resource_server_u* dialog_store();
// Marks the current editor's map modified and counts a change made at once: a dialog that
// changes the map at once does so, so the change is saved and the item rebuilt even when
// the dialog ends with Cancel.
void dialog_mark_modified();

// The file name of a resource path (the part after its last "/"); "(none)" for an empty
// or missing path.
std::string dialog_file_label(const char* path);
template <class T>
std::string dialog_file_label(const resource_tie_t<T>& tie)
{
    return dialog_file_label(tie.get_item() ? tie.get_item()->get_name() : nullptr);
}

// A material list of the store (slot 0 the not-found material, entry i in slot i + 1) in a
// combo box: one line per entry labelled with its file name, datum = entry index.
void dialog_fill_materials(editor_dialog_t& dialog, int id, const array_dyn_t<resource_tie_t<material_u>>& list);

// A name as shown: a "@@key@@" text translated through the game's localisation.
std::string dialog_local_name(const char* text);
// The store's cities labelled with their localised names, and its road names with their
// localised interface names, datum = position in the store.
void dialog_fill_cities(editor_dialog_t& dialog, int id);
void dialog_fill_road_names(editor_dialog_t& dialog, int id);
// The position of the unit in the store's array, -1 when it is not there (or null).
int32_t dialog_unit_position(const owner_array_t<>& array, const unit_base_t* unit);

// Metres typed as text, in whole centimetres truncated toward zero, taken from the typed
// decimal digits so that "0.29" gives 29 (a float product would give 28); a text in
// another form (an exponent) goes through the float reader. False for an empty text (the
// value yields nothing then); a text that is no number gives 0.
bool dialog_centimetres(const char* text, int64_t* out);

}  // namespace morva
