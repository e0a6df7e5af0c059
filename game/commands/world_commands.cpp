// world commands: "map", "edit", "preview" and "exit" drop the world, wait until it is gone and make the next controller
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/commands/game_bindings.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/module/game_localisation.h"
#include "game/screens/key_bindings.h"
#include "game/ui/views/msgbox.h"
#include "host_api/host_api_binder.h"
#include "mvcore/strings/token.h"
#include "mvshared/lcl/localize.h"
#include "mvcore/strings/v_path.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {

namespace {

// The type names of the controller classes.
constexpr const char* MENU_CTRL = "menu_ctrl";
constexpr const char* GAME_CTRL = "game_ctrl";
constexpr const char* EDIT_CTRL = "edit_ctrl";

// The steps of the loading screen while a game and while the menu loads.
constexpr uint32_t MAP_LOADING_STEPS = 42;
constexpr uint32_t MENU_LOADING_STEPS = 4;

// The states a waiting command asks to be called with again.
constexpr int32_t WAIT_WORLD_GONE = 2;
constexpr int32_t WAIT_EDITOR_WORLD_GONE = 1;

// The save a "preview" restores on the map it shows.
constexpr const char* PREVIEW_SAVE = "/def/economy/initial_saves/easy";
constexpr size_t WORD_SIZE = 256;

// The controller as a game controller, when its class is one.
game_ctrl_u* as_game_ctrl(controller_u* controller)
{
    return controller && unit_system_t::inherits_from(controller->get_descriptor(), &game_ctrl_u::unit_descriptor)
               ? static_cast<game_ctrl_u*>(controller)
               : nullptr;
}

token_t word_token(const string& word)
{
    token_t token = 0;
    string_to_token(&token, word);
    return token;
}

}  // namespace

void game_proc_t::abandon_world_start(const string& name)
{
    // The name is the player's (or a map's) and shows as written, markup and all.
    string_dyn_t<> shown, format, text;
    zml_escape(&shown, name);
    format.copy(string(lcl_translate("@@ui_world_start_failed@@")));
    format.replace(&text, string("$NAME$"), shown);
    show_message_box(string("@@ui_error@@"), text, ui::MSGBOX_CLOSE_ONLY, 0, -1);
    error("The world could not be started: back to the menu.");
    _cmd_execute(string("exit"), CMD_IMMEDIATE);
}

bool game_proc_t::start_world(const cmd_fn_param_t& param)
{
    game_ctrl_u* game = as_game_ctrl(controller.get());
    if (!game)
        return false;
    const unsigned words = param.args.count();
    if (words >= 8)
        return game->new_single_delivery_game(param.args[1], word_token(param.args[2]),
                                              map_colour_word(param.args[3].c_str()), word_token(param.args[4]),
                                              word_token(param.args[5]), word_token(param.args[6]),
                                              word_token(param.args[7]));
    char player[WORD_SIZE];
    if (words > 3)
        snprintf(player, sizeof player, "%s", param.args[3].c_str());
    else
        lcl_translate("@@ui_player@@", player, sizeof player);
    return game->restore_game(string::EMPTY, param.args[1], words > 2 ? param.args[2] : string::EMPTY,
                              string(player));
}

bool game_proc_t::map_file_name_of(mstring_t* out, const string& name)
{
    // The name may be the text of out itself (a world start given the process's own map
    // file name): it is read from a copy.
    string_dyn_t<> copy;
    copy.copy(name);
    const string& map_name = copy;
    out->copy(string::EMPTY);
    if (map_name.is_empty())
        return true;
    if (map_name[0] == '/') {
        // A path keeps its folder and name; its extension becomes ".mbd".
        const char* text = map_name.c_str();
        const char* slash = strrchr(text, '/');
        const char* dot = strrchr(slash, '.');
        const size_t length = dot ? size_t(dot - text) : strlen(text);
        return out->copy(map_name, 0, 0, unsigned(length)) && out->append(string(".mbd"));
    }
    if (!is_plain_path_component(map_name.c_str()))
        return false;
    return v_fncompose(out, string("/map"), map_name, string(".mbd"));
}

bool game_proc_t::map_name_usable(const string& map_name)
{
    string_dyn_t<> file;
    if (map_file_name_of(&file, map_name))
        return true;
    error("The map name '%s' is not a plain file name.", map_name.c_str());
    return false;
}

uint32_t game_proc_t::map_colour_word(const char* word)
{
    const uint32_t value = static_cast<uint32_t>(strtoul(word ? word : "", nullptr, 0));
    return value | 0xFF000000u;
}

bool game_proc_t::controller_class_known(const char* type_name)
{
    unit_system_t* system = unit_system_t::get_default();
    const unit_descriptor_t* type = system ? system->find_unit_type(string(type_name)) : nullptr;
    if (type && unit_system_t::inherits_from(type, &controller_u::unit_descriptor))
        return true;
    error("There is no controller class '%s': the world stays as it is.", type_name);
    return false;
}

bool game_proc_t::create_controller(const char* type_name)
{
    unit_system_t* system = unit_system_t::get_default();
    unit_base_t* unit = system ? system->create_unit(string(type_name)) : nullptr;
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &controller_u::unit_descriptor) ||
        !controller.set(unit)) {
        unit_base_t::destroy_unowned(unit);
        error("Unable to create a controller of the class '%s'.", type_name);
        return false;
    }
    return true;
}

