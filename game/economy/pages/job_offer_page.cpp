// job offer page: the cargos of the depot the truck stands at, their receivers with rewards, and taking a job
#include "game/economy/pages/job_offer_page.h"

#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/economy_units.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE(job_offer_hdl_u)

namespace {

// Ids of the page's views. They have to match the ids in the page's layout, since lists and
// buttons are found by them.
enum : uint32_t {
    VIEW_CARGOS = 100,
    VIEW_DESTINATIONS = 110,
    BUTTON_ACCEPT = 150,
    VIEW_OVERWEIGHT = 1051,
    VIEW_MAP = 1000,
};

// Both seed constants go into offer_seed; changing either one changes which offers of an hour are
// overweight.
constexpr uint32_t SEED_HOUR_OFFSET = 13;
constexpr uint32_t SEED_MULTIPLIER = 4357;
// Cargos with a fragility of at least this get the pictogram in the cargo list.
constexpr float FRAGILE = 0.5f;
// Nodes of a depot: 0 the reporting node, 1 the unload point, 2 and on trailer spots.
constexpr uint32_t FIRST_SPAWN_NODE = 2;
constexpr uint32_t UNLOAD_NODE = 1;

const char* const PICTOGRAM_CARGO =
    "<align vstyle=center hstyle=right right=-10><img src=/material/ui/pictograms.mat width=16 right=0.5></align>";
const char* const PICTOGRAM_OVERWEIGHT =
    "<ret><align vstyle=center hstyle=right right=-90><img src=/material/ui/pictograms.mat width=16 left=0.5></align>";

// The item of the list's selection; false without one.
bool selected_item(list_u* list, list_item_t* item)
{
    // A negative selection means that no row is selected, so it must be ruled out before the cast
    // to unsigned.
    if (!list || list->selected < 0)
        return false;
    // All fields are requested because accept needs the row's data as well as its text.
    item->fields = LIST_ALL;
    return list->get_item(unsigned(list->selected), item);
}

}  // namespace

// The overweight bonus is added to the trailer factor, not multiplied with it. The product is
// worked out in double and its fraction dropped: 1001 at a factor of 1.25 gives 1251. Products too
// large for 32 bits are capped at 4294967295, as converting them directly would be undefined;
// 3000000000 at a factor of 2 is such a case.
uint32_t offer_reward(uint32_t job_reward, bool company_trailer, bool overweight)
{
    float factor = company_trailer ? REWARD_COMPANY_TRAILER : REWARD_OWN_TRAILER;
    if (overweight)
        factor += REWARD_OVERWEIGHT;
    const double reward = double(job_reward) * double(factor);
    return reward >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(reward);
}

// Depends on the hour alone, so offers drawn again within the same hour start from the same random
// sequence. Hour 10 gives (10 + 13) * 4357 = 100211; large hours wrap around in 32 bits.
uint32_t offer_seed(uint32_t hour)
{
    return (hour + SEED_HOUR_OFFSET) * SEED_MULTIPLIER;
}

job_offer_hdl_u::job_offer_hdl_u(unit_system_t* system) : map_page_hdl_u(system, VIEW_MAP, false) {}

// The cargo list is filled first because that also settles company_trailer, which the rewards of
// the destination list depend on. The index -1 stands for no cargo and leaves the destination list
// empty when the depot's company is found.
void job_offer_hdl_u::on_wshow()
{
    map_page_hdl_u::on_wshow();
    if (map_pins_u* map = pins.get()) {
        map->set_origin_text("");
        map->set_destination_text("");
    }
    fill_cargo_list();
    fill_destination_list(-1);
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->set_close_label("@@ui_close@@");
    // No destination is selected yet, so the overweight view starts hidden; handle switches it
    // with each selected destination.
    show_view(VIEW_OVERWEIGHT, false);
}

// Choosing a cargo rebuilds the destinations, choosing a destination updates the map and the
// overweight view, and the button takes the job. An action counts as handled if either this page
// or the base handled it.
bool job_offer_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    bool handled = false;
    if (view && code == act_activated && view->id == BUTTON_ACCEPT) {
        accept();
        handled = true;
    }
    if (view && code == act_item_selected && param) {
        const list_item_param_t* item = static_cast<const list_item_param_t*>(param);
        if (view->id == VIEW_CARGOS) {
            // The value is used as an index into the company's out_cargo, the number
            // fill_cargo_list stores as item data. The row number would not do, since cargos left
            // out of the list shift the rows.
            fill_destination_list(item->value);
        } else if (view->id == VIEW_DESTINATIONS) {
            if (map_pins_u* map = pins.get())
                map->set_destination_text(item->text ? item->text : "");
            // The overweight flags are kept per row, so the row index is needed here and not the
            // item's data, which several rows can share. An index outside the flags hides the
            // view.
            const int32_t index = item->extra;
            show_view(VIEW_OVERWEIGHT, index >= 0 && unsigned(index) < overweight.count() && overweight[index]);
        }
    }
    // Every action goes on to the base, also those acted on here.
    return map_page_hdl_u::handle(view, code, param) || handled;
}

