// game process: construction and destruction, the one pointer to it, and the two stops of the program
#include "game/game_proc.h"

#include <cstdio>

#include "game/commands/game_cvars.h"
#include "game/module/game_localisation.h"
#include "host_api/host_api_binder.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/lcl/localize.h"
#include "platform/dialog/message_box.h"
#include "platform/sys/sys_lock.h"

namespace morva {

namespace {

// Texts of the message box are translated into buffers of this size.
constexpr int BOX_TEXT_SIZE = 1024;

game_proc_t* the_game_process = nullptr;

}  // namespace

game_proc_t::game_proc_t() : common_proc_t(-100)
{
    the_game_process = this;
    set_name("game");
    gfx_view_reset();
}

game_proc_t::~game_proc_t()
{
    // A process that never ran its shutdown leaves nothing behind in the host either.
    if (command_queue.id != CMD_IMMEDIATE && cmd_unregister_queue)
        cmd_unregister_queue(&command_queue);
    release_substance_groups();
    unmount_mods();
    unmount_editor_maps();
    plat::sys_lock_release(home_lock);
    if (the_game_process == this)
        the_game_process = nullptr;
}

game_proc_t* game_proc_t::get()
{
    return the_game_process;
}

void game_proc_t::stop_without_graphics()
{
    char text[BOX_TEXT_SIZE];
    char caption[BOX_TEXT_SIZE];
    lcl_translate("@@sys_no_graphics@@", text, sizeof text);
    lcl_translate("@@game_name@@", caption, sizeof caption);
    plat::message_box_t box;
    box.text = text;
    box.caption = caption;
    box.icon = plat::dialog_icon_t::error;
    box.buttons = plat::dialog_buttons_t::ok;
    box.task_modal = true;
    plat::dialog_answer_t answer = plat::dialog_answer_t::none;
    if (plat::message_box_show(box, &answer) == plat::dialog_result_t::no_display)
        message("No display for the message box '%s': %s", caption, text);
    error("%s", text);
    process_terminate_all();
}

bool game_proc_t::check_game_data()
{
    const char* language = game_vars::g_lang.get_text();
    // A language that is not a plain name has no file to check: nothing was loaded.
    if (!is_plain_path_component(language))
        return true;
    char path[256];
    snprintf(path, sizeof path, "/script/%s/local.def", language);
    fs_stat_t stat = {};
    if (!fs_stat(string(path), &stat, FS_REALM_UFS) || stat.size <= GAME_DATA_CHECK_LIMIT)
        return true;
    error("Game data corrupted !");
    process_terminate_all();
    return false;
}

}  // namespace morva
