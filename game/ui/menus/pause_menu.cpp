// pause and options menus: the menu over the running game and the small window whose tabs open the option pages
#include "game/ui/menus/pause_menu.h"

#include <cstdio>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/ui/menus/load_save.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_binder.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

namespace {

// Handles the menu over a paused game and the options window whose tabs open five pages. The pause
// handler owns the save, load and options windows and marks its options window with from_pause.
// That flag later decides which menu go_back returns to and whether it lowers the render counter.
// The suspend counters in game_proc_t are shared state, so each raise needs exactly one matching
// lowering. Escape on an option page also ends in go_back, reached through options_menu_handler.
constexpr action_type_t ACTION_ACTIVATED = action_type_t(2);
constexpr int KEY_ESCAPE = 1;
constexpr const char* PAUSE_FILE = "/ui/pause_menu.vkt";
constexpr const char* OPTIONS_FILE = "/ui/options.vkt";

// Two windows share this list: the first five ids belong to the pause menu, the rest to the
// options window. The value 100 occurs in both, which works because each window has its own
// handler.
enum : uint32_t {
    BUTTON_SAVE = 100,
    BUTTON_LOAD = 110,
    BUTTON_EXIT = 120,
    BUTTON_RESUME = 130,
    BUTTON_OPTIONS = 140,
    TAB_DISPLAY = 100,
    TAB_GAMEPLAY = 140,
    BUTTON_BACK = 200,
    VIEW_PICTURE = 300,
};

// The option pages in the order of their tabs (100, 110 ... 140).
struct option_page_t {
    // A pointer to the member that owns the page's window, so creating, clearing and hiding can
    // all loop over one table.
    owner_ptr_t<window_u> options_menu_hdl_u::*field;
    const char* name;
    const char* file;
    const char* picture;
};
// The order must follow the tab ids, because handle computes the index from the id. A new page
// needs its row here, a tab id ten higher and a raised TAB_GAMEPLAY limit.
const option_page_t OPTION_PAGES[] = {
    {&options_menu_hdl_u::display_window, "display", "/ui/options/display.vkt", "display"},
    {&options_menu_hdl_u::keyboard_window, "keyboard", "/ui/options/keyboard.vkt", "keyboard"},
    {&options_menu_hdl_u::joystick_window, "joystick", "/ui/options/controller.vkt", "controller"},
    {&options_menu_hdl_u::audio_window, "audio", "/ui/options/audio.vkt", "audio"},
    {&options_menu_hdl_u::gameplay_window, "gameplay", "/ui/options/gameplay.vkt", "gameplay"},
};

// These are counts, not flags, so several holders can suspend the same thing: lowering 2 leaves 1.
// A count of 0 stays 0 instead of wrapping round to 4294967295.
void change_counters(std::initializer_list<uint32_t game_proc_t::*> counters, bool raise)
{
    game_proc_t* proc = game_proc_t::get();
    if (!proc)
        return;
    for (uint32_t game_proc_t::*counter : counters) {
        uint32_t& count = proc->*counter;
        if (raise)
            ++count;
        else if (count > 0)
            --count;
    }
}

void set_sound_tag(int32_t tag)
{
    if (snd_set_current_tag)
        snd_set_current_tag(tag);
}

bool is_escape(action_type_t code, const act_param_t* param)
{
    return code == act_key_down && param && (param->value & 0xFFFF) == KEY_ESCAPE;
}

}  // namespace

// Updates, physics and visibility are suspended together; drawing has its own counter, since the
// world stays visible behind the pause menu but not behind the options.
void change_pause_counters(bool raise)
{
    change_counters({&game_proc_t::update_suspend, &game_proc_t::physics_suspend, &game_proc_t::visibility_suspend},
                    raise);
}

void change_render_counter(bool raise) { change_counters({&game_proc_t::render_suspend}, raise); }

MV_UNIT_DEFINE(pause_menu_hdl_u)
MV_UNIT_DEFINE(options_menu_hdl_u)

void pause_menu_hdl_u::on_wcreate()
{
    base_menu_hdl_u::on_wcreate();
    save_game_window.set(winsert(string("menu"), string("save_game"), 0, string("/ui/save_game.vkt")));
    load_game_window.set(winsert(string("menu"), string("load_game"), 0, string("/ui/load_game.vkt")));
    options_window.set(winsert(string("menu"), string("options"), 0, string(OPTIONS_FILE)));
    set_load_page_from_pause(load_game_window.get(), true);
    // The mark has to be set before the options window is first left, or go_back would lead to the
    // main menu in the middle of a game. The class check protects the cast.
    if (window_u* options = options_window.get()) {
        handler_u* handler = options->get_handler();
        if (handler && unit_system_t::inherits_from(handler->get_descriptor(), &options_menu_hdl_u::unit_descriptor))
            static_cast<options_menu_hdl_u*>(handler)->from_pause = true;
    }
}

// The owned windows are released before the base class takes down this one, the reverse of the
// order in on_wcreate.
void pause_menu_hdl_u::on_wdestroy()
{
    load_game_window.clear();
    save_game_window.clear();
    options_window.clear();
    base_menu_hdl_u::on_wdestroy();
}

void pause_menu_hdl_u::on_wshow()
{
    base_menu_hdl_u::on_wshow();
    // Set on each show, so it also applies when the player comes back from the options.
    set_sound_tag(PAUSE_SOUND_TAG);
}

