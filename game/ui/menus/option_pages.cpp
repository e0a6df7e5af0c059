// option pages: the base every option page shares (Escape, stored configuration, variable setters) and the audio and gameplay pages
#include "game/ui/menus/option_pages.h"

#include <cstdio>
#include <cstring>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/commands/game_bindings.h"
#include "game/module/definition_item.h"
#include "game/module/game_localisation.h"
#include "game/screens/key_bindings.h"
#include "game/ui/menus/pause_menu.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/slider.h"
#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// Backs the option pages with console variables: helpers read and write them by name, a base
// handler adds Escape and view tools, and the audio and gameplay pages build on both. Showing a
// page copies the variables into its widgets. A user action arrives in handle, passes the base
// class first, and is written to its variable at once. Hiding the page stores the whole
// configuration to disk, so the file lags behind the variables while a page is open. Missing
// views, variables and host functions are skipped quietly.
const char* const OPTIONS_CONFIG_FILE = "/home/config.cfg";

namespace {

constexpr action_type_t ACTION_ACTIVATED = action_type_t(2);
constexpr int KEY_ESCAPE = 1;
// Both pages below use this id for their Defaults button; it lies well outside their own ids of
// 100 to 140.
constexpr uint32_t BUTTON_DEFAULTS = 1100;
// The host's joystick identifiers start here.
constexpr int32_t JOYSTICK_BASE = 323;
constexpr int32_t JOYSTICK_NAME_SIZE = 256;
constexpr unsigned FLOAT_TEXT_SIZE = 128;

// A checked downcast: a null view and a view of another class both give null, so callers need a
// single test before using the widget.
template <class T>
T* view_as(view_u* view)
{
    return view && unit_system_t::inherits_from(view->get_descriptor(), &T::unit_descriptor) ? static_cast<T*>(view)
                                                                                            : nullptr;
}

// The new state of a check button arrives in the first byte of the parameter; a missing parameter
// reads as off.
bool button_state(const act_param_t* param) { return param && param->bytes[0] != 0; }

}  // namespace

// The host function is tested before the call, so the readers and writers below treat an unbound
// host just like a missing variable.
cvar_t* option_cvar(const char* name) { return cvar_get ? cvar_get(name) : nullptr; }

int32_t option_int(const char* name, int32_t fallback)
{
    const cvar_t* v = option_cvar(name);
    return v ? v->get_int() : fallback;
}

float option_float(const char* name, float fallback)
{
    const cvar_t* v = option_cvar(name);
    return v ? float(v->get_float()) : fallback;
}

const char* option_text(const char* name)
{
    const cvar_t* v = option_cvar(name);
    return v ? v->get_text() : "";
}

// "%g" keeps six significant digits and drops trailing zeros, so 0.5 is stored as "0.5".
void set_option_float(const char* name, float value)
{
    char text[FLOAT_TEXT_SIZE];
    snprintf(text, sizeof text, "%g", double(value));
    if (cvar_t* v = option_cvar(name))
        v->set(text);
}

void set_option_int(const char* name, int32_t value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
    // are enough.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    if (cvar_t* v = option_cvar(name))
        v->set(text);
}

void set_option_bool(const char* name, bool value)
{
    cvar_t* v = option_cvar(name);
    if (!v)
        return;
    // The test is against exactly 1, not against any nonzero value: a variable holding 2 that is
    // asked for true is rewritten to "1", while one already holding 1 is left untouched.
    if (value && v->get_int() != 1)
        v->set("1");
    else if (!value && v->get_int() != 0)
        v->set("0");
}

void reset_option(const char* name)
{
    if (cvar_t* v = option_cvar(name))
        v->set_default();
}

void reinit_joystick()
{
    game_ctrl_u* game = running_game_ctrl();
    if (game_actor_u* actor = game ? game->get_player_actor() : nullptr)
        actor->init_joystick();
}

MV_UNIT_DEFINE(options_base_hdl_u)
MV_UNIT_DEFINE(audio_hdl_u)
MV_UNIT_DEFINE(gameplay_hdl_u)

bool options_base_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (handler_u::handle(view, code, param))
        return true;
    // Only the low 16 bits carry the key code, so a value of 0x10001 still counts as Escape.
    if (code != act_key_down || !param || (param->value & 0xFFFF) != KEY_ESCAPE)
        return false;
    // A refused Escape still counts as handled: the page stays open and nothing further reacts to
    // the key.
    if (!on_escape())
        return true;
    // The page leaves with the whole options window, as Back leaves it.
    whide(window_link.get());
    // The options handler knows which menu opened it and returns there; without one the main menu
    // is the fallback, so the player is not left without a window.
    if (options_menu_hdl_u* menu = options_menu_handler())
        menu->go_back();
    else
        wshow(wget("menu", "main", false), 0);
    return true;
}

