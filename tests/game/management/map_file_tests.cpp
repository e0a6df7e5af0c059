// map file tests: the binary map written field by field, read back, appended at an offset, and refused when damaged
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/resource_server.h"
#include "game/models/model_resource.h"
#include "tests/game/management/world_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"
#include "tests/sample_files.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

using map_file_test_t = world_fixture_t;

// The pieces of a map file as the format's tables give them.
// Tree 0 items are buildings rows (the record of a fresh row: scheme 0, no handle nodes,
// no slots, with its length and stretch), tree 1 items no-weather areas of the default size
// on node A, tree 2 cut planes; an item with a body of its own has that after its base record.
struct map_item_t {
    uint32_t type = KIT_buildings;
    float bounds[10];
    uint32_t flags = 0;
    uint8_t view_class = 0;
    uint8_t tree = 0;
    int32_t nodes[2] = {-1, -1};
    float length = 0.0f;
    float stretch = 1.0f;
    std::string body;
};
struct map_node_t {
    vec3 position;
    vec3 direction{1, 0, 0};
    uint32_t backward = ITEM_INDEX_NONE;
    uint32_t forward = ITEM_INDEX_NONE;
    uint32_t flags = 0;
    uint8_t road_name = NODE_NO_ROAD_NAME;
};

// A box's bounds along x, y, z, (x + z) / 2 and (x - z) / 2: five minima, then five maxima.
void box_bounds(float (&out)[10], const vec3& low, const vec3& high)
{
    const float minimum[] = {low.x, low.y, low.z, (low.x + low.z) / 2, (low.x - high.z) / 2};
    const float maximum[] = {high.x, high.y, high.z, (high.x + high.z) / 2, (high.x - low.z) / 2};
    for (int i = 0; i < 5; ++i) {
        out[i] = minimum[i];
        out[5 + i] = maximum[i];
    }
}

map_item_t item_of(uint8_t tree, const vec3& low, const vec3& high, int32_t a, int32_t b)
{
    map_item_t item;
    box_bounds(item.bounds, low, high);
    item.tree = tree;
    item.type = tree == 0 ? KIT_buildings : tree == 1 ? KIT_no_weather : KIT_cut_plane;
    item.nodes[0] = a;
    item.nodes[1] = b;
    return item;
}

map_node_t node_of(const vec3& position, uint32_t backward, uint32_t forward)
{
    map_node_t node;
    node.position = position;
    node.backward = backward;
    node.forward = forward;
    return node;
}

void put_vec3(record_bytes_t& r, const vec3& v)
{
    r.f32(v.x).f32(v.y).f32(v.z);
}

// Version, node count, item count, the item records, the node records, the start position.
std::string map_bytes(const std::vector<map_item_t>& items, const std::vector<map_node_t>& nodes, const vec3& start,
                      uint32_t version = MAP_FILE_VERSION)
{
    record_bytes_t r;
    r.u32(version).u32(uint32_t(nodes.size())).u32(uint32_t(items.size()));
    for (const map_item_t& item : items) {
        r.u32(item.type);
        for (float f : item.bounds)
            r.f32(f);
        r.u32(item.flags).u8(item.view_class);
        if (!item.body.empty())
            r.bytes += item.body;
        else if (item.tree == 0)
            r.u32(0).i32(item.nodes[0]).i32(item.nodes[1]).i32(-1).i32(-1).f32(item.length).i32(-1).i32(0).u32(0)
                .f32(item.stretch).u32(0).u32(0);
        else if (item.tree == 1)
            r.f32(100).f32(100).i32(item.nodes[0]);
        else
            r.i32(item.nodes[0]).i32(item.nodes[1]);
    }
    for (const map_node_t& node : nodes) {
        put_vec3(r, node.position);
        put_vec3(r, node.direction);
        r.u32(node.backward).u32(node.forward).u32(node.flags).u8(node.road_name);
    }
    put_vec3(r, start);
    return r.bytes;
}

// Three items, one of each tree class, on four nodes; every node joins an item.
std::vector<map_item_t> three_items()
{
    std::vector<map_item_t> items = {item_of(0, {0, 0, 0}, {10, 2, 1}, 0, 1), item_of(2, {10, 0, 0}, {12, 3, 10}, 1, 2),
                                     item_of(1, {-5, 0, -5}, {-4, 8, 5}, 3, -1)};
    items[0].flags = 0x80000401u;
    items[1].view_class = 2;
    return items;
}

std::vector<map_node_t> four_nodes()
{
    std::vector<map_node_t> nodes = {node_of({0, 0, 0}, ITEM_INDEX_NONE, 0), node_of({10, 0, 0}, 0, 1),
                                     node_of({10, 0, 10}, 1, ITEM_INDEX_NONE), node_of({-5, 0, 0}, 2, ITEM_INDEX_NONE)};
    nodes[1].direction = vec3(0, 0, 1);
    nodes[1].flags = NF_ITEM_START | NF_SHOW_ROAD_NAME;
    nodes[1].road_name = 1;
    return nodes;
}

// Item records whose values place, turn or scale what the item builds, after the base
// record, on nodes 0 and 1: a road (both sides with the profile coefficient, then the length
// and the signs), a road sign, a model item (yaw and scale) and a mover (speed, one segment).
// A side's settings that stand models beside the road and lift its half.
struct right_side_t {
    uint16_t model = 0;
    int16_t model_distance = 0;
    int32_t height_offset = 0;
    uint16_t quad_count = 0;
};

std::string road_body(float length, float coef = 1.0f, const std::string& signs = "", uint32_t sign_count = 0,
                      const right_side_t& right = {}, const right_side_t& left = {}, int32_t a = 0, int32_t b = 1)
{
    record_bytes_t r;
    r.u32(0).u32(0).i32(a).i32(b);
    for (int side = 0; side < 2; ++side) {
        const right_side_t s = side == 0 ? right : left;
        r.u16(0).u16(0).u16(s.model).u16(0).u16(uint16_t(s.model_distance)).u16(0).u16(s.quad_count).u16(0).f32(coef)
            .u16(0).u16(0).i32(s.height_offset);
    }
    r.u16(0).f32(length).u32(0).u32(sign_count);
    r.bytes += signs;
    r.u32(0);
    return r.bytes;
}

std::string sign_bytes(float offset, float position, float height, float rotation)
{
    record_bytes_t r;
    r.u32(0).f32(offset).u32(0).f32(position).f32(height).f32(rotation);
    for (int token = 0; token < 9; ++token)
        r.u32(0).u32(0);
    return r.bytes;
}

std::string model_body(float yaw, const vec3& scale)
{
    record_bytes_t r;
    r.u32(0).u32(0).i32(0).f32(0).f32(yaw).f32(0);
    put_vec3(r, scale);
    return r.bytes;
}

std::string mover_body(float speed, float segment_length)
{
    record_bytes_t r;
    r.u16(0).f32(speed).f32(0).u32(1).f32(segment_length).u32(2).i32(0).i32(1);
    return r.bytes;
}