// Shared by Resume and by the confirmed exit. It lowers the pause counters, so it must run only
// once for each time they were raised; the sound tag is left to the caller.
void pause_menu_hdl_u::leave_pause()
{
    whide(window_link.get());
    // The display that opened the menu hid itself while it is shown.
    base_ctrl_u* ctrl = base_ctrl_current();
    game_actor_u* actor = ctrl ? ctrl->get_player_actor() : nullptr;
    if (game_hud_t* hud = actor ? actor->get_hud() : nullptr)
        hud->show(true);
    change_pause_counters(false);
    pshow(-1);
}

bool pause_menu_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // Key events may come without a view; the id 0 then matches none of the buttons.
    const uint32_t id = view ? view->id : 0;
    if ((code == ACTION_ACTIVATED && id == BUTTON_RESUME) || is_escape(code, param)) {
        // Escape resumes at once: no question, no guard.
        leave_pause();
        set_sound_tag(WORLD_SOUND_TAG);
        return true;
    }
    if (code == ACTION_ACTIVATED && view) {
        switch (id) {
        case BUTTON_SAVE:
            whide(window_link.get());
            wshow(save_game_window.get(), 0);
            break;
        case BUTTON_LOAD:
            whide(window_link.get());
            wshow(load_game_window.get(), 0);
            break;
        case BUTTON_OPTIONS:
            whide(window_link.get());
            // The world is not drawn behind the options; Back lowers the counter again.
            change_render_counter(true);
            wshow(options_window.get(), 0);
            break;
        // Nothing is left yet: the game ends only if the player agrees, in on_confirm_yes.
        case BUTTON_EXIT: ask_confirmation(string("@@ui_exit_progress_lost@@"), 0); break;
        default: break;
        }
    }
    // The buttons in the switch also reach the base class; only Resume and Escape return early.
    return base_menu_hdl_u::handle(view, code, param);
}

void pause_menu_hdl_u::on_confirm_yes(uint32_t)
{
    // The pause is undone before the command runs, so the exit does not start with the pause
    // counters still raised.
    leave_pause();
    if (_cmd_execute)
        _cmd_execute(string("exit"), CMD_IMMEDIATE);
}

void options_menu_hdl_u::on_wcreate()
{
    handler_u::on_wcreate();
    for (const option_page_t& page : OPTION_PAGES)
        (this->*page.field).set(winsert(string("options"), string(page.name), 0, string(page.file)));
}

void options_menu_hdl_u::on_wdestroy()
{
    for (const option_page_t& page : OPTION_PAGES)
        (this->*page.field).clear();
    handler_u::on_wdestroy();
}

void options_menu_hdl_u::on_wshow()
{
    handler_u::on_wshow();
    // The display page opens first, whichever page was shown last.
    view_u* tab = m_views.find(this, TAB_DISPLAY, OPTIONS_FILE);
    // Clicking the tab instead of showing the window sends the request through handle, which sets
    // the matching picture as well.
    if (tab && unit_system_t::inherits_from(tab->get_descriptor(), &button_u::unit_descriptor))
        static_cast<button_u*>(tab)->click();
}

// Used by the Back button and by Escape on a page. All five pages are hidden because the handler
// does not record which one is open.
void options_menu_hdl_u::go_back()
{
    for (const option_page_t& page : OPTION_PAGES)
        whide((this->*page.field).get());
    whide(window_link.get());
    if (from_pause) {
        wshow(wget("menu", "pause", false), 0);
        // Pairs with the raise made by the pause menu's Options button. The other branch had no
        // such raise and so lowers nothing.
        change_render_counter(false);
    } else {
        wshow(wget("menu", "main", false), 0);
    }
}

bool options_menu_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == ACTION_ACTIVATED && view) {
        // Tab ids run in steps of ten: 130 gives index 3, the audio page, while 115 leaves a
        // remainder of 5 and is not taken as a tab. The range check keeps the index within the
        // table.
        if (view->id >= TAB_DISPLAY && view->id <= TAB_GAMEPLAY && (view->id - TAB_DISPLAY) % 10 == 0) {
            const option_page_t& page = OPTION_PAGES[(view->id - TAB_DISPLAY) / 10];
            wshow((this->*page.field).get(), 0);
            view_u* picture = m_views.find(this, VIEW_PICTURE, OPTIONS_FILE);
            if (picture && unit_system_t::inherits_from(picture->get_descriptor(), &text_u::unit_descriptor)) {
                // The longest picture name in the table, "controller", makes a text of 45
                // characters, well within the buffer.
                char zml[96];
                snprintf(zml, sizeof zml, "<img src=/material/ui/options/%s.mat>", page.picture);
                static_cast<text_u*>(picture)->set_zml(string(zml), true);
            }
            return true;
        }
        if (view->id == BUTTON_BACK) {
            go_back();
            return true;
        }
    }
    return handler_u::handle(view, code, param);
}

// Gives null when there is no options window or its handler is of another class; the option pages
// then fall back to the main menu.
options_menu_hdl_u* options_menu_handler()
{
    // The shown options window first: the main menu and the pause menu each hold one.
    window_u* options = wget("menu", "options", true);
    if (!options)
        options = wget("menu", "options", false);
    handler_u* handler = options ? options->get_handler() : nullptr;
    if (!handler || !unit_system_t::inherits_from(handler->get_descriptor(), &options_menu_hdl_u::unit_descriptor))
        return nullptr;
    return static_cast<options_menu_hdl_u*>(handler);
}

}  // namespace ui
}  // namespace morva
