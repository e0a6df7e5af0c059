// test support: an economy in the real host's unit system with its classes, sounds and the game controller as its world
#include "tests/game/economy/economy_fixture.h"

#include "drivers/sndcommon/snd_common.h"
#include "game/actors/game_actor.h"
#include "game/scene/environment.h"
#include "game/management/item/item_data.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_link.h"
#include "game/management/resource_server.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/vehicle_storage.h"
#include "morvane/snd_host.h"
#include "mvshared/bindery/bindery.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"
#include "tools/mapgen/map_build.h"

using namespace morva;

// Builds and takes down the surroundings that the economy tests share, and offers helpers to fill
// them. SetUp binds the host, starts the sound, registers the unit classes and then creates the
// controller that serves as the world; TearDown releases the units before it unregisters their
// classes. A test calls make_economy first, because the helpers that give vehicles work on its
// player. Cities are written as map source text and built into the world by the map generator,
// while the resource server owns the city units.
void economy_fixture_t::SetUp()
{
    mm_fixture_t::SetUp();
    usystem->set_default();
    game_bind_host(plat::dl_program());
    snd_common_init(plat::dl_program());
    snd_setup();
    bindery_t bindery(BINDERY_REGISTER);
    register_vehicle_data_units(bindery);
    register_economy_units(bindery);
    // An ASSERT leaves just this function, so a derived SetUp has to ask HasFatalFailure before it
    // goes on.
    ASSERT_TRUE(register_map_item_units(bindery));
    register_traffic_units(bindery);
    bank->register_class(resource_server_u::unit_descriptor);
    // Units are created from here on, after the classes they are made from have been registered.
    world.set(usystem->create_unit(economy_test_ctrl_u::unit_descriptor));
    ASSERT_TRUE(world);
    world->environment.set(world->create_environment());
    world->actor.set(world->create_actor());
    world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(world->environment && world->actor && world->resource_server);
}

void economy_fixture_t::TearDown()
{
    // The economy goes before the world it may point to.
    economy.clear();
    // SetUp may have stopped before the world was made.
    if (world)
        world->clear_map();
    world.clear();
    m_held.clear();
    // Destroys the released units while their classes are still registered.
    unit_system_t::clean_garbage();
    bank->unregister_class(resource_server_u::unit_descriptor);
    bindery_t bindery(BINDERY_UNREGISTER);
    // The groups leave in the reverse of the order in which SetUp registered them.
    register_traffic_units(bindery);
    register_map_item_units(bindery);
    register_economy_units(bindery);
    register_vehicle_data_units(bindery);
    snd_teardown();
    unit_system_t::clean_garbage();
    mm_fixture_t::TearDown();
}

economy_u* economy_fixture_t::make_economy(bool with_world)
{
    // A second call in the same test replaces the economy, and pointers into the earlier one must
    // not be used after it.
    economy.set(usystem->create_unit(economy_u::unit_descriptor));
    economy_u* e = economy.get();
    e->bank.set(usystem->create_unit(bank_u::unit_descriptor));
    e->player.set(usystem->create_unit(player_u::unit_descriptor));
    e->game_log.set(usystem->create_unit(game_log_u::unit_descriptor));
    // Comes after the bank, player and log are in place, since it connects the parts that exist at
    // this point.
    e->restore_links();
    // Without a world the economy is in the state of a career that has just been read from a file.
    if (with_world)
        e->set_world(world.get());
    return e;
}

driveable_vehicle_data_u* economy_fixture_t::make_definition(uint32_t price, const char* name)
{
    driveable_vehicle_data_u* definition = make<driveable_vehicle_data_u>(name);
    definition->price = price;
    return definition;
}

vehicle_u* economy_fixture_t::new_vehicle(uint32_t price, const char* definition_name)
{
    driveable_vehicle_data_u* definition = make_definition(price);
    // Changes the definition's name field and not the name of the unit, which make_definition has
    // already set.
    if (definition_name)
        definition->name = definition_name;
    vehicle_u* vehicle = static_cast<vehicle_u*>(usystem->create_unit(vehicle_u::unit_descriptor));
    vehicle->permanent_vehicle_data.set(definition);
    return vehicle;
}