// A prefab of the sample T junction's three nodes: nodes 0 to 2, not turned, plain terrain.
std::string junction_body(uint32_t definition)
{
    record_bytes_t r;
    r.u32(definition).u32(0).i32(0).i32(1).i32(2).u16(0).u16(0).u16(0).u16(0).u16(0);
    for (int node = 0; node < 3; ++node)
        r.u32(0).u16(0).f32(1).u16(0xFFFF);
    return r.bytes;
}

// The sample T junction's descriptor with its third traffic light, which the sample turns
// by the identity (1; 0, 0, 0), turned by (w; 0, 0, 0).
std::string junction_light_turned_by(float w)
{
    std::string bytes = sample_file("MORVA_GEN_DIR", "prefab/t_junction.zdd");
    uint32_t table = 0;
    if (bytes.size() < prefab_format::HEADER_SIZE)
        return std::string();
    std::memcpy(&table, bytes.data() + 4 * prefab_format::W_LIGHT_TABLE, 4);
    const size_t at = size_t(table) + 2 * prefab_format::LIGHT_SIZE + prefab_format::LIGHT_ROTATION;
    if (bytes.size() < at + 4)
        return std::string();
    std::memcpy(&bytes[at], &w, 4);
    return bytes;
}

map_item_t item_with(uint32_t type, const std::string& body)
{
    map_item_t item = item_of(0, {0, 0, 0}, {10, 1, 1}, 0, 1);
    item.type = type;
    item.body = body;
    return item;
}

// A building row on nodes 0 and 1 whose record holds the given buildings (houses of the
// town scheme), bounded around its nodes.
map_item_t row_of(uint32_t buildings)
{
    record_bytes_t r;
    r.u32(0).i32(0).i32(1).i32(-1).i32(-1).f32(10).i32(-1).i32(0).u32(0).f32(1).u32(buildings);
    for (uint32_t k = 0; k < buildings; ++k)
        r.u32(0);
    r.u32(buildings);
    for (uint32_t k = 0; k < buildings; ++k)
        r.u32(0);
    return item_with(KIT_buildings, r.bytes);
}

