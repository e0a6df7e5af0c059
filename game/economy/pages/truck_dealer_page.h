// truck dealer page: a new truck configured from the dealer's models, parts and paints, previewed, priced and bought
#pragma once
#include <cstdint>

#include "game/economy/pages/paint_shop_page.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class vehicle_u;

namespace ui {

// The truck dealer page "/ui/notebook/truck_dealer.vkt": models 110, the preview 100 with the
// model's name 101, the price 120, the part drop lists 200-230 with their descriptions from
// 500, 600, 700 and 800, further accessories 240, paints 250 scrolled by 251 and 252, the
// colour picker 260 and the buy button 300.
class truck_dealer_hdl_u : public paint_shop_hdl_u {
    MV_UNIT_CLASS_CORE(truck_dealer_hdl_u, paint_shop_hdl_u)
public:
    explicit truck_dealer_hdl_u(unit_system_t* system);
    ~truck_dealer_hdl_u() override;
    // Lets go of the configured truck, then the base.
    void destroy() override;

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;

    // The model of the truck storage's index (-1: none) with its default parts and paint 0.
    void choose_model(int32_t index);
    // The first suitable template of the name (a clone) fitted, its price added.
    void fit_accessory(const char* name);
    // The fitted accessory of the name removed, its price taken off.
    void remove_accessory(const char* name);
    void show_accessory_description(const char* name, uint32_t first_id);
    void buy();

    owner_ptr_t<vehicle_u> vehicle;
    uint32_t price = 0;

protected:
    vehicle_u* painted_vehicle() const override { return vehicle.get(); }

private:
    void show_price();
};

}  // namespace ui
}  // namespace morva
