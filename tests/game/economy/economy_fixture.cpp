// test support: an economy in the real host's unit system with its classes, sounds and the game controller as its world
#include "tests/game/economy/economy_fixture.h"

#include "drivers/sndcommon/snd_common.h"
#include "game/actors/game_actor.h"
#include "game/scene/environment.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/vehicle/vehicle_storage.h"
#include "morvane/snd_host.h"
#include "mvshared/bindery/bindery.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"

using namespace morva;

MV_UNIT_DEFINE(economy_test_ctrl_u)

bool economy_test_ctrl_u::get_hud_state(economy_hud_state_t* out) const
{
    if (has_hud)
        *out = hud;
    return has_hud;
}

void economy_test_ctrl_u::apply_hud_state(const economy_hud_state_t& state)
{
    ++hud_applied;
    if (has_hud)
        hud = state;
}

bool economy_test_ctrl_u::get_police_state(economy_police_state_t* out) const
{
    if (has_police)
        *out = police;
    return has_police;
}

bool economy_test_ctrl_u::apply_police_state(const economy_police_state_t& state)
{
    ++police_applied;
    if (!has_police)
        return false;
    police = state;
    return true;
}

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
    for (const unit_descriptor_t* type :
         {&kdop_link_u::unit_descriptor, &city_data_u::unit_descriptor, &parking_item_u::unit_descriptor})
        bank->register_class(*type);
    world.set(usystem->create_unit(economy_test_ctrl_u::unit_descriptor));
    ASSERT_TRUE(world);
    world->environment.set(world->create_environment());
    world->actor.set(world->create_actor());
    ASSERT_TRUE(world->environment && world->actor);
}

void economy_fixture_t::TearDown()
{
    economy.clear();
    world.clear();
    m_held.clear();
    unit_system_t::clean_garbage();
    for (const unit_descriptor_t* type :
         {&kdop_link_u::unit_descriptor, &city_data_u::unit_descriptor, &parking_item_u::unit_descriptor})
        bank->unregister_class(*type);
    bindery_t bindery(BINDERY_UNREGISTER);
    register_economy_units(bindery);
    register_vehicle_data_units(bindery);
    snd_teardown();
    unit_system_t::clean_garbage();
    mm_fixture_t::TearDown();
}

economy_u* economy_fixture_t::make_economy(bool with_world)
{
    economy.set(usystem->create_unit(economy_u::unit_descriptor));
    economy_u* e = economy.get();
    e->bank.set(usystem->create_unit(bank_u::unit_descriptor));
    e->player.set(usystem->create_unit(player_u::unit_descriptor));
    e->game_log.set(usystem->create_unit(game_log_u::unit_descriptor));
    e->restore_links();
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
    if (definition_name)
        definition->name = definition_name;
    vehicle_u* vehicle = static_cast<vehicle_u*>(usystem->create_unit(vehicle_u::unit_descriptor));
    vehicle->permanent_vehicle_data.set(definition);
    return vehicle;
}

vehicle_u* economy_fixture_t::give_truck(uint32_t price)
{
    vehicle_u* vehicle = new_vehicle(price);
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
    if (const game_log_u* log = economy ? economy->game_log.get() : nullptr)
        for (unsigned i = 0; i < log->messages.count(); ++i)
            lines.push_back(log->messages[i].c_str());
    return lines;
}
