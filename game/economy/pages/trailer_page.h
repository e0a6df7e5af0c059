// trailer page: the player's trailers with their place, hauler, contract and cargos, selling and picking one for a contract
#pragma once
#include <cstdint>

#include "game/economy/pages/owned_vehicle_page.h"

namespace morva {
namespace ui {

// The trailer page "/ui/notebook/trailer.vkt": the map 100 with its pins (110, 120, 140, 150,
// 112, 122, 130, 135), the no-position note 160, the trailer list 200 (item data: index in
// the player's trailers), the cargos 300, sell 301, the preview 400 and its name 401, state
// 500, contract 510, the emptied 520, and pick 600 (shown only when another page opened
// this one).
class trailer_hdl_u : public owned_vehicle_hdl_u {
    MV_UNIT_CLASS(trailer_hdl_u, owned_vehicle_hdl_u)
public:
    explicit trailer_hdl_u(unit_system_t* system);

    void on_wshow() override;

    // False when the list stays empty (also without an economy).
    bool fill_list();
    // Shows the trailer at the index of the player's trailers (-1: none).
    void show_details(int32_t index) override;

protected:
    // "<>" on its way.
    const char* list_mark(const vehicle_u* trailer) const override;
    // The first trailer shown, or, with none left, nothing to manage.
    void refill_after_sale() override;

private:
    // No trailer to show: the details emptied, the warning, the page closed.
    void nothing_to_manage();
};

}  // namespace ui
}  // namespace morva
