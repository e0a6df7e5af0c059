// game controller single delivery: a quick job from one city's company to another's with a chosen truck and cargo
#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/control/save_container.h"
#include "game/economy/company.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/player.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// The truck definitions the single delivery chooses from: the first vehicle storage.
constexpr unsigned TRUCK_STORAGE = 0;
// Spots 0 and 1 of a company item are its reporting and unload points; jobs start on the
// spots after them.
constexpr uint32_t FIRST_PICKUP_SPOT = 2;

template <class T>
T* live_as(unit_base_t* unit)
{
    return unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor)
               ? static_cast<T*>(unit)
               : nullptr;
}

// The placement n of an item: its position and the orientation that faces its direction.
bool item_placement(const kdop_item_u* item, uint32_t index, placement_t* out)
{
    vec3 position, direction;
    if (!item || !item->get_placement(index, &position, &direction))
        return false;
    out->position = position;
    out->orientation.set_cartes(direction);
    return true;
}

// The map item of the company's depot at the city's position in its list.
kdop_item_u* depot_item(const company_u* company, int32_t position)
{
    if (!company || position < 0 || unsigned(position) >= company->depot_links.count())
        return nullptr;
    const kdop_link_u* link = live_as<kdop_link_u>(company->depot_links.get(unsigned(position)));
    kdop_item_u* item = link ? link->item.get() : nullptr;
    return item && item->is_alive() ? item : nullptr;
}

void abandon()
{
    error("Unable to create the single delivery game");
}

}  // namespace

unit_base_t* game_ctrl_u::find_truck_data(token_t name) const
{
    if (const vehicle_storage_u* trucks = vehicle_storages[TRUCK_STORAGE].get())
        for (unsigned i = 0; i < trucks->count(); ++i)
            if (unit_base_t* definition = trucks->get(i); definition && definition->get_name_suffix() == name)
                return definition;
    string_dyn_t<> text;
    token_to_string(&text, name);
    error("Unable to find vehicle %s .", text.c_str());
    return nullptr;
}

cargo_permanent_u* game_ctrl_u::find_cargo(token_t name) const
{
    if (const resource_server_u* server = resource_server.get())
        for (unsigned i = 0; i < server->cargoes.count(); ++i)
            if (cargo_permanent_u* cargo = live_as<cargo_permanent_u>(server->cargoes.get(i));
                cargo && cargo->get_name_suffix() == name)
                return cargo;
    string_dyn_t<> text;
    token_to_string(&text, name);
    error("Unable to find any cargo with the name %s .", text.c_str());
    return nullptr;
}

int32_t game_ctrl_u::find_company_in_city(token_t city, company_u** out) const
{
    *out = nullptr;
    if (const economy_u* career = economy.get())
        for (unsigned i = 0; i < career->companies.count(); ++i) {
            company_u* company = career->companies.get(i);
            if (!company)
                continue;
            for (unsigned k = 0; k < company->city_names.count(); ++k)
                if (company->city_names[k] == city) {
                    if (company->is_alive())
                        *out = company;
                    return int32_t(k);
                }
        }
    string_dyn_t<> text;
    token_to_string(&text, city);
    error("Unable to find any company in the city %s .", text.c_str());
    return -1;
}

