// dialog lists: what the editor's dialogs share: the store's lists in combo boxes, file-name labels, centimetres typed as metres, the map marked modified
#include "game/editor/dialogs/dialog_lists.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/item_data.h"
#include "game/module/game_localisation.h"

namespace morva {

// Gives the dialogs their list contents from the world's definition store and converts between
// stored, shown and typed text. List lines carry the entry's position as datum, so a dialog can
// turn a selection back into a unit, and dialog_unit_position does the reverse. The store comes
// from the current editor, or from the current base control when there is no editor; without a
// store the city and road lists get no lines.
resource_server_u* dialog_store()
{
    base_ctrl_u* world = edit_ctrl_current();
    if (!world)
        world = base_ctrl_current();
    return world ? world->resource_server.get() : nullptr;
}

void dialog_mark_modified()
{
    if (edit_ctrl_u* editor = edit_ctrl_current()) {
        editor->modified = 1;
        ++editor->dialog_changes;
    }
}

std::string dialog_file_label(const char* path)
{
    if (!path || !*path)
        return "(none)";
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(slash + 1) : std::string(path);
}

void dialog_fill_materials(editor_dialog_t& dialog, int id, const array_dyn_t<resource_tie_t<material_u>>& list)
{
    for (unsigned slot = 1; slot < list.count(); ++slot)
        dialog.combo_add(id, dialog_file_label(list[slot]).c_str(), slot - 1);
}

std::string dialog_local_name(const char* text)
{
    const std::string name = text ? text : "";
    // The size must exceed 4 so that a key remains between the marks: "@@paris@@" looks up
    // "paris", while "@@@@" is returned unchanged.
    if (name.size() > 4 && name.compare(0, 2, "@@") == 0 && name.compare(name.size() - 2, 2, "@@") == 0)
        return game_translate(name.substr(2, name.size() - 4).c_str());
    return name;
}

void dialog_fill_cities(editor_dialog_t& dialog, int id)
{
    const resource_server_u* store = dialog_store();
    for (unsigned i = 0; store && i < store->cities.count(); ++i) {
        const city_data_u* city = static_cast<const city_data_u*>(store->cities.get(i));
        dialog.combo_add(id, city ? dialog_local_name(city->city_name.c_str()).c_str() : "", i);
    }
}

void dialog_fill_road_names(editor_dialog_t& dialog, int id)
{
    const resource_server_u* store = dialog_store();
    for (unsigned i = 0; store && i < store->roads.count(); ++i) {
        const road_data_u* road = static_cast<const road_data_u*>(store->roads.get(i));
        dialog.combo_add(id, road ? dialog_local_name(road->ui_name.c_str()).c_str() : "", i);
    }
}

int32_t dialog_unit_position(const owner_array_t<>& array, const unit_base_t* unit)
{
    // A null unit stops the loop before the first comparison, so it is not matched with an empty
    // entry.
    for (unsigned i = 0; unit && i < array.count(); ++i)
        if (array.get(i) == unit)
            return int32_t(i);
    return -1;
}

bool dialog_centimetres(const char* text, int64_t* out)
{
    if (!text || !*text)
        return false;
    const char* at = text;
    while (std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    bool negative = false;
    // The sign is kept apart from the digits, because "-0.5" has a whole part of 0 that could not
    // carry it.
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    int64_t whole = 0;
    int digits = 0;
    // With at most 15 digits, whole * 100 stays below 10^17 and fits int64_t. A sixteenth digit is
    // left unread, fails the end check below and sends the text to the float reader.
    for (; std::isdigit(static_cast<unsigned char>(*at)) && digits < 15; ++at, ++digits)
        whole = whole * 10 + (*at - '0');
    int64_t fraction = 0;
    int fraction_digits = 0;
    if (*at == '.') {
        ++at;
        // Digits past the second are dropped but still read, so "1.239" gives 123.
        for (; std::isdigit(static_cast<unsigned char>(*at)); ++at, ++digits)
            if (fraction_digits < 2) {
                fraction = fraction * 10 + (*at - '0');
                ++fraction_digits;
            }
    }
    while (std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    if (digits > 0 && *at == '\0') {
        // Pads to two decimals: "1.5" has the fraction 5, which becomes 50 and gives 150.
        while (fraction_digits++ < 2)
            fraction *= 10;
        const int64_t centimetres = whole * 100 + fraction;
        *out = negative ? -centimetres : centimetres;
        return true;
    }
    // Another form: through the float reader, a non-number reading 0.
    const double metres = std::strtod(text, nullptr);
    *out = std::isfinite(metres) && std::fabs(metres) < 1e15 ? static_cast<int64_t>(metres * 100.0) : 0;
    return true;
}

}  // namespace morva
