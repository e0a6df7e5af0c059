// editor dialog templates: the compiled-in tables of the editor's own dialogs
#include "game/editor/dialogs/editor_templates.h"

#include "game/editor/dialogs/editor_settings_dialog.h"
#include "game/editor/dialogs/item_dialogs.h"
#include "game/editor/dialogs/prefab_edge_dialog.h"
#include "game/editor/dialogs/replacement_dialog.h"
#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/dialogs/tool_dialogs.h"

namespace morva {

namespace {

using plat::dialog_control_kind_t;

// The progress window: no caption, one line of centred text.
const plat::dialog_control_t progress_controls[] = {
    {EDITOR_ID_PROGRESS_TEXT, dialog_control_kind_t::static_text, "", 0, false, false, {7, 7, 186, 12}, false, true},
};
const plat::dialog_template_t progress_template = {EDITOR_TEMPLATE_PROGRESS, "", 200, 26, progress_controls, 1};

// Dialogs of the editor's tools and items add their tables here.
const plat::dialog_template_t* const builtin[] = {
    &progress_template,
    &road_edge_template,
    &signs_template,
    &prefab_edge_template,
    &prefab_edge_small_template,
    &node_template,
    &model_item_template,
    &misc_item_template,
    &buildings_edge_template,
    &mover_template,
    &city_item_template,
    &parking_place_template,
    &no_weather_item_template,
    &animated_model_item_template,
    &company_template,
    &editor_settings_template,
    &find_template,
    &select_stamp_template,
    &replacement_template,
};

}  // namespace

const plat::dialog_template_t* const* editor_builtin_templates(int* count)
{
    *count = static_cast<int>(sizeof builtin / sizeof builtin[0]);
    return builtin;
}

}  // namespace morva
