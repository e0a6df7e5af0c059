// parking management page: stored vehicles, the storages they can go to, the transfer's time and price, and the move
#include "game/economy/pages/parking_man_page.h"

#include <cstring>

#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/pages/fleet_pages.h"
#include "game/economy/pages/truck_shop.h"
#include "game/economy/vehicle_pound.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/parking_item.h"
#include "game/screens/game_texts.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Moves the player's stored vehicles from one storage to another for a price and a time. Choosing
// a vehicle in list 110 makes its storage the source and rebuilds the target list 120 without it;
// choosing a target lets update_transfer() work out transfer_ticks and transfer_price and show the
// move button. move() charges and applies those two fields, so they must match the current choice,
// and then resets both lists. The items carry array indexes, which chosen_vehicle() and
// chosen_target() check again on each use.
MV_UNIT_DEFINE(parking_man_hdl_u)

namespace {

enum : uint32_t {
    VIEW_VEHICLES = 110,
    VIEW_TARGETS = 120,
    BUTTON_MOVE = 150,
    VIEW_TRANSFER = 160,
    VIEW_PREVIEW = 500,
    VIEW_PREVIEW_TEXT = 501,
    VIEW_MAP = 1000,
};
constexpr uint32_t TRANSFER_SPEED = 60;
constexpr uint32_t TICKS_PER_MINUTE = 30;
// Map item flag of a parking whose vehicles stand in the world.
constexpr uint32_t PARKED_SHOWN_FLAG = 2;

// Needs a storage that is not null; fill_target_list() tests for that before it calls.
bool is_garage(const vehicle_pound_u* storage)
{
    return unit_system_t::inherits_from(storage->get_descriptor(), &vehicle_garage_u::unit_descriptor);
}

// Byte order of the item texts: the sort mark first, then the city.
int by_text_bytes(list_u* list, unsigned a, unsigned b)
{
    return strcmp(list->item_text[a].c_str(), list->item_text[b].c_str());
}

// A storage whose place is a parking item with its vehicles shown has them placed again.
void update_parked(const vehicle_pound_u* storage)
{
    const kdop_link_u* link = storage ? storage->get_link() : nullptr;
    kdop_item_u* item = link ? link->item.get() : nullptr;
    // A storage without a live place, or whose place does not show its vehicles, has nothing in
    // the world to update.
    if (!item || !item->is_alive() || !(item->flags & PARKED_SHOWN_FLAG))
        return;
    if (parking_item_u* parking = as_parking_item(item))
        parking->update_parked_vehicles();
}

}  // namespace

vehicle_pound_u* storage_of_vehicle(const vehicle_u* vehicle)
{
    economy_u* economy = map_page_hdl_u::get_economy();
    // A null vehicle or a missing economy ends the loop before its first pass and gives null, so
    // callers may pass on the result of chosen_vehicle() untested.
    for (unsigned i = 0; vehicle && economy && i < economy->vehicle_pounds.count(); ++i) {
        vehicle_pound_u* storage = economy->vehicle_pounds.get(i);
        if (storage && storage->holds_vehicle(vehicle))
            return storage;
    }
    return nullptr;
}

uint32_t transfer_price_of(uint32_t ticks)
{
    // Signed, so that a transfer under 300 ticks does not wrap below zero.
    const int64_t price = int64_t(ticks / 300) * 10 - 1;
    // The floor holds up to 3,299 ticks: 3,299 / 300 is 10 and gives 99, while 3,300 gives 109.
    // The largest input gives 143,165,569, so the cast loses nothing.
    return price < 99 ? 99u : uint32_t(price);
}

parking_man_hdl_u::parking_man_hdl_u(unit_system_t* system) : map_page_hdl_u(system, VIEW_MAP, false) {}

void parking_man_hdl_u::on_wshow()
{
    map_page_hdl_u::on_wshow();
    // The target list is emptied first, so update_transfer() finds no target, zeroes the price and
    // hides the move button.
    fill_target_list(nullptr);
    fill_vehicle_list();
    update_transfer();
}

void parking_man_hdl_u::on_whide()
{
    map_page_hdl_u::on_whide();
    preview_vehicle(this, VIEW_PREVIEW, VIEW_PREVIEW_TEXT, nullptr);
}

