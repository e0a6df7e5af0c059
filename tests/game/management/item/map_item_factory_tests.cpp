// map item tests: the update request, the item factory, unit tokens, registered items and the world's nodes
#include <gtest/gtest.h>

#include "game/management/item/animated_model_item.h"
#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/management/item/map_item_fixture.h"

using namespace morva;

namespace morva {

// A class that is no map item, registered under a map item's type name.
class test_not_an_item_u : public unit_t {
    MV_UNIT_CLASS(test_not_an_item_u, unit_t)
};

// The real city item class goes by this name too, so the test that uses this class takes the real
// one out of the bank first.
MV_UNIT_DEFINE_NAMED(test_not_an_item_u, "city_item_u")

}  // namespace morva

namespace {

using map_factory_test_t = map_item_fixture_t;

TEST_F(map_factory_test_t, request_update_queues_an_item_once_until_the_list_is_cleared)
{
    owner_ptr_t<prefab_item_u> item(make<prefab_item_u>());
    item->request_update();
    item->request_update();
    ASSERT_EQ(world->active_items.count(), 1u);
    EXPECT_EQ(world->active_items.get(0), item.get());
    // Comparing the whole state, not one bit, also shows that queuing sets no other flag.
    EXPECT_EQ(item->state, uint32_t(KIS_UPDATE_QUEUED));

    world->clear_active_items();
    EXPECT_EQ(world->active_items.count(), 0u);
    // Clearing the list has to reset the flag as well; an item still marked as queued would have
    // its next request ignored.
    EXPECT_EQ(item->state, 0u);
    item->request_update();
    EXPECT_EQ(world->active_items.count(), 1u);
    world->clear_active_items();

    // Without a world nothing is queued, so the item asks again once there is one.
    world.clear();
    item->request_update();
    EXPECT_EQ(item->state, 0u);
}

TEST_F(map_factory_test_t, the_factory_creates_only_registered_classes_of_its_table)
{
    for (uint32_t type : {0u, 9u, 12u, 16u, 0xFFFFFFFFu}) {
        // Emptied in each round, since a message left from the round before would satisfy the
        // check below.
        messages.entries.clear();
        EXPECT_FALSE(create_item_by_type(type)) << type;
        EXPECT_TRUE(messages.has("Unsupported item type !")) << type;
    }
    // A class under an item's name that is no map item is not made either.
    usystem->get_bank().unregister_class(city_item_u::unit_descriptor);
    ASSERT_TRUE(usystem->get_bank().register_class(test_not_an_item_u::unit_descriptor));
    messages.entries.clear();
    EXPECT_FALSE(create_item_by_type(KIT_city));
    EXPECT_TRUE(messages.has("Unsupported item type !"));
    // The classes are swapped back in the reverse order, so the name is free again when the real
    // class returns and the bank is as SetUp left it.
    usystem->get_bank().unregister_class(test_not_an_item_u::unit_descriptor);
    ASSERT_TRUE(usystem->get_bank().register_class(city_item_u::unit_descriptor));

    messages.entries.clear();
    owner_ptr_ret_t<kdop_item_u> animated = create_item_by_type(KIT_animated_model);
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated.get()->get_descriptor(), &animated_model_item_u::unit_descriptor);
    EXPECT_EQ(animated.get()->get_type(), uint32_t(KIT_animated_model));
    owner_ptr_ret_t<kdop_item_u> road = create_item_by_type(KIT_road);
    ASSERT_TRUE(road);
    EXPECT_EQ(road.get()->get_descriptor(), &road_item_u::unit_descriptor);
    // Covers both creations above, as the messages were last emptied before them.
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
    EXPECT_STREQ(item_type_name(KIT_hq), "hq_item");
    EXPECT_EQ(item_type_name(12), nullptr);
}

