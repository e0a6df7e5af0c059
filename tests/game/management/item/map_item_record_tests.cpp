// map item tests: the base record and the node record in the binary map, node and item indices across files
#include <gtest/gtest.h>

#include "game/management/item/kdop_bounds.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace {

using map_record_test_t = map_item_fixture_t;

uint32_t bits_of(float v)
{
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return bits;
}

// The base record of the item table: type id, five minima, five maxima, flags, view class.
record_bytes_t base_record(uint32_t type, uint32_t flags, uint8_t view_class)
{
    record_bytes_t r;
    r.u32(type);
    for (int i = 0; i < 10; ++i)
        r.f32(float(i + 1) * 1.5f);
    return r.u32(flags).u8(view_class);
}

// A road's record after its base record: look and material 0, the two node indices, both
// sides' defaults, centre material 0, length 0, no chain, no signs and no stamps.
record_bytes_t with_road(record_bytes_t r, int32_t node0, int32_t node1)
{
    r.u32(0).u32(0).i32(node0).i32(node1);
    for (int side = 0; side < 2; ++side)
        r.u16(0xFFFF).u16(0).u16(0xFFFF).u16(0).u16(40).u16(0).u16(8).u16(0).f32(1.0f).u16(0xFFFF).u16(0xFFFF).i32(0);
    return r.u16(0).f32(0).u32(0xFFFFFFFFu).u32(0).u32(0);
}

// The node record: position, direction, backward and forward item index, flags, road name.
record_bytes_t node_record(uint32_t backward, uint32_t forward, uint32_t flags, uint8_t road_name)
{
    return record_bytes_t().f32(1).f32(2).f32(3).f32(0).f32(0).f32(-1).u32(backward).u32(forward).u32(flags).u8(
        road_name);
}

TEST_F(map_record_test_t, a_new_item_has_empty_bounds_and_its_defaults)
{
    owner_ptr_t<road_item_u> a(make<road_item_u>());
    owner_ptr_t<road_item_u> b(make<road_item_u>());
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        EXPECT_EQ(bits_of(a->bounds.minimum[i]), 0x7F7D87D7u);
        EXPECT_EQ(bits_of(a->bounds.maximum[i]), 0xFF7D87D7u);
    }
    EXPECT_EQ(a->flags, 0u);
    EXPECT_EQ(a->view_class, 0u);
    EXPECT_EQ(a->state, 0u);
    EXPECT_EQ(a->look_ahead_sq, 22500.0f);
    EXPECT_EQ(b->serial, a->serial + 1);

    // Widening by two points, then shifting, along x, y, z, (x + z) / 2 and (x - z) / 2.
    kdop_add_point(&a->bounds, vec3(2, 4, 6));
    kdop_add_point(&a->bounds, vec3(-2, 0, 2));
    kdop_shift(&a->bounds, vec3(1, 1, 1));
    const float minimum[] = {-1, 1, 3, 1, -2};
    const float maximum[] = {3, 5, 7, 5, -2};
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        EXPECT_FLOAT_EQ(a->bounds.minimum[i], minimum[i]) << i;
        EXPECT_FLOAT_EQ(a->bounds.maximum[i], maximum[i]) << i;
    }
}

TEST_F(map_record_test_t, the_base_record_is_written_and_read_field_by_field)
{
    add_nodes(2);
    owner_ptr_t<road_item_u> item(make<road_item_u>());
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        item->bounds.minimum[i] = float(i + 1) * 1.5f;
        item->bounds.maximum[i] = float(i + 6) * 1.5f;
    }
    item->flags = 0x80000401u;
    item->view_class = 2;
    item->nodes[0] = world->nodes.get(1);
    const std::string expected = with_road(base_record(2, 0x80000401u, 2), 1, -1).bytes;
    ASSERT_EQ(base_record(2, 0, 0).bytes.size(), ITEM_BASE_RECORD_SIZE);

    fs_test::mem_file_t out("");
    ASSERT_TRUE(item->save(out));
    EXPECT_EQ(out.data, expected);

    // Back: the map container has taken the type id; nodes are offset by the node base.
    fs_test::mem_file_t in(expected.substr(4));
    owner_ptr_t<road_item_u> copy(make<road_item_u>());
    ASSERT_TRUE(copy->load(in, 0));
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        EXPECT_EQ(copy->bounds.minimum[i], item->bounds.minimum[i]);
        EXPECT_EQ(copy->bounds.maximum[i], item->bounds.maximum[i]);
    }
    EXPECT_EQ(copy->flags, 0x80000401u);
    EXPECT_EQ(copy->view_class, 2u);
    EXPECT_EQ(copy->nodes[0].get(), world->nodes.get(1));
    EXPECT_EQ(copy->nodes[1].get(), nullptr);

    // A record cut short reads what is there and answers false.
    fs_test::mem_file_t cut(expected.substr(4, 30));
    EXPECT_FALSE(make<road_item_u>().get()->load(cut, 0));
}

TEST_F(map_record_test_t, view_classes_above_far_load_as_far)
{
    struct {
        uint8_t stored;
        uint8_t loaded;
        uint32_t distance;
    } const cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 1}, {3, 3, 2}, {7, 3, 2}, {255, 3, 2}};
    for (const auto& c : cases) {
        fs_test::mem_file_t in(with_road(base_record(2, 0, c.stored), -1, -1).bytes.substr(4));
        owner_ptr_t<road_item_u> item(make<road_item_u>());
        ASSERT_TRUE(item->load(in, 0));
        EXPECT_EQ(item->view_class, c.loaded) << int(c.stored);
        EXPECT_EQ(item->get_view_distance(), c.distance) << int(c.stored);
    }
}

