// owned vehicle page: what the truck and trailer pages share: the list of the player's own, its preview, picking one for a contract and selling it
#pragma once
#include <cstdint>

#include "game/economy/pages/map_page.h"
#include "mvcore/strings/string.h"

namespace morva {

class driver_u;
class player_u;
class vehicle_u;

namespace ui {

struct list_item_t;

// What tells a page of the player's trucks from one of the player's trailers: which of the
// player's vehicles it lists, the notebook record kind that asks for a pick, and its texts.
struct owned_vehicle_kind_t {
    bool trucks;
    uint32_t pick_context;
    const char* transported_key;   // refusal of a pick while the vehicle is on its way
    const char* assigned_key;      // refusal of a pick while a company uses it
    const char* only_parked_key;   // refusal of a sale of a vehicle not parked
    const char* sell_key;          // the sale question, with "$PRICE$" and the model placeholder
    const char* model_placeholder;
    const char* refused_message;   // logged when the bank refuses the sale's money
    const char* moving_key;        // the state of a vehicle on its way, with "$TIME$"
    const char* garage_key;        // parked in a garage, with "$CITY$"
    const char* lot_key;           // parked in a lot, with "$CITY$"
    const char* at_wheel_key;      // driven or hauled by, with "$NAME$"
    const char* contract_key;      // used by a company, with "$COMPANY$"
    const char* no_contract_key;
};

// A page of the player's trucks or trailers: the map 100 with its pins and the storage spot,
// the list 200 (item data: index in the player's vehicles of the kind), sell 301, the preview
// 400 and its name 401, and pick 600.
class owned_vehicle_hdl_u : public map_page_hdl_u {
    MV_UNIT_ABSTRACT_CLASS_CORE(owned_vehicle_hdl_u, map_page_hdl_u)
public:
    owned_vehicle_hdl_u(unit_system_t* system, const owned_vehicle_kind_t& kind);

    // The list's arrow keys and selection, sell and pick.
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_whide() override;
    // The sale, asked for by the sell button.
    void on_confirm_yes(uint32_t id) override;

    // Shows the vehicle at the index of the player's vehicles of the kind (-1: none).
    virtual void show_details(int32_t index) = 0;
    // The selected vehicle handed to the notebook's pick record, the page closed; a refusal
    // is shown as a warning.
    void pick();
    // A parked vehicle's sale asked for, with its price; others are refused.
    void ask_sell();
    // The vehicle sold: the bank takes the money in, then the vehicle leaves the career.
    void sell();

    // The model name the preview gave for the shown vehicle (the sale question names it).
    string_dyn_t<> model_name;

protected:
    // The list filled with the player's vehicles of the kind: the definition's name and the
    // mark; its item count, or -1 without a player or a list.
    int32_t fill_owned_list();
    // The mark beside a vehicle in the list, and what else its item says.
    virtual const char* list_mark(const vehicle_u* vehicle) const = 0;
    virtual void finish_item(const vehicle_u*, list_item_t*) const {}
    // The list filled anew after a sale.
    virtual void refill_after_sale() = 0;
    void show_preview(vehicle_u* vehicle);
    // A vehicle on its way: the state view names when it arrives; false for one that is not.
    bool show_moving(const vehicle_u* vehicle);
    // Where the vehicle is: the garage or lot of the city storing it, else with the player
    // (own) or the driver at the wheel, else the text of `nobody_key`.
    void place_text(string_dyn_t<>* out, const vehicle_u* vehicle, bool own, const driver_u* driver,
                    const char* nobody_key) const;
    // The company that uses the vehicle in the view, or that none does.
    void show_contract(uint32_t view, const vehicle_u* vehicle);
    // The vehicle the list shows selected, read back through its item data; null for none.
    vehicle_u* chosen_vehicle();
    // The player's vehicle at the index of the kind's list, null past its end.
    vehicle_u* owned_vehicle(const player_u* player, uint32_t index) const;
    // Whether the vehicle is the player's own truck or trailer of the kind.
    bool is_assigned(const player_u* player, const vehicle_u* vehicle) const;

    static constexpr uint32_t VIEW_LIST = 200;
    static constexpr uint32_t BUTTON_SELL = 301;
    static constexpr uint32_t VIEW_STATE = 500;
    static constexpr uint32_t BUTTON_PICK = 600;

private:
    const owned_vehicle_kind_t& m_kind;
};

}  // namespace ui
}  // namespace morva
