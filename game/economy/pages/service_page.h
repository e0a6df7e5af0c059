// service page: the wear and repair price of a truck's five part kinds, ticked and paid for
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class vehicle_u;

namespace ui {

// Rows of the service page: engine, brakes, transmission, wheels, hood, and all of them.
constexpr unsigned SERVICE_PARTS = 5;
constexpr unsigned SERVICE_ROWS = 6;
// Ticks a truck other than the player's own stays in the workshop after a repair.
constexpr uint32_t SERVICE_WORKSHOP_TICKS = 21600;

// The repair breakdown of a vehicle: for each fitted accessory of the five part kinds (the
// last kind that matches picks the row) its wear, its repair price (price × wear × 0.5 in
// single precision, truncated) and its name, each only where asked for (null arrays are
// skipped); row 5 gets the vehicle's overall wear and the sum of the five prices. Rows
// without an accessory keep what the caller put there.
void repair_breakdown(const vehicle_u* vehicle, float* wears, uint32_t* prices, string_dyn_t<>* names);
// The repair price as the page shows it: "$" and the amount right-aligned, a point between
// thousands and the rest ("$<align hstyle=right>12.500</align>").
void repair_price_text(mstring_t* out, uint32_t price);

// The service page "/ui/notebook/service.vkt": title 10, repair 100, upgrade 101, per row r
// the tick 200 + r, wear 210 + r, price 220 + r, the marks 230 + r and 300 + r and the wear
// lights 500 + r, 510 + r, 520 + r and 530 + r.
class service_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS_CORE(service_hdl_u, notebook_base_hdl_u)
public:
    ~service_hdl_u() override;
    // Lets go of the truck, then the base.
    void destroy() override;

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

    void refresh();
    void tick(uint32_t row, bool ticked);
    void repair();
    void set_wear_lights(uint32_t row, float wear, bool marked);

    float wears[SERVICE_ROWS] = {};
    uint32_t prices[SERVICE_ROWS] = {};
    uint32_t repair_rows[SERVICE_ROWS] = {};
    ref_ptr_t<vehicle_u> vehicle;
    bool workshop_time_added = false;

private:
    void show_total();
};

}  // namespace ui
}  // namespace morva
