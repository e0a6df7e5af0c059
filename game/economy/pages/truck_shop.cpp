// truck shop: the world's trucks and templates, the paint list and the picker, and paying for a truck
#include "game/economy/pages/truck_shop.h"

#include <algorithm>

#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/management/base_ctrl.h"
#include "game/models/model_desc.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/menus/notebook_base.h"
#include "game/ui/menus/truck_picker.h"
#include "game/ui/views/ui_color_picker.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {
namespace ui {

// Gives the truck pages their common ground: looking up the world's truck definitions and
// accessory templates, running the paint list and colour picker, and paying for a vehicle. The
// lookups start from the current world and answer with null, zero or an untouched output when
// there is none, so callers have to expect empty results. In the paint functions a list index is
// also the look's index, and index 0 alone takes its colour from the picker. Buying runs in a
// fixed order: every check, then the withdrawal, then the handover, and the page keeps the vehicle
// until the player has accepted it.
const part_kind_t* part_kinds()
{
    // The position in this table is the kind number that cleared_part_list takes, and each row
    // ties an accessory class to its list id and description id.
    static const part_kind_t kinds[PART_KINDS] = {{&vehicle_engine_accessory_u::unit_descriptor, 200, 500},
                                                  {&vehicle_transmission_accessory_u::unit_descriptor, 210, 600},
                                                  {&vehicle_brakes_accessory_u::unit_descriptor, 220, 700},
                                                  {&vehicle_wheel_accessory_u::unit_descriptor, 230, 800}};
    return kinds;
}

// For example 210 gives the transmission row with description 600, while 240 matches no row and
// gives null, which callers can use to tell part lists from other views.
const part_kind_t* kind_of_list(uint32_t id)
{
    for (unsigned k = 0; k < PART_KINDS; ++k)
        if (part_kinds()[k].list_id == id)
            return &part_kinds()[k];
    return nullptr;
}

namespace {

constexpr unsigned TRUCK_STORAGE = 0;
// Add-ons of this type fit only a model with their part; the shop lists never offer them.
constexpr uint32_t PART_ADDON_TYPE = 3;

// The order of the tests matters: the descriptor may be asked only of a unit that exists and is
// alive, and the static cast is valid only once the descriptor proved the class.
template <class T>
T* live_as(unit_base_t* unit)
{
    if (!unit || !unit->is_alive() || !unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor))
        return nullptr;
    return static_cast<T*>(unit);
}

vehicle_storage_u* truck_storage()
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->vehicle_storages[TRUCK_STORAGE].get() : nullptr;
}

}  // namespace

uint32_t world_truck_count()
{
    vehicle_storage_u* trucks = truck_storage();
    return trucks ? trucks->count() : 0;
}

// A slot below the count can still give null when its unit is dead or of another class, so a loop
// up to world_truck_count must check each result.
driveable_vehicle_data_u* world_truck(uint32_t index)
{
    vehicle_storage_u* trucks = truck_storage();
    return trucks && index < trucks->count() ? live_as<driveable_vehicle_data_u>(trucks->get(index)) : nullptr;
}

// The definition and its model are both checked for life and class. The const is cast away only to
// pass through live_as; nothing is written to the definition.
model_desc_u* definition_model(const unit_base_t* definition)
{
    const base_vehicle_data_u* data = live_as<base_vehicle_data_u>(const_cast<unit_base_t*>(definition));
    return data ? live_as<model_desc_u>(data->model) : nullptr;
}

// Without a running world the output array is left as it came.
void world_accessory_templates(ref_array_t<vehicle_accessory_u>* out)
{
    if (base_ctrl_u* world = base_ctrl_current())
        world->collect_accessory_templates(out);
}

// Gathers the templates anew on each call, narrows them to the class and the definition's name
// suffix, and takes the first match. The result is the world's shared template, so a caller that
// wants to fit it has to clone it.
vehicle_accessory_u* find_suitable_template(const vehicle_u* vehicle, const unit_descriptor_t& type, const char* name)
{
    const unit_base_t* definition = vehicle ? vehicle->permanent_vehicle_data.get() : nullptr;
    if (!definition || !name)
        return nullptr;
    ref_array_t<vehicle_accessory_u> templates, suitable;
    world_accessory_templates(&templates);
    collect_suitable_accessories(&suitable, templates, definition->get_name_suffix(), type, false);
    for (unsigned i = 0; i < suitable.count(); ++i) {
        vehicle_accessory_u* accessory = suitable.get(i);
        // Wrapping both names as strings compares their characters; comparing the bare pointers
        // would compare addresses.
        if (accessory && string(accessory->name.c_str()) == string(name))
            return accessory;
    }
    return nullptr;
}

void fill_paint_list(list_u* paints, model_desc_u* model, uint32_t colour, token_t selected_look)
{
    if (!paints)
        return;
    // The old rows go first, even if the new model has no looks, so paints of the previous model
    // cannot be chosen.
    paints->clear();
    const uint32_t looks = look_count(model);
    const string folder = model ? model->get_folder() : string();
    for (uint32_t i = 0; i < looks; ++i) {
        list_item_t item;
        item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
        paint_swatch(&item.zml, i, folder, colour);
        look_name(&item.text, model, i);
        item.data = i;
        paints->add_item(item, unsigned(-1));
    }
    // Item 0 is the fallback when the token is 0 or the model has no such look. The search runs to
    // the end, so of several looks with the same token the last one is selected.
    unsigned chosen = 0;
    for (uint32_t i = 0; model && selected_look != 0 && i < looks; ++i)
        if (model->get_look_token(int(i)) == selected_look)
            chosen = i;
    if (paints->count() > 0)
        paints->select(chosen, true);
}