// Two nodes 10 m apart that the items above stand on.
std::vector<map_node_t> two_nodes()
{
    return {node_of({0, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE), node_of({10, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)};
}

// A fresh, empty world container that is the current controller.
void fresh_world(owner_ptr_t<base_ctrl_u>& world, unit_system_t* system)
{
    world.clear();
    world.set(system->create_unit(base_ctrl_u::unit_descriptor));
    ASSERT_TRUE(world);
}

bool load(base_ctrl_u* world, const std::string& bytes, const vec3* offset = nullptr, const char* path = "/mem")
{
    fs_test::mem_file_t file(bytes, path);
    return world->load_map(file, offset);
}

std::string save(base_ctrl_u* world)
{
    fs_test::mem_file_t file("");
    EXPECT_TRUE(world->save_map(file));
    return file.data;
}

// Every item index in the leaves of a tree, in leaf order.
void collect_leaves(const kdop_node_t* node, std::vector<uint32_t>& out)
{
    if (!node)
        return;
    if (!node->is_leaf()) {
        collect_leaves(node->left, out);
        collect_leaves(node->right, out);
        return;
    }
    for (unsigned i = 0; i < node->count; ++i)
        out.push_back(node->objects()[i]);
}

std::vector<uint32_t> tree_items(const base_ctrl_u* world, unsigned tree)
{
    std::vector<uint32_t> out;
    collect_leaves(world->item_trees[tree].root, out);
    return out;
}

TEST_F(map_file_test_t, a_world_saves_to_the_bytes_of_the_tables_and_a_load_gives_them_back)
{
    const std::vector<map_item_t> items = three_items();
    const std::vector<map_node_t> nodes = four_nodes();
    // The world built in memory as the editor would: nodes first, items on them.
    for (const map_node_t& n : nodes) {
        node_item_u* node = add_node(n.position);
        node->direction = n.direction;
        node->flags = n.flags;
        node->road_name_index = n.road_name;
    }
    for (const map_item_t& i : items) {
        kdop_item_u* item = add_item(i.tree, {}, {});
        for (int k = 0; k < 5; ++k) {
            item->bounds.minimum[k] = i.bounds[k];
            item->bounds.maximum[k] = i.bounds[5 + k];
        }
        item->flags = i.flags;
        item->view_class = i.view_class;
        for (uint32_t k = 0; k < std::min(2u, item->get_node_count()); ++k)
            item->set_node(k, i.nodes[k] < 0 ? nullptr : world->nodes.get(unsigned(i.nodes[k])));
    }
    for (unsigned n = 0; n < nodes.size(); ++n) {
        node_item_u* node = world->nodes.get(n);
        if (nodes[n].backward != ITEM_INDEX_NONE)
            node->backward_item = world->items.get(nodes[n].backward);
        if (nodes[n].forward != ITEM_INDEX_NONE)
            node->forward_item = world->items.get(nodes[n].forward);
    }
    world->start_position = vec3(1, 2, 3);
    // Indices written before the save do not matter: the save numbers by position.
    world->items.get(1)->set_item_index(77);
    world->nodes.get(2)->set_node_index(99);

    const std::string expected = map_bytes(items, nodes, {1, 2, 3});
    EXPECT_EQ(save(world.get()), expected);
    EXPECT_TRUE(messages.has("Map successfuly saved ....", message_t::MESSAGE)) << messages.all();

    fresh_world(world, usystem);
    messages.entries.clear();
    // The map block may sit inside a larger file: the load leaves the file right after it.
    fs_test::mem_file_t file(expected + "more of the file");
    ASSERT_TRUE(world->load_map(file)) << messages.all();
    EXPECT_EQ(file.get_position(), expected.size());
    EXPECT_TRUE(messages.has("Map successfully loaded ....", message_t::MESSAGE));
    EXPECT_FALSE(messages.has("")) << "no error: " << messages.all();
    ASSERT_EQ(world->items.count(), 3u);
    ASSERT_EQ(world->nodes.count(), 4u);
    for (unsigned i = 0; i < 3; ++i) {
        kdop_item_u* item = world->items.get(i);
        EXPECT_EQ(world->get_item_index(item), int32_t(i));
        EXPECT_EQ(item->get_type(), items[i].type);
        EXPECT_EQ(tree_items(world.get(), items[i].tree), std::vector<uint32_t>{i});
    }
    // After the load each item finished its own set-up: the cut plane from (10, 0, 0) to
    // (10, 0, 10) knows the sides of its wall.
    auto* wall = static_cast<cut_plane_item_u*>(world->items.get(1));
    EXPECT_EQ(wall->classify(vec3(11, 0, 5)), -wall->classify(vec3(9, 0, 5)));
    EXPECT_NE(wall->classify(vec3(11, 0, 5)), 0);
    EXPECT_EQ(world->get_node_index(world->nodes.get(3)), 3);
    EXPECT_EQ(world->start_position, vec3(1, 2, 3));
    EXPECT_EQ(save(world.get()), expected);
}

TEST_F(map_file_test_t, an_empty_map_loads_its_start_position_with_empty_trees)
{
    ASSERT_TRUE(load(world.get(), map_bytes({}, {}, {5, -6, 7}))) << messages.all();
    EXPECT_EQ(world->start_position, vec3(5, -6, 7));
    EXPECT_EQ(world->items.count(), 0u);
    EXPECT_EQ(world->nodes.count(), 0u);
    for (const kdop_tree_t& tree : world->item_trees)
        EXPECT_EQ(tree.root, nullptr);
}

TEST_F(map_file_test_t, a_view_class_above_far_loads_as_far)
{
    std::vector<map_item_t> items = {item_of(0, {0, 0, 0}, {1, 1, 1}, -1, -1)};
    items[0].view_class = 7;
    ASSERT_TRUE(load(world.get(), map_bytes(items, {}, {})));
    EXPECT_EQ(world->items.get(0)->view_class, KVC_FAR);
}

TEST_F(map_file_test_t, an_import_at_an_offset_follows_the_first_map_and_uses_its_own_nodes)
{
    const std::string first = map_bytes(three_items(), four_nodes(), {1, 2, 3});
    ASSERT_TRUE(load(world.get(), first));
    std::vector<map_item_t> second_items = {item_of(0, {0, 0, 0}, {2, 2, 2}, 1, 0), item_of(1, {0, 0, 0}, {5, 1, 5}, 0, -1)};
    std::vector<map_node_t> second_nodes = {node_of({0, 0, 0}, 0, 1), node_of({2, 0, 2}, ITEM_INDEX_NONE, 0)};
    const vec3 offset(10, 0, 20);
    ASSERT_TRUE(load(world.get(), map_bytes(second_items, second_nodes, {7, 8, 9}), &offset)) << messages.all();

    ASSERT_EQ(world->items.count(), 5u);
    ASSERT_EQ(world->nodes.count(), 6u);
    EXPECT_EQ(world->start_position, vec3(7, 8, 9));
    buildings_item_u* a = as_buildings_item(world->items.get(3));
    ASSERT_NE(a, nullptr);
    kdop_item_u* b = world->items.get(4);
    EXPECT_EQ(world->get_item_index(a), 3);
    EXPECT_EQ(b->get_tree_index(), 1u);
    // Node references name the second map's nodes.
    EXPECT_EQ(a->nodes[0].get(), world->nodes.get(5));
    EXPECT_EQ(a->nodes[1].get(), world->nodes.get(4));
    EXPECT_EQ(b->get_node(0), world->nodes.get(4));
    EXPECT_EQ(world->nodes.get(4)->forward_item.get(), b);
    EXPECT_EQ(world->nodes.get(4)->backward_item.get(), a);
    // Bounds and positions moved: each axis pair by the offset's value on it.
    const float minimum[] = {10, 0, 20, 15, -6};
    const float maximum[] = {12, 2, 22, 17, -4};
    for (unsigned k = 0; k < KDOP_AXES; ++k) {
        EXPECT_FLOAT_EQ(a->bounds.minimum[k], minimum[k]) << k;
        EXPECT_FLOAT_EQ(a->bounds.maximum[k], maximum[k]) << k;
    }
    EXPECT_EQ(world->nodes.get(5)->position, vec3(12, 0, 22));
    EXPECT_EQ(world->nodes.get(0)->position, vec3(0, 0, 0));
    // The trees cover both maps.
    EXPECT_EQ(tree_items(world.get(), 0).size(), 2u);
    EXPECT_EQ(tree_items(world.get(), 1).size(), 2u);
}

TEST_F(map_file_test_t, another_version_is_refused_and_changes_nothing)
{
    ASSERT_TRUE(load(world.get(), map_bytes(three_items(), four_nodes(), {1, 2, 3})));
    messages.entries.clear();
    EXPECT_FALSE(load(world.get(), map_bytes({}, {}, {9, 9, 9}, 214)));
    EXPECT_TRUE(messages.has("Incorrect map version."));
    EXPECT_EQ(world->items.count(), 3u);
    EXPECT_EQ(world->nodes.count(), 4u);
    EXPECT_EQ(world->start_position, vec3(1, 2, 3));
}

TEST_F(map_file_test_t, a_damaged_file_is_refused_with_its_place_and_leaves_the_world_as_it_was)
{
    // Cut planes, whose records are all of one size, so that the places reported are easy
    // to count.
    const std::vector<map_item_t> five = {item_of(2, {0, 0, 0}, {1, 1, 1}, 0, -1), item_of(2, {1, 0, 0}, {3, 1, 1}, 0, -1),
                                          item_of(2, {4, 0, 0}, {5, 1, 1}, -1, -1), item_of(2, {6, 0, 0}, {7, 1, 1}, -1, -1),
                                          item_of(2, {8, 0, 0}, {9, 1, 1}, -1, -1)};
    // A record's bytes: the map less its counts (12 bytes) and start position (12).
    const size_t record = map_bytes({five[0]}, {}, {}).size() - 24;
    const auto at = [](size_t byte, const char* what) { return "at byte " + std::to_string(byte) + ": " + what; };
    const std::vector<map_node_t> one = {node_of({0, 0, 0}, 0, 1)};
    const std::string whole = map_bytes(five, one, {4, 4, 4});
    // The records hold more than the least an item needs, so these cuts pass the count
    // check and break inside a record.
    std::vector<map_item_t> five_alone = five;
    for (map_item_t& item : five_alone)
        item.nodes[0] = -1;
    const std::string cut_in_item = map_bytes(five_alone, {}, {4, 4, 4}).substr(0, 12 + 4 * record + 30);
    const std::string cut_in_node = whole.substr(0, 12 + 5 * record + 20);
    std::string all_nodes = whole;
    record_bytes_t huge;
    huge.u32(0xFFFFFFFFu);
    all_nodes.replace(4, 4, huge.bytes);
    std::vector<map_item_t> unknown = five;
    unknown[2].type = 12;
    std::vector<map_item_t> far_node = five;
    far_node[3].nodes[1] = 1;
    std::vector<map_node_t> nowhere = one;
    nowhere[0].position = vec3(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    // Directions that give a curve no tangent: a NaN or infinite part, none at all, and
    // lengths a float cannot square.
    const auto pointing = [&](const vec3& direction) {
        std::vector<map_node_t> nodes = one;
        nodes[0].direction = direction;
        return map_bytes(five, nodes, {});
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Places the world cannot hold: past its edge, up to the largest float.
    const auto lying_at = [&](const vec3& position) {
        std::vector<map_node_t> nodes = one;
        nodes[0].position = position;
        return map_bytes(five, nodes, {});
    };
    const std::string start_at = at(12 + 5 * record + NODE_RECORD_SIZE, "the start position after node 1");
    // Items on two nodes 10 m apart with values the world cannot hold.
    const auto one_item = [](const map_item_t& item) { return map_bytes({item}, two_nodes(), {}); };
    const auto row = [&](float length, float stretch) {
        map_item_t item = item_of(0, {0, 0, 0}, {10, 1, 1}, 0, 1);
        item.length = length;
        item.stretch = stretch;
        return one_item(item);
    };
    const auto bounded = [&](float low, float high) {
        map_item_t item = item_of(2, {0, 0, 0}, {1, 1, 1}, 0, 1);
        item.bounds[0] = low;
        item.bounds[5] = high;
        return one_item(item);
    };
    // A road of 40 km between nodes 40 km apart, its bounds around them.
    const auto long_road = [&](const right_side_t& right) {
        map_item_t item = item_with(KIT_road, road_body(40000, 1, "", 0, right));
        box_bounds(item.bounds, {-10, -1, -10}, {40010, 1, 10});
        return map_bytes({item}, {node_of({0, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                  node_of({40000, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)},
                         {});
    };
    // Items whose stored bounds lie elsewhere than the items: a cut plane's 5 km from both
    // its nodes, the 40 km road's around its first node only, a row's 3 km above its nodes.
    const auto elsewhere = [&](uint8_t tree, const vec3& low, const vec3& high, bool far_second) {
        map_item_t item = item_of(tree, low, high, 0, 1);
        return map_bytes({item}, {node_of({0, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                  node_of({far_second ? 40000.0f : 10.0f, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)},
                         {});
    };
    // Prefabs whose descriptors turn a traffic light by a quaternion of no length and of the
    // length 1e30: the descriptors are refused where they are read, and a map placing them
    // with them.
    const auto junction = [&](uint32_t definition) {
        map_item_t item = item_with(KIT_prefab, junction_body(definition));
        box_bounds(item.bounds, {-20, -1, -20}, {20, 5, 20});
        return map_bytes({item}, {node_of({-12, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                  node_of({12, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                  node_of({0, 0, 12}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)},
                         {});
    };
    // Fifty roads of 20 m in a row, both sides standing models of sign 0 the given
    // centimetres apart, each bounded around its nodes.
    const auto short_rows = [&](int16_t spacing) {
        std::vector<map_item_t> roads;
        std::vector<map_node_t> nodes;
        for (int k = 0; k <= 50; ++k)
            nodes.push_back(node_of({20.0f * float(k), 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE));
        for (int k = 0; k < 50; ++k) {
            map_item_t road = item_with(KIT_road, road_body(20, 1, "", 0, {0, spacing, 0}, {0, spacing, 0}, k, k + 1));
            box_bounds(road.bounds, {20.0f * float(k) - 5, -1, -5}, {20.0f * float(k + 1) + 5, 1, 5});
            roads.push_back(road);
        }
        return map_bytes(roads, nodes, {});
    };
    // A road of 40 km laying 63 terrain quads on both sides.
    const auto wide_terrain = [&]() {
        map_item_t road = item_with(KIT_road, road_body(40000, 1, "", 0, {0, 0, 0, 63}, {0, 0, 0, 63}));
        box_bounds(road.bounds, {-300, -1, -300}, {40300, 1, 300});
        return map_bytes({road}, {node_of({0, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                  node_of({40000, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)},
                         {});
    };
    // A 10 m road between nodes at y = 0 whose right half lies lift centimetres above them,
    // its bounds the given box.
    const auto road_within = [&](const vec3& low, const vec3& high, int32_t lift) {
        map_item_t road = item_with(KIT_road, road_body(10, 1, "", 0, {0, 0, lift}));
        box_bounds(road.bounds, low, high);
        return one_item(road);
    };
    // A road of 100 m with a look the world has, whose bounds are those of a road that built
    // nothing (50 m around its first node).
    const auto far_end_in_empty_box = [&]() {
        map_item_t road = item_with(KIT_road, road_body(100));
        box_bounds(road.bounds, {-50, -50, -50}, {50, 50, 50});
        return map_bytes({road}, {node_of({0, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                  node_of({100, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)},
                         {});
    };
    const std::string road_item = "Road item 0 of the map file '/map/broken.mbd' has ";
    const std::string longer = ", more than the 140 m allowed for a curve between nodes 10 m apart.";

    struct case_t {
        const char* name;
        std::string bytes;
        std::string says;
        const char* also;
    } const cases[] = {
        {"cut inside an item", cut_in_item, at(12 + 4 * record, "item record 4"), ""},
        {"cut inside a node record", cut_in_node, at(12 + 5 * record, "node record 0"), ""},
        {"node count 0xFFFFFFFF", all_nodes, "4294967295 nodes and 5 items need at least", ""},
        {"type id 12", map_bytes(unknown, one, {}), at(12 + 2 * record, "item record 2"), "Unsupported item type ! (12)"},
        {"node index past the file's nodes", map_bytes(far_node, one, {}), at(12 + 3 * record, "item record 3"),
         "names node 1, past the 1 nodes of its map file"},
        {"a node at no place", map_bytes(five, nowhere, {}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' lies at (0, nan, 0), which is no place."},
        {"a node pointing along NaN", pointing({nan, 0, 1}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' points along (nan, 0, 1), which is no direction."},
        {"a node pointing along infinity", pointing({0, -inf, 0}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' points along (0, -inf, 0), which is no direction."},
        {"a node pointing nowhere", pointing({0, 0, 0}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' points along (0, 0, 0), which is no direction."},
        {"a node pointing along a length below a float's", pointing({1e-30f, 0, 0}), at(12 + 5 * record, "node record 0"),
         "which is no direction."},
        {"a node pointing along a length past a float's", pointing({3e38f, 3e38f, 0}), at(12 + 5 * record, "node record 0"),
         "which is no direction."},
        {"a node pointing along a length of 1e15", pointing({1e15f, 0, 0}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' points along (1e+15, 0, 0), which is no direction."},
        {"a node pointing along a length of 1e18", pointing({0, 0, -1e18f}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' points along (0, 0, -1e+18), which is no direction."},
        {"a node just past the world's edge", lying_at({0, 0, 100001}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' lies at (0, 0, 100001), more than 100000 m from the map's origin "
         "along an axis."},
        {"a node at 1e30", lying_at({1e30f, 0, 0}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' lies at (1e+30, 0, 0), more than 100000 m"},
        {"a node at 3e38", lying_at({0, -3e38f, 3e38f}), at(12 + 5 * record, "node record 0"),
         "A node of the map file '/map/broken.mbd' lies at (0, -3e+38, 3e+38), more than 100000 m"},
        {"a start at no place", map_bytes(five, one, {nan, 0, 0}), start_at,
         "The map file '/map/broken.mbd' starts at (nan, 0, 0), which is no place."},
        {"a start past the world's edge", map_bytes(five, one, {0, 0, -2e5f}), start_at,
         "The map file '/map/broken.mbd' starts at (0, 0, -200000), more than 100000 m from the map's origin along an "
         "axis."},
        {"a road length of 1e15", one_item(item_with(KIT_road, road_body(1e15f))), road_item + "the length 1e+15" + longer,
         ""},
        {"a road length of 3e38", one_item(item_with(KIT_road, road_body(3e38f))), road_item + "the length 3e+38" + longer,
         ""},
        {"a road length that is no number", one_item(item_with(KIT_road, road_body(nan))),
         road_item + "the length nan, which is no length.", ""},
        {"a building row's length of 1e15", row(1e15f, 1),
         "Buildings item 0 of the map file '/map/broken.mbd' has the length 1e+15" + longer, ""},
        {"a building row's length of 3e38", row(3e38f, 1),
         "Buildings item 0 of the map file '/map/broken.mbd' has the length 3e+38" + longer, ""},
        {"a building row's stretch of 1e18", row(10, 1e18f),
         "Buildings item 0 of the map file '/map/broken.mbd' has the stretch 1e+18, outside 0 to 1000.", ""},
        {"a building row's stretch that is no number", row(10, nan), "has the stretch nan, which is no number.", ""},
        {"a road's profile coefficient of 1e18", one_item(item_with(KIT_road, road_body(10, 1e18f))),
         road_item + "the right profile coefficient 1e+18, outside -1000 to 1000.", ""},
        {"a sign at the position 1e18", one_item(item_with(KIT_road, road_body(10, 1, sign_bytes(2, 1e18f, 0, 0), 1))),
         road_item + "sign 0 with the position 1e+18, outside -1 to 2.", ""},
        {"a sign 1e18 m beside its road", one_item(item_with(KIT_road, road_body(10, 1, sign_bytes(1e18f, 0, 0, 0), 1))),
         road_item + "sign 0 with the offset 1e+18, outside -346410 to 346410.", ""},
        {"a sign turned by no number", one_item(item_with(KIT_road, road_body(10, 1, sign_bytes(2, 0, 0, nan), 1))),
         road_item + "sign 0 with the rotation nan, which is no number.", ""},
        {"a model scaled by 1e18", one_item(item_with(KIT_model, model_body(0, {1, 1e18f, 1}))),
         "Model item 0 of the map file '/map/broken.mbd' has the y scale 1e+18, outside -1000 to 1000.", ""},
        {"a model turned by no number", one_item(item_with(KIT_model, model_body(nan, {1, 1, 1}))),
         "Model item 0 of the map file '/map/broken.mbd' has the yaw nan, which is no number.", ""},
        {"a mover at the speed 1e18", one_item(item_with(KIT_mover, mover_body(1e18f, 10))),
         "Mover item 0 of the map file '/map/broken.mbd' has the speed 1e+18, outside -1000 to 1000.", ""},
        {"a mover segment of the length 1e15", one_item(item_with(KIT_mover, mover_body(4, 1e15f))),
         "Mover item 0 of the map file '/map/broken.mbd' has segment 0 with the length 1e+15" + longer, ""},
        {"bounds that are no numbers", bounded(nan, 1),
         "Cut plane item 0 of the map file '/map/broken.mbd' has bounds from nan to 1 on axis 0, which are no numbers.",
         ""},
        {"bounds reaching 1e18 m", bounded(0, 1e18f),
         "Cut plane item 0 of the map file '/map/broken.mbd' has bounds from 0 to 1e+18 on axis 0, reaching more than "
         "1000000 m from the map's origin.",
         ""},
        {"roadside models 1 m apart on a 40 km road", long_road({7, 100, 0}),
         road_item + "the right roadside models 100 cm apart: 40000 of them along the road, more than the 2048 a "
                     "side holds.",
         ""},
        {"a road half 20,000 km above its nodes", one_item(item_with(KIT_road, road_body(10, 1, "", 0, {0, 0, 2000000000}))),
         road_item + "the right height offset 2000000000 cm, outside -100000 to 100000.", ""},
        {"a road half 1 km and a centimetre below its nodes",
         one_item(item_with(KIT_road, road_body(10, 1, "", 0, {0, 0, -100001}))),
         road_item + "the right height offset -100001 cm, outside -100000 to 100000.", ""},
        {"bounds 5 km from the item's nodes", elsewhere(2, {5000, 0, 0}, {5001, 1, 1}, false),
         "Cut plane item 0 of the map file '/map/broken.mbd' has bounds from 5000 to 5001 on axis 0, more than 1 m "
         "from its node 0 at (0, 0, 0).",
         ""},
        {"bounds around the first of two nodes 40 km apart", elsewhere(0, {-10, -1, -10}, {10, 1, 10}, true),
         "Buildings item 0 of the map file '/map/broken.mbd' has bounds from -10 to 10 on axis 0, more than 1 m "
         "from its node 1 at (40000, 0, 0).",
         ""},
        {"bounds 3 km above the item's nodes", elsewhere(0, {0, 3000, 0}, {10, 3010, 1}, false),
         "Buildings item 0 of the map file '/map/broken.mbd' has bounds from 3000 to 3010 on axis 1, more than 1 m "
         "from its node 0 at (0, 0, 0).",
         ""},
        {"fifty 20 m roads with roadside models 1 cm apart", short_rows(1),
         road_item + "the right roadside models 1 cm apart, closer than the 100 cm a roadside model needs.", ""},
        {"roadside models 99 cm apart", short_rows(99),
         road_item + "the right roadside models 99 cm apart, closer than the 100 cm a roadside model needs.", ""},
        {"fifty 20 m roads with roadside models 1 m apart", short_rows(100),
         "Road item 6 of the map file '/map/broken.mbd' takes the square kilometre from (0, 0) to (1000, 1000) to 280 "
         "roadside models and road signs, more than the 250 a square kilometre stands.",
         ""},
        {"a 40 km road with 63 terrain quads a side", wide_terrain(),
         "Road item 0 of the map file '/map/broken.mbd' takes the square kilometre from (0, 0) to (1000, 1000) to "
         "336042 terrain quads, more than the 250000 a square kilometre stands.",
         ""},
        {"a row of 1001 buildings", one_item(row_of(1001)),
         "Buildings item 0 of the map file '/map/broken.mbd' takes the square kilometre from (0, 0) to (1000, 1000) to "
         "1001 buildings, more than the 1000 a square kilometre stands.",
         ""},
        {"a road of 100 m with a look bounded as one that built nothing", far_end_in_empty_box(),
         road_item + "bounds from -50 to 50 on axis 0, more than 1 m from its node 1 at (100, 0, 0).", ""},
        {"a road's bounds moved 2,000 m along x", road_within({2000, -1, -5}, {2010, 1, 5}, 0),
         road_item + "bounds from 2000 to 2010 on axis 0, more than 1 m from its node 0 at (0, 0, 0).", ""},
        {"a road's bounds moved 30 m beside it", road_within({0, -1, 30}, {10, 1, 40}, 0),
         road_item + "bounds from 30 to 40 on axis 2, more than 1 m from its node 0 at (0, 0, 0).", ""},
        {"a road's bounds 50 m above its nodes", road_within({0, 50, -5}, {10, 51, 5}, 0),
         road_item + "bounds from 50 to 51 on axis 1, more than 1 m from its node 0 at (0, 0, 0).", ""},
        {"a road's bounds 50 m above its nodes, its right half 40 m up", road_within({0, 50, -5}, {10, 51, 5}, 4000),
         road_item + "bounds from 50 to 51 on axis 1, more than 41 m from its node 0 at (0, 0, 0).", ""},
        {"a prefab whose light turns by a quaternion of no length", junction(0), at(12, "item record 0"),
         "names prefab definition 0, which has no prefab descriptor"},
        {"a prefab whose light turns by a quaternion of the length 1e30", junction(1), at(12, "item record 0"),
         "names prefab definition 1, which has no prefab descriptor"},
    };
    ASSERT_TRUE(load(world.get(), map_bytes(three_items(), four_nodes(), {1, 2, 3})));
    // The prefab definitions of the junction cases.
    world->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(world->resource_server);
    ASSERT_TRUE(world->resource_server->prefabs.resize(2));
    // The roads' look, of no width.
    ASSERT_TRUE(world->resource_server->road_looks.resize(1));
    const struct {
        const char* path;
        float w;
        const char* says;
    } turned[] = {
        {"prefab/still.zdd", 0.0f, "'/prefab/still.zdd' is malformed: traffic-light locator 2 turns by (0; 0, 0, 0)"},
        {"prefab/huge.zdd", 1e30f, "'/prefab/huge.zdd' is malformed: traffic-light locator 2 turns by (1e+30; 0, 0, 0)"},
    };
    for (unsigned i = 0; i < 2; ++i) {
        const std::string bytes = junction_light_turned_by(turned[i].w);
        ASSERT_FALSE(bytes.empty());
        write_file(turned[i].path, bytes);
        world->resource_server->prefabs[i].prefab = obtain_prefab_desc(string(("/" + std::string(turned[i].path)).c_str()));
        EXPECT_FALSE(world->resource_server->prefabs[i].prefab) << turned[i].path;
        EXPECT_TRUE(messages.has(turned[i].says)) << messages.all();
        EXPECT_TRUE(messages.has("which is no rotation")) << messages.all();
    }
    kdop_node_t* const roots[] = {world->item_trees[0].root, world->item_trees[1].root, world->item_trees[2].root};
    for (const case_t& c : cases) {
        messages.entries.clear();
        EXPECT_FALSE(load(world.get(), c.bytes, nullptr, "/map/broken.mbd")) << c.name;
        EXPECT_TRUE(messages.has("'/map/broken.mbd'")) << c.name << "\n" << messages.all();
        EXPECT_TRUE(messages.has(c.says)) << c.name << "\n" << messages.all();
        EXPECT_TRUE(messages.has(c.also)) << c.name << "\n" << messages.all();
        EXPECT_EQ(world->items.count(), 3u) << c.name;
        EXPECT_EQ(world->nodes.count(), 4u) << c.name;
        EXPECT_EQ(world->start_position, vec3(1, 2, 3)) << c.name;
        for (unsigned t = 0; t < ITEM_TREE_COUNT; ++t)
            EXPECT_EQ(world->item_trees[t].root, roots[t]) << c.name;
    }
    // A file cut inside its counts, and one that cannot tell its size, are refused too.
    messages.entries.clear();
    EXPECT_FALSE(load(world.get(), whole.substr(0, 6), nullptr, "/map/broken.mbd"));
    EXPECT_TRUE(messages.has("'/map/broken.mbd' ends inside its counts")) << messages.all();
    fs_test::mem_file_t sizeless(whole, "/map/broken.mbd");
    sizeless.stat_fails = true;
    EXPECT_FALSE(world->load_map(sizeless));
    EXPECT_TRUE(messages.has("The size of the map file '/map/broken.mbd' cannot be had")) << messages.all();
    EXPECT_EQ(world->nodes.count(), 4u);
    // The world still saves what it held before.
    EXPECT_EQ(save(world.get()), map_bytes(three_items(), four_nodes(), {1, 2, 3}));
}

// The world reaches 100 km from the origin along each axis, and a node's direction may be
// up to 1000 long (curves take its unit vector): a map at those edges loads and saves; an
// import whose offset carries a node past the edge is refused whole.
TEST_F(map_file_test_t, a_map_at_the_world_s_edge_loads_and_an_offset_past_it_is_refused)
{
    std::vector<map_node_t> edge = {node_of({100000, -100000, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                    node_of({-99999, 0, 100000}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)};
    edge[0].direction = vec3(0, 0, -1000);
    edge[1].direction = vec3(1e-10f, 0, 0);
    const std::string bytes = map_bytes({}, edge, {-100000, 100000, -100000});
    ASSERT_TRUE(load(world.get(), bytes, nullptr, "/map/edge.mbd")) << messages.all();
    EXPECT_EQ(world->nodes.get(0)->unit_direction(), vec3(0, 0, -1));
    EXPECT_EQ(save(world.get()), bytes);

    messages.entries.clear();
    const vec3 offset(0, 0, 1);
    EXPECT_FALSE(load(world.get(), bytes, &offset, "/map/edge.mbd"));
    EXPECT_TRUE(messages.has("A node of the map file '/map/edge.mbd' lies at (-99999, 0, 100001) once moved by (0, 0, "
                             "1), more than 100000 m from the map's origin along an axis."))
        << messages.all();
    EXPECT_EQ(world->nodes.count(), 2u);
    EXPECT_EQ(save(world.get()), bytes);
}

// Item values at their bounds load and save back unchanged: a road as long as four times the
// 10 m between its nodes and 100 m, with its profile coefficients at -1000 and 1000, its
// signs a road's length before and past it, 346 km beside and above it, 140 roadside models
// 1 m apart and its right half 1 km above its nodes; a row stretched 1000 times; a model
// scaled -1000 times; a mover at -1000 m/s; a road half 1 km below its nodes, its bounds
// around that half alone; bounds 1000 km from the origin, bounds without extent (an item
// that built nothing), bounds 1 m from their item's node and a road's 5.5 m beside its
// nodes, its look's halves 4.5 m wide.
TEST_F(map_file_test_t, item_values_at_their_bounds_load_and_save)
{
    map_item_t road = item_with(KIT_road, road_body(140, 1000, sign_bytes(-346410, -1, 346410, 1e30f) +
                                                             sign_bytes(346410, 2, -346410, -720), 2, {7, 100, 100000}));
    road.bounds[0] = -1e6f;
    road.bounds[5] = 1e6f;
    map_item_t row = item_of(0, {0, 0, 0}, {10, 1, 1}, 0, 1);
    row.length = 140;
    row.stretch = 1000;
    map_item_t empty = item_with(KIT_model, model_body(-1e30f, {-1000, 1000, 0}));
    for (int i = 0; i < 5; ++i) {
        empty.bounds[i] = KDOP_EMPTY_MIN;
        empty.bounds[5 + i] = KDOP_EMPTY_MAX;
    }
    map_item_t lifted = item_with(KIT_road, road_body(10, 1, "", 0, {0, 0, -100000}));
    box_bounds(lifted.bounds, {0, -1000.5f, -5}, {10, -999.5f, 5});
    map_item_t aside = item_of(2, {1, 0, 0}, {2, 1, 1}, 0, 1);
    // The world's road look has halves of 4.5 m: a road's bounds may lie that far and 1 m
    // beside its nodes.
    world->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(world->resource_server);
    ASSERT_TRUE(world->resource_server->road_looks.resize(1));
    world->resource_server->road_looks[0].reals[0] = 4.5f;
    world->resource_server->road_looks[0].reals[1] = 4.5f;
    map_item_t beside = item_with(KIT_road, road_body(10));
    box_bounds(beside.bounds, {0, -1, 5.5f}, {10, 1, 14});
    const std::string bytes =
        map_bytes({road, row, empty, item_with(KIT_mover, mover_body(-1000, 140)), lifted, aside, beside}, two_nodes(), {});
    ASSERT_TRUE(load(world.get(), bytes, nullptr, "/map/bounds.mbd")) << messages.all();
    EXPECT_EQ(save(world.get()), bytes);
}

// A square kilometre may stand 250 roadside models and road signs, 1000 buildings and
// 250,000 terrain quads: a 125 m road with a model every metre on both sides, a row of 1000
// buildings and a road of 29.75 km laying 63 quads a side over 1984 steps, all reaching the
// square at the origin, load and save back unchanged.
TEST_F(map_file_test_t, a_square_kilometre_at_its_bounds_loads_and_saves)
{
    map_item_t road = item_with(KIT_road, road_body(125, 1, "", 0, {0, 100, 0}, {0, 100, 0}));
    box_bounds(road.bounds, {-5, -1, -5}, {130, 1, 5});
    map_item_t row = row_of(1000);
    box_bounds(row.bounds, {0, 0, 0}, {125, 1, 1});
    map_item_t terrain = item_with(KIT_road, road_body(29750, 1, "", 0, {0, 0, 0, 63}, {0, 0, 0, 63}, 0, 2));
    box_bounds(terrain.bounds, {-300, -1, -300}, {30050, 1, 300});
    const std::string bytes = map_bytes({road, row, terrain},
                                        {node_of({0, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                         node_of({125, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                         node_of({29750, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)},
                                        {});
    ASSERT_TRUE(load(world.get(), bytes, nullptr, "/map/full.mbd")) << messages.all();
    const road_item_u* long_road = as_road(world->items.get(2));
    ASSERT_NE(long_road, nullptr);
    EXPECT_EQ(long_road->get_build_step_count(), 1984u);
    EXPECT_EQ(save(world.get()), bytes);

    // One more model on the short road takes the square past its bound: the world holding
    // it is not saved, naming the item.
    as_road(world->items.get(0))->signs.resize(1);
    messages.entries.clear();
    fs_test::mem_file_t file("");
    EXPECT_FALSE(world->save_map(file));
    EXPECT_EQ(file.data, "");
    EXPECT_TRUE(messages.has("Road item 0 takes the square kilometre from (0, 0) to (1000, 1000) to 251 roadside models "
                             "and road signs, more than the 250 a square kilometre stands: the map is NOT saved."))
        << messages.all();
}

// A world holding an item value the loader would refuse is not written either; the save
// names the item and the value.
TEST_F(map_file_test_t, a_world_with_an_item_value_the_loader_refuses_is_not_saved)
{
    ASSERT_TRUE(load(world.get(), map_bytes({item_with(KIT_road, road_body(140))}, two_nodes(), {})));
    road_item_u* road = as_road(world->items.get(0));
    ASSERT_NE(road, nullptr);
    road->length = 140.5f;
    fs_test::mem_file_t file("");
    EXPECT_FALSE(world->save_map(file));
    EXPECT_EQ(file.data, "");
    EXPECT_TRUE(messages.has("Road item 0 has the length 140.5, more than the 140 m allowed for a curve between nodes "
                             "10 m apart: the map is NOT saved."))
        << messages.all();
    EXPECT_FALSE(messages.has("Map successfuly saved", message_t::MESSAGE));
}

// A world holding a node or a start the loader would refuse (as the editor's turns and
// rotations can leave at the edge) is not written: the save names what is out of place.
TEST_F(map_file_test_t, a_world_with_a_place_the_loader_refuses_is_not_saved)
{
    add_nodes(2);
    add_item(0, {0, 0, 0}, {1, 1, 1});
    struct case_t {
        const char* name;
        vec3 position, direction, start;
        const char* says;
    } const cases[] = {
        {"a node past the edge", {0, 100001, 0}, {1, 0, 0}, {0, 0, 0},
         "Node 1 lies at (0, 100001, 0), more than 100000 m from the map's origin along an axis: the map is NOT "
         "saved."},
        {"a node without a direction", {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
         "Node 1 points along (0, 0, 0), which is no direction: the map is NOT saved."},
        {"a start at no place", {0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0},
         "The start lies at (0, inf, 0), which is no place: the map is NOT saved."},
    };
    for (const case_t& c : cases) {
        messages.entries.clear();
        world->nodes.get(1)->position = c.position;
        world->nodes.get(1)->direction = c.direction;
        world->start_position = c.start;
        fs_test::mem_file_t file("");
        EXPECT_FALSE(world->save_map(file)) << c.name;
        EXPECT_EQ(file.data, "") << c.name << ": nothing is written";
        EXPECT_TRUE(messages.has(c.says)) << c.name << "\n" << messages.all();
        EXPECT_FALSE(messages.has("Map successfuly saved", message_t::MESSAGE)) << c.name;
    }
}

TEST_F(map_file_test_t, a_file_whose_writes_fail_reports_the_save_as_not_made)
{
    add_nodes(2);
    add_item(0, {0, 0, 0}, {1, 1, 1});
    fs_test::mem_file_t good("");
    ASSERT_TRUE(world->save_map(good));
    messages.entries.clear();
    fs_test::mem_file_t file("");
    file.write_fails = true;
    EXPECT_FALSE(world->save_map(file));
    EXPECT_TRUE(messages.has("IO error during map save - map is NOT saved."));
    EXPECT_FALSE(messages.has("Map successfuly saved", message_t::MESSAGE));

    // After a failed write the save goes on: with only the version refused, everything
    // after it still reaches the file (at the position the failed write left).
    struct first_write_fails_t : fs_test::mem_file_t {
        first_write_fails_t() : mem_file_t("") {}
        bool io_write(const void* buffer, uint32_t count, uint64_t position) override
        {
            return ++calls > 1 && mem_file_t::io_write(buffer, count, position);
        }
        unsigned calls = 0;
    } first_fails;
    EXPECT_FALSE(world->save_map(first_fails));
    EXPECT_EQ(first_fails.data, good.data.substr(4));
}

TEST_F(map_file_test_t, a_node_no_item_made_is_reported_and_read)
{
    const std::vector<map_node_t> nodes = {node_of({1, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE),
                                           node_of({2, 0, 0}, ITEM_INDEX_NONE, ITEM_INDEX_NONE)};
    std::vector<map_item_t> items = {item_of(0, {0, 0, 0}, {1, 1, 1}, 1, -1)};
    ASSERT_TRUE(load(world.get(), map_bytes(items, nodes, {})));
    EXPECT_EQ(messages.count_of("Wrong node"), 1u) << messages.all();
    EXPECT_TRUE(messages.has("Wrong node 0."));
    EXPECT_EQ(world->nodes.get(0)->position, vec3(1, 0, 0));
}

TEST_F(map_file_test_t, the_sample_map_of_the_base_archive_loads_its_nodes)
{
    fs_device_t* archive = ufs_mount(FS_DEVICE_ZIP, string(test_path("MORVA_BASE_ARCHIVE")), string::EMPTY, true, 50);
    ASSERT_NE(archive, nullptr);
    {
        // The prefab records follow their descriptors: the prefab and model definitions
        // come first, as in a world start.
        world->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
        ASSERT_TRUE(world->resource_server);
        resource_server_u& server = *world->resource_server.get();
        ASSERT_TRUE(server.prefabs.resize(2));
        const char* const prefabs[] = {"/prefab/t_junction", "/prefab/depot"};
        for (unsigned i = 0; i < 2; ++i) {
            server.prefabs[i].model = obtain_model_desc(string((std::string(prefabs[i]) + ".zmd").c_str()));
            server.prefabs[i].prefab = obtain_prefab_desc(string((std::string(prefabs[i]) + ".zdd").c_str()));
            ASSERT_TRUE(server.prefabs[i].prefab) << messages.all();
        }
        auto_ptr_t<file_t> file = fs_open(string("/map/sample.mbd"), FS_REALM_UFS);
        ASSERT_TRUE(file);
        EXPECT_TRUE(world->load_map(*file)) << messages.all();
    }
    // 28 nodes: the cities' roads (the joints of the long country roads after the first
    // eleven, then Riverworks' yard road and the road north of the depot), the junction east
    // of Testville with its spur to the depot, the two trees, the boat's path and the
    // barrier's two; then 26 of the
    // career's places (cities, companies, garages, the parking, the service points with
    // Riverton's hotel, and the no-weather area over the gas station), which follow as 17
    // items; then the town row
    // and the two garden walls with their five nodes and two rear handle nodes each; the
    // eight garden walls that close the dead ends and the avenue's joints, their sixteen
    // nodes and two rear handle nodes each; last the two nodes of the terrain-only field and
    // its road item.
    ASSERT_EQ(world->nodes.count(), 99u);
    ASSERT_EQ(world->items.count(), 51u);
    const road_item_u* field = as_road(world->items.get(50));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->is_terrain_only());
    // Testville's main road keeps its gravel stamp and its three signs: the direction sign
    // and two lamp posts.
    ASSERT_EQ(as_road(world->items.get(0))->stamps.count(), 1u);
    EXPECT_EQ(as_road(world->items.get(0))->signs.count(), 3u);
    EXPECT_EQ(messages.count_of("Wrong node"), 0u) << messages.all();
    // Sixteen roads: Testville's main road, the road to Riverton in five pieces, the
    // spur, Riverton's avenue, the road to Hillcrest in four pieces, its climb,
    // Riverworks' yard road and the road north of the depot in two pieces.
    const struct {
        unsigned from, to;
    } roads[] = {{0, 1},  {2, 11},  {11, 12}, {12, 13}, {13, 14}, {14, 7}, {3, 4},
                 {7, 8},  {8, 15},  {15, 16}, {16, 17}, {17, 9},  {9, 10}, {18, 19}, {20, 21}, {21, 22}};
    constexpr unsigned ROADS = sizeof roads / sizeof roads[0];
    for (unsigned i = 0; i < ROADS; ++i) {
        const road_item_u* road = as_road(world->items.get(i));
        ASSERT_NE(road, nullptr) << i;
        EXPECT_EQ(road->nodes[0].get(), world->nodes.get(roads[i].from)) << i;
        EXPECT_EQ(road->nodes[1].get(), world->nodes.get(roads[i].to)) << i;
        // Only Riverton's avenue puts up speed and random signs.
        EXPECT_EQ((road->flags & ROAD_NO_SPEED_SIGNS) != 0, i != 7) << i;
        // Bounded by its built geometry: the road's curve lies inside.
        vec3 middle;
        road->get_middle_point(&middle, nullptr);
        EXPECT_LT(road->bounds.minimum[0], middle.x) << i;
        EXPECT_GT(road->bounds.maximum[0], middle.x) << i;
        // A piece of a long road follows the one before it.
        if (i > 0 && roads[i].from == roads[i - 1].to) {
            EXPECT_EQ(road->nodes[0]->backward_item.get(), world->items.get(i - 1)) << i;
        }
    }
    EXPECT_EQ(as_road(world->items.get(7))->flags & ROAD_CITY, uint32_t(ROAD_CITY));
    EXPECT_EQ(as_road(world->items.get(7))->material, 1u);
    // The junction joins the first three roads at their nodes; the depot ends the spur.
    const prefab_item_u* junction = as_prefab(world->items.get(ROADS));
    ASSERT_NE(junction, nullptr);
    ASSERT_EQ(junction->get_node_count(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(junction->nodes[i].get(), world->nodes.get(i + 1)) << i;
    EXPECT_EQ(world->nodes.get(2)->backward_item.get(), junction);
    EXPECT_EQ(world->nodes.get(2)->forward_item.get(), world->items.get(1));
    const prefab_item_u* depot = as_prefab(world->items.get(ROADS + 1));
    ASSERT_NE(depot, nullptr);
    EXPECT_EQ(depot->get_node_count(), 1u);
    EXPECT_EQ(depot->rot_y, 180);
    for (unsigned i : {ROADS + 2, ROADS + 3}) {
        ASSERT_NE(world->items.get(i), nullptr);
        EXPECT_EQ(world->items.get(i)->get_type(), uint32_t(KIT_model)) << i;
    }
    // The boat runs on three nodes; the barrier stands on one with a trigger node.
    ASSERT_NE(world->items.get(ROADS + 4), nullptr);
    EXPECT_EQ(world->items.get(ROADS + 4)->get_type(), uint32_t(KIT_mover));
    EXPECT_EQ(world->items.get(ROADS + 4)->get_node_count(), 3u);
    ASSERT_NE(world->items.get(ROADS + 5), nullptr);
    EXPECT_EQ(world->items.get(ROADS + 5)->get_type(), uint32_t(KIT_animated_model));
    EXPECT_EQ(world->items.get(ROADS + 5)->get_node_count(), 2u);
    // The cities Testville, Riverton and Hillcrest follow. Jobs are paid by the whole
    // kilometres between their nodes: 2 to Riverton and 4 to Hillcrest from Testville, 1
    // between those two, so that every job pays and each city pays its own.
    vec3 cities[3];
    for (unsigned i = 0; i < 3; ++i) {
        kdop_item_u* item = world->items.get(ROADS + 6 + i);
        ASSERT_NE(item, nullptr) << i;
        ASSERT_EQ(item->get_type(), uint32_t(KIT_city)) << i;
        ASSERT_NE(item->get_node(0), nullptr) << i;
        cities[i] = item->get_node(0)->position;
    }
    EXPECT_EQ(cities[0], vec3(60, 0, 20));
    auto km = [&](unsigned a, unsigned b) { return int((cities[a] - cities[b]).length() / 1000.0f); };
    EXPECT_EQ(km(0, 1), 2);
    EXPECT_EQ(km(0, 2), 4);
    EXPECT_EQ(km(1, 2), 1);
    // The long roads' straight pieces are straight: the nodes between them keep their
    // direction along +x once every road is placed, though placing a road turns its nodes
    // towards its chord.
    for (unsigned i : {1u, 2u, 3u, 4u, 9u, 10u, 14u, 15u}) {
        const road_item_u* road = as_road(world->items.get(i));
        const float z = road->nodes[0]->position.z, y = road->nodes[0]->position.y;
        for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
            vec3 p;
            road->curve_point(t, &p, nullptr);
            EXPECT_NEAR(p.z, z, 0.01f) << i << " at " << t;
            EXPECT_NEAR(p.y, y, 0.01f) << i << " at " << t;
        }
    }
    EXPECT_EQ(world->nodes.get(0)->position, vec3(0, 0, 0));
    EXPECT_EQ(world->nodes.get(10)->road_name_index, 1u);
    EXPECT_EQ(world->start_position, vec3(12, 0, -4));
    world->clear_map();
    world->resource_server.clear();
    ufs_unmount(archive);
}

}  // namespace
