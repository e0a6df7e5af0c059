// used trucks page: an hourly offer of worn trucks, listed cheapest first, previewed and bought
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class vehicle_u;

namespace ui {

// Offers a showing makes: this many and up to this many more.
constexpr uint32_t USED_OFFERS_MIN = 20;
constexpr uint32_t USED_OFFERS_SPREAD = 20;
// A used truck's base wear: a draw in [0, 1) times this.
constexpr float USED_BASE_WEAR = 0.5f;
constexpr double KM_PER_MILE = 1.609344;

// The distance an odometer shows: whole miles as "<n> mi", or whole kilometres as "<n> km".
void odometer_text(mstring_t* out, uint32_t odometer, bool miles);

// The used trucks page "/ui/notebook/used_trucks.vkt": offers 110, the preview 100 with the
// model's name 101, the price 120, the buy button 300, the part descriptions from 500, 600,
// 700 and 800 and the add-ons 900. The offer is made on showing, the same in one game hour
// for its count, models and base wears, and dropped on hiding.
class used_trucks_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS_CORE(used_trucks_hdl_u, notebook_base_hdl_u)
public:
    ~used_trucks_hdl_u() override;
    // Lets go of the offers, then the base.
    void destroy() override;

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

    void make_offers();
    void show_offer(int32_t index);
    void buy();

    owner_array_t<vehicle_u> offers;
    // The definition and base wear each offer was drawn with, in offer order.
    array_dyn_t<uint32_t> offer_models;
    array_dyn_t<float> offer_wears;
};

}  // namespace ui
}  // namespace morva