TEST_F(map_record_test_t, a_new_node_points_along_x_without_road_name)
{
    owner_ptr_ret_t<node_item_u> node = create_node_item();
    ASSERT_TRUE(node);
    EXPECT_EQ(node.get()->position, vec3(0, 0, 0));
    EXPECT_EQ(node.get()->direction, vec3(1, 0, 0));
    EXPECT_EQ(node.get()->road_name_index, 255u);
    EXPECT_EQ(node.get()->flags, 0u);
    EXPECT_EQ(node.get()->backward_item.get(), nullptr);
    EXPECT_EQ(node.get()->forward_item.get(), nullptr);
}

TEST_F(map_record_test_t, the_node_record_is_written_and_read_field_by_field)
{
    add_items(3);
    owner_ptr_t<node_item_u> node(make<node_item_u>());
    node->position = vec3(1, 2, 3);
    node->direction = vec3(0, 0, -1);
    node->backward_item = world->items.get(2);
    node->flags = NF_SHOW_ROAD_NAME | NF_IN_CITY;
    node->road_name_index = 4;
    const std::string expected = node_record(2, 0xFFFFFFFFu, NF_SHOW_ROAD_NAME | NF_IN_CITY, 4).bytes;
    ASSERT_EQ(expected.size(), NODE_RECORD_SIZE);

    fs_test::mem_file_t out("");
    ASSERT_TRUE(node->save(out));
    EXPECT_EQ(out.data, expected);

    fs_test::mem_file_t in(node_record(0xFFFFFFFFu, 1, NF_HANDLE, 255).bytes);
    owner_ptr_t<node_item_u> copy(make<node_item_u>());
    ASSERT_TRUE(copy->load(in, 0));
    EXPECT_EQ(copy->position, vec3(1, 2, 3));
    EXPECT_EQ(copy->direction, vec3(0, 0, -1));
    EXPECT_EQ(copy->backward_item.get(), nullptr);
    EXPECT_EQ(copy->forward_item.get(), world->items.get(1));
    EXPECT_EQ(copy->flags, uint32_t(NF_HANDLE));
    EXPECT_EQ(copy->road_name_index, 255u);
    EXPECT_TRUE(messages.entries.empty()) << messages.all();

    fs_test::mem_file_t cut(expected.substr(0, 36));
    EXPECT_FALSE(make<node_item_u>().get()->load(cut, 0));
}

TEST_F(map_record_test_t, a_node_naming_an_item_past_the_items_is_reported_and_still_loads)
{
    add_items(3);
    owner_ptr_t<node_item_u> node(make<node_item_u>());
    node->backward_item = world->items.get(0);
    fs_test::mem_file_t in(node_record(5, 0xFFFFFFFFu, 0, 1).bytes);
    EXPECT_TRUE(node->load(in, 0));
    EXPECT_TRUE(messages.has("wrong item index"));
    EXPECT_EQ(node->backward_item.get(), world->items.get(0));  // left as it was
    EXPECT_EQ(node->road_name_index, 1u);
}

TEST_F(map_record_test_t, a_second_file_offsets_its_indices_by_the_earlier_counts)
{
    // The first file brought 3 items and 2 nodes; the second brings 2 items and 2 nodes,
    // sized into the arrays before its records are read.
    add_items(5);
    add_nodes(2);
    ASSERT_TRUE(world->nodes.resize(4));

    fs_test::mem_file_t item_in(with_road(base_record(2, 0, 0), 1, -1).bytes.substr(4));
    owner_ptr_t<road_item_u> item(make<road_item_u>());
    ASSERT_TRUE(item->load(item_in, 2));
    node_item_u* created = world->nodes.get(3);
    ASSERT_NE(created, nullptr);  // made on demand, its record comes later
    EXPECT_EQ(item->nodes[0].get(), created);
    EXPECT_EQ(item->nodes[1].get(), nullptr);
    EXPECT_EQ(world->nodes.get(2), nullptr);

    fs_test::mem_file_t node_in(node_record(0, 1, 0, 255).bytes);
    ASSERT_TRUE(created->load(node_in, 3));
    EXPECT_EQ(created->backward_item.get(), world->items.get(3));
    EXPECT_EQ(created->forward_item.get(), world->items.get(4));
    EXPECT_EQ(created->position, vec3(1, 2, 3));

    // An item that reads the same index again shares the node.
    fs_test::mem_file_t again(with_road(base_record(2, 0, 0), 1, 0).bytes.substr(4));
    owner_ptr_t<road_item_u> second(make<road_item_u>());
    ASSERT_TRUE(second->load(again, 2));
    EXPECT_EQ(second->nodes[0].get(), created);
    EXPECT_EQ(second->nodes[1].get(), world->nodes.get(2));
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
}

TEST_F(map_record_test_t, an_item_naming_a_node_past_the_array_fails_its_load)
{
    add_nodes(4);
    fs_test::mem_file_t in(with_road(base_record(2, 0, 0), 0, 2).bytes.substr(4));
    owner_ptr_t<road_item_u> item(make<road_item_u>());
    EXPECT_FALSE(item->load(in, 2));
    EXPECT_TRUE(messages.has("Road item 0 names node 2, past the 2 nodes of its map file")) << messages.all();
    EXPECT_EQ(world->nodes.count(), 4u);

    // Without a world there is nowhere to find nodes.
    world.clear();
    fs_test::mem_file_t orphan(with_road(base_record(2, 0, 0), 0, -1).bytes.substr(4));
    EXPECT_FALSE(make<road_item_u>().get()->load(orphan, 0));
    EXPECT_TRUE(messages.has("no world holds nodes"));
}

}  // namespace
