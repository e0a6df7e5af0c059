// test support: the career's map items in a game controller with the player's sample truck, a career and a recording services panel
#include "tests/game/management/item/career_item_fixture.h"

#include <cstdio>

#include "game/economy/bank.h"
#include "game/economy/game_log.h"
#include "game/economy/player.h"
#include "game/economy/police.h"
#include "game/management/item/items.h"
#include "mvshared/bindery/bindery.h"

using namespace morva;

MV_UNIT_DEFINE(career_test_ctrl_u)

void recording_display_t::show_service_hint(uint32_t k)
{
    calls.push_back("hint " + std::to_string(k));
    // Kept for get_service_kind, which reports the last hint shown, or 0 once it is hidden.
    kind = k;
}

void recording_display_t::hide_service_hint()
{
    calls.push_back("hide");
    kind = 0;
}

void recording_display_t::show_service_prompt(const char* text, bool show)
{
    // A null text is recorded as an empty one, since a std::string cannot be made from a null
    // pointer.
    calls.push_back(std::string("prompt ") + (show ? "1 " : "0 ") + (text ? text : ""));
}

void recording_display_t::show_gas_station_prompt(float price)
{
    char text[32];
    std::snprintf(text, sizeof text, "gas %.2f", double(price));
    calls.push_back(text);
}

bool recording_display_t::called(const std::string& line) const
{
    // The whole line must match: "hint 2" does not find "hint 20".
    for (const std::string& call : calls)
        if (call == line)
            return true;
    return false;
}

void career_item_fixture_t::SetUp()
{
    actor_fixture_t::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the world is used.
    if (HasFatalFailure())
        return;
    bindery_t bindery(BINDERY_REGISTER);
    ASSERT_TRUE(register_map_item_units(bindery)) << messages.all();
    ctrl()->display = &display;
    ASSERT_NE(make_career(1), nullptr);
}

void career_item_fixture_t::TearDown()
{
    // GoogleTest runs TearDown even when SetUp failed, so there may be no world to empty.
    if (world) {
        ctrl()->display = nullptr;
        // The lists that refer to items are emptied before the items themselves go.
        world->registered_items.clear();
        world->clear_active_items();
        world->items.clear();
        world->nodes.clear();
        ctrl()->economy.clear();
        ctrl()->police.clear();
    }
    unit_system_t::clean_garbage();
    {
        // The classes are unregistered only after their units have been cleared and collected. The
        // block ends the bindery before the base teardown starts.
        bindery_t bindery(BINDERY_UNREGISTER);
        register_map_item_units(bindery);
    }
    actor_fixture_t::TearDown();
}

economy_u* career_item_fixture_t::make_career(uint32_t difficulty)
{
    game_ctrl_u* game = ctrl();
    game->economy.set(usystem->create_unit(economy_u::unit_descriptor));
    economy_u* e = game->economy.get();
    if (!e)
        return nullptr;
    e->bank.set(usystem->create_unit(bank_u::unit_descriptor));
    e->player.set(usystem->create_unit(player_u::unit_descriptor));
    e->game_log.set(usystem->create_unit(game_log_u::unit_descriptor));
    e->difficulty_level = difficulty;
    e->restore_links();
    e->set_world(game);
    e->bank->money_account = 1000;
    game->police.set(usystem->create_unit(police_ctrl_u::unit_descriptor));
    if (police_ctrl_u* police = game->police.get()) {
        // Career and police are linked both ways, so a new career needs a new police unit that
        // points back to it.
        police->set_economy(e);
        e->set_police(police);
    }
    career = e;
    return e;
}

node_item_u* career_item_fixture_t::add_node(const vec3& position)
{
    // The count before growing is the index of the new last place, so the first node gets 0.
    const unsigned index = world->nodes.count();
    world->nodes.resize(index + 1);
    world->nodes.last().set(usystem->create_unit(node_item_u::unit_descriptor));
    node_item_u* node = world->nodes.get(index);
    node->set_node_index(index);
    node->position = position;
    return node;
}

vec3 career_item_fixture_t::from_truck(const vec3& offset) const
{
    return actor->get_vehicle_placement().position + offset;
}

void career_item_fixture_t::set_speed(float speed)
{
    truck()->speed = speed;
}
