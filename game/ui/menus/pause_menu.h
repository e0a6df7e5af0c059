// pause and options menus: the menu over the running game and the small window whose tabs open the option pages
#pragma once
#include <cstdint>

#include "game/ui/menus/base_menu.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// The sound tag while the pause menu shows: only the interface's sounds play.
constexpr int32_t PAUSE_SOUND_TAG = 20;

// Raises or lowers (never below 0) the game process's three pause counters: updates,
// physics and visibility.
void change_pause_counters(bool raise);
// Raises or lowers (never below 0) the game process's render counter.
void change_render_counter(bool raise);

// The pause menu over the running game: Save, Load, Options, Exit and Resume. It owns the
// save, load and options windows it opens. Whoever shows it raises the three pause
// counters; Resume and Exit lower them, Load lowers them from the load page.
class pause_menu_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(pause_menu_hdl_u, base_menu_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_confirm_yes(uint32_t id) override;

    owner_ptr_t<window_u> load_game_window;
    owner_ptr_t<window_u> save_game_window;
    owner_ptr_t<window_u> options_window;

private:
    // Hides the pause window, lowers the pause counters and the pointer.
    void leave_pause();
};

// The options menu: five tabs, each showing one option page with its picture, and Back to
// the menu that opened it. Opened from the pause menu (from_pause), it goes back there and
// lowers the render counter the pause menu raised.
class options_menu_hdl_u : public handler_u {
    MV_UNIT_CLASS(options_menu_hdl_u, handler_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;

    // Hides the five pages and this window, and shows the menu it returns to.
    void go_back();

    bool from_pause = false;
    owner_ptr_t<window_u> display_window;
    owner_ptr_t<window_u> keyboard_window;
    owner_ptr_t<window_u> joystick_window;
    owner_ptr_t<window_u> audio_window;
    owner_ptr_t<window_u> gameplay_window;

private:
    handler_views_t m_views;
};

// The handler of the window "options" of the class "menu", the shown one first, or null.
options_menu_hdl_u* options_menu_handler();

}  // namespace ui
}  // namespace morva
