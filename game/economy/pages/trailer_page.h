// trailer page: the player's trailers with their place, hauler, contract and cargos, selling and picking one for a contract
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {
namespace ui {

class map_pins_u;

// The trailer page "/ui/notebook/trailer.vkt": the map 100 with its pins (110, 120, 140, 150,
// 112, 122, 130, 135), the no-position note 160, the trailer list 200 (item data: index in
// the player's trailers), the cargos 300, sell 301, the preview 400 and its name 401, state
// 500, contract 510, the emptied 520, and pick 600 (shown only when another page opened
// this one).
class trailer_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS_CORE(trailer_hdl_u, notebook_base_hdl_u)
public:
    explicit trailer_hdl_u(unit_system_t* system);
    ~trailer_hdl_u() override;
    // Lets go of the map pins, then the base.
    void destroy() override;

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;
    // The sale, asked for by the sell button.
    void on_confirm_yes(uint32_t id) override;

    // False when the list stays empty (also without an economy).
    bool fill_list();
    // Shows the trailer at the index of the player's trailers (-1: none).
    void show_details(int32_t index);
    void pick();
    void ask_sell();
    void sell();

    owner_ptr_t<map_pins_u> pins;
    // The model name the preview gave for the shown trailer (the sale question names it).
    string_dyn_t<> model_name;

private:
    void show_preview(vehicle_u* trailer);
    // No trailer to show: the details emptied, the warning, the page closed.
    void nothing_to_manage();
    // The trailer the list shows selected, read back through its item data; null for none.
    vehicle_u* chosen_trailer();
};

}  // namespace ui
}  // namespace morva
