// new game page: a career or a single delivery chosen from city lists, a map with city dots, cargo, difficulty, truck and paint, started through the "map" command
#pragma once
#include <cstdint>

#include "game/ui/menus/truck_picker.h"
#include "game/ui/views/map_pins.h"

namespace morva {

class city_data_u;

namespace ui {

// The initial saves of the three difficulties.
extern const char* const INITIAL_SAVE_EASY;
extern const char* const INITIAL_SAVE_MEDIUM;
extern const char* const INITIAL_SAVE_HARD;

// The career name as one word of a command line: in double quotes, with '"', '\' and '$'
// inside preceded by a backslash.
void quote_command_word(mstring_t* out, const char* text);

// The new game page: headquarters (list 110) and target city (list 112) lists with dots on
// the map 141 and pins on map 140, cargo list 114, name field 116, mode radio buttons 150
// (career) and 152 (single delivery), difficulty 160, 162, 164, and the truck picker for the
// single delivery's truck. Start (100) builds the "map" command.
class new_game_hdl_u : public truck_list_hdl_u {
    MV_UNIT_CLASS_CORE(new_game_hdl_u, truck_list_hdl_u)
public:
    explicit new_game_hdl_u(unit_system_t* system);
    void destroy() override;

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;

    void set_single_delivery(bool on);
    // The checks and the command of the Start button; false when a selection is missing
    // (its warning asked for) or the command was refused.
    bool start();

    // The world's cities and cargo definitions.
    virtual uint32_t city_count();
    virtual city_data_u* city_at(uint32_t index);
    virtual uint32_t cargo_count();
    virtual unit_t* cargo_at(uint32_t index);
    // The name token of a truck definition and of one of its paints, as text.
    virtual bool truck_token(mstring_t* out, uint32_t truck);
    virtual bool paint_token(mstring_t* out, uint32_t truck, uint32_t paint);

    string_dyn_t<> initial_save;
    // The origin and destination pins; the page owns them.
    owner_ptr_t<map_pins_u> pins;

protected:
    const char* window_file() const override { return "/ui/new_game.vkt"; }

private:
    void fill_cities();
    void fill_cargo();
    // The view's click as a player's: its button clicked, or its action handled when it is
    // no button.
    void click(uint32_t id);
    void set_difficulty(uint32_t button);
    void back_to_main();
    bool click_city_dot(float x, float y, int buttons);
    void warn(const char* text);
    // The selected item's text of the list, or null without a selection.
    const char* selected_text(uint32_t list_id);
};

}  // namespace ui
}  // namespace morva