// A name without a dot is used whole. In "a.b.c" the part after the first dot is "b.c", which
// still holds a dot and cannot become a token.
TEST_F(map_factory_test_t, units_become_the_token_of_their_name_after_the_first_dot)
{
    struct {
        const char* name;
        bool valid;
        const char* token_text;
    } const cases[] = {
        {"city.testville", true, "testville"},
        {"testville", true, "testville"},
        {"a.b.c", false, nullptr},
    };
    for (const auto& c : cases) {
        owner_ptr_t<road_data_u> unit(make<road_data_u>());
        ASSERT_TRUE(unit->set_name(string(c.name))) << c.name;
        // The 7 is a marker: finding it unchanged after a failure shows that the output is written
        // only on success.
        token_t t = 7;
        EXPECT_EQ(unit_to_token(&t, unit.get()), c.valid) << c.name;
        if (c.valid)
            EXPECT_EQ(t, token(c.token_text)) << c.name;
        else
            EXPECT_EQ(t, 7u) << c.name;
    }
    token_t t = 7;
    // No unit is a valid input with the token 0, so callers must tell failure by the return value
    // and not by a zero token.
    EXPECT_TRUE(unit_to_token(&t, nullptr));
    EXPECT_EQ(t, 0u);
}

TEST_F(map_factory_test_t, tokens_find_units_under_a_prefix)
{
    owner_ptr_t<city_data_u> city(make<city_data_u>());
    ASSERT_TRUE(city->set_name(string("city.testville")));
    EXPECT_EQ(token_to_unit(token("testville"), string("city")), city.get());
    // Token 0 means no unit, so it gives null quietly, whereas the unknown name further down gives
    // null with a message. The name looked up is the prefix, a dot and the token's text.
    EXPECT_EQ(token_to_unit(0, string("city")), nullptr);
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
    EXPECT_EQ(token_to_unit(token("nowhere"), string("city")), nullptr);
    EXPECT_TRUE(messages.has("Unable to find unit: city.nowhere"));
}

TEST_F(map_factory_test_t, a_named_link_finds_its_item_until_it_is_destroyed)
{
    owner_ptr_t<test_logic_item_u> hq(make<test_logic_item_u>());
    owner_ptr_t<kdop_link_u> link(make<kdop_link_u>());
    ASSERT_TRUE(link->set_name(string("kdop_link.hq.testville")));
    link->item = hq.get();
    unit_t* found = unit_system_t::find_unit(string("kdop_link.hq.testville"));
    ASSERT_EQ(found, link.get());
    EXPECT_EQ(static_cast<kdop_link_u*>(found)->item.get(), hq.get());
    // One reference is the owner's and the other is the link's, so a link adds to the count of the
    // item it names.
    EXPECT_EQ(hq->get_ref_count(), 2u);
    link.clear();
    // The name must be gone as soon as the link is destroyed, without waiting for the garbage to
    // be emptied.
    EXPECT_EQ(unit_system_t::find_unit(string("kdop_link.hq.testville")), nullptr);
    EXPECT_EQ(hq->get_ref_count(), 1u);
}

TEST_F(map_factory_test_t, a_tick_answering_false_removes_only_that_item)
{
    owner_ptr_t<test_logic_item_u> items[4];
    for (auto& item : items) {
        item.set(make<test_logic_item_u>());
        world->register_item(item.get());
        EXPECT_EQ(item->registered, 1u);
    }
    // Items 1 and 3 cover a removal from the middle and one at the very end. Item 2 has to move
    // down to index 1 without missing its tick or being ticked twice.
    items[1]->keep = false;
    items[3]->keep = false;
    world->tick_registered_items();
    ASSERT_EQ(world->registered_items.count(), 2u);
    EXPECT_EQ(world->registered_items.get(0), items[0].get());
    EXPECT_EQ(world->registered_items.get(1), items[2].get());
    EXPECT_EQ(items[1]->registered, 0u);
    EXPECT_EQ(items[3]->registered, 0u);
    EXPECT_EQ(items[2]->registered, 1u);
    // The two removed items count as well: each had the one tick in which it answered false.
    for (auto& item : items)
        EXPECT_EQ(item->ticks, 1u);

    // A registered item destroyed by its owner leaves the list on the next pass.
    items[2].clear();
    world->tick_registered_items();
    ASSERT_EQ(world->registered_items.count(), 1u);
    EXPECT_EQ(items[0]->ticks, 2u);
}

