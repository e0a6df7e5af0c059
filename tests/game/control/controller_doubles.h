// controller doubles: stand-ins registered under the type names of the menu, game and editor controllers
#pragma once
#include "game/management/controller_unit.h"

namespace morva {

// Counts the frame steps it gets and, as the world container does, is the current
// controller from its construction to its destruction. Its render clears the game
// process's render context to red.
class test_controller_u : public controller_u {
    MV_UNIT_CLASS(test_controller_u, controller_u)
public:
    explicit test_controller_u(unit_system_t* system);
    ~test_controller_u() override;
    void start() override { ++starts; }
    void update() override { ++updates; }
    void pre_update() override { ++pre_updates; }
    void render() override;
    void pre_render() override { ++pre_renders; }

    unsigned starts = 0, updates = 0, pre_updates = 0, renders = 0, pre_renders = 0;
};

// Named "game_ctrl", "menu_ctrl" (a game controller, as the real menu is) and "edit_ctrl".
class test_game_ctrl_u : public test_controller_u {
    MV_UNIT_CLASS(test_game_ctrl_u, test_controller_u)
};
class test_menu_ctrl_u : public test_game_ctrl_u {
    MV_UNIT_CLASS(test_menu_ctrl_u, test_game_ctrl_u)
};
class test_edit_ctrl_u : public test_controller_u {
    MV_UNIT_CLASS(test_edit_ctrl_u, test_controller_u)
};

// The three doubles in the default unit system's bank, and out again.
void register_controller_doubles();
void unregister_controller_doubles();

}  // namespace morva
