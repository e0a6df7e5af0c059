// parking lot page: the stored vehicles of the place, swapping the truck or trailer, storing the trailer and buying the garage
#include "game/economy/pages/parking_lot_page.h"

#include <algorithm>

#include "game/actors/game_actor.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/pages/fleet_pages.h"
#include "game/economy/pages/page_places.h"
#include "game/economy/pages/truck_shop.h"
#include "game/economy/vehicle_pound.h"
#include "game/game_proc.h"
#include "game/management/item/item_data.h"
#include "game/management/item/parking_item.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Lists the vehicles in the storage where the truck stands, and swaps, stores or buys there. The
// storage is not kept between calls: each operation asks find_storage_place() again and copes with
// null. on_wshow() fills the list and offers a closed garage for sale; a choice in the list goes
// through handle() to show_vehicle(), and take() later reads the list's selection afresh. A
// purchase that fails sets close_after_box, and handler() closes the page when the message box has
// gone.
MV_UNIT_DEFINE(parking_lot_hdl_u)

namespace {

enum : uint32_t {
    VIEW_VEHICLES = 100,
    BUTTON_TAKE = 150,
    BUTTON_STORE = 160,
    VIEW_PREVIEW = 500,
    VIEW_PREVIEW_TEXT = 501,
};
constexpr uint32_t BUY_QUESTION = 0;

// The type of the vehicle's definition decides. A vehicle without a definition gives false, so the
// callers here go on to treat it as a trailer.
bool is_truck(const vehicle_u* vehicle)
{
    const unit_base_t* definition = vehicle ? vehicle->permanent_vehicle_data.get() : nullptr;
    return definition && unit_system_t::inherits_from(definition->get_descriptor(), &driveable_vehicle_data_u::unit_descriptor);
}

// Only a garage can be up for sale: null, an open storage and a closed storage of another type all
// give false.
bool is_closed_garage(const vehicle_pound_u* storage)
{
    return storage && !storage->open &&
           unit_system_t::inherits_from(storage->get_descriptor(), &vehicle_garage_u::unit_descriptor);
}

// The price of a garage in the storage's city, limited to the account's range; 0 (said)
// without the city's unit.
uint32_t garage_price(const vehicle_pound_u* storage)
{
    string_dyn_t<> name;
    name.printf("city.%s", storage->city_name.c_str());
    unit_t* unit = unit_system_t::find_unit(name);
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &city_data_u::unit_descriptor)) {
        static bool reported = false;
        // The flag is shared by every city, so after the first miss a different city without data
        // also returns 0, but silently.
        if (!reported)
            error("[parking lot] The garage's city \"%s\" has no city data: it cannot be priced.", storage->city_name.c_str());
        reported = true;
        return 0;
    }
    const int64_t price = static_cast<city_data_u*>(unit)->get_garage_price();
    // A negative price becomes 0, which the callers take as not for sale: no question is asked and
    // buy_garage() stops.
    return uint32_t(std::clamp<int64_t>(price, 0, int64_t(UINT32_MAX)));
}

// The parked vehicles of the registered parking item placed again.
void update_parking_place()
{
    if (parking_item_u* parking = find_parking_place())
        parking->update_parked_vehicles();
}

}  // namespace

void parking_lot_hdl_u::close_page()
{
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->close_page();
}

void parking_lot_hdl_u::on_wshow()
{
    // A wait left over from an earlier showing would otherwise close the page again soon after it
    // opens.
    close_after_box = 0;
    notebook_base_hdl_u::on_wshow();
    fill_list();
    vehicle_pound_u* storage = find_storage_place();
    if (is_closed_garage(storage)) {
        const uint32_t price = garage_price(storage);
        if (price > 0) {
            string_dyn_t<> money, question;
            money_text(&money, price);
            translate_all(&question, "@@ui_buy_garage@@", {{"$PRICE$", money.c_str()}});
            ask_confirmation(question, BUY_QUESTION);
        }
    }
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->set_close_label("@@ui_close@@");
}

void parking_lot_hdl_u::on_whide()
{
    notebook_base_hdl_u::on_whide();
    preview_vehicle(this, VIEW_PREVIEW, VIEW_PREVIEW_TEXT, nullptr);
}

