// notebook page base: what every notebook page shares (sell prices, the money check, career look-ups, view texts)
#include "game/ui/menus/notebook_base.h"

#include <cstring>

#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/screens/game_texts.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

// Gives the notebook's pages and its frame their common ground: look-ups that lead from the
// current controller to the economy, the player and the frame's handler, price arithmetic, and
// access to views by id. The career look-ups pass through get_game_ctrl, so outside a running game
// they give null and the callers' checks end the work quietly. View access passes through
// page_view for the most part, and the text setters then choose the call by the view's actual
// type.
MV_UNIT_DEFINE(notebook_base_hdl_u)

namespace {

// Lines of an accessory's description block.
constexpr uint32_t DESCRIPTION_LINES = 6;

// Accepts null and answers false, so callers can test a look-up's result and its type in one step
// before a static_cast.
bool is_a(const unit_base_t* unit, const unit_descriptor_t& type)
{
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &type);
}

}  // namespace

uint32_t notebook_base_hdl_u::sell_price_of(uint32_t value)
{
    // Single precision on purpose: 12,345 gives 8,271.15 and so 8,270.
    const float share = float(value) * SELL_SHARE;
    // Converting a float beyond the range of uint32_t is undefined, so the cap is applied first. A
    // capped price ends as 4,294,967,290 after rounding down to tens.
    const uint32_t whole = share >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(share);
    return whole - whole % 10;
}

uint32_t notebook_base_hdl_u::vehicle_sell_price(const vehicle_u* vehicle)
{
    return vehicle ? sell_price_of(vehicle->get_value()) : 0;
}

uint32_t notebook_base_hdl_u::accessory_sell_price(const vehicle_accessory_u* accessory)
{
    return accessory ? sell_price_of(accessory->price) : 0;
}

// Splits the 30 years from age 21 into four bands of 7.5 years. Age 28 gives 0.93 and band 0, age
// 29 gives 1.07 and band 1, age 44 gives 3.07 and band 3, where older ages stay as well.
uint32_t notebook_base_hdl_u::driver_age_band(uint32_t age)
{
    // Unsigned on purpose: an age below 21 wraps around and lands in the top band.
    const float band = float(age - 21u) * 0.033333335f * 4.0f;
    return band >= 3.0f ? 3u : uint32_t(band);
}