void parking_man_hdl_u::fill_vehicle_list()
{
    preview_vehicle(this, VIEW_PREVIEW, VIEW_PREVIEW_TEXT, nullptr);
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_VEHICLES);
    if (!list)
        return;
    list->clear();
    // Pass 0 goes through the trucks and pass 1 through the trailers. The pass number becomes the
    // first character of the item's text, from which chosen_vehicle() tells which array the index
    // belongs to.
    for (uint32_t pass = 0; player && pass < 2; ++pass) {
        const auto& vehicles = pass == 0 ? player->trucks : player->trailers;
        for (uint32_t i = 0; i < vehicles.count(); ++i) {
            const vehicle_u* vehicle = vehicles.get(i);
            const vehicle_pound_u* storage = storage_of_vehicle(vehicle);
            // A vehicle that no live storage holds is left out. Rows and array indexes can differ
            // for that reason, and item.data keeps the index.
            if (!vehicle || !storage || !storage->is_alive())
                continue;
            const char* mark = " ";
            // Only trucks are tested for being usable, and that mark wins: a truck both unusable
            // and busy shows "!", not "<>".
            if (pass == 0 && !vehicle->is_usable())
                mark = "!";
            else if (vehicle->busy_ticks)
                mark = "<>";
            string_dyn_t<> name, place, escaped_name, escaped_place;
            storage->display_name(&place, economy);
            zml_escape(&escaped_name, string(vehicle_definition_name(vehicle)));
            list_item_t item;
            item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
            item.zml.printf("%s<ret><offset hshift=230>(%s)<align hstyle=right right=-10>%s</align>",
                            escaped_name.c_str(), place.c_str(), mark);
            // A truck stored in a city with the token oslo gets "0oslo", a trailer there "1oslo";
            // handle() drops the digit before the map sees the city.
            item.text.printf("%u%s", pass, storage->city_name.c_str());
            item.data = i;
            list->add_item(item, unsigned(-1));
        }
    }
    if (map_pins_u* map = pins.get())
        map->set_origin_text("");
}

// With a null source the list and the destination text are just cleared, which is how the page
// resets its target.
void parking_man_hdl_u::fill_target_list(const vehicle_pound_u* source)
{
    list_u* list = page_list(VIEW_TARGETS);
    if (!list)
        return;
    list->clear();
    if (map_pins_u* map = pins.get())
        map->set_destination_text("");
    economy_u* economy = get_economy();
    if (!source || !economy)
        return;
    for (uint32_t pass = 0; pass < 2; ++pass) {
        for (uint32_t j = 0; j < economy->vehicle_pounds.count(); ++j) {
            const vehicle_pound_u* storage = economy->vehicle_pounds.get(j);
            // Pass 0 lets garages through and pass 1 the other storages. The source itself and
            // storages not yet open are left out in both.
            if (!storage || !storage->is_alive() || storage == source || !storage->open || is_garage(storage) != (pass == 0))
                continue;
            string_dyn_t<> place;
            storage->display_name(&place, economy);
            list_item_t item;
            item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
            if (storage->stored_vehicles.count() > 0)
                item.zml.printf("%s (%zu)", place.c_str(), size_t(storage->stored_vehicles.count()));
            else
                item.zml.copy(place);
            // The marks set the order of the sort below: in byte order "!" comes before "#" and
            // "#" before "&", so the headquarters leads, other storages follow and garages come
            // last, each group by city.
            const char* mark = storage == economy->base_hq_pound.get() ? "!" : is_garage(storage) ? "&" : "#";
            item.text.printf("%s%s", mark, storage->city_name.c_str());
            item.data = j;
            list->add_item(item, unsigned(-1));
        }
    }
    // Sorting moves the rows away from the order of the storages, so chosen_target() has to go by
    // item.data and not by the row.
    list->sort_items(by_text_bytes);
}

vehicle_u* parking_man_hdl_u::chosen_vehicle()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_VEHICLES);
    list_item_t item;
    if (!player || !list || list->selected < 0 || !list->get_item(unsigned(list->selected), &item))
        return nullptr;
    // The first character must stay the pass digit: anything other than "0" is looked up among the
    // trailers.
    const auto& vehicles = item.text.c_str()[0] == '0' ? player->trucks : player->trailers;
    vehicle_u* vehicle = item.data < vehicles.count() ? vehicles.get(item.data) : nullptr;
    return vehicle && vehicle->is_alive() ? vehicle : nullptr;
}

vehicle_pound_u* parking_man_hdl_u::chosen_target()
{
    economy_u* economy = get_economy();
    list_u* list = page_list(VIEW_TARGETS);
    list_item_t item;
    if (!economy || !list || list->selected < 0 || !list->get_item(unsigned(list->selected), &item))
        return nullptr;
    // The index dates from the last filling of the list, so it is checked against the present
    // count.
    vehicle_pound_u* storage = item.data < economy->vehicle_pounds.count() ? economy->vehicle_pounds.get(item.data) : nullptr;
    return storage && storage->is_alive() ? storage : nullptr;
}

