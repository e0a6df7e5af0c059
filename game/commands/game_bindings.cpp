// game bindings: the game command records, their dispatch to the game process and the binding table in order
#include "game/commands/game_bindings.h"

#include "game/control/game_ctrl.h"

#include "game/actors/game_actor.h"
#include "game/commands/game_cvars.h"
#include "game/economy/economy.h"
#include "game/economy/police.h"
#include "game/game_proc.h"
#include "game/management/item/items.h"
#include "game/management/world_object_units.h"
#include "game/scene/actor_cameras.h"
#include "game/scene/environment.h"
#include "game/segments/segment_cache.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/physics_vehicle.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

namespace {

game_cmd_t quit_command("quit", &game_proc_t::cmd_quit);
game_cmd_t map_command("map", &game_proc_t::cmd_map);
game_cmd_t preview_command("preview", &game_proc_t::cmd_preview);
game_cmd_t exit_command("exit", &game_proc_t::cmd_exit);
game_cmd_t edit_command("edit", &game_proc_t::cmd_edit);
game_cmd_t pause_command("pause", &game_proc_t::cmd_pause);
game_cmd_t screenshot_command("screenshot", &game_proc_t::cmd_screenshot);
game_cmd_t save_command("save", &game_proc_t::cmd_save);
game_cmd_t g_mode_command("g_mode", &game_proc_t::cmd_g_mode);
game_cmd_t g_path_command("g_path", &game_proc_t::cmd_g_path);
game_cmd_t g_ui_recache_command("g_ui_recache", &game_proc_t::cmd_g_ui_recache);
game_cmd_t cheat_command("cheat", &game_proc_t::cmd_cheat);
game_cmd_t profiler_command("profiler", &game_proc_t::cmd_profiler);
game_cmd_t warp_command("warp", &game_proc_t::cmd_warp);

// In the order of registration.
game_cmd_t* const game_commands[] = {
    &quit_command, &map_command, &preview_command, &exit_command, &edit_command,
    &pause_command, &screenshot_command, &save_command, &g_mode_command, &g_path_command,
    &g_ui_recache_command, &cheat_command, &profiler_command, &warp_command,
};

}  // namespace

game_cmd_t::game_cmd_t(const char* command_name, game_cmd_handler_t handler_member)
    : cmd_t(command_name, game_cmd_dispatch), member(handler_member)
{
}

int32_t game_cmd_dispatch(const cmd_fn_param_t& param)
{
    // Only game records name this handler.
    const game_cmd_t* record = static_cast<const game_cmd_t*>(param.cmd);
    game_proc_t* process = game_proc_t::get();
    if (!record || !process) {
        error("[game] '%s' needs the game process, which is not running.", record ? record->name : "");
        return CMD_FAILED;
    }
    return (process->*record->member)(param);
}

bool register_game_bindings(bindery_t& bindery)
{
    register_game_cvars(bindery);
    for (game_cmd_t* command : game_commands)
        bindery.update_command(*command, GAME_CMD_QUEUE);
    register_console_bindings(bindery);
    // The unit class groups follow here in this order: the menu, controller, environment,
    // world object, vehicle, vehicle data, economy, camera and actor classes; then the
    // traffic class and the police classes. The controller group holds the map classes.
    register_controller_units(bindery);
    register_environment_units(bindery);
    register_world_object_units(bindery);
    register_vehicle_units(bindery);
    register_vehicle_data_units(bindery);
    register_economy_units(bindery);
    register_camera_units(bindery);
    register_actor_units(bindery);
    register_traffic_units(bindery);
    register_police_units(bindery);
    return true;
}

bool cmd_append_quoted(mstring_t* out, const char* word)
{
    bool fits = out->append('"');
    for (const char* p = word ? word : ""; *p; ++p) {
        if (*p == '"' || *p == '\\' || *p == '$')
            fits = out->append('\\') && fits;
        fits = out->append(*p) && fits;
    }
    return out->append('"') && fits;
}

}  // namespace morva