void parking_lot_hdl_u::handler()
{
    notebook_base_hdl_u::handler();
    // Nothing to wait for unless buy_garage() has just failed over the money.
    if (!close_after_box)
        return;
    game_proc_t* proc = game_proc_t::get();
    // The box's word keeps its answer once it is gone; only bit 0 says it still shows.
    if (proc && (proc->is_message_box_open() & MSGBOX_OPEN))
        return;
    // Cleared before the page closes, so that one failed purchase closes it once.
    close_after_box = 0;
    close_page();
}

void parking_lot_hdl_u::on_confirm_yes(uint32_t id)
{
    if (id == BUY_QUESTION)
        buy_garage();
}

void parking_lot_hdl_u::on_confirm_no(uint32_t id)
{
    if (id == BUY_QUESTION)
        close_page();
}

void parking_lot_hdl_u::fill_list()
{
    vehicle_pound_u* storage = find_storage_place();
    list_u* list = page_list(VIEW_VEHICLES);
    if (!list)
        return;
    if (!storage) {
        // No place: nothing of an earlier showing stays listed.
        list->clear();
        show_vehicle(-1);
        return;
    }
    string_fixed_t<32> fee;
    money_text(&fee, storage->get_storage_fee());
    set_view_text(VIEW_PREVIEW_TEXT, fee.c_str());
    list->clear();
    for (uint32_t i = 0; i < storage->stored_vehicles.count(); ++i) {
        const vehicle_u* vehicle = storage->stored_vehicles.get(i);
        // A vehicle with busy_ticks left, such as one just moved on the management page, cannot be
        // taken yet and gets no row.
        if (!vehicle || vehicle->busy_ticks)
            continue;
        list_item_t item;
        item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
        // The name goes into markup here, so it is escaped; item.text below takes it as it is.
        zml_escape(&item.zml, string(vehicle_definition_name(vehicle)));
        item.text.copy(string(vehicle_definition_name(vehicle)));
        // The storage index, not the row number, because skipped vehicles make the two differ:
        // with slots 0, 1 and 2 filled and slot 1 busy, the two rows carry 0 and 2.
        item.data = i;
        list->add_item(item, unsigned(-1));
    }
    // An empty list has no row to select, so the preview is reset directly through index -1.
    if (list->count() > 0)
        list->select(0, true);
    else
        show_vehicle(-1);
}

vehicle_u* parking_lot_hdl_u::chosen_vehicle(vehicle_pound_u* storage)
{
    list_u* list = page_list(VIEW_VEHICLES);
    list_item_t item;
    if (!storage || !list || list->selected < 0 || !list->get_item(unsigned(list->selected), &item))
        return nullptr;
    // The index was stored when the list was filled; the bound check covers a storage that has
    // shrunk since then.
    vehicle_u* vehicle = item.data < storage->stored_vehicles.count() ? storage->stored_vehicles.get(item.data) : nullptr;
    return vehicle && vehicle->is_alive() ? vehicle : nullptr;
}

// Takes an index into stored_vehicles, as the items' data holds it. An index of -1 or past the
// end, or a missing storage, leaves vehicle null, and the take button then keeps its label.
void parking_lot_hdl_u::show_vehicle(int32_t index)
{
    vehicle_pound_u* storage = find_storage_place();
    vehicle_u* vehicle = storage && index >= 0 && uint32_t(index) < storage->stored_vehicles.count()
                             ? storage->stored_vehicles.get(uint32_t(index))
                             : nullptr;
    if (vehicle) {
        if (is_truck(vehicle)) {
            set_button_label(BUTTON_TAKE, "@@ui_change_truck@@");
        } else {
            const game_actor_u* actor = get_player_actor();
            // Without a trailer the button offers to take one, with a hitched trailer to change
            // it. A trailer that stands unhitched leaves the label alone.
            if (!actor || !actor->trailer.get())
                set_button_label(BUTTON_TAKE, "@@ui_take_trailer@@");
            else if (actor->is_trailer_attached())
                set_button_label(BUTTON_TAKE, "@@ui_change_trailer@@");
        }
    }
    preview_vehicle(this, VIEW_PREVIEW, VIEW_PREVIEW_TEXT, vehicle);
}

