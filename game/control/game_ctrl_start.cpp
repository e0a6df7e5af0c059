// game controller world starts: a career restored from a save folder and a single delivery on a template save
#include <cstring>

#include "game/actors/game_actor.h"
#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/control/load_failure.h"
#include "game/control/save_container.h"
#include "game/economy/economy.h"
#include "game/economy/economy_file.h"
#include "game/economy/player.h"
#include "game/economy/vehicle_pound.h"
#include "game/game_proc.h"
#include "game/management/item/company_item.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/management/road_spots.h"
#include "game/physics/ode_values.h"
#include "game/scene/environment.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// The trailer definitions whose cargos a start resolves: the second vehicle storage.
constexpr unsigned TRAILER_STORAGE = 1;
// Half the box around the truck that the first frame's view volumes cover.
const vec3 PRIME_REACH(10.0f, 30.0f, 10.0f);

template <class T>
T* unit_of(unit_base_t* unit)
{
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor) ? static_cast<T*>(unit)
                                                                                             : nullptr;
}

bool starts_with(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Whether the path names a file under "/map/": no step out of it, no empty or "."
// component, no backslash.
bool path_under_map(const char* path)
{
    if (!starts_with(path, "/map/") || std::strchr(path, '\\'))
        return false;
    const char* component = path + 5;
    while (*component) {
        const char* end = std::strchr(component, '/');
        const size_t length = end ? size_t(end - component) : std::strlen(component);
        if (length == 0 || (length == 1 && component[0] == '.') ||
            (length == 2 && component[0] == '.' && component[1] == '.'))
            return false;
        if (!end)
            break;
        component = end + 1;
    }
    return true;
}

}  // namespace

bool game_ctrl_u::load_map_file(const string& path)
{
    if (path.is_empty() || !fs_file_exists(path, FS_REALM_UFS)) {
        error("Map %s doesn't exist !", path.c_str());
        return false;
    }
    auto_ptr_t<file_t> file = fs_open(path, FS_REALM_UFS);
    if (!file) {
        error("Map %s doesn't exist !", path.c_str());
        return false;
    }
    if (!load_map(*file)) {
        error("Error loading map %s", path.c_str());
        return false;
    }
    return true;
}

kdop_link_u* game_ctrl_u::find_hq_link(const string& city) const
{
    string_dyn_t<> name;
    name.printf("kdop_link.hq.%s", city.c_str());
    return unit_of<kdop_link_u>(unit_system_t::find_unit(name));
}

kdop_link_u* game_ctrl_u::default_hq_link() const
{
    if (const economy_u* career = economy.get())
        if (const vehicle_pound_u* base = career->base_hq_pound.get())
            if (kdop_link_u* link = base->get_link(); link && link->is_alive() && link->item.get())
                return link;
    for (unsigned i = 0; i < items.count(); ++i)
        if (hq_item_u* hq = as_hq_item(items.get(i)); hq && hq->link.get() && hq->link->is_alive())
            return hq->link.get();
    return nullptr;
}

bool game_ctrl_u::position_on_map(const vec3& position) const
{
    kdop_node_t box = kdop_empty();
    bool any = false;
    for (const kdop_tree_t& tree : item_trees)
        if (const kdop_node_t* root = tree.root) {
            kdop_add_point(&box, vec3(root->minimum[0], root->minimum[1], root->minimum[2]));
            kdop_add_point(&box, vec3(root->maximum[0], root->maximum[1], root->maximum[2]));
            any = true;
        }
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (const node_item_u* node = nodes.get(i)) {
            kdop_add_point(&box, node->position);
            any = true;
        }
    if (!any || !is_finite(position))
        return false;
    const float at[3] = {position.x, position.y, position.z};
    for (unsigned k = 0; k < 3; ++k)
        if (at[k] < box.minimum[k] - MAP_MARGIN || at[k] > box.maximum[k] + MAP_MARGIN)
            return false;
    return true;
}

bool game_ctrl_u::load_economy(const string& path)
{
    owner_ptr_ret_t<economy_u> loaded = load_economy_file(path);
    if (!loaded) {
        error("Unable to create economy unit!");
        return false;
    }
    if (economy_u* old = economy.get())
        old->set_world(nullptr);
    economy.set(std::move(loaded));
    if (economy_u* career = economy.get())
        career->set_world(this);
    return economy.get() != nullptr;
}