view_u* options_base_hdl_u::find(uint32_t id) { return m_views.find(this, id); }

void options_base_hdl_u::show_slider(uint32_t id, int32_t min, int32_t max, int32_t value)
{
    // The range goes in before the value, so that set_value already works with the new limits.
    if (slider_u* slider = view_as<slider_u>(find(id))) {
        slider->min = min;
        slider->max = max;
        slider->set_value(value, false);
    }
}

void options_base_hdl_u::show_button(uint32_t id, bool state)
{
    if (button_u* button = view_as<button_u>(find(id)))
        button->set_state(state);
}

droplist_u* options_base_hdl_u::drop_list(uint32_t id) { return view_as<droplist_u>(find(id)); }

void options_base_hdl_u::clear_drop(uint32_t id)
{
    if (droplist_u* drop = drop_list(id))
        drop->clear_choice();
}

// Does nothing when the view is missing, is not a drop list or has no inner list. The data is the
// number select_drop_data later searches for, so it must be unique within the list for each item
// to be reachable.
void options_base_hdl_u::add_drop_item(uint32_t id, const char* zml, const char* text, uint32_t data)
{
    droplist_u* drop = drop_list(id);
    list_u* list = drop ? drop->inner_list.get() : nullptr;
    if (!list)
        return;
    list_item_t item;
    item.zml.copy(string(zml));
    item.text.copy(string(text));
    item.data = data;
    list->add_item(item, unsigned(-1));
}

bool options_base_hdl_u::select_drop_data(uint32_t id, uint32_t data)
{
    droplist_u* drop = drop_list(id);
    list_u* list = drop ? drop->inner_list.get() : nullptr;
    if (!list)
        return false;
    // Data and list position can differ: with items carrying 0 and 2, the value 2 selects position
    // 1. The search compares data and hands the position to the drop list.
    for (unsigned i = 0; i < list->count(); ++i)
        if (list->item_data[i] == data)
            return drop->select(i);
    return false;
}

void options_base_hdl_u::fill_joystick_list(uint32_t id)
{
    clear_drop(id);
    // The data -1 becomes 0xFFFFFFFF, the same number the fallback of i_joystick1 turns into
    // below, so a missing variable selects this entry.
    add_drop_item(id, "@@ui_keyboard_only@@", "", uint32_t(-1));
    const int32_t count = inp_joy_get_count ? inp_joy_get_count() : 0;
    // The item carries the plain index while the host is asked by identifier: the second joystick
    // has data 1 and identifier 324. A joystick whose name can't be read is left out, but the
    // later ones keep their own index.
    for (int32_t i = 0; i < count; ++i) {
        char name[JOYSTICK_NAME_SIZE] = "";
        if (inp_joy_get_name && inp_joy_get_name(JOYSTICK_BASE + i, name, JOYSTICK_NAME_SIZE))
            add_drop_item(id, name, name, uint32_t(i));
    }
    select_drop_data(id, uint32_t(option_int("i_joystick1", -1)));
}

// The framework's hiding runs first, then the file is written once with all changes made on the
// page, rather than at every slider step.
void options_base_hdl_u::store_config_on_hide()
{
    handler_u::on_whide();
    if (process_store_cfg)
        process_store_cfg(string(OPTIONS_CONFIG_FILE));
}

void options_base_hdl_u::store_controls_on_hide()
{
    handler_u::on_whide();
    save_bindings();
    if (process_store_cfg)
        process_store_cfg(string(OPTIONS_CONFIG_FILE));
}

// Audio page.

namespace {

// The gameplay page reuses these numbers. They don't collide because each handler looks up views
// in its own window.
enum : uint32_t {
    AUDIO_SFX_VOLUME = 100,
    AUDIO_MUSIC_VOLUME = 110,
    AUDIO_REVERSE_STEREO = 120,
    AUDIO_SFX_ENABLED = 130,
    AUDIO_MUSIC_ENABLED = 140,
};

void enforce_sound()
{
    if (snd_enforce_attributes)
        snd_enforce_attributes();
}

}  // namespace