// Finds the depot's place first and then its company by unit name, "company.volatile." followed by
// the company token. Use both results only when this returns true: on failure the place may
// already be filled and the company may be null or no longer alive.
bool job_offer_hdl_u::current_company(company_place_t* place, company_u** company)
{
    if (!find_company_place(place))
        return false;
    string_dyn_t<> token, name;
    token_to_string(&token, place->company);
    name.printf("company.volatile.%s", token.c_str());
    *company = economy_unit_as<company_u>(unit_system_t::find_unit(name));
    return *company != nullptr && (*company)->is_alive();
}

// Besides filling the list this sets company_trailer, which fill_destination_list and accept read
// later, so it has to run before them. Without a company at the depot the list and the flag stay
// as they were.
void job_offer_hdl_u::fill_cargo_list()
{
    company_place_t place;
    company_u* company = nullptr;
    economy_u* economy = get_economy();
    if (!economy || !current_company(&place, &company))
        return;
    string_dyn_t<> city;
    token_to_string(&city, place.city);
    if (map_pins_u* map = pins.get()) {
        map->set_origin_text(city.c_str());
        map->set_destination_text("");
    }
    list_u* list = page_list(VIEW_CARGOS);
    if (list)
        list->clear();
    // A company trailer is assumed until the player's own is found hitched below, so the flag is
    // reset on each fill and does not carry over from the last visit.
    company_trailer = 1;

    // The player's own trailer hitched to the truck takes only the cargos it suits.
    const trailer_vehicle_data_u* own_trailer = nullptr;
    player_u* player = economy->player.get();
    const vehicle_u* assigned = player ? player->assigned_trailer.get() : nullptr;
    economy_world_t* world = economy->get_world();
    // All conditions must hold: a truck in the world, an assigned trailer that no company owns,
    // and that trailer attached. An own trailer left unhitched therefore counts as no trailer, and
    // the full cargo list is offered.
    if (world && world->has_truck_actor() && assigned && !assigned->company_owned && world->is_trailer_attached()) {
        const unit_base_t* definition = assigned->permanent_vehicle_data.get();
        if (definition && unit_system_t::inherits_from(definition->get_descriptor(), &trailer_vehicle_data_u::unit_descriptor))
            own_trailer = static_cast<const trailer_vehicle_data_u*>(definition);
        // Cleared even if the trailer's definition is of another class. In that case own_trailer
        // stays null, no cargo suits and the list stays empty, rather than offering cargos the
        // trailer may not carry.
        company_trailer = 0;
    }

    const company_permanent_u* definition = company->permanent_data.get();
    if (!definition || !list)
        return;
    for (unsigned i = 0; i < definition->out_cargo.count(); ++i) {
        const cargo_permanent_u* cargo = definition->out_cargo.get(i);
        if (!cargo)
            continue;
        if (company_trailer == 0) {
            bool suits = false;
            // Cargos are compared by pointer, so both sides must refer to the same cargo unit. The
            // search stops at the first match.
            for (unsigned k = 0; own_trailer && k < own_trailer->get_cargo_count() && !suits; ++k)
                suits = own_trailer->get_cargo(k) == cargo;
            if (!suits)
                continue;
        }
        list_item_t item;
        item.fields = LIST_ZML | LIST_DATA;
        item.zml.printf("<align vstyle=center hstyle=left>%s</align>", cargo->name.c_str());
        if (cargo->fragility >= FRAGILE)
            item.zml.append(string(PICTOGRAM_CARGO));
        // The index in out_cargo is stored and not the row. If cargos 0 and 2 suit but 1 does not,
        // the second row carries 2, and accept finds the right cargo with it.
        item.data = i;
        list->add_item(item, unsigned(-1));
    }
}