void game_ctrl_u::prime_visibility(const vec3& truck)
{
    kdop_node_t box = kdop_empty();
    kdop_add_point(&box, truck - PRIME_REACH);
    kdop_add_point(&box, truck + PRIME_REACH);
    kdop_add_point(&box, vec3(truck.x - PRIME_REACH.x, truck.y, truck.z + PRIME_REACH.z));
    kdop_add_point(&box, vec3(truck.x + PRIME_REACH.x, truck.y, truck.z - PRIME_REACH.z));
    for (unsigned k = 0; k < VIEW_CLASS_COUNT; ++k) {
        view_bounds[k] = box;
        wide_view_bounds[k] = box;
    }
    if (item_trees[1].root) {
        time_used_ms = 0.0f;
        collect_visible_items();
    }
}

bool game_ctrl_u::start_world_common(const string& folder, const string* map_override,
                                     owner_ptr_t<save_container_u>* container, bool* without_world)
{
    *without_world = false;
    start_report.copy(string::EMPTY);
    start();
    advance_loading();

    string_dyn_t<> info;
    info.printf("%s/info.vkt", folder.c_str());
    owner_ptr_ret_t<unit_base_t> root = load_unit_tree(info, &save_container_u::unit_descriptor);
    if (!root || !root.get() || !root.get()->is_alive()) {
        error("Unable to load the container unit %s", info.c_str());
        error("Unable to restore game state");
        return false;
    }
    container->set(std::move(root));
    save_container_u* record = container->get();
    save_name.copy(record->name);
    // A save names a map under "/map/" and the economy of its own folder; anything else
    // could read any file of the union file system.
    string_dyn_t<> own_economy;
    own_economy.printf("%s/game.vkt", folder.c_str());
    const bool map_used = !map_override || map_override->is_empty();
    if ((map_used && !path_under_map(record->map_path.c_str())) || !(record->economy_path == own_economy)) {
        error("The save container %s names a map or an economy outside its places (%s, %s); it is refused.",
              info.c_str(), record->map_path.c_str(), record->economy_path.c_str());
        error("Unable to restore game state");
        return false;
    }

    const string& map = map_used ? static_cast<const string&>(record->map_path) : *map_override;
    game_proc_t* process = game_proc_t::get();
    if (process)
        game_proc_t::map_file_name_of(&process->map_file_name, map);
    advance_loading();

    load_definitions();
    advance_loading();
    load_vehicle_storages();
    advance_loading();
    load_resource_server(true);
    advance_loading();
    if (process)
        process->get_default_view(&process->view);

    string_dyn_t<> map_file;
    if (process)
        map_file.copy(process->map_file_name);
    else
        game_proc_t::map_file_name_of(&map_file, map);
    if (!load_map_file(map_file)) {
        *without_world = true;
        return true;
    }
    advance_loading();

    traffic.set(owner_ptr_ret_t<traffic_u>(static_cast<traffic_u*>(get_system()->create_unit(traffic_u::unit_descriptor))));
    if (traffic_u* made = traffic.get()) {
        made->controller = this;
        made->load_definitions();
    }
    advance_loading();
    environment.set(create_environment());
    actor.set(create_actor());

    {
        // What the career file had wrong is the first error its load reports.
        load_failure_t failure;
        if (!load_economy(record->economy_path)) {
            start_problem("The save %s is refused: %s", folder.c_str(),
                          failure.text().is_empty() ? "its career file could not be read" : failure.text().c_str());
            return false;
        }
    }
    if (economy_u* career = economy.get())
        if (const resource_server_u* server = resource_server.get())
            for (unsigned i = 0; i < server->cargoes.count(); ++i)
                if (const cargo_permanent_u* cargo = unit_of<cargo_permanent_u>(server->cargoes.get(i)))
                    cargo->validate(*career);
    advance_loading();

    if (vehicle_storage_u* trailers = vehicle_storages[TRAILER_STORAGE].get())
        for (unsigned i = 0; i < trailers->count(); ++i)
            if (trailer_vehicle_data_u* trailer = unit_of<trailer_vehicle_data_u>(trailers->get(i)))
                trailer->resolve_cargos();
    check_map_against_economy();
    return true;
}