// Swaps the chosen vehicle with the player's truck or trailer. The checks and the exchange in the
// storage come first, and the actor changes only when the old vehicle has found its place. Success
// closes the page; an early return leaves it open.
void parking_lot_hdl_u::take()
{
    vehicle_pound_u* storage = find_storage_place();
    vehicle_u* vehicle = chosen_vehicle(storage);
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    game_actor_u* actor = get_player_actor();
    if (!vehicle || !player)
        return;
    if (!actor) {
        error("[parking lot] There is no truck to swap the stored vehicle with.");
        return;
    }
    if (is_truck(vehicle)) {
        vehicle_u* old = player->assigned_truck.get();
        // Taken out before the old truck goes in, so that a full storage can still swap: with 5
        // places of 5 used, removal leaves 4 and the old truck gets the fifth. If it is refused,
        // the stored truck goes back into the place just freed.
        storage->remove_vehicle(vehicle);
        if (old && !storage->store_vehicle(old)) {
            // The old truck would stand nowhere: the stored one stays where it was.
            storage->store_vehicle(vehicle);
            show_warning("@@ui_target_storage_full@@");
            return;
        }
        // The new truck takes the old one's placement, and a hitched trailer is hitched again.
        actor->change_vehicle(vehicle);
    } else {
        vehicle_u* old = player->assigned_trailer.get();
        // A company trailer belongs to its job: it cannot be stored in exchange.
        if (old && old->company_owned) {
            show_warning("@@ui_cannot_store_co@@");
            return;
        }
        storage->remove_vehicle(vehicle);
        if (old && !storage->store_vehicle(old)) {
            storage->store_vehicle(vehicle);
            show_warning("@@ui_target_storage_full@@");
            return;
        }
        // The trailer has to exist before it can be hitched, so it is created at the truck's
        // placement and assigned first, and attach_trailer follows.
        actor->create_trailer(vehicle, nullptr, actor->get_vehicle_placement());
        player->assigned_trailer.set(vehicle);
        actor->attach_trailer(false);
        actor->store_trailer_placement();
    }
    // The storage now holds another vehicle than before, so the parked ones are placed again to
    // match it.
    update_parking_place();
    close_page();
}

void parking_lot_hdl_u::store_trailer()
{
    vehicle_pound_u* storage = find_storage_place();
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    game_actor_u* actor = get_player_actor();
    if (!storage || !player)
        return;
    // Only a hitched trailer can be handed in; one left standing elsewhere gets the same warning
    // as none at all.
    if (!actor || !actor->is_trailer_attached()) {
        show_warning("@@ui_no_connected_trailer@@");
        return;
    }
    vehicle_u* trailer = player->assigned_trailer.get();
    if (trailer && trailer->company_owned) {
        show_warning("@@ui_cannot_store_co@@");
        return;
    }
    // A trailer the storage refuses stays assigned and hitched, so it is never lost.
    if (trailer && !storage->store_vehicle(trailer)) {
        show_warning("@@ui_target_storage_full@@");
        return;
    }
    // Reached only after the storage has accepted the trailer, since the assignment and the
    // actor's trailer are dropped here.
    player->assigned_trailer.clear();
    actor->remove_trailer();
    // Unlike take(), the page stays open, so the list has to be filled again to show the trailer
    // just stored.
    fill_list();
    update_parking_place();
}

// Runs on the answer to the question asked in on_wshow(). The garage opens only when the bank has
// taken exactly the price.
void parking_lot_hdl_u::buy_garage()
{
    vehicle_pound_u* storage = find_storage_place();
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    // Checked again because the answer comes later than the question, and the storage is looked up
    // anew in between.
    if (!is_closed_garage(storage) || !bank)
        return;
    // Worked out again and not carried over from the question, so the sum withdrawn is the one
    // valid now.
    const uint32_t price = garage_price(storage);
    if (price == 0)
        return;
    if (!check_money_or_warn(price)) {
        // Closing is left to handler(), so that the message box can be read before the page goes.
        close_after_box = 1;
        return;
    }
    const uint32_t taken = bank->withdraw(price);
    if (taken != price) {
        error("[parking lot] The bank took %u of the garage's price %u; the garage is not bought.", taken, price);
        close_after_box = 1;
        return;
    }
    // From here on is_closed_garage() is false for it, so the next showing asks nothing, and the
    // management page can list it as a target.
    storage->open = true;
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->update_header();
}

bool parking_lot_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (view && code == act_item_selected && view->id == VIEW_VEHICLES && param) {
        // The value is passed on as an index into stored_vehicles.
        show_vehicle(int32_t(param->value));
        return true;
    }
    if (view && code == act_activated) {
        if (view->id == BUTTON_TAKE) {
            take();
            return true;
        }
        if (view->id == BUTTON_STORE) {
            store_trailer();
            return true;
        }
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
