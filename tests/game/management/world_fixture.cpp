// test support: a world container with a stand-in for the buildings item, whose record spells a tree class and two nodes
#include "tests/game/management/world_fixture.h"

#include "game/management/item/buildings_item.h"
#include "game/management/item/item_records.h"

using namespace morva;

namespace morva {

MV_UNIT_DEFINE_NAMED(test_buildings_item_u, "buildings_item_u")

void test_buildings_item_u::destroy()
{
    ends[0].clear();
    ends[1].clear();
    kdop_item_u::destroy();
}

bool test_buildings_item_u::save(file_t& file)
{
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_u8(file, tree) && ok;
    base_ctrl_u* world = base_ctrl_current();
    for (const ref_ptr_t<node_item_u>& end : ends)
        ok = record_write_i32(file, world ? world->get_node_index(end.get()) : -1) && ok;
    return ok;
}

bool test_buildings_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_u8(file, &tree) && ok;
    for (ref_ptr_t<node_item_u>& end : ends) {
        int32_t index = -1;
        const bool read = record_read_i32(file, &index);
        ok = read && item_resolve_node(&end, index, node_base) && ok;
    }
    return ok;
}

void test_buildings_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < 2)
        ends[index] = node;
}

void test_buildings_item_u::update_visibility(bool over_budget)
{
    ++visibility_updates;
    if (over_budget)
        ++over_budget_updates;
}

void test_buildings_item_u::set_box(const vec3& low, const vec3& high)
{
    kdop_set_empty(&bounds);
    for (int corner = 0; corner < 8; ++corner)
        kdop_add_point(&bounds, vec3(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                     corner & 4 ? high.z : low.z));
}

}  // namespace morva

void world_fixture_t::SetUp()
{
    map_item_fixture_t::SetUp();
    // The stand-in takes the buildings item's unit name while these tests still use it.
    usystem->get_bank().unregister_class(buildings_item_u::unit_descriptor);
    ASSERT_TRUE(usystem->get_bank().register_class(test_buildings_item_u::unit_descriptor));
}

void world_fixture_t::TearDown()
{
    world.clear();
    unit_system_t::clean_garbage();
    usystem->get_bank().unregister_class(test_buildings_item_u::unit_descriptor);
    usystem->get_bank().register_class(buildings_item_u::unit_descriptor);
    map_item_fixture_t::TearDown();
}

test_buildings_item_u* world_fixture_t::add_building(uint8_t tree, const vec3& low, const vec3& high)
{
    const unsigned index = world->items.count();
    EXPECT_TRUE(world->items.resize(index + 1));
    world->items.last().set(make<test_buildings_item_u>());
    auto* item = static_cast<test_buildings_item_u*>(world->items.get(index));
    item->set_item_index(index);
    item->tree = tree;
    item->set_box(low, high);
    return item;
}
