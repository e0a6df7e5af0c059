// truck page: the player's trucks with their place, driver, contract, job and wear, selling, servicing and picking one for a contract
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {
namespace ui {

class map_pins_u;

// The truck page "/ui/notebook/truck.vkt": the map 100 with its pins (110, 120, 140, 150,
// 112, 122, 130, 135), the no-position note 160, the truck list 200 (item data: index in
// the player's trucks), service 300, sell 301, wear texts 310 + 5·r and part names
// 312 + 5·r of the six rows, the preview 400 and its name 401, state 500, job 510,
// contract 520, and pick 600 (shown only when another page opened this one).
class truck_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS_CORE(truck_hdl_u, notebook_base_hdl_u)
public:
    explicit truck_hdl_u(unit_system_t* system);
    ~truck_hdl_u() override;
    // Lets go of the map pins, then the base.
    void destroy() override;

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;
    // The sale, asked for by the sell button.
    void on_confirm_yes(uint32_t id) override;

    void fill_list();
    // Shows the truck at the index of the player's trucks (-1: none).
    void show_details(int32_t index);
    void open_service();
    void pick();
    void ask_sell();
    void sell();

    owner_ptr_t<map_pins_u> pins;
    // The model name the preview gave for the shown truck (the sale question names it).
    string_dyn_t<> model_name;

private:
    void show_preview(vehicle_u* truck);
    void show_on_map(vehicle_u* truck);
    void show_job(vehicle_u* truck);
    // The truck the list shows selected, read back through its item data; null for none.
    vehicle_u* chosen_truck();
};

}  // namespace ui
}  // namespace morva
