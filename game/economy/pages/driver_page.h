// driver page: the player and the hired drivers with their money, truck, route and driving log, firing and choosing for a contract
#pragma once
#include <cstdint>

#include "game/economy/pages/map_page.h"

namespace morva {

class driver_u;
class driving_log_u;

namespace ui {

// The panels' three layouts: views 200 to 213 with an x and a width (-1: the width stays).
constexpr uint32_t DRIVER_LAYOUTS = 3;
constexpr uint32_t DRIVER_ANIMATED_VIEWS = 14;
constexpr uint32_t DRIVER_FIRST_ANIMATED = 200;
// A slide takes 0.35 s: p grows by this much per second.
constexpr float DRIVER_SLIDE_RATE = 2.857143f;
// The list item data of the player.
constexpr uint32_t PLAYER_ITEM = 0xFFFFFFFFu;

// Stars for the quality: 1 + trunc(5 × quality), within 1 to 5.
int32_t quality_stars(float quality);
// The three marked-up texts of a day page: header (view 207), grid (209) and totals (208).
// A day still open (its last event before hour 24) is drawn up to the hour in its last
// state, the page itself unchanged; hours past 24 count as 24. Null draws an empty day.
void driving_log_texts(const driving_log_u* day, uint32_t current_hour, bool clock_24, mstring_t* header,
                       mstring_t* grid, mstring_t* totals);

// The driver page "/ui/notebook/driver.vkt": driver list 100, personal data (400-420),
// money (300-310), quality (325-327), fire 320, choose 600, truck and trailer (110-140),
// company 150, the route map 1100 with its pins, and the driving log (207-213) in panels
// that slide between three layouts (202 left, 203 right).
class driver_hdl_u : public map_page_hdl_u {
    MV_UNIT_CLASS(driver_hdl_u, map_page_hdl_u)
public:
    explicit driver_hdl_u(unit_system_t* system);

    void handler() override;
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;

    void fill_driver_list();
    // Shows the driver of the item data (PLAYER_ITEM: the player).
    void show_driver(uint32_t data);
    // First, previous, next, last day (0 to 3).
    void navigate_log(uint32_t how);
    void draw_log();
    void fire();
    void choose();
    // Every animated view placed at p of the way from layout to target_layout; then the
    // log panel's area (view 205) gets its bottom edge at 989.
    void place_views(float p);

    float slide_time = 0.0f;
    uint32_t layout = 1;
    uint32_t target_layout = 1;
    uint32_t log_day = 0;

private:
    // The driver the list shows selected (null for the player or nothing), and whether
    // the player is selected.
    driver_u* selected_driver(bool* player);
    // The shown log's pages: the selected driver's, or the player's.
    const owner_array_t<driving_log_u>* shown_log();
    void show_vehicles(const vehicle_u* truck, const vehicle_u* trailer);

    // The item data shown, or none.
    uint32_t m_shown = PLAYER_ITEM;
    bool m_has_shown = false;
};

}  // namespace ui
}  // namespace morva
