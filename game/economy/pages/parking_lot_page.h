// parking lot page: the vehicles stored where the truck stands, swapped with the truck or its trailer, the trailer stored, the garage bought
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"

namespace morva {

class vehicle_pound_u;

namespace ui {

// The parking lot page "/ui/notebook/parking_lot.vkt": the stored vehicles 100 (item data:
// index in the storage's full `stored_vehicles`), take 150, store the trailer 160, the
// preview 500 and its text 501. Its storage is the one of the parking lot or headquarters
// garage the truck stands at.
class parking_lot_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS_CORE(parking_lot_hdl_u, notebook_base_hdl_u)
public:
    explicit parking_lot_hdl_u(unit_system_t* system) : notebook_base_hdl_u(system) {}

    void handler() override;
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    // The garage bought (yes) or the page closed (no).
    void on_confirm_yes(uint32_t id) override;
    void on_confirm_no(uint32_t id) override;

    void fill_list();
    // The stored vehicle of the storage's index (-1: none) previewed, the take button
    // labelled for it.
    void show_vehicle(int32_t index);
    void take();
    void store_trailer();
    void buy_garage();

    // The page closes once the message box is gone.
    uint8_t close_after_box = 0;

private:
    vehicle_u* chosen_vehicle(vehicle_pound_u* storage);
    void close_page();
};

}  // namespace ui
}  // namespace morva
