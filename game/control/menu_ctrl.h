// menu controller: the front end's controller, which shows the logo sequence once per run and then the main menu
#pragma once
#include <cstdint>

#include "game/control/game_ctrl.h"

namespace morva {

// The logos of the sequence, in display order, and the menu's music.
constexpr unsigned MENU_LOGO_COUNT = 4;
extern const char* const menu_logos[MENU_LOGO_COUNT];
constexpr const char* MENU_MUSIC = "/sound/music/main_menu_music.ogg";
// The id of the splash window's child that shows a logo.
constexpr unsigned SPLASH_LOGO_ID = 100;

// Logo states.
enum menu_logo_state_t : uint32_t {
    LOGO_FADING_IN = 0,
    LOGO_FADING_OUT = 1,
    LOGO_HOLDING = 2,
    LOGO_DONE = 3,
};

// The controller of the front end: the first start of a run shows the four logos (the
// menu's loads run while they show) and then the main menu; every later start plays the
// music, loads and opens the main menu at once. It loads only the world definitions, the
// vehicle storages and the cities and cargo; its world never advances.
class menu_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS_CORE(menu_ctrl_u, game_ctrl_u)
public:
    explicit menu_ctrl_u(unit_system_t* system) : game_ctrl_u(system) {}
    ~menu_ctrl_u() override;
    void destroy() override;

    void start() override;
    // One step of the logo sequence; the world container is not updated.
    void update() override;
    // Clears to grey 0.18; the interface draws the menu's windows afterwards.
    void render() override;

    // "/ui/main_menu.vkt" as window "main" of class "menu", shown, with mouse pointer 2.
    void open_main_menu();
    // Step 0: the world container's start, the definitions and the vehicle storages;
    // step 2: the cities and cargo. Other steps do nothing.
    void load_step(uint32_t step);
    // The splash window's logo child shows "<key>|<opacity x 255 in hex>".
    static void set_logo(ui::window_u* splash, const char* key, float opacity);

    // Whether the next start is the first of the run (the logo sequence shows).
    static bool first_run;
};

}  // namespace morva