// Builds one row for each receiver and city pair, with the reward already including trailer and
// overweight factors. Row data, row text and the overweight flags together are what accept later
// reads to rebuild the same offer.
void job_offer_hdl_u::fill_destination_list(int32_t cargo_index)
{
    company_place_t place;
    company_u* company = nullptr;
    economy_u* economy = get_economy();
    if (!economy || !current_company(&place, &company))
        return;
    // A fresh generator is seeded on each fill, so choosing the same cargo again within the hour
    // repeats the same overweight draws as long as the receivers are unchanged.
    random_mt_t rng(offer_seed(economy->hour()));
    list_u* list = page_list(VIEW_DESTINATIONS);
    if (list)
        list->clear();
    // The flags are emptied together with the list, since they are matched by row and old ones
    // would mark the wrong destinations.
    overweight.clear();
    const company_permanent_u* definition = company->permanent_data.get();
    if (cargo_index < 0 || !list || !definition || unsigned(cargo_index) >= definition->out_cargo.count())
        return;
    const cargo_permanent_u* cargo = definition->out_cargo.get(unsigned(cargo_index));
    if (!cargo)
        return;
    ref_array_t<company_u> targets;
    collect_receivers(*economy, &targets, cargo, company);
    string_dyn_t<> origin;
    token_to_string(&origin, place.city);
    for (unsigned j = 0; j < targets.count(); ++j) {
        const company_u* target = targets.get(j);
        if (!target)
            continue;
        for (unsigned c = 0; c < target->city_names.count(); ++c) {
            const token_t token = target->city_names[c];
            // Receivers in the depot's own city are left out, so a job leads to another city. This
            // comes before the overweight draw and so uses up no random number.
            if (token == place.city)
                continue;
            string_dyn_t<> city_token;
            token_to_string(&city_token, token);
            const city_data_u* city = find_city_by_token(token);
            const uint32_t route = city_route_length(economy->get_world(), origin.c_str(), city_token.c_str());
            // Only cargos that may be overweight take a draw, so the others leave the
            // sequence of the hour as it is.
            const bool heavy = cargo->can_overweight && rng.rand_f() >= OVERWEIGHT_DRAW;
            const uint32_t reward = offer_reward(job_reward(route, cargo), company_trailer != 0, heavy);
            string_fixed_t<64> money;
            money_text(&money, reward);
            list_item_t item;
            item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
            if (city)
                item.zml.printf("<align vstyle=center hstyle=left>%s - %s</align><ret><align vstyle=center "
                                "hstyle=right right=-10>%s</align>",
                                map_page_hdl_u::company_display_name(target), city->city_name.c_str(), money.c_str());
            else
                item.zml.printf("<align vstyle=center hstyle=left>%s</align><ret><align vstyle=center hstyle=right "
                                "right=-10>%s</align>",
                                map_page_hdl_u::company_display_name(target), money.c_str());
            if (heavy)
                item.zml.append(string(PICTOGRAM_OVERWEIGHT));
            // The city token, not the display name, is kept as the row's text. accept builds the
            // depot link's name and the route from it, and handle passes it to the map.
            item.text.copy(city_token);
            // The receiver's index in targets. A receiver with three other cities fills three rows
            // with the same data; the row's text tells them apart.
            item.data = j;
            const unsigned at = list->add_item(item, unsigned(-1));
            // If the flags cannot grow, the row stays in the list without one. The readers check
            // the bounds and treat such a row as not overweight.
            if (overweight.count() <= at && !overweight.resize(at + 1))
                continue;
            overweight[at] = heavy ? 1 : 0;
        }
    }
}

