// main menu and credits: the first window of the game with its logo intro, truck previews and buttons, and the scrolling credits
#pragma once
#include <cstdint>

#include "game/ui/menus/base_menu.h"
#include "mvcore/random/random.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// The version the main menu shows.
extern const char* const GAME_VERSION_TEXT;
// Truck indexes the large preview never shows.
constexpr uint32_t MAIN_MENU_EXCLUDED_TRUCKS[] = {0, 7, 13, 20, 23};
// Seconds of the logo intro.
constexpr float MAIN_MENU_INTRO_SECONDS = 0.75f;
// Logo rectangles of the intro (left, right, top, bottom, reference space).
constexpr ui_rect_t MAIN_MENU_LOGO_FIRST_START = {256, 768, 640, 128};
constexpr ui_rect_t MAIN_MENU_LOGO_LATER_START = {256, 768, 740, 228};
constexpr ui_rect_t MAIN_MENU_LOGO_END = {369, 497, 754, 626};

// The look a previewed truck of the index gets; indexes past the table get look 0.
uint32_t main_menu_truck_look(uint32_t index);
// The two trucks of the previews among n: a outside the excluded indexes, b another one.
// False when n has no such pair (fewer than two trucks, or only excluded ones).
bool main_menu_draw_trucks(random_mt_t& rng, uint32_t n, uint32_t* a, uint32_t* b);

// Whether the next main menu created is the first since the program started.
bool main_menu_is_first();
// Makes the next creation count as the first one again (tests start over with it).
void main_menu_reset_first();

// The main menu: owns the new game, load game, options, showroom and credits windows its
// buttons open, runs the logo intro once per creation and shows two random trucks.
class main_menu_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(main_menu_hdl_u, base_menu_hdl_u)
public:
    explicit main_menu_hdl_u(unit_system_t* system);

    void handler() override;
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;

    owner_ptr_t<window_u> new_game_window;
    owner_ptr_t<window_u> load_game_window;
    owner_ptr_t<window_u> options_window;
    owner_ptr_t<window_u> showroom_window;
    owner_ptr_t<window_u> credits_window;
    random_mt_t rng;
    bool intro_active = false;
    float intro_time = 0.0f;
    bool returning = false;

private:
    void set_view_zml(uint32_t id, const char* zml, bool notify);
    void open_sub_window(owner_ptr_t<window_u>& window);
};

// The credits: a text rising up the screen, started again once it has left; Escape or a
// mouse press goes back to the main menu.
class credits_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(credits_hdl_u, base_menu_hdl_u)
public:
    void handler() override;
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

private:
    void restart_text();
};

}  // namespace ui
}  // namespace morva