bool game_ctrl_u::new_single_delivery_game(const string& folder, token_t truck, uint32_t colour, token_t look,
                                           token_t source_city, token_t target_city, token_t cargo_name)
{
    message("Trying to create the single delivery game...");
    owner_ptr_t<save_container_u> container;
    bool without_world = false;
    if (!start_world_common(folder, nullptr, &container, &without_world))
        return false;
    if (without_world)
        return true;
    economy_u* career = economy.get();
    player_u* player = career ? career->player.get() : nullptr;
    if (!player) {
        error("Unable to set up the single delivery: the career has no player.");
        abandon();
        return false;
    }

    // The truck of the definition, in the look and colour asked for, owned by the player.
    unit_base_t* definition = find_truck_data(truck);
    if (!definition) {
        abandon();
        return false;
    }
    ref_array_t<vehicle_accessory_u> templates;
    collect_accessory_templates(&templates);
    vehicle_u* vehicle = create_new_vehicle(definition, templates).take();
    if (!vehicle) {
        error("Unable to create the truck of the single delivery.");
        abandon();
        return false;
    }
    vehicle->look = look;
    vehicle->color = colour;
    if (!player->add_truck(vehicle)) {
        unit_base_t::destroy_unowned(vehicle);
        error("Unable to give the player the truck of the single delivery.");
        abandon();
        return false;
    }
    player->assigned_truck.set(vehicle);

    // The companies of both cities and their items there; a pick-up needs spots past the
    // reporting and unload points.
    company_u* source = nullptr;
    company_u* target = nullptr;
    const int32_t source_position = find_company_in_city(source_city, &source);
    const int32_t target_position = source_position < 0 ? -1 : find_company_in_city(target_city, &target);
    kdop_item_u* source_item = depot_item(source, source_position);
    kdop_item_u* target_item = depot_item(target, target_position);
    if (!source || !target || !source_item || !target_item) {
        if (source_position >= 0 && target_position >= 0)
            error("The companies of the single delivery have no items on the map.");
        abandon();
        return false;
    }
    const uint32_t spots = source_item->get_node_count();
    if (spots <= FIRST_PICKUP_SPOT) {
        string_dyn_t<> text;
        token_to_string(&text, source_city);
        error("The company item in %s has %u spots; a single delivery needs at least three.", text.c_str(), spots);
        abandon();
        return false;
    }
    cargo_permanent_u* cargo = find_cargo(cargo_name);
    if (!cargo) {
        abandon();
        return false;
    }

    placement_t start(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    item_placement(source_item, 0, &start);
    start_placement = start;
    // A single delivery pulls the company's trailer. A trailer of the player's own that the
    // template save assigns is let go of quietly first: the job's start would otherwise drop
    // it to the headquarters garage and charge the abandoned-trailer fee.
    player->drop_trailer(true);
    if (game_actor_u* held = actor.get())
        held->setup(player->assigned_truck.get(), player->assigned_trailer.get(),
                    player->assigned_double_trailer.get(), start);

    placement_t spot(start.position, start.orientation);
    item_placement(source_item, FIRST_PICKUP_SPOT + v_rand_u(spots - FIRST_PICKUP_SPOT), &spot);
    if (!source->start_job(*career, cargo, spot, true)) {
        error("The company could not start the single delivery's job with its trailer.");
    } else if (game_actor_u* held = actor.get(); held && held->hitch_truck_in_front_of_trailer()) {
        // The delivery starts hitched: the truck stands in front of the job's trailer on its
        // spot, facing the way the trailer faces, and drives off forward.
        if (const physics_vehicle_4wheel_u* truck_body = held->live_truck())
            start = truck_body->get_placement();
        start_placement = start;
    }

    owner_ptr_t<player_job_u> job;
    job.set(get_system()->create_unit(player_job_u::unit_descriptor));
    if (player_job_u* made = job.get()) {
        made->cargo.copy(cargo->name);
        made->source_company.set(source);
        made->target_company.set(target);
        made->fragility = cargo->fragility;
        const company_item_u* target_company_item = as_company_item(target_item);
        const token_t target_item_city = target_company_item ? target_company_item->city_token : target_city;
        if (const city_data_u* city = find_city_by_token(target_item_city))
            made->target_city.copy(city->city_name);
        string_dyn_t<> source_text;
        token_to_string(&source_text, source_city);
        made->source_city.copy(source_text);
        made->reward = job_reward(city_route_length(this, source_city, target_item_city), cargo);
        item_placement(target_item, 1, &made->target_placement);
        player->current_job.set(job.release());
        // The heads-up cargo panel: cargo, target company, target city, reward as money.
        if (const player_job_u* current = player->current_job.get())
            current->show_cargo_panel(*this);
    }
    career->difficulty_level = 0;
    finish_world_start(start, nullptr);
    return true;
}

}  // namespace morva