// Reads both selections, looks up the company, cargo and receiver again, and settles the spawn and
// unload points before start_job changes anything. Then the job is created, filled in and handed
// to the player, and finally the log and the notebook are updated.
void job_offer_hdl_u::accept()
{
    list_item_t cargo_item, destination_item;
    if (!selected_item(page_list(VIEW_CARGOS), &cargo_item)) {
        map_page_hdl_u::show_warning("@@ui_select_cargo@@");
        return;
    }
    list_u* destinations = page_list(VIEW_DESTINATIONS);
    if (!selected_item(destinations, &destination_item)) {
        map_page_hdl_u::show_warning("@@ui_select_destination@@");
        return;
    }
    company_place_t place;
    company_u* company = nullptr;
    economy_u* economy = get_economy();
    if (!economy || !economy->player || !current_company(&place, &company))
        return;
    const company_permanent_u* definition = company->permanent_data.get();
    // The row's data is checked against the present definition before it is used as an index.
    if (!definition || cargo_item.data >= definition->out_cargo.count())
        return;
    cargo_permanent_u* cargo = definition->out_cargo.get(cargo_item.data);
    ref_array_t<company_u> targets;
    // The receivers are collected afresh, and the stored index picks from them. This relies on the
    // same order as when the destination list was filled, so both calls must pass the same
    // arguments.
    collect_receivers(*economy, &targets, cargo, company);
    company_u* target = destination_item.data < targets.count() ? targets.get(destination_item.data) : nullptr;
    if (!cargo || !target)
        return;

    const uint32_t nodes = place.item->get_node_count();
    // The first two nodes are not trailer spots, so at least three are needed. The check also
    // keeps the subtraction below from reaching zero.
    if (nodes <= FIRST_SPAWN_NODE)
        return;
    placement_t spawn;
    // One of the trailer spots is drawn at random. With 5 nodes the draw covers 5 - 2 = 3 spots,
    // counted from node 2.
    if (!place_node_placement(place.item, FIRST_SPAWN_NODE + v_rand_u(nodes - FIRST_SPAWN_NODE), &spawn))
        return;

    // The unload point is made sure of before anything changes: without it the job
    // could not be delivered, and the trailer fees would be taken for nothing.
    const company_permanent_u* target_definition = target->permanent_data.get();
    string_dyn_t<> target_token, link_name;
    if (target_definition)
        token_to_string(&target_token, target_definition->get_name_suffix());
    // The link is named after the receiver's token and the city token, in that order, which is why
    // the row's text must hold the token.
    link_name.printf("kdop_link.%s.%s", target_token.c_str(), destination_item.text.c_str());
    const kdop_link_u* link = economy_unit_as<kdop_link_u>(unit_system_t::find_unit(link_name));
    const kdop_item_u* depot = link ? link->item.get() : nullptr;
    placement_t unload;
    if (!depot || !place_node_placement(depot, UNLOAD_NODE, &unload)) {
        error("[job_offer] The destination's depot link '%s' or its unload point is missing; no job taken.",
              link_name.c_str());
        return;
    }

    if (!company->start_job(*economy, cargo, spawn, company_trailer != 0))
        return;

    unit_system_t* system = economy->get_system();
    owner_ptr_t<player_job_u> job;
    job.set(system ? system->create_unit(player_job_u::unit_descriptor) : nullptr);
    player_job_u* made = job.get();
    if (!made) {
        error("[job_offer] Unable to create the job.");
        return;
    }
    const int32_t row = destinations->selected;
    // The flag comes from the selected row and is not drawn again, so the job matches the offer
    // shown even if the hour has changed since.
    const bool heavy = row >= 0 && unsigned(row) < overweight.count() && overweight[row];
    made->cargo.copy(cargo->name);
    made->source_company.set(company);
    made->target_company.set(target);
    made->fragility = cargo->fragility;
    made->target_placement = unload;
    made->over_weight = heavy;
    if (heavy)
        if (vehicle_u* trailer = economy->player->assigned_trailer.get())
            trailer->overweighted = true;
    string_dyn_t<> origin;
    token_to_string(&origin, place.city);
    const uint32_t route = city_route_length(economy->get_world(), origin.c_str(), destination_item.text.c_str());
    // Worked out again with the same functions as the row, from the same cities, cargo, trailer
    // flag and overweight flag, so the player gets the amount that was offered.
    made->reward = offer_reward(job_reward(route, cargo), company_trailer != 0, heavy);
    if (const city_data_u* source = find_city_by_token(place.city))
        made->source_city.copy(source->city_name);
    if (const city_data_u* destination = find_city_by_name(destination_item.text.c_str()))
        made->target_city.copy(destination->city_name);

    // The heads-up display's cargo panel (the running world has the display, if any).
    if (economy_world_t* world = economy->get_world())
        made->show_cargo_panel(*world);
    // Ownership passes from the local pointer to the player here. The job is filled in completely
    // before that, and `made` is still used for the log line below.
    economy->player->current_job.set(job.release());

    if (game_log_u* log = economy->game_log.get()) {
        string_dyn_t<> line;
        line.printf("@@ui_new_job@@ %s(%s) -> %s(%s).", map_page_hdl_u::company_display_name(company), made->source_city.c_str(),
                    map_page_hdl_u::company_display_name(target), made->target_city.c_str());
        log->add_message(line.c_str(), LOG_GREY);
    }
    if (notebook_hdl_u* notebook = get_notebook_handler()) {
        notebook->update_header();
        notebook->close_page();
    }
}

}  // namespace ui
}  // namespace morva
