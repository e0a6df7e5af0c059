// used trucks page: the offer drawn for the game hour, its list by value, the chosen truck's parts and buying it
#include "game/economy/pages/used_trucks_page.h"

#include <cstdlib>

#include "game/commands/game_cvars.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/pages/job_offer_page.h"
#include "game/economy/pages/truck_shop.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_binder.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Builds a list of worn trucks seeded by the game hour whenever the page shows, and lets the
// player look one over and buy it. Showing draws the trucks into offers and fills the list widget,
// each row carrying its offer's index as data. A selected row leads through handle to show_offer,
// and the buy button leads to buy, which reads the index back from the row. The model and wear
// arrays are filled in step with offers, so one index fits all three while the list is built.
MV_UNIT_DEFINE(used_trucks_hdl_u)

namespace {

enum : uint32_t {
    VIEW_PREVIEW = 100,
    VIEW_MODEL_NAME = 101,
    VIEW_OFFERS = 110,
    VIEW_PRICE = 120,
    BUTTON_BUY = 300,
    VIEW_ADDONS = 900,
};

// The four described part kinds and the first of their description views.
struct described_part_t {
    const unit_descriptor_t* type;
    uint32_t first_id;
};

// Compares the plain digits that make_offers stored as each row's text, not the money shown. As
// strings "9500" would come after "12000"; as numbers the result is -1 and 9500 goes first. The
// values are compared rather than subtracted because an unsigned difference cannot be negative.
int by_value_text(list_u* list, unsigned a, unsigned b)
{
    const unsigned long x = strtoul(list->item_text[a].c_str(), nullptr, 10);
    const unsigned long y = strtoul(list->item_text[b].c_str(), nullptr, 10);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Falls back to kilometres when the host gives no cvar lookup or does not know the cvar.
bool distance_in_miles()
{
    const cvar_t* mph = cvar_get ? cvar_get(game_vars::g_mph.name) : nullptr;
    return mph && mph->get_int() != 0;
}

}  // namespace

void odometer_text(mstring_t* out, uint32_t odometer, bool miles)
{
    // The odometer counts miles, so only kilometres need a factor. 1000 gives "1000 mi" or, from
    // 1609.344, "1609 km": the cast drops the fraction instead of rounding.
    const double factor = miles ? 1.0 : KM_PER_MILE;
    out->printf("%d %s", int(double(odometer) * factor), miles ? "mi" : "km");
}

used_trucks_hdl_u::~used_trucks_hdl_u()
{
    offers.clear();
}

void used_trucks_hdl_u::destroy()
{
    // The trucks go first, then this class's attributes, then the base, so nothing is released
    // after the part of the unit that holds it.
    offers.clear();
    _destroy_attributes(unit_descriptor);
    notebook_base_hdl_u::destroy();
}

void used_trucks_hdl_u::on_wshow()
{
    notebook_base_hdl_u::on_wshow();
    make_offers();
}

void used_trucks_hdl_u::on_whide()
{
    notebook_base_hdl_u::on_whide();
    // show_offer gave the preview a raw pointer to a truck that offers owns, so null is passed in
    // before the trucks are let go below.
    preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, nullptr);
    offers.clear();
    offer_models.clear();
    offer_wears.clear();
}

// Starts from empty arrays and an empty list, so a repeated call replaces the offer instead of
// adding to it. Without an economy or any truck models the page simply stays empty.
void used_trucks_hdl_u::make_offers()
{
    offers.clear();
    offer_models.clear();
    offer_wears.clear();
    economy_u* economy = get_economy();
    list_u* list = page_list(VIEW_OFFERS);
    if (list)
        list->clear();
    const uint32_t models = world_truck_count();
    if (!economy || models == 0)
        return;
    // Gathered once here and shared by every truck created in the loop.
    ref_array_t<vehicle_accessory_u> templates;
    world_accessory_templates(&templates);

    // Count, then per offer the model and the base wear: the hour fixes all three.
    random_mt_t rng(offer_seed(economy->hour()));
    const uint32_t count = USED_OFFERS_MIN + rng.rand_u(USED_OFFERS_SPREAD);
    for (uint32_t i = 0; i < count; ++i) {
        // Both draws come before the truck is created, and the generator is not passed on. A truck
        // that cannot be made therefore does not shift the draws of those after it.
        const uint32_t model = rng.rand_u(models);
        const float wear = rng.rand_f() * USED_BASE_WEAR;
        owner_ptr_ret_t<vehicle_u> truck = create_used_truck(world_truck(model), wear, templates, economy->get_world());
        // Skipping here, before any of the three arrays has gained an entry, keeps them the same
        // length.
        if (!truck || !offers.resize(offers.count() + 1))
            continue;
        offers.last().set(std::move(truck));
        offer_models.append(model);
        offer_wears.append(wear);
    }

    const bool miles = distance_in_miles();
    // Without a list widget the offers still exist, but no rows are made for them.
    for (unsigned i = 0; list && i < offers.count(); ++i) {
        const vehicle_u* truck = offers.get(i);
        const driveable_vehicle_data_u* definition = world_truck(offer_models[i]);
        if (!truck || !definition)
            continue;
        string_dyn_t<> name;
        string_fixed_t<32> money, distance;
        // The name goes into markup below, so characters that mean something there have to be
        // escaped first.
        zml_escape(&name, string(definition->name.c_str()));
        const uint32_t value = truck->get_value();
        money_text(&money, value);
        odometer_text(&distance, truck->odometer, miles);
        list_item_t item;
        // The markup is what the row displays, the text is the sort key and the data is the index
        // into offers.
        item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
        item.zml.printf("%s<ret><offset hshift=200>%s<ret><align hstyle=right right=-10>%s</align>", name.c_str(),
                        distance.c_str(), money.c_str());
        if (definition->sleeper)
            item.zml.append(string("<ret><align hstyle=right right=-95>@@trk_sleeper_abbr@@</align>"));
        item.text.printf("%u", value);
        // Sorting moves the rows but not the offers. If offer 7 is the cheapest, it ends up in row
        // 0 and still carries 7.
        item.data = i;
        list->add_item(item, unsigned(-1));
    }
    if (!list || list->count() == 0)
        return;
    // Sorted before the selection, so that row 0 is the cheapest offer.
    list->sort_items(by_value_text);
    list->select(0, true);
}