// The widgets are refilled on each show, so a variable changed while the page was hidden appears
// correctly.
void audio_hdl_u::on_wshow()
{
    options_base_hdl_u::on_wshow();
    show_values();
}

void audio_hdl_u::on_whide() { store_config_on_hide(); }

// Volumes are stored as fractions and shown as whole percent: 0.5 sets the slider to 50, and
// handle turns 50 back into 0.5. A missing variable reads as 0, which shows as off or silent.
void audio_hdl_u::show_values()
{
    show_button(AUDIO_MUSIC_ENABLED, option_int("s_music_enabled") != 0);
    show_button(AUDIO_SFX_ENABLED, option_int("s_sfx_enabled") != 0);
    show_button(AUDIO_REVERSE_STEREO, option_int("s_reverse_stereo") != 0);
    show_slider(AUDIO_SFX_VOLUME, 0, 100, int32_t(100.0f * option_float("s_sfx_volume")));
    show_slider(AUDIO_MUSIC_VOLUME, 0, 100, int32_t(100.0f * option_float("s_music_volume")));
}

bool audio_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (options_base_hdl_u::handle(view, code, param))
        return true;
    if (code != ACTION_ACTIVATED || !view || !param)
        return false;
    switch (view->id) {
    case AUDIO_SFX_VOLUME: set_option_float("s_sfx_volume", float(param->value) * 0.01f); break;
    case AUDIO_MUSIC_VOLUME: set_option_float("s_music_volume", float(param->value) * 0.01f); break;
    case AUDIO_REVERSE_STEREO: set_option_bool("s_reverse_stereo", button_state(param)); break;
    case AUDIO_SFX_ENABLED: set_option_bool("s_sfx_enabled", button_state(param)); break;
    case AUDIO_MUSIC_ENABLED: set_option_bool("s_music_enabled", button_state(param)); break;
    case BUTTON_DEFAULTS:
        for (const char* name : {"s_music_enabled", "s_sfx_enabled", "s_reverse_stereo", "s_sfx_volume", "s_music_volume"})
            reset_option(name);
        // The widgets still show the old settings after the reset, so they are read again from the
        // variables.
        show_values();
        break;
    default: return false;
    }
    // Reached after every change handled above, including Defaults, so the sound system takes up
    // the new values at once; an unknown view has already returned.
    enforce_sound();
    return true;
}

// Gameplay page.

namespace {

enum : uint32_t {
    GAMEPLAY_LANGUAGE = 100,
    GAMEPLAY_CLOCK = 110,
    GAMEPLAY_TRANSMISSION = 120,
    GAMEPLAY_SPEED_UNIT = 130,
    GAMEPLAY_SUBTITLES = 140,
};

constexpr unsigned LANGUAGE_PATH_SIZE = 256;

// The language's own name from its "local.def", or null.
const char* language_name(const char* folder, c_item_t** held)
{
    char path[LANGUAGE_PATH_SIZE];
    // snprintf returns the length the full path would need, so a folder name above 237 characters
    // is refused instead of opening a shortened path. The held pointer is then still null and the
    // caller has nothing to drop.
    if (snprintf(path, sizeof path, "/script/%s/local.def", folder) >= int(sizeof path))
        return nullptr;
    *held = definition_take(path, CI_IMM_DESTROY);
    def_pool_t* pool = definition_pool(*held);
    const def_obj_t* translations = pool ? pool->find("translate") : nullptr;
    const def_entry_t* entry = translations ? translations->find("ui_language_name") : nullptr;
    // An empty name counts as missing. The returned text belongs to the held definition and is
    // valid only until the caller drops it.
    return entry && entry->get_text() && entry->get_text()[0] ? entry->get_text() : nullptr;
}

}  // namespace

