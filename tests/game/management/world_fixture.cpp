// test support: a world container holding real map items of each tree class, two of which count the world's calls on them
#include "tests/game/management/world_fixture.h"

#include "game/management/item/kdop_bounds.h"

using namespace morva;

namespace morva {

// Builds a world whose items report how often the world calls them. Each counting class raises its
// own counter and then hands the call to its real base class, so the item still does its normal
// work. SetUp registers both classes with the unit bank before a test makes an item, and TearDown
// empties the world before it unregisters them.
MV_UNIT_DEFINE(counted_row_u)
MV_UNIT_DEFINE(counted_area_u)

namespace {

void count_visibility(item_calls_t& calls, bool over_budget)
{
    // An over-budget call raises both counters, so two plain calls and one over budget leave 3 and
    // 1.
    ++calls.visibility_updates;
    if (over_budget)
        ++calls.over_budget_updates;
}

}  // namespace

void counted_row_u::update()
{
    ++calls.updates;
    buildings_item_u::update();
}

void counted_row_u::update_visibility(bool over_budget)
{
    count_visibility(calls, over_budget);
    buildings_item_u::update_visibility(over_budget);
}

void counted_row_u::create_segment()
{
    ++calls.segment_requests;
    buildings_item_u::create_segment();
}

void counted_area_u::update()
{
    ++calls.updates;
    no_weather_item_u::update();
}

void counted_area_u::update_visibility(bool over_budget)
{
    count_visibility(calls, over_budget);
    no_weather_item_u::update_visibility(over_budget);
}

void counted_area_u::create_segment()
{
    ++calls.segment_requests;
    no_weather_item_u::create_segment();
}

}  // namespace morva

namespace {

const unit_descriptor_t* const counted[] = {&counted_row_u::unit_descriptor, &counted_area_u::unit_descriptor};

}  // namespace

void world_fixture_t::SetUp()
{
    map_item_fixture_t::SetUp();
    for (const unit_descriptor_t* type : counted)
        ASSERT_TRUE(usystem->get_bank().register_class(*type));
}

void world_fixture_t::TearDown()
{
    // The items have to go while their classes are still registered, so the world is cleared and
    // the garbage collected before unregister_class.
    world.clear();
    unit_system_t::clean_garbage();
    for (const unit_descriptor_t* type : counted)
        usystem->get_bank().unregister_class(*type);
    map_item_fixture_t::TearDown();
}

kdop_item_u* world_fixture_t::add_item(uint8_t tree, const vec3& low, const vec3& high)
{
    const unsigned index = world->items.count();
    EXPECT_TRUE(world->items.resize(index + 1));
    if (tree == 0)
        world->items.last().set(make<counted_row_u>());
    else if (tree == 1)
        world->items.last().set(make<counted_area_u>());
    else
        world->items.last().set(make<cut_plane_item_u>());
    kdop_item_u* item = world->items.get(index);
    EXPECT_EQ(item->get_tree_index(), tree);
    item->set_item_index(index);
    kdop_set_empty(&item->bounds);
    // Bits 0, 1 and 2 of the corner number pick high over low for x, y and z, so corner 5 is
    // (high.x, low.y, high.z). Low and high alone are not enough, as the bounds also have diagonal
    // axes: for a box from (0, 0, 0) to (2, 2, 2) both give x - z = 0, while other corners give -2
    // and 2.
    for (int corner = 0; corner < 8; ++corner)
        kdop_add_point(&item->bounds, vec3(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                           corner & 4 ? high.z : low.z));
    return item;
}

counted_row_u* world_fixture_t::add_row_box(const vec3& low, const vec3& high)
{
    return static_cast<counted_row_u*>(add_item(0, low, high));
}

item_calls_t* world_fixture_t::calls_of(kdop_item_u* item)
{
    if (unit_system_t::inherits_from(item->get_descriptor(), &counted_row_u::unit_descriptor))
        return &static_cast<counted_row_u*>(item)->calls;
    if (unit_system_t::inherits_from(item->get_descriptor(), &counted_area_u::unit_descriptor))
        return &static_cast<counted_area_u*>(item)->calls;
    return nullptr;
}
