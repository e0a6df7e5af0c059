// upgrade truck page: an owned truck's parts exchanged, add-ons bought and sold, and a repaint, each paid before it is made
#pragma once
#include <cstdint>

#include "game/economy/pages/paint_shop_page.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class vehicle_u;

namespace ui {

constexpr uint32_t REPAINT_PRICE = 850;
// Ticks a truck other than the player's own stays in the workshop after a paid change.
constexpr uint32_t UPGRADE_WORKSHOP_TICKS = 28800;

// Money as the page shows a price difference: "$" and the amount, "-$" below 0.
void signed_money_text(mstring_t* out, int64_t amount);

// The upgrade page "/ui/notebook/upgrade_truck.vkt": the preview 100 with the model's name
// 101, fitted add-ons 110 sold by 111, add-ons 115 bought by 116, the price change 120, the
// part drop lists 200-230 bought by 300, paints 250 scrolled by 251 and 252, the colour
// picker 260, the repaint 265 with its price 267, the fitted parts' descriptions from 500,
// 600, 700 and 800 and the highlighted choices' from 1500, 1600, 1700 and 1800. It works on
// the owned truck itself; what is not paid is undone when the page hides.
class upgrade_truck_hdl_u : public paint_shop_hdl_u {
    MV_UNIT_CLASS_CORE(upgrade_truck_hdl_u, paint_shop_hdl_u)
public:
    ~upgrade_truck_hdl_u() override;
    // Lets go of the truck and the previewed add-on's name, then the base.
    void destroy() override;

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;

    void build();
    void buy_choices();
    void buy_addon();
    void sell_addon();
    void repaint();
    // A clone of the first suitable template of the name fitted; true when fitted.
    bool fit_by_name(const char* name);
    // The first fitted accessory of the name removed; true when removed.
    bool remove_by_name(const char* name);

    ref_ptr_t<vehicle_u> vehicle;
    int32_t price_change = 0;
    token_t paid_look = 0;
    uint32_t paid_color = 0;
    bool own_truck = false;
    bool workshop_time_added = false;
    string_dyn_t<> preview_addon;

protected:
    vehicle_u* painted_vehicle() const override { return vehicle.get(); }

private:
    void show_price_change();
    // After a paid change: the player's truck in the world takes it at once, another truck
    // goes to the workshop (once per showing).
    void apply_change();
    void drop_preview_addon();
};

}  // namespace ui
}  // namespace morva
