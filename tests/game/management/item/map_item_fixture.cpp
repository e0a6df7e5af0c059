// test support: map items in the real host with a world container, and stand-ins for item classes still to come
#include "tests/game/management/item/map_item_fixture.h"

#include "mvshared/bindery/bindery.h"

using namespace morva;

namespace morva {

// Builds and takes down the host in which the map item tests run, and fills its world with items
// and nodes. SetUp registers the classes before it creates the world, and TearDown goes the
// opposite way. The helpers append to the world's arrays and keep each stored index equal to the
// array position.
MV_UNIT_DEFINE(test_logic_item_u)

}  // namespace morva

namespace {

const unit_descriptor_t* const stand_ins[] = {&test_logic_item_u::unit_descriptor};

}  // namespace

void map_item_fixture_t::SetUp()
{
    model_fixture_t::SetUp();
    bindery_t bindery(BINDERY_REGISTER);
    ASSERT_TRUE(register_map_item_units(bindery));
    for (const unit_descriptor_t* type : stand_ins)
        ASSERT_TRUE(usystem->get_bank().register_class(*type));
    world.set(make<base_ctrl_u>());
    ASSERT_TRUE(world);
    ASSERT_EQ(current_controller, world.get());
}

void map_item_fixture_t::TearDown()
{
    world.clear();
    // Destroyed units keep their memory until this call, so it has to come before their classes
    // are unregistered.
    unit_system_t::clean_garbage();
    EXPECT_EQ(current_controller, nullptr);
    for (const unit_descriptor_t* type : stand_ins)
        usystem->get_bank().unregister_class(*type);
    bindery_t bindery(BINDERY_UNREGISTER);
    register_map_item_units(bindery);
    model_fixture_t::TearDown();
}

void map_item_fixture_t::add_items(unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        const unsigned index = world->items.count();
        ASSERT_TRUE(world->items.resize(index + 1));
        world->items.last().set(make<prefab_item_u>());
        // A fresh item does not know its place, and index lookups depend on this number.
        world->items.get(index)->set_item_index(index);
    }
}

void map_item_fixture_t::add_nodes(unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        const unsigned index = world->nodes.count();
        ASSERT_TRUE(world->nodes.resize(index + 1));
        world->nodes.last().set(make<node_item_u>());
        world->nodes.get(index)->set_node_index(index);
    }
}

node_item_u* map_item_fixture_t::add_node(const vec3& position)
{
    add_nodes(1);
    // The new node is the last in the array.
    node_item_u* node = world->nodes.get(world->nodes.count() - 1);
    node->position = position;
    return node;
}