void game_ctrl_u::setup_player_actor(const placement_t& start)
{
    game_actor_u* held = actor.get();
    economy_u* career = economy.get();
    player_u* player = career ? career->player.get() : nullptr;
    if (!held || !player) {
        error("Unable to set up the player's truck: the career has no player.");
        return;
    }
    // A new career starts the truck at the start placement; a saved one where the player
    // left it.
    const placement_t& at = career->new_game ? start : player->truck_placement;
    held->setup(player->assigned_truck.get(), player->assigned_trailer.get(), player->assigned_double_trailer.get(),
                at);
}

void game_ctrl_u::finish_world_start(const placement_t& start, const string* player_name, bool truck_to_ground)
{
    reflections_on = game_vars::g_reflection.get_int() != 0;
    if (game_proc_t* process = game_proc_t::get())
        process->apply_reflection_setting();
    world_cube_timer = 0.0f;
    load_police();
    vec3 truck = start.position;
    if (const game_actor_u* held = actor.get())
        if (physics_vehicle_4wheel_u* vehicle = held->live_truck())
            truck = vehicle->get_placement().position;
    prime_visibility(truck);
    // A new career's truck starts wherever the start placement is, so it goes down onto
    // the ground, as does a truck whose saved placement was refused; a restore of a new
    // career gives the player the name the command chose.
    economy_u* career = economy.get();
    if (career && (career->new_game || truck_to_ground))
        if (game_actor_u* held = actor.get())
            if (physics_vehicle_4wheel_u* vehicle = held->live_truck()) {
                vehicle->put_on_ground();
                // A trailer hitched at set-up goes down with the truck: hitching again moves
                // its hook onto the truck's and joins them there, rather than leaving the
                // joint to pull the two together in the first physics steps.
                if (held->is_trailer_attached())
                    held->attach_trailer(false);
            }
    // Wherever the start or the load sets the truck down, on a slope too, it stands there
    // (in neutral, the parking brake on) until the player drives.
    if (game_actor_u* held = actor.get())
        held->set_down_held();
    if (career && career->new_game && player_name)
        if (player_u* player = career->player.get())
            player->name.copy(*player_name);
    advance_loading();
}

bool game_ctrl_u::restore_game(const string& map_override, const string& folder, const string& hq_city,
                               const string& player_name)
{
    message("Trying to restore game state from (%s)...", folder.c_str());
    owner_ptr_t<save_container_u> container;
    bool without_world = false;
    if (!start_world_common(folder, &map_override, &container, &without_world)) {
        if (!start_report.is_empty())
            show_start_report(folder, true);
        return false;
    }
    if (without_world)
        return true;

    // Without a city the career starts at its own garage, or the map's first; a map with no
    // garage at all starts it at the map's start position, never off the map.
    placement_t start(start_position, quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    kdop_link_u* link = hq_city.is_empty() ? default_hq_link() : find_hq_link(hq_city);
    if (!hq_city.is_empty() && !link) {
        error("Unable to find the link to hq %s", hq_city.c_str());
        error("Unable to start in hq");
        return false;
    }
    if (!link) {
        warning("The map has no garage: the career starts at the map's start position.");
        // The truck stands only where there is ground, and the ground lies along the roads:
        // it starts in the lane of the road nearest the start position, facing along it.
        road_spot_t spot;
        if (nearest_road_spot(*this, start_position, start.orientation.get_cartes(), &spot))
            start = spot.placement;
    } else {
        vec3 position, direction;
        if (kdop_item_u* item = link->item.get(); item && item->get_placement(0, &position, &direction)) {
            start.position = position;
            start.orientation.set_cartes(direction);
        }
        if (economy_u* career = economy.get())
            for (unsigned i = 0; i < career->vehicle_pounds.count(); ++i) {
                vehicle_pound_u* pound = unit_of<vehicle_pound_u>(career->vehicle_pounds.get(i));
                if (pound && pound->get_link() == link) {
                    pound->open = true;
                    career->base_hq_pound.set(pound);
                    break;
                }
            }
    }
    start_placement = start;
    const bool refused = refuse_broken_placements(folder, start);
    setup_player_actor(start);
    finish_world_start(start, &player_name, refused);
    if (!start_report.is_empty())
        show_start_report(folder, false);
    return true;
}

}  // namespace morva
