// advance time page: skipping game time by whole hours, at a hotel for a nightly rate with a driver met there
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"

namespace morva {
namespace ui {

// Hours of one hotel night, and nothing charged yet on a visit.
constexpr uint32_t HOTEL_NIGHT_HOURS = 24;
constexpr uint32_t HOTEL_NOT_CHARGED = uint32_t(-1);

// The nightly rate of the hotel whose services item has the node-0 x coordinate (none:
// no services item): 49, 59, ... 139, the same for every visit of one hotel.
uint32_t hotel_rate_for(const float* node0_x);

// The advance time page "/ui/notebook/advance_time.vkt": slider 100 of hours (1 to 24),
// the hotel's rate 110, the driver offer group 120 with its text 130 and stars 135, the
// advance button 200 and the hire button 210. Opened titled "@@ui_hotel@@" it is a hotel
// stay: the first advance of the visit and every further full 24 hours are charged.
class advance_time_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS(advance_time_hdl_u, notebook_base_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;

    // Whether the notebook's title path is exactly the hotel's title.
    bool hotel_mode();
    void advance();
    void hire();

    uint32_t hotel_hours = HOTEL_NOT_CHARGED;
    uint32_t hotel_rate = 49;

private:
    void label_advance_button(int32_t hours);
    int32_t slider_hours();
};

}  // namespace ui
}  // namespace morva
