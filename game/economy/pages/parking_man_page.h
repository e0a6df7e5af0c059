// parking management page: the player's stored trucks and trailers moved between garages, lots and pounds for a fee and a time
#pragma once
#include <cstdint>

#include "game/economy/pages/map_page.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class vehicle_pound_u;

namespace ui {

// The parking management page "/ui/notebook/parking_man.vkt": the stored vehicles 110 (item
// text: "0" for a truck, "1" for a trailer, then the storage's city; item data: index in the
// player's trucks or trailers), the target storages 120 (item data: index in the economy's
// storages), move 150, duration and price 160, the preview 500 and its text 501, and the
// map 1000 with origin 1010, 1012, 1040 and destination 1020, 1022, 1050.
class parking_man_hdl_u : public map_page_hdl_u {
    MV_UNIT_CLASS(parking_man_hdl_u, map_page_hdl_u)
public:
    explicit parking_man_hdl_u(unit_system_t* system);

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

    void fill_vehicle_list();
    // The open storages other than the source (none: the list stays empty).
    void fill_target_list(const vehicle_pound_u* source);
    void update_transfer();
    void move();

    uint32_t transfer_ticks = 0;
    uint32_t transfer_price = 0;

private:
    vehicle_u* chosen_vehicle();
    vehicle_pound_u* chosen_target();
};

// The storage holding the vehicle: the first of the economy's storages that does, or null.
vehicle_pound_u* storage_of_vehicle(const vehicle_u* vehicle);
// The price of a transfer of that many ticks: (ticks / 300) · 10 − 1, at least 99.
uint32_t transfer_price_of(uint32_t ticks);

}  // namespace ui
}  // namespace morva
