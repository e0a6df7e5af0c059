// editor settings: the templates, tool, types, heights, light, weather and display choices kept in /home/edit.ini between editor runs
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_hud.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_item.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"

namespace morva {

namespace {

// Carries the editor's choices between runs as one flat sequence: version, four item templates,
// tool, item type, stamp choices, heights, hour, weather and display flags. Loading and saving
// must keep the same order, as no field carries a name or tag. Loading applies values as they are
// read and stops at the first bad one, while saving collects one result over the whole sequence.
// Flags are stored as 32-bit words, and any nonzero word reads as 1.
bool read_flag(file_t& file, uint8_t* out)
{
    uint32_t word = 0;
    if (!record_read_u32(file, &word))
        return false;
    *out = word != 0;
    return true;
}

}  // namespace

void edit_ctrl_u::load_settings()
{
    auto_ptr_t<file_t> file = fs_open(string(EDITOR_SETTINGS_FILE), FS_REALM_UFS);
    if (!file)
        return;
    uint32_t version = 0;
    // A different version ends loading before any member is touched, as the layout after this word
    // could not be relied on.
    if (!record_read_u32(*file, &version) || version != EDITOR_SETTINGS_VERSION) {
        warning("[editor] '%s' is of another version; the editor's defaults stay.", EDITOR_SETTINGS_FILE);
        return;
    }
    // Whatever the file does not hold from here on keeps its value, but the two heights,
    // which start from 0.
    new_node_height = 0.0f;
    reserved_height = 0.0f;
    // Each template record is read into a fresh item first, so a damaged record leaves
    // the template as it was; reading stops there.
    bool ok = true;
    for (unsigned i = 0; i < 4 && ok; ++i) {
        uint32_t type = 0;
        // Each slot has a fixed type, so a record of another type counts as damage even if it
        // could be loaded.
        ok = record_read_u32(*file, &type) && type == EDITOR_TEMPLATE_TYPES[i];
        if (!ok)
            break;
        owner_ptr_t<kdop_item_u> fresh;
        fresh.set(create_item_by_type(type));
        ok = fresh && fresh->load(*file, 0);
        // The template takes over the new item only after a full load; otherwise fresh still owns
        // it at the end of the pass.
        if (ok)
            templates[i].set(fresh.release());
    }
    if (!ok) {
        warning("[editor] '%s' is damaged at byte %u; the settings after it keep their values.",
                EDITOR_SETTINGS_FILE, uint32_t(file->get_position()));
    } else {
        uint32_t saved_tool = tool;
        ok = record_read_u32(*file, &saved_tool) && ok;
        if (ok)
            tool = saved_tool;
        // From here each read waits on the one before. If the stamp choices fail, for example,
        // tool and item type keep their loaded values while the heights stay 0.
        ok = ok && record_read_u32(*file, &new_item_type);
        ok = ok && record_read_u32(*file, &stamp_choice[0]) && record_read_u32(*file, &stamp_choice[1]);
        ok = ok && record_read_f32(*file, &new_node_height);
        ok = ok && record_read_f32(*file, &reserved_height);
        ok = ok && record_read_u32(*file, &hour);
        ok = ok && record_read_u32(*file, &weather);
        ok = ok && read_flag(*file, &background_shown);
        ok = ok && record_read_u32(*file, &background_colour);
        ok = ok && read_flag(*file, &show_map_setting);
    }
    // Runs after damaged files too, so the tool is set through its method whichever values were
    // kept.
    set_tool(tool);
    button_state = 0;
    if (editor_hud_hdl_u* handler = hud_handler())
        handler->select_item_type(new_item_type);
}

void edit_ctrl_u::save_settings()
{
    // The old settings stay unless the new ones were written whole.
    const bool ok = fs_write_whole(string(EDITOR_SETTINGS_FILE), FS_REALM_UFS, [&](file_t& file) {
        // The mode is INDEX_NONE only while the templates are written and is put back before the
        // plain fields. The loop has no early exit, so the restore is always reached.
        const uint32_t mode = index_mode;
        index_mode = INDEX_NONE;
        bool written = record_write_u32(file, EDITOR_SETTINGS_VERSION);
        for (const owner_ptr_t<kdop_item_u>& held : templates) {
            kdop_item_u* item = held.get();
            // The save call stands before written, so later templates are still attempted after a
            // failure. A null template makes the whole save fail.
            written = item && item->save(file) && written;
        }
        index_mode = mode;
        written = record_write_u32(file, tool) && written;
        written = record_write_u32(file, new_item_type) && written;
        written = record_write_u32(file, stamp_choice[0]) && written;
        written = record_write_u32(file, stamp_choice[1]) && written;
        written = record_write_f32(file, new_node_height) && written;
        written = record_write_f32(file, reserved_height) && written;
        written = record_write_u32(file, hour) && written;
        written = record_write_u32(file, weather) && written;
        written = record_write_u32(file, background_shown ? 1 : 0) && written;
        written = record_write_u32(file, background_colour) && written;
        return record_write_u32(file, show_map_setting ? 1 : 0) && written;
    });
    if (!ok)
        warning("[editor] '%s' could not be written; the settings saved before stay.", EDITOR_SETTINGS_FILE);
}

}  // namespace morva