void parking_man_hdl_u::update_transfer()
{
    // Zeroed before the checks, so that leaving early cannot keep the time and price of an earlier
    // choice.
    transfer_ticks = 0;
    transfer_price = 0;
    economy_u* economy = get_economy();
    const vehicle_pound_u* target = chosen_target();
    const vehicle_pound_u* source = storage_of_vehicle(chosen_vehicle());
    // The move button shows only while both ends are known, because only then is there a price to
    // charge.
    if (!economy || !target || !source) {
        set_view_text(VIEW_TRANSFER, "");
        show_view(BUTTON_MOVE, false);
        return;
    }
    transfer_ticks = city_travel_ticks(economy->get_world(), source->city_name.c_str(), target->city_name.c_str(),
                                       TRANSFER_SPEED);
    transfer_price = transfer_price_of(transfer_ticks);
    string_dyn_t<> time, money, text;
    // The text is given whole minutes: 5,400 ticks make 180, and their price is 5,400 / 300 · 10 −
    // 1 = 179.
    format_time_of_day(&time, "", transfer_ticks / TICKS_PER_MINUTE);
    money_text(&money, transfer_price);
    text.printf("@@ui_duration@@: %s - %s", time.c_str(), money.c_str());
    set_view_text(VIEW_TRANSFER, text.c_str());
    show_view(BUTTON_MOVE, true);
}

// The checks run from the choice to the money, and the first that fails warns and stops. Vehicle
// and storages stay untouched until the bank has taken the full price.
void parking_man_hdl_u::move()
{
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    if (!bank)
        return;
    vehicle_u* vehicle = chosen_vehicle();
    if (!vehicle) {
        show_warning("@@ui_select_item_to_move@@");
        return;
    }
    vehicle_pound_u* source = storage_of_vehicle(vehicle);
    if (!source || !source->is_alive()) {
        show_warning("@@ui_select_source_storage@@");
        return;
    }
    vehicle_pound_u* target = chosen_target();
    if (!target) {
        show_warning("@@ui_select_target_storage@@");
        return;
    }
    if (target == source) {
        show_warning("@@ui_different_pounds@@");
        return;
    }
    // Free space is tested before the money is taken, because the result of store_vehicle()
    // further down is not looked at.
    if (!target->has_free_space()) {
        show_warning("@@ui_target_storage_full@@");
        return;
    }
    // The price is the one update_transfer() left for the present choice, the same as the page
    // shows.
    if (!check_money_or_warn(transfer_price))
        return;
    if (bank->withdraw(transfer_price) != transfer_price) {
        error("[parking management] The bank did not take the transfer's price; nothing is moved.");
        return;
    }
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->update_header();
    // Removed before it is stored, so the vehicle is not in two storages at once;
    // storage_of_vehicle() would return just the first of them.
    source->remove_vehicle(vehicle);
    target->store_vehicle(vehicle);
    // The trip is added to any time still running. The sum is made in 64 bits and capped, as a
    // wrapped 32-bit sum would make a long wait short.
    const uint64_t busy = uint64_t(vehicle->busy_ticks) + transfer_ticks;
    vehicle->busy_ticks = busy > UINT32_MAX ? UINT32_MAX : uint32_t(busy);
    // Both ends have changed, so the parked vehicles are placed again at each of them.
    update_parked(source);
    update_parked(target);
    // The resets come after transfer_ticks has been used above, since update_transfer() sets it to
    // zero.
    fill_target_list(nullptr);
    fill_vehicle_list();
    update_transfer();
}

bool parking_man_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (view && code == act_item_selected && param) {
        const list_item_param_t* item = static_cast<const list_item_param_t*>(param);
        // Skips the leading digit or sort mark to leave the city. The test for an empty text keeps
        // the pointer from passing the end of the string.
        const char* text = item->text && item->text[0] ? item->text + 1 : "";
        if (view->id == VIEW_VEHICLES) {
            if (map_pins_u* map = pins.get())
                map->set_origin_text(text);
            preview_vehicle(this, VIEW_PREVIEW, VIEW_PREVIEW_TEXT, chosen_vehicle());
            // A new vehicle may mean a new source, so the targets are listed again and the old
            // choice of target goes. update_transfer() has to follow, or the old price would stay.
            fill_target_list(storage_of_vehicle(chosen_vehicle()));
            update_transfer();
            return true;
        }
        if (view->id == VIEW_TARGETS) {
            if (map_pins_u* map = pins.get())
                map->set_destination_text(text);
            update_transfer();
            return true;
        }
    }
    if (view && code == act_activated && view->id == BUTTON_MOVE) {
        move();
        return true;
    }
    return map_page_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