// An index outside the offers, such as -1, becomes a null truck and blanks the page by the same
// path: the add-on list stays empty, the price reads 0 and the preview gets null.
void used_trucks_hdl_u::show_offer(int32_t index)
{
    vehicle_u* truck = index >= 0 && unsigned(index) < offers.count() ? offers.get(unsigned(index)) : nullptr;
    const described_part_t parts[] = {{&vehicle_engine_accessory_u::unit_descriptor, 500},
                                      {&vehicle_transmission_accessory_u::unit_descriptor, 600},
                                      {&vehicle_brakes_accessory_u::unit_descriptor, 700},
                                      {&vehicle_wheel_accessory_u::unit_descriptor, 800}};
    // Each kind is looked up once, so a single wheel accessory is described even if the truck
    // carries several.
    for (const described_part_t& part : parts)
        show_vehicle_description(
            static_cast<vehicle_accessory_u*>(find_unit_of_type_after(truck, *part.type, nullptr)), part.first_id);
    if (list_u* addons = page_list(VIEW_ADDONS)) {
        addons->clear();
        for (unsigned i = 0; truck && i < truck->accessories.count(); ++i) {
            const vehicle_accessory_u* fitted = truck->accessories.get(i);
            // Engines, wheels and other parts share this array with the add-ons; the type check
            // lets only add-ons and types derived from them into the list.
            if (!fitted || !unit_system_t::inherits_from(fitted->get_descriptor(), &vehicle_addon_accessory_u::unit_descriptor))
                continue;
            list_item_t item;
            item.fields = LIST_ZML | LIST_TEXT;
            zml_escape(&item.zml, string(fitted->name.c_str()));
            item.text.copy(fitted->name);
            addons->add_item(item, unsigned(-1));
        }
    }
    string_fixed_t<32> money;
    money_text(&money, truck ? truck->get_value() : 0);
    set_view_text(VIEW_PRICE, money.c_str());
    preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, truck);
}

void used_trucks_hdl_u::buy()
{
    list_u* list = page_list(VIEW_OFFERS);
    if (!get_economy() || !get_notebook_handler() || !list || list->selected < 0)
        return;
    list_item_t item;
    item.fields = LIST_DATA;
    // The row's index is checked against the offers as they are now. After a purchase offers is
    // empty, so a row still in the list stops here.
    if (!list->get_item(unsigned(list->selected), &item) || item.data >= offers.count() || !offers.get(item.data))
        return;
    const unsigned index = item.data;
    // Read while the slot still holds the truck; the release below empties it.
    const uint32_t price = offers.get(index)->get_value();
    // The truck leaves the offer for the purchase and comes back when it is refused; the
    // others go only once it is bought.
    owner_ptr_t<vehicle_u> chosen;
    chosen.set(offers[index].release());
    if (!buy_truck(&chosen, price)) {
        // The slot was emptied but not removed, so the truck returns to its old index and the data
        // of every row still matches.
        offers[index].set(chosen.release());
        return;
    }
    offers.clear();
}

bool used_trucks_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // The base also gets the arrow key, but the result is true whatever it answers, so the key
    // counts as handled.
    if (code == act_key_down && param && arrow_moves_list(this, int(param->value & 0xFFFF), VIEW_OFFERS))
        return notebook_base_hdl_u::handle(view, code, param) || true;
    if (view && code == act_activated && view->id == BUTTON_BUY) {
        buy();
        return true;
    }
    if (view && code == act_item_selected && param && view->id == VIEW_OFFERS) {
        show_offer(param->value);
        return true;
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
