// load and save pages: the list of save games to load, delete or save the running game into
#pragma once
#include <cstdint>

#include "game/ui/menus/base_menu.h"

namespace morva {
namespace ui {

// The load page: loads the selected save by the command "map", or deletes it. Opened from
// the pause menu it asks before the running game's progress is lost, and gives up the
// pause before loading.
class load_game_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(load_game_hdl_u, base_menu_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_confirm_yes(uint32_t id) override;
    // Whether the page belongs to the pause menu (view 310 shows) or the main menu (300).
    void set_from_pause(bool pause);

    bool from_pause = false;

private:
    void request_load();
    void load();
};

// Tells the load page of the window (nothing for another window or none) which menu it
// belongs to.
void set_load_page_from_pause(window_u* window, bool pause);

// The save page: the save games with the entry for a new save on top, the save's name in
// an input line, saving into a new or (asked first) an existing slot, and deleting a save.
class save_game_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(save_game_hdl_u, base_menu_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_confirm_yes(uint32_t id) override;

private:
    void name_from_item();
    void name_to_item();
    void request_save();
    void save();
    void go_back();
};

}  // namespace ui
}  // namespace morva