game_ctrl_u* notebook_base_hdl_u::get_game_ctrl()
{
    controller_u* controller = current_controller;
    // The current controller can be absent, no longer alive or of another type, so all three are
    // checked before the cast.
    if (!controller || !controller->is_alive() || !is_a(controller, game_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<game_ctrl_u*>(controller);
}

economy_u* notebook_base_hdl_u::get_economy()
{
    game_ctrl_u* game = get_game_ctrl();
    return game ? game->economy.get() : nullptr;
}

game_actor_u* notebook_base_hdl_u::get_player_actor()
{
    game_ctrl_u* game = get_game_ctrl();
    return game ? game->get_player_actor() : nullptr;
}

// Lets a page reach the frame that holds the page stack and the contexts. Null when the window or
// its handler is missing or the handler has another type.
notebook_hdl_u* notebook_base_hdl_u::get_notebook_handler()
{
    window_u* window = wget("menu", "notebook", false);
    handler_u* handler = window ? window->get_handler() : nullptr;
    return is_a(handler, notebook_hdl_u::unit_descriptor) ? static_cast<notebook_hdl_u*>(handler) : nullptr;
}

contract_u* notebook_base_hdl_u::find_contract_by_driver(const driver_u* driver)
{
    economy_u* economy = get_economy();
    return economy && driver ? economy->find_contract_by_driver(driver) : nullptr;
}

// Contracts are searched company by company and compared by address, so an equal copy is not
// found. The cost grows with the number of all contracts.
company_u* notebook_base_hdl_u::find_company_by_contract(const contract_u* contract)
{
    economy_u* economy = get_economy();
    if (!economy || !contract)
        return nullptr;
    for (unsigned i = 0; i < economy->companies.count(); ++i) {
        company_u* company = economy->companies.get(i);
        if (!company)
            continue;
        for (unsigned c = 0; c < company->contracts.count(); ++c)
            if (company->contracts.get(c) == contract)
                return company;
    }
    return nullptr;
}

// Only checks; the money is not taken. An amount equal to the balance passes, and without a bank
// the answer is false with no warning shown.
bool notebook_base_hdl_u::check_money_or_warn(uint32_t amount)
{
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    if (!bank)
        return false;
    if (bank->money_account >= amount)
        return true;
    show_warning("@@ui_not_enough_money@@");
    return false;
}

void notebook_base_hdl_u::show_warning(const char* text)
{
    if (game_proc_t* proc = game_proc_t::get())
        proc->show_message_box(string("@@ui_warning@@"), string(text), MSGBOX_CLOSE_ONLY, 0, -1);
}

// Gives an empty string instead of null. The pointer leads into the definition's own name, so copy
// the text if it must outlive that.
const char* notebook_base_hdl_u::company_display_name(const company_u* company)
{
    const company_permanent_u* definition = company ? company->permanent_data.get() : nullptr;
    return definition ? definition->name.c_str() : "";
}

void notebook_base_hdl_u::show_vehicle_description(const vehicle_accessory_u* record, uint32_t first_id)
{
    window_u* window = window_link.get();
    if (!window)
        return;
    // Seven views in a row: first_id takes the name and the next six the info lines. With two info
    // lines, first_id + 3 to first_id + 6 are emptied, so nothing of an earlier record remains; a
    // null record empties all seven.
    for (uint32_t line = 0; line <= DESCRIPTION_LINES; ++line) {
        view_u* view = window->get(first_id + line, false);
        if (!view || !view->is_alive())
            continue;
        const char* text = "";
        if (record && line == 0)
            text = record->name.c_str();
        else if (record && line - 1 < record->info.count())
            text = record->info[line - 1].c_str();
        set_text_of(view, text);
    }
}

// Steps through a vehicle's accessories of one type. For engine A, wheel B, engine C and the
// engine type, null gives A, A gives C and C gives null. A unit that is no vehicle gives null.
unit_base_t* notebook_base_hdl_u::find_unit_of_type_after(const unit_base_t* unit, const unit_descriptor_t& type,
                                                          const unit_base_t* previous)
{
    if (!is_a(unit, vehicle_u::unit_descriptor))
        return nullptr;
    const owner_array_t<vehicle_accessory_u>& list = static_cast<const vehicle_u*>(unit)->accessories;
    bool passed = previous == nullptr;
    for (unsigned i = 0; i < list.count(); ++i) {
        vehicle_accessory_u* entry = list.get(i);
        if (!is_a(entry, type))
            continue;
        if (passed)
            return entry;
        // Reached only by entries of the wanted type, so previous must be of that type too, or the
        // search finds nothing.
        passed = entry == previous;
    }
    return nullptr;
}

view_u* notebook_base_hdl_u::page_view(uint32_t id)
{
    // A missing view is reported with the window file it should be in: the frame's, or
    // the page's of its window name.
    const window_u* window = window_link.get();
    // The page named "bank" gives "/ui/notebook/bank.vkt", the path on_wcreate loads it from.
    // Pages are told by their window class, the frame by its window name.
    string_fixed_t<96> file;
    if (window && strcmp(window->window_class.c_str(), "notebook") == 0)
        file.printf("/ui/notebook/%s.vkt", window->window_name.c_str());
    else if (window && strcmp(window->window_name.c_str(), "notebook") == 0)
        file.printf("/ui/notebook.vkt");
    return m_views.find(this, id, file.c_str());
}

void notebook_base_hdl_u::set_view_text(uint32_t id, const char* text)
{
    if (view_u* view = page_view(id))
        set_text_of(view, text);
}

// A view that is no button still gets the text, through set_text_of.
void notebook_base_hdl_u::set_button_label(uint32_t id, const char* label)
{
    view_u* view = page_view(id);
    if (is_a(view, button_common_u::unit_descriptor))
        static_cast<button_common_u*>(view)->set_label(string(label), string(label));
    else if (view)
        set_text_of(view, label);
}

void notebook_base_hdl_u::show_view(uint32_t id, bool shown)
{
    if (view_u* view = page_view(id))
        view->show(shown);
}

void notebook_base_hdl_u::activate_view(uint32_t id, bool active)
{
    if (view_u* view = page_view(id))
        view->activate(active);
}

// Null for a missing view and for one that is no list, so callers have one case to check.
list_u* notebook_base_hdl_u::page_list(uint32_t id)
{
    view_u* view = page_view(id);
    return is_a(view, list_u::unit_descriptor) ? static_cast<list_u*>(view) : nullptr;
}

void notebook_base_hdl_u::list_arrow_keys(uint32_t list_id, const act_param_t* param)
{
    constexpr uint32_t KEY_UP = 200;
    constexpr uint32_t KEY_DOWN = 208;
    const uint32_t key = param ? uint32_t(param->value) & 0xFFFFu : 0;
    if (key != KEY_UP && key != KEY_DOWN)
        return;
    // The selection moves only once the guard has run out, but the guard restarts on every arrow
    // key, ignored ones included. Key events that keep coming faster than that move it just once.
    if (!(escape_guard > 0.0f))
        move_list_selection(list_id, key == KEY_UP);
    escape_guard = ESCAPE_GUARD_SECONDS;
}

// The type decides the call: plain text, markup text or a button's label. A null view or one of
// another type is left alone.
void set_text_of(view_u* view, const char* text)
{
    if (is_a(view, text_common_u::unit_descriptor))
        static_cast<text_common_u*>(view)->set_text(string(text));
    else if (is_a(view, text_u::unit_descriptor))
        static_cast<text_u*>(view)->set_zml(string(text), true);
    else if (is_a(view, button_common_u::unit_descriptor))
        static_cast<button_common_u*>(view)->set_label(string(text), string(text));
}

// Translates first, because the placeholder stands in the translated text and not in the key:
// "$PRICE$" in the emergency question is replaced by the formatted price.
void translate_with(mstring_t* out, const char* key, const char* placeholder, const char* value)
{
    string_dyn_t<> translated;
    translated.copy(string(lcl_translate(key)));
    translated.replace(out, string(placeholder), string(value));
}

// Passes "$" to format_money, where the frame's header passes an empty string for its balance.
void money_text(mstring_t* out, uint32_t amount)
{
    format_money(out, "$", amount);
}

}  // namespace ui
}  // namespace morva
