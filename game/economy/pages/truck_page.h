// truck page: the player's trucks with their place, driver, contract, job and wear, selling, servicing and picking one for a contract
#pragma once
#include <cstdint>

#include "game/economy/pages/owned_vehicle_page.h"

namespace morva {
namespace ui {

// The truck page "/ui/notebook/truck.vkt": the map 100 with its pins (110, 120, 140, 150,
// 112, 122, 130, 135), the no-position note 160, the truck list 200 (item data: index in
// the player's trucks), service 300, sell 301, wear texts 310 + 5·r and part names
// 312 + 5·r of the six rows, the preview 400 and its name 401, state 500, job 510,
// contract 520, and pick 600 (shown only when another page opened this one).
class truck_hdl_u : public owned_vehicle_hdl_u {
    MV_UNIT_CLASS(truck_hdl_u, owned_vehicle_hdl_u)
public:
    explicit truck_hdl_u(unit_system_t* system);

    // The service button, then what the base handles.
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;

    void fill_list();
    // Shows the truck at the index of the player's trucks (-1: none).
    void show_details(int32_t index) override;
    void open_service();

protected:
    // "!" out of order, "<>" on its way; a sleeper cab says so on a second line.
    const char* list_mark(const vehicle_u* truck) const override;
    void finish_item(const vehicle_u* truck, list_item_t* item) const override;
    void refill_after_sale() override { fill_list(); }

private:
    void show_on_map(vehicle_u* truck);
    void show_job(vehicle_u* truck);
};

}  // namespace ui
}  // namespace morva