TEST_F(map_factory_test_t, the_item_registered_last_answers_for_its_type)
{
    owner_ptr_t<test_logic_item_u> first(make<test_logic_item_u>());
    owner_ptr_t<test_logic_item_u> parking(make<test_logic_item_u>());
    owner_ptr_t<test_logic_item_u> second(make<test_logic_item_u>());
    parking->type = KIT_parking;
    world->register_item(first.get());
    world->register_item(parking.get());
    world->register_item(second.get());
    // Both first and second have the default type KIT_company, so the type alone does not decide
    // and the later registration wins. The parking item between them shows that other types are
    // passed over.
    EXPECT_EQ(world->find_registered_item(KIT_company), second.get());
    EXPECT_EQ(world->find_registered_item(KIT_parking), parking.get());
    EXPECT_EQ(world->find_registered_item(KIT_hq), nullptr);
}

TEST_F(map_factory_test_t, nodes_within_a_tenth_of_a_metre_are_found_first_in_array_order)
{
    node_item_u* origin = add_node(vec3(0, 0, 0));
    // The point is 0.05 m from the origin, within the limit, so the existing node is returned and
    // no new one is added.
    EXPECT_EQ(world->find_or_create_node(vec3(0.05f, 0, 0)).get(), origin);
    EXPECT_EQ(world->nodes.count(), 1u);

    // At 0.2 m no node is near enough. The new one is appended to the array and stands exactly at
    // the requested position.
    ref_ptr_t<node_item_u> fresh = world->find_or_create_node(vec3(0, 0.2f, 0));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.get(), origin);
    EXPECT_EQ(world->nodes.count(), 2u);
    EXPECT_EQ(world->nodes.get(1), fresh.get());
    EXPECT_EQ(fresh->position, vec3(0, 0.2f, 0));

    // Two nodes 0.08 m apart (as a map file may hold them): a point between them gets the first.
    node_item_u* near = add_node(vec3(0.08f, 0, 0));
    EXPECT_EQ(world->find_or_create_node(vec3(0.04f, 0, 0)).get(), origin);
    // This point is 0.12 m from the origin, beyond the limit, but 0.04 m from the second node, so
    // the first in the array is passed over.
    EXPECT_EQ(world->find_or_create_node(vec3(0.12f, 0, 0)).get(), near);
    EXPECT_EQ(world->nodes.count(), 3u);
}

TEST_F(map_factory_test_t, indices_of_nothing_are_minus_one)
{
    EXPECT_EQ(world->get_item_index(nullptr), -1);
    EXPECT_EQ(world->get_node_index(nullptr), -1);
    add_items(3);
    EXPECT_EQ(world->get_item_index(world->items.get(2)), 2);
    owner_ptr_t<node_item_u> node(make<node_item_u>());
    // The node was never added to the world, so the answer can only come from the index stored in
    // the node itself, not from a search of the array.
    node->set_node_index(0x123456);
    EXPECT_EQ(world->get_node_index(node.get()), 0x123456);
}

TEST_F(map_factory_test_t, destroying_a_world_leaves_no_current_controller)
{
    // A new controller makes itself the current one, taking over from the fixture's world.
    owner_ptr_t<base_ctrl_u> later(make<base_ctrl_u>());
    EXPECT_EQ(current_controller, later.get());
    EXPECT_EQ(base_ctrl_current(), later.get());
    world.clear();
    unit_system_t::clean_garbage();
    // The pointer is null although the later controller is still alive, so destroying either one
    // leaves none current.
    EXPECT_EQ(current_controller, nullptr);
    later.clear();
}

TEST_F(map_factory_test_t, the_abstract_item_classes_stop_the_program)
{
    // With this style gtest starts the test program afresh for each death test instead of only
    // forking it, which is sturdier when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    owner_ptr_t<test_logic_item_u> item(make<test_logic_item_u>());
    // The qualified call bypasses virtual dispatch and so reaches the base class's own clone.
    // EXPECT_DEATH matches its pattern against the child's error output, which is why a console
    // for messages is set up inside the statement.
    EXPECT_DEATH(
        {
            message_stdio_t console;
            item->kdop_item_u::clone();
        },
        "Can not clone instance of abstract class kdop_item_u\\.");
    EXPECT_DEATH(
        {
            message_stdio_t console;
            item->registrable_item_u::clone();
        },
        "Can not clone instance of abstract class registrable_item_u\\.");
    EXPECT_DEATH(
        {
            message_stdio_t console;
            item->ai_plan_route(nullptr);
        },
        "Pure virtual method!");
}

}  // namespace