int32_t game_proc_t::cmd_map(const cmd_fn_param_t& param)
{
    const unsigned words = param.args.count();
    if (param.state == CMD_FIRST_CALL) {
        if (words < 2) {
            error("Unexpected parameter count. Usage map save_game_name hq_name player_name");
            return CMD_FAILED;
        }
        if (!controller_class_known(GAME_CTRL))
            return CMD_FAILED;
        show_loading_screen(true, MAP_LOADING_STEPS);
        ui::pshow(-1);
        controller.clear();
        return WAIT_WORLD_GONE;
    }
    if (param.state != WAIT_WORLD_GONE)
        return CMD_FAILED;
    if (current_controller)
        return WAIT_WORLD_GONE;
    if (!create_controller(GAME_CTRL))
        return CMD_FAILED;
    controller_mode = CONTROLLER_MODE_GAME;
    // With fewer than 8 words the game controller restores the save of word 1; with 8 or
    // more it starts a single delivery. An abandoned start goes back to the menu.
    if (!start_world(param)) {
        // The save by the name its player gave it, else by its folder.
        const game_ctrl_u* game = as_game_ctrl(controller.get());
        abandon_world_start(game && !game->save_name.is_empty() ? static_cast<const string&>(game->save_name)
                                                                  : param.args[1]);
        return CMD_DONE;
    }
    bindings_apply_game();
    inp_set_mouse_reports_delta(true);
    console.hide();
    return CMD_DONE;
}

int32_t game_proc_t::cmd_edit(const cmd_fn_param_t& param)
{
    if (param.state == CMD_FIRST_CALL) {
        if (param.args.count() == 2 && !map_name_usable(param.args[1]))
            return CMD_FAILED;
        if (!controller_class_known(EDIT_CTRL))
            return CMD_FAILED;
    }
    controller.clear();
    if (current_controller)
        return WAIT_EDITOR_WORLD_GONE;
    if (param.args.count() == 2)
        map_file_name_of(&map_file_name, param.args[1]);
    else
        map_file_name.copy(string::EMPTY);
    if (!create_controller(EDIT_CTRL))
        return CMD_FAILED;
    controller_mode = CONTROLLER_MODE_EDITOR;
    controller->start();
    console.hide();
    return CMD_DONE;
}

int32_t game_proc_t::cmd_preview(const cmd_fn_param_t& param)
{
    if (param.state == CMD_FIRST_CALL) {
        if (param.args.count() < 2) {
            error("Unexpected parameter count. Usage map map_name");
            return CMD_FAILED;
        }
        if (!map_name_usable(param.args[1]) || !controller_class_known(GAME_CTRL))
            return CMD_FAILED;
        // The game is driven without a pointer: the editor's goes as its world does.
        ui::pshow(-1);
    }
    controller.clear();
    if (current_controller)
        return WAIT_EDITOR_WORLD_GONE;
    bindings_apply_game();
    map_file_name_of(&map_file_name, param.args.count() >= 2 ? param.args[1] : string::EMPTY);
    controller_mode = CONTROLLER_MODE_PREVIEW;
    if (!create_controller(GAME_CTRL))
        return CMD_FAILED;
    game_ctrl_u* game = as_game_ctrl(controller.get());
    if (game)
        game->previewing = true;
    if (!game || !game->restore_game(map_file_name, string(PREVIEW_SAVE), string::EMPTY, string::EMPTY)) {
        abandon_world_start(param.args[1]);
        return CMD_DONE;
    }
    console.hide();
    return CMD_DONE;
}

int32_t game_proc_t::cmd_exit(const cmd_fn_param_t& param)
{
    if (controller_mode == CONTROLLER_MODE_PREVIEW) {
        // Back to the editor, on the map that was previewed.
        string_dyn_t<> base;
        v_fnsplit(map_file_name, nullptr, &base, nullptr);
        string_dyn_t<> line;
        line.copy(string("edit "));
        cmd_append_quoted(&line, base.c_str());
        _cmd_execute(line, CMD_IMMEDIATE);
        return CMD_DONE;
    }
    if (param.state == CMD_FIRST_CALL && controller_mode != CONTROLLER_MODE_NONE) {
        if (!controller_class_known(MENU_CTRL))
            return CMD_FAILED;
        show_loading_screen(true, MENU_LOADING_STEPS);
        ui::pshow(-1);
        controller.clear();
        return WAIT_WORLD_GONE;
    }
    if (param.state != CMD_FIRST_CALL && param.state != WAIT_WORLD_GONE)
        return CMD_FAILED;
    if (param.state == CMD_FIRST_CALL && !controller_class_known(MENU_CTRL))
        return CMD_FAILED;
    if (current_controller)
        return WAIT_WORLD_GONE;
    map_file_name.copy(string::EMPTY);
    bindings_apply_game();
    if (!create_controller(MENU_CTRL))
        return CMD_FAILED;
    controller_mode = CONTROLLER_MODE_MENU;
    controller->start();
    console.hide();
    show_loading_screen(false, 0);
    return CMD_DONE;
}

}  // namespace morva