vehicle_u* economy_fixture_t::give_truck(uint32_t price)
{
    vehicle_u* vehicle = new_vehicle(price);
    // The check isn't fatal, so the vehicle is returned even if the player refused it.
    EXPECT_TRUE(economy->player->add_truck(vehicle));
    return vehicle;
}

vehicle_u* economy_fixture_t::give_trailer(uint32_t price, const char* definition_name)
{
    vehicle_u* vehicle = new_vehicle(price, definition_name);
    EXPECT_TRUE(economy->player->add_trailer(vehicle));
    return vehicle;
}

void economy_fixture_t::add_city(const char* token, const char* display_name)
{
    std::string name = std::string("city.") + token;
    city_data_u* city = make<city_data_u>(name.c_str());
    city->city_name = display_name;
}

bool economy_fixture_t::place_cities(const std::vector<city_place_t>& cities, const std::string& more)
{
    // The new cities replace the earlier map instead of being added to it, so a test can move them
    // by calling this again.
    world->clear_map();
    resource_server_u* server = world->resource_server.get();
    std::string text;
    for (const city_place_t& c : cities) {
        // The resource server owns the city units, as the ones it loads; a city placed again
        // keeps its unit.
        const std::string name = std::string("city.") + c.token;
        unit_base_t* unit = unit_system_t::find_unit(string(name.c_str()));
        bool served = false;
        for (unsigned i = 0; i < server->cities.count(); ++i)
            served = served || server->cities.get(i) == unit;
        if (!served) {
            // The unit exists but the server doesn't own it, for example after add_city with the
            // same token. A second unit can't take that name, so the call fails with a message.
            if (unit) {
                ADD_FAILURE() << name << " is held elsewhere";
                return false;
            }
            auto* city = static_cast<city_data_u*>(usystem->create_unit(city_data_u::unit_descriptor));
            if (!city || !city->set_name(name.c_str()) || !server->cities.resize(server->cities.count() + 1))
                return false;
            city->city_name = c.display_name;
            server->cities.last().set(city);
        }
        // Nodes and items share their names: the node takes the token, the item "<token>_area".
        char line[200];
        // For testville at the origin this gives "node testville 0 0 0" and "item city_item
        // testville_area nodes=testville city=testville".
        snprintf(line, sizeof line, "node %s %g %g %g\nitem city_item %s_area nodes=%s city=%s\n", c.token,
                 double(c.at.x), double(c.at.y), double(c.at.z), c.token, c.token, c.token);
        text += line;
    }
    text += more;
    mapgen::map_source_t source;
    // The map is built only if the text could be parsed. The result is also returned, so that a
    // caller can stop its test on it.
    const bool built = mapgen::parse_map_source("economy.mts", text, mapgen::known_kinds(), source) &&
                       mapgen::build_map(source, *world.get());
    EXPECT_TRUE(built) << messages.all();
    return built;
}

bool economy_fixture_t::place_sample_cities(const vec3& riverton, const vec3& hillcrest)
{
    // Testville stays at the origin, so the two arguments are also the distances from it.
    return place_cities({{"testville", "Testville", vec3(0.0f, 0.0f, 0.0f)},
                         {"riverton", "Riverton", riverton},
                         {"hillcrest", "Hillcrest", hillcrest}});
}

// The link is found by its name, and the number of nodes sets how much room a parking there has.
parking_item_u* economy_fixture_t::add_link(const char* link_name, uint32_t nodes)
{
    parking_item_u* item = make<parking_item_u>();
    item->nodes.resize(nodes);
    kdop_link_u* link = make<kdop_link_u>(link_name);
    link->item.set(item);
    return item;
}

std::vector<std::string> economy_fixture_t::log_lines() const
{
    std::vector<std::string> lines;
    // Without an economy or a log the result is empty, so tests can call this at any time.
    if (const game_log_u* log = economy ? economy->game_log.get() : nullptr)
        for (unsigned i = 0; i < log->messages.count(); ++i)
            lines.push_back(log->messages[i].c_str());
    return lines;
}
