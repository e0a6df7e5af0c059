// test support: map items in the real host with a world container, and stand-ins for item classes still to come
#include "tests/game/map_item_fixture.h"

#include "game/management/item/item_records.h"
#include "mvshared/bindery/bindery.h"

using namespace morva;

namespace morva {

MV_UNIT_DEFINE_NAMED(test_edge_item_u, "road_item_u")
MV_UNIT_DEFINE_NAMED(test_prefab_item_u, "prefab_item_u")
MV_UNIT_DEFINE_NAMED(test_anim_item_u, "animated_model_item_u")
MV_UNIT_DEFINE(test_logic_item_u)

}  // namespace morva

namespace {

const unit_descriptor_t* const stand_ins[] = {&test_edge_item_u::unit_descriptor, &test_prefab_item_u::unit_descriptor,
                                              &test_anim_item_u::unit_descriptor, &test_logic_item_u::unit_descriptor};

}  // namespace

void test_edge_item_u::destroy()
{
    ends[0].clear();
    ends[1].clear();
    kdop_item_u::destroy();
}

bool test_edge_item_u::save(file_t& file)
{
    // The type goes in front of the base record, while load starts with the base record, so
    // whoever calls load has to read the type first.
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    for (const ref_ptr_t<node_item_u>& end : ends) {
        base_ctrl_u* world = base_ctrl_current();
        // An end is stored as its node's index in the current world, or -1 without a world. The
        // write stands before && ok, so it still runs after an earlier failure.
        ok = record_write_i32(file, world ? world->get_node_index(end.get()) : -1) && ok;
    }
    return ok;
}

bool test_edge_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    for (ref_ptr_t<node_item_u>& end : ends) {
        int32_t index = -1;
        const bool read = record_read_i32(file, &index);
        // The index is resolved only if it was read. With ok tested last, the second end is still
        // read when the first one failed, and the result stays false.
        ok = read && item_resolve_node(&end, index, node_base) && ok;
    }
    return ok;
}

void test_edge_item_u::link_nodes(node_item_u* a, node_item_u* b)
{
    ends[0] = a;
    ends[1] = b;
    link_edge(a, b);
}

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
    unit_system_t::clean_garbage();
    // A null controller shows that the world was really destroyed, which must happen before its
    // class is unregistered.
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
        world->items.last().set(make<test_prefab_item_u>());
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
    node_item_u* node = world->nodes.get(world->nodes.count() - 1);
    node->position = position;
    return node;
}
