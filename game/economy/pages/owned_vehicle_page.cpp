// owned vehicle page: what the truck and trailer pages share: the list of the player's own, its preview, picking one for a contract and selling it
#include "game/economy/pages/owned_vehicle_page.h"

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/pages/fleet_pages.h"
#include "game/economy/pages/truck_shop.h"
#include "game/economy/vehicle_pound.h"
#include "game/screens/game_texts.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "mvcore/messages.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Runs a notebook page on which the player looks through trucks or trailers, hands one to a
// contract or sells it. The kind given to the constructor decides which array of the player is
// read, which assigned vehicle counts and which texts appear, so the code is the same for both.
// The list carries array indexes as item data, and picking and selling turn the selected item back
// into a vehicle through them. A sale takes two steps, a question and then the confirmed sale, and
// derived pages supply the details, the list mark and the refill.
MV_UNIT_DEFINE_ABSTRACT(owned_vehicle_hdl_u)

namespace {

// With the map at 100 the base page puts its pins, markers and labels on views 110 to 150, so
// other views must keep out of that range.
enum : uint32_t {
    VIEW_MAP = 100,
    VIEW_PREVIEW = 400,
    VIEW_MODEL = 401,
};
constexpr uint32_t SELL_QUESTION = 1;
// Whole division drops the rest: 2700 ticks give 90 minutes, 29 ticks give 0.
constexpr uint32_t TICKS_PER_MINUTE = 30;

}  // namespace

// The kind is kept by reference, so it must outlive the page. The true asks the base for the
// storage spot's pin and marker, views 130 and 135.
owned_vehicle_hdl_u::owned_vehicle_hdl_u(unit_system_t* system, const owned_vehicle_kind_t& kind)
    : map_page_hdl_u(system, VIEW_MAP, true), m_kind(kind)
{
}

// The player must not be null. An index of -1 turns into 4294967295 as unsigned, which lies past
// the end and so gives null.
vehicle_u* owned_vehicle_hdl_u::owned_vehicle(const player_u* player, uint32_t index) const
{
    const owner_array_t<vehicle_u>& list = m_kind.trucks ? player->trucks : player->trailers;
    return index < list.count() ? list.get(index) : nullptr;
}

// Compares pointers, so the vehicle must not be null: with nothing assigned, null would equal null
// and count as assigned.
bool owned_vehicle_hdl_u::is_assigned(const player_u* player, const vehicle_u* vehicle) const
{
    return (m_kind.trucks ? player->assigned_truck.get() : player->assigned_trailer.get()) == vehicle;
}

// When the vehicle is not moving the state view is left untouched, so the caller can write its own
// text there.
bool owned_vehicle_hdl_u::show_moving(const vehicle_u* vehicle)
{
    if (!vehicle->busy_ticks)
        return false;
    string_dyn_t<> time, text;
    format_time_of_day(&time, "", vehicle->busy_ticks / TICKS_PER_MINUTE);
    translate_all(&text, m_kind.moving_key, {{"$TIME$", time.c_str()}});
    set_view_text(VIEW_STATE, text.c_str());
    return true;
}

void owned_vehicle_hdl_u::place_text(string_dyn_t<>* out, const vehicle_u* vehicle, bool own, const driver_u* driver,
                                     const char* nobody_key) const
{
    economy_u* economy = get_economy();
    // Storage is asked first and wins over the wheel: a parked vehicle shows its city even when
    // own is true or a driver is given. Without an economy the search is skipped and the later
    // cases decide.
    if (const vehicle_pound_u* storage = economy ? economy->find_storage_by_vehicle(vehicle) : nullptr) {
        string_dyn_t<> city, escaped;
        storage->city_display_name(&city);
        // City and driver names are put into markup, so they are escaped first, or a markup
        // character in a name would be read as a tag.
        zml_escape(&escaped, city);
        const bool garage = unit_system_t::inherits_from(storage->get_descriptor(), &vehicle_garage_u::unit_descriptor);
        translate_all(out, garage ? m_kind.garage_key : m_kind.lot_key, {{"$CITY$", escaped.c_str()}});
    } else if (own) {
        string_dyn_t<> you;
        you.copy(string(lcl_translate("@@ui_you@@")));
        translate_all(out, m_kind.at_wheel_key, {{"$NAME$", you.c_str()}});
    } else if (driver) {
        string_dyn_t<> name;
        zml_escape(&name, driver->name);
        translate_all(out, m_kind.at_wheel_key, {{"$NAME$", name.c_str()}});
    } else {
        out->copy(string(lcl_translate(nobody_key)));
    }
}

void owned_vehicle_hdl_u::show_contract(uint32_t view, const vehicle_u* vehicle)
{
    economy_u* economy = get_economy();
    string_dyn_t<> text;
    if (const company_u* company = economy ? economy->find_company_by_vehicle(vehicle) : nullptr) {
        string_dyn_t<> name;
        zml_escape(&name, string(company_display_name(company)));
        translate_all(&text, m_kind.contract_key, {{"$COMPANY$", name.c_str()}});
    } else {
        text.copy(string(lcl_translate(m_kind.no_contract_key)));
    }
    set_view_text(view, text.c_str());
}