void scroll_paint_list(list_u* paints, bool forward)
{
    if (!paints)
        return;
    // An unset top of -1 is treated as 0, so the first step forward goes to item 1. Going back
    // from item 0 does nothing.
    if (forward)
        paints->scroll_to(unsigned(std::max(paints->top, 0) + 1));
    else if (paints->top > 0)
        paints->scroll_to(unsigned(paints->top - 1));
}

void choose_paint(ui_vehicle_u* preview, vehicle_u* vehicle, ui_color_picker_u* picker, uint32_t index,
                  const char* look)
{
    if (preview)
        preview->apply_truck_look(index);
    // Only paint 0 is a free colour; with any other look the vehicle keeps the colour it had,
    // though its look changes.
    if (index == 0 && picker) {
        if (preview)
            preview->set_paint(picker->get_color());
        if (vehicle)
            vehicle->color = picker->get_color();
    }
    // A null look is stored as the token of the empty string, so the previous look does not linger
    // on the vehicle.
    if (vehicle)
        string_to_token(&vehicle->look, string(look ? look : ""));
}

void follow_picker(ui_color_picker_u* picker, list_u* paints, ui_vehicle_u* preview, vehicle_u* vehicle)
{
    if (!picker || !picker->changed_flag)
        return;
    // The flag is taken down before the work, so one change of colour is carried over once and not
    // again on the next frame.
    picker->changed_flag = false;
    const uint32_t colour = picker->get_color();
    if (paints && paints->count() > 0) {
        list_item_t item;
        // Only the swatch is marked for the update; the item's text and index are not part of it.
        item.fields = LIST_ZML;
        paint_swatch(&item.zml, 0, string(), colour);
        paints->set_item(0, item);
    }
    if (preview)
        preview->set_paint(colour);
    if (vehicle)
        vehicle->color = colour;
}

// A page without the preview view still gets its name view written, with an empty text.
void preview_vehicle(notebook_base_hdl_u* page, uint32_t preview_id, uint32_t name_id, vehicle_u* vehicle)
{
    ui_vehicle_u* preview = page_view_as<ui_vehicle_u>(page, preview_id);
    const string name = preview ? preview->show_vehicle(vehicle) : string();
    page->set_view_text(name_id, name.c_str());
}

// The kind must be below PART_KINDS, as it indexes the table unchecked. Null comes back when the
// drop list is absent, of another class, or has no inner list.
list_u* cleared_part_list(notebook_base_hdl_u* page, unsigned kind)
{
    droplist_u* drop = page_view_as<droplist_u>(page, part_kinds()[kind].list_id);
    list_u* inner = drop ? drop->inner_list.get() : nullptr;
    if (inner)
        inner->clear();
    return inner;
}

// An arrow key that comes too early is still reported as handled, only without a move. The guard
// must have fallen to zero or below before the next one, which allows at most ten moves a second.
bool arrow_moves_list(notebook_base_hdl_u* page, int key, uint32_t list_id)
{
    if (key != KEY_UP && key != KEY_DOWN)
        return false;
    if (page->escape_guard <= 0.0f) {
        page->move_list_selection(list_id, key == KEY_UP);
        page->escape_guard = ARROW_REPEAT_SECONDS;
    }
    return true;
}

bool buy_truck(owner_ptr_t<vehicle_u>* truck, uint32_t price)
{
    return buy_vehicle(truck, price, false);
}

// The pointer to the owner must not be null, though the owner itself may be empty, which refuses
// the purchase.
bool buy_vehicle(owner_ptr_t<vehicle_u>* vehicle, uint32_t price, bool trailer)
{
    economy_u* economy = notebook_base_hdl_u::get_economy();
    notebook_hdl_u* notebook = notebook_base_hdl_u::get_notebook_handler();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    player_u* player = economy ? economy->player.get() : nullptr;
    if (!bank || !player || !notebook || !vehicle->get())
        return false;
    // Everything that could refuse the vehicle is asked before any money moves.
    vehicle_pound_u* hq = economy->base_hq_pound.get();
    if (!hq) {
        notebook_base_hdl_u::show_warning(trailer ? "@@ui_hq_missing_trl@@" : "@@ui_hq_missing@@");
        return false;
    }
    if (!hq->has_free_space()) {
        notebook_base_hdl_u::show_warning(trailer ? "@@ui_hq_full_trl@@" : "@@ui_hq_full@@");
        return false;
    }
    if (!notebook_base_hdl_u::check_money_or_warn(price))
        return false;
    const uint32_t taken = bank->withdraw(price);
    if (taken != price) {
        error("[truck_shop] The bank took %u of the price %u; the vehicle is not bought.", taken, price);
        return false;
    }
    // Ownership moves to a local holder, so the vehicle has an owner while the player is asked;
    // the plain pointer serves for the calls in between.
    owner_ptr_ret_t<unit_base_t> unowned = vehicle->release();
    vehicle_u* bought = static_cast<vehicle_u*>(unowned.get());
    if (!(trailer ? player->add_trailer(bought) : player->add_truck(bought))) {
        // Nothing to hand over: the money goes back and the page keeps the vehicle.
        bank->deposit(price);
        // The vehicle returns to the page's owner, which leaves the page as it was before the
        // attempt.
        vehicle->set(std::move(unowned));
        error("[truck_shop] The player could not take the bought vehicle; the price is paid back.");
        return false;
    }
    // The player owns the vehicle now, so the local holder has to let go of it; the plain pointer
    // stays usable for the steps below.
    unowned.take();
    bought->busy_ticks = NEW_TRUCK_BUSY_TICKS;
    hq->store_vehicle(bought);
    // The header is refreshed after the withdrawal so that it shows the new balance, and closing
    // the page comes last.
    notebook->update_header();
    notebook->close_page();
    return true;
}

}  // namespace ui
}  // namespace morva
