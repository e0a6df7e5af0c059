// notebook page base: what every notebook page shares (sell prices, the money check, career look-ups, view texts)
#pragma once
#include <cstdint>

#include "game/ui/menus/base_menu.h"
#include "mvcore/strings/string.h"

namespace morva {

class company_u;
class contract_u;
class driver_u;
class economy_u;
class game_actor_u;
class game_ctrl_u;
class vehicle_accessory_u;
class vehicle_u;

namespace ui {

class notebook_hdl_u;

// The share of a vehicle's value or an accessory's price the player gets when selling.
constexpr float SELL_SHARE = 0.67f;

// What one notebook page hands the next: a kind and a packed position chosen by the page
// that pushes it, and two units (none when missing; a unit no longer alive reads as none).
struct page_context_t {
    uint32_t kind = 0;
    uint64_t position = 0;
    ref_ptr_t<> first;
    ref_ptr_t<> second;
};

// The base of the notebook's page handlers and of the frame's own handler. It keeps no
// state; it offers what the pages share.
class notebook_base_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(notebook_base_hdl_u, base_menu_hdl_u)
public:
    // The price a vehicle of the value or an accessory of the price sells for: × 0.67 in
    // single precision, truncated, then down to a multiple of ten.
    static uint32_t sell_price_of(uint32_t value);
    static uint32_t vehicle_sell_price(const vehicle_u* vehicle);
    static uint32_t accessory_sell_price(const vehicle_accessory_u* accessory);
    // 0 for ages 21-28, 1 for 29-35, 2 for 36-43, 3 from 44 and below 21.
    static uint32_t driver_age_band(uint32_t age);

    // The current controller when it is a live game controller, else null.
    static game_ctrl_u* get_game_ctrl();
    // That controller's economy when it is alive, else null.
    static economy_u* get_economy();
    static game_actor_u* get_player_actor();
    // The handler of the window "notebook" of the class "menu", or null.
    static notebook_hdl_u* get_notebook_handler();
    static contract_u* find_contract_by_driver(const driver_u* driver);
    static company_u* find_company_by_contract(const contract_u* contract);
    // True when the account holds the amount; else the warning box and false (false
    // without a box when there is no game or economy).
    static bool check_money_or_warn(uint32_t amount);
    // The warning box "@@ui_warning@@" with the text and a single Close button.
    static void show_warning(const char* text);
    // The display name of the company's definition; "" without one.
    static const char* company_display_name(const company_u* company);
    // The accessory's name into the view with the id and its first six description lines
    // into the six views after it; missing views are skipped, missing lines give empty
    // texts, no accessory gives empty texts throughout.
    void show_vehicle_description(const vehicle_accessory_u* record, uint32_t first_id);
    // Among the unit's accessories, the first of the class (or derived) after the previous
    // one of that kind (the first without one); null when there is none.
    static unit_base_t* find_unit_of_type_after(const unit_base_t* unit, const unit_descriptor_t& type,
                                                const unit_base_t* previous);

    // View helpers of the pages: the view with the id in this handler's window (missing
    // ones reported once), its text, a button's label, shown or active.
    view_u* page_view(uint32_t id);
    void set_view_text(uint32_t id, const char* text);
    void set_button_label(uint32_t id, const char* label);
    void show_view(uint32_t id, bool shown);
    void activate_view(uint32_t id, bool active);
    list_u* page_list(uint32_t id);
    // Arrow up and down keys (codes 200 and 208 in the parameter's low 16 bits) move the
    // list's selection (with notification) unless the Escape guard runs, then start it.
    void list_arrow_keys(uint32_t list_id, const act_param_t* param);
};

// The text a view shows: its value for templated texts and buttons, else its marked-up text.
void set_text_of(view_u* view, const char* text);
// The translation of the key with every "$NAME$" placeholder replaced by the value.
void translate_with(mstring_t* out, const char* key, const char* placeholder, const char* value);
// The money text "$" and the amount in groups of three.
void money_text(mstring_t* out, uint32_t amount);

}  // namespace ui
}  // namespace morva