int32_t owned_vehicle_hdl_u::fill_owned_list()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_LIST);
    if (!player || !list)
        return -1;
    list->clear();
    const owner_array_t<vehicle_u>& owned = m_kind.trucks ? player->trucks : player->trailers;
    for (uint32_t i = 0; i < owned.count(); ++i) {
        // Empty slots are skipped, so a row number can differ from the array index. With slots 0
        // and 2 filled and 1 empty, rows 0 and 1 carry the data 0 and 2, and the count returned is
        // 2.
        const vehicle_u* vehicle = owned.get(i);
        if (!vehicle)
            continue;
        string_dyn_t<> name;
        zml_escape(&name, string(vehicle_definition_name(vehicle)));
        list_item_t item;
        item.zml.printf("%s<align hstyle=right right=-10>%s</align>", name.c_str(), list_mark(vehicle));
        // Runs after the text is built, so a derived page can extend it, and before the data is
        // set, so the index stays what chosen_vehicle expects.
        finish_item(vehicle, &item);
        item.data = i;
        list->add_item(item, unsigned(-1));
    }
    return int32_t(list->count());
}

void owned_vehicle_hdl_u::on_whide()
{
    map_page_hdl_u::on_whide();
    show_preview(nullptr);
}

// Also keeps model_name in step with the preview, which ask_sell relies on for its question.
// Without a preview view the name becomes empty.
void owned_vehicle_hdl_u::show_preview(vehicle_u* vehicle)
{
    ui_vehicle_u* preview = page_view_as<ui_vehicle_u>(this, VIEW_PREVIEW);
    model_name.copy(preview ? preview->show_vehicle(vehicle) : string());
    set_view_text(VIEW_MODEL, model_name.c_str());
}

vehicle_u* owned_vehicle_hdl_u::chosen_vehicle()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_LIST);
    list_item_t item;
    // The sign is tested before the cast, since a selection of -1 would otherwise become a huge
    // unsigned row.
    if (!player || !list || list->selected < 0 || !list->get_item(unsigned(list->selected), &item))
        return nullptr;
    return owned_vehicle(player, item.data);
}

void owned_vehicle_hdl_u::pick()
{
    economy_u* economy = get_economy();
    vehicle_u* vehicle = chosen_vehicle();
    if (!economy || !vehicle)
        return;
    player_u* player = economy->player.get();
    notebook_hdl_u* notebook = get_notebook_handler();
    string_dyn_t<> text;
    // An empty text means no refusal. The top record is read only after has_context, and a record
    // of another kind is left alone; the page then closes without handing anything over.
    if (notebook && notebook->has_context() && notebook->top_context().kind == m_kind.pick_context)
        pick_fleet_vehicle(notebook->top_context(), &text, vehicle, player && is_assigned(player, vehicle),
                           m_kind.transported_key, m_kind.assigned_key);
    if (text.length())
        show_warning(text.c_str());
    else if (notebook)
        notebook->close_page();
}

void owned_vehicle_hdl_u::ask_sell()
{
    economy_u* economy = get_economy();
    vehicle_u* vehicle = chosen_vehicle();
    if (!economy || !vehicle)
        return;
    // Being stored is not enough: a vehicle with ticks left is still on its way, so it is refused
    // too.
    if (!economy->find_storage_by_vehicle(vehicle) || vehicle->busy_ticks) {
        show_warning(m_kind.only_parked_key);
        return;
    }
    string_dyn_t<> price, model, question;
    money_text(&price, vehicle_sell_price(vehicle));
    zml_escape(&model, model_name);
    translate_all(&question, m_kind.sell_key, {{"$PRICE$", price.c_str()}, {m_kind.model_placeholder, model.c_str()}});
    ask_confirmation(question, SELL_QUESTION);
}

void owned_vehicle_hdl_u::on_confirm_yes(uint32_t id)
{
    if (id == SELL_QUESTION)
        sell();
}

// Finds the vehicle and its price anew from the list's selection, as the question passes on
// nothing but its id.
void owned_vehicle_hdl_u::sell()
{
    economy_u* economy = get_economy();
    vehicle_u* vehicle = chosen_vehicle();
    player_u* player = economy ? economy->player.get() : nullptr;
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    if (!vehicle || !player || !bank)
        return;
    // The vehicle leaves the career only when the bank took the money in.
    if (!bank->deposit(vehicle_sell_price(vehicle))) {
        error("%s", m_kind.refused_message);
        return;
    }
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->update_header();
    // The economy lets go of the vehicle while the player's array still owns it. After the removal
    // below the pointer must not be used again.
    vehicle->remove_from_economy(*economy);
    if (m_kind.trucks)
        player->remove_truck(vehicle);
    else
        player->remove_trailer(vehicle);
    // Comes last because the items hold indexes into the array that has just lost an entry.
    refill_after_sale();
}

bool owned_vehicle_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // The low 16 bits of the value are the key, so 0x10026 is tested as 0x26. The base still sees
    // the key, but the result is true whatever it answers.
    if (code == act_key_down && param && arrow_moves_list(this, int(param->value & 0xFFFF), VIEW_LIST))
        return map_page_hdl_u::handle(view, code, param) || true;
    if (view && code == act_activated) {
        switch (view->id) {
        case BUTTON_SELL: ask_sell(); return true;
        case BUTTON_PICK: pick(); return true;
        default: break;
        }
    }
    if (view && view->id == VIEW_LIST && code == act_item_selected && param) {
        show_details(int32_t(param->value));
        return true;
    }
    return map_page_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