// Lists the folders under /script as languages. Each item shows the language's own name, or the
// folder name without one, and keeps the folder as its text, which handle later passes to the
// g_lang command.
void gameplay_hdl_u::fill_languages()
{
    clear_drop(GAMEPLAY_LANGUAGE);
    const char* current = option_text("g_lang");
    int32_t chosen = -1;
    auto_ptr_t<fs_dirlist_t> entries = fs_read_dir(string("/script"), false, FS_REALM_UFS);
    if (entries) {
        uint32_t index = 0;
        for (const fs_direntry_t& entry : *entries) {
            if (entry.type != FS_TYPE_DIRECTORY)
                continue;
            // The index advances for left-out folders too: if the second of three is refused, the
            // others carry 0 and 2. That is harmless because the selection goes by data, not by
            // position.
            const uint32_t i = index++;
            const char* folder = entry.name.c_str();
            // A folder that is not one plain name could not be chosen safely.
            if (!is_plain_path_component(folder)) {
                // The flag is never cleared, so only the first refused folder is named, and
                // reopening the page does not repeat the warning.
                if (!m_reported_folder) {
                    warning("[ui] The language folder '/script/%s' is left out: a language is one plain folder name.",
                            folder);
                    m_reported_folder = true;
                }
                continue;
            }
            c_item_t* held = nullptr;
            const char* name = language_name(folder, &held);
            add_drop_item(GAMEPLAY_LANGUAGE, name ? name : folder, folder, i);
            // The drop has to wait until add_drop_item has copied the name, since the name points
            // into this definition.
            if (held)
                definition_drop(held);
            if (strcmp(folder, current) == 0)
                chosen = int32_t(i);
        }
    }
    // When no folder matches the current language, no item is selected.
    if (chosen >= 0)
        select_drop_data(GAMEPLAY_LANGUAGE, uint32_t(chosen));
}

// The item data equals the value of the variable, so g_mph at 1 selects the second item, miles. A
// value other than 0 or 1 selects nothing.
void gameplay_hdl_u::fill_two_items(uint32_t id, const char* first, const char* second, const char* variable)
{
    clear_drop(id);
    add_drop_item(id, first, "", 0);
    add_drop_item(id, second, "", 1);
    select_drop_data(id, uint32_t(option_int(variable)));
}

void gameplay_hdl_u::fill_unit_lists()
{
    fill_two_items(GAMEPLAY_SPEED_UNIT, "@@ui_kilometers@@", "@@ui_miles@@", "g_mph");
    fill_two_items(GAMEPLAY_CLOCK, "@@ui_12_hour@@", "@@ui_24_hour@@", "g_clock_24");
    fill_two_items(GAMEPLAY_TRANSMISSION, "@@ui_manual@@", "@@ui_automatic@@", "g_atrans");
}

void gameplay_hdl_u::on_wshow()
{
    fill_languages();
    fill_unit_lists();
    show_button(GAMEPLAY_SUBTITLES, option_int("g_subtitles") != 0);
    options_base_hdl_u::on_wshow();
}

void gameplay_hdl_u::on_whide() { store_config_on_hide(); }

// Three kinds of input are sorted here after the base class: the subtitles button, the Defaults
// button, and selections in the drop lists. Other activations are returned as unhandled.
bool gameplay_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (options_base_hdl_u::handle(view, code, param))
        return true;
    if (!view || !param)
        return false;
    if (code == ACTION_ACTIVATED && view->id == GAMEPLAY_SUBTITLES) {
        set_option_bool("g_subtitles", button_state(param));
        return true;
    }
    if (code == ACTION_ACTIVATED && view->id == BUTTON_DEFAULTS) {
        for (const char* name : {"g_mph", "g_clock_24", "g_atrans"})
            reset_option(name);
        fill_unit_lists();
        return true;
    }
    if (code != act_item_selected)
        return false;
    switch (view->id) {
    case GAMEPLAY_LANGUAGE: {
        // The folder goes to the command as one quoted word.
        const list_item_param_t* item = static_cast<const list_item_param_t*>(param);
        // The language changes through a command instead of a variable setter. If the folder can't
        // be appended as a quoted word, nothing is executed and the language stays as it is.
        string_dyn_t<> command;
        command.copy(string("g_lang "));
        if (cmd_append_quoted(&command, item->text) && _cmd_execute)
            _cmd_execute(command, CMD_IMMEDIATE);
        break;
    }
    // The selected number goes straight into the variable; in these two-item lists position and
    // data are the same, 0 or 1.
    case GAMEPLAY_CLOCK: set_option_int("g_clock_24", param->value); break;
    case GAMEPLAY_TRANSMISSION: set_option_int("g_atrans", param->value); break;
    case GAMEPLAY_SPEED_UNIT: {
        set_option_int("g_mph", param->value);
        // The variable is written first, then the display of a running game is told to refresh its
        // units. Opened without a game, the page changes only the variable.
        game_ctrl_u* game = running_game_ctrl();
        game_actor_u* actor = game ? game->get_player_actor() : nullptr;
        if (game_hud_t* hud = actor ? actor->get_hud() : nullptr)
            hud->update_speed_units();
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace ui
}  // namespace morva
