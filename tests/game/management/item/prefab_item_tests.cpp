// prefab item tests: the record, node correspondence, linking, turning, node directions, variants and the traffic-light requests of the locators
#include <gtest/gtest.h>

#include <cstring>

#include "game/management/item/node_item.h"
#include "game/segments/segment.h"
#include "mvcore/spatial/triangle_heap.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/game/segments/prefab_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace {

// A square of four nodes at (±10, 0, 0), (0, 0, ±10), each pointing inward, lane tables
// as given per node; a model of one quad.
std::string square_source(const char* lanes[4], const char* extra = "")
{
    // Each direction is the negated position divided by 10, which gives a unit vector towards the
    // centre: (-10, 0, 0) looks along (1, 0, 0).
    const float at[4][3] = {{-10, 0, 0}, {0, 0, 10}, {10, 0, 0}, {0, 0, -10}};
    std::string s;
    for (int k = 0; k < 4; ++k) {
        char text[200];
        // Longer text would be cut at 200 bytes and lose its line end, so the lane lists have to
        // stay short.
        snprintf(text, sizeof text, "node\nposition %g %g %g\ndirection %g %g %g\nin %s\n", at[k][0], at[k][1],
                 at[k][2], -at[k][0] / 10, 0.0, -at[k][2] / 10, lanes[k]);
        s += text;
    }
    return s + "curve\ncurve\ncurve\ncurve\n" + extra;
}

const char* const QUAD_MODEL = "slots 1\nlook default \"/mat/asphalt.mat\"\nvariant default\npart vis\n"
                               "piece quad 20 20 slot 0\npart coll\npiece quad 20 20 slot 0\n";

class prefab_item_test_t : public prefab_fixture_t {
protected:
    // The tests count on exactly these two definitions: the junction with three nodes is 0 and the
    // square with four is 1. The refusal message states their number, and cycling wraps after
    // index 1.
    void SetUp() override
    {
        prefab_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        define_prefab(0, "t_junction", junction_source(), junction_model());
        const char* lanes[4] = {"0", "0 1", "-1", "0 1 2 3"};
        define_prefab(1, "square", square_source(lanes), QUAD_MODEL);
    }
};


// Makes a prefab that is in no world array and has no nodes yet. Its node count follows from the
// definition that a load or a copy brings.
owner_ptr_ret_t<prefab_item_u> new_prefab()
{
    return owner_ptr_ret_t<prefab_item_u>(
        static_cast<prefab_item_u*>(unit_system_t::get_default()->create_unit(prefab_item_u::unit_descriptor)));
}

void expect_near(const vec3& a, const vec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The record holds no node count. A reader has to take the definition first and ask its descriptor
// how many node indices and per-node blocks follow, so the definition stands ahead of them.
TEST_F(prefab_item_test_t, the_record_follows_the_descriptors_node_count_and_reads_back)
{
    prefab_item_u* prefab = add_prefab(0, node({100, 0, 0}));
    ASSERT_EQ(prefab->get_node_count(), 3u);
    prefab->look = 2;
    prefab->light_defs = 0x4321;
    prefab->origin = 0;
    prefab->rot_y = 90;
    prefab->rot_z = -3;
    prefab->rot_x = 7;
    prefab->flags = 0x80000;
    for (uint32_t i = 0; i < 3; ++i) {
        // Every node gets its own values, and the middle one the vegetation 0xFFFF, so blocks
        // written in the wrong order or for the wrong node would show.
        prefab->terrain[i] = 0x0100 + 8 + i;
        prefab->terrain_material[i] = uint16_t(i);
        prefab->profile_coef[i] = 0.5f + float(i);
        prefab->vegetation[i] = i == 1 ? 0xFFFF : uint16_t(10 + i);
    }
    kdop_set_empty(&prefab->bounds);
    kdop_add_point(&prefab->bounds, vec3(1, 2, 3));
    world->assign_item_indices();

    record_bytes_t expected;
    expected.item_head(KIT_prefab, prefab->bounds);
    expected.u32(0x80000).u8(0).u32(0).u32(2);
    for (uint32_t i = 0; i < 3; ++i)
        expected.i32(world->get_node_index(prefab->nodes[i].get()));
    // The turns are stored in the order y, z, x, whereas rotate takes them as y, x, z. They are
    // signed values in 16 bits, so -3 is written as 0xFFFD.
    expected.u16(0x4321).u16(0).u16(90).u16(uint16_t(-3)).u16(7);
    // Each node's block is 4 + 2 + 4 + 2 = 12 bytes, all fields of one node together, so three
    // nodes add 36 bytes after the fixed part.
    for (uint32_t i = 0; i < 3; ++i)
        expected.u32(0x0100 + 8 + i).u16(uint16_t(i)).f32(0.5f + float(i)).u16(i == 1 ? 0xFFFF : uint16_t(10 + i));
    ASSERT_EQ(expected.bytes.size(), ITEM_BASE_RECORD_SIZE + PREFAB_RECORD_FIXED + 3 * PREFAB_RECORD_PER_NODE);
    // Pins the first stored index to a known number, as the expected bytes above take theirs from
    // the same world that save asks.
    EXPECT_EQ(world->get_node_index(prefab->nodes[0].get()), 0);

    fs_test::mem_file_t out("");
    ASSERT_TRUE(prefab->save(out));
    EXPECT_EQ(out.data, expected.bytes);

    owner_ptr_t<prefab_item_u> copy(new_prefab());
    fs_test::mem_file_t in(expected.bytes.substr(4));
    ASSERT_TRUE(copy->load(in, 0)) << messages.all();
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(copy->nodes[i].get(), prefab->nodes[i].get());
    // Saving the copy compares all stored fields at once, including those that have no check of
    // their own here.
    fs_test::mem_file_t again("");
    ASSERT_TRUE(copy->save(again));
    EXPECT_EQ(again.data, expected.bytes);
}

TEST_F(prefab_item_test_t, a_definition_without_a_descriptor_refuses_the_load_naming_the_item)
{
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    fs_test::mem_file_t out("");
    ASSERT_TRUE(prefab->save(out));
    // 2 is the first index past the two definitions, and 0xFFFFFFFF the largest possible, which
    // the message prints as 4294967295.
    for (uint32_t definition : {2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(definition);
        std::string record = out.data.substr(4);
        // The definition is the first field after the base record. The type id has been cut off,
        // so it lies 4 bytes earlier than in the saved file.
        memcpy(&record[ITEM_BASE_RECORD_SIZE - 4], &definition, 4);
        owner_ptr_t<prefab_item_u> copy(new_prefab());
        // A loose copy has no place in the world, so it is given an index for the message to name.
        copy->set_item_index(7);
        fs_test::mem_file_t in(record);
        messages.entries.clear();
        EXPECT_FALSE(copy->load(in, 0));
        EXPECT_TRUE(messages.has("Prefab item 7 names prefab definition " + std::to_string(definition) +
                                 ", which has no prefab descriptor (2 prefabs are defined): the map is refused"))
            << messages.all();
    }
}

// A terrain profile coefficient past 1000 times at a prefab's node would lift its terrain far
// off the map: the map that holds one is refused when read, naming it, and is not saved.
TEST_F(prefab_item_test_t, a_profile_coefficient_past_1000_is_refused_when_read_and_not_saved)
{
    prefab_item_u* prefab = add_prefab(0, node({100, 0, 0}));
    ASSERT_EQ(prefab->get_node_count(), 3u);
    // -1000 is the limit itself and still allowed. The map saved with it is the sound file that is
    // altered further down.
    prefab->profile_coef[2] = -1000.0f;
    fs_test::mem_file_t good("");
    ASSERT_TRUE(world->save_map(good)) << messages.all();

    prefab->profile_coef[2] = 1e18f;
    fs_test::mem_file_t none("");
    EXPECT_FALSE(world->save_map(none));
    // Not one byte is written: the check has to come before the first write, or a refused save
    // would leave part of a map behind.
    EXPECT_EQ(none.data, "");
    EXPECT_TRUE(messages.has("Prefab item 0 has node 2 with the profile coefficient 1e+18, outside -1000 to 1000: the "
                             "map is NOT saved."))
        << messages.all();

    // Saving refuses the value, so a file holding it can only be made by changing the bytes of the
    // good map.
    std::string bytes = good.data;
    const float edge = -1000.0f, far = 1e18f;
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&edge), 4));
    // The four bytes of -1000 must occur exactly once. A second match would leave it open whether
    // the coefficient or some other field was changed.
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(&edge), 4), at + 1), std::string::npos);
    bytes.replace(at, 4, std::string(reinterpret_cast<const char*>(&far), 4));
    const unsigned items = world->items.count();
    fs_test::mem_file_t in(bytes, "/map/far.mbd");
    EXPECT_FALSE(world->load_map(in));
    EXPECT_TRUE(messages.has("Prefab item 0 of the map file '/map/far.mbd' has node 2 with the profile coefficient "
                             "1e+18, outside -1000 to 1000."))
        << messages.all();
    // A refused file leaves the world with the items it had before.
    EXPECT_EQ(world->items.count(), items);
}

// With origin k, map node i sits on descriptor node (i + k) modulo the node count. Here k is 1 and
// there are four nodes, so 0 goes to 1 and 3 wraps to 0; map_node is the inverse and takes 0 to 3.
TEST_F(prefab_item_test_t, map_nodes_sit_on_descriptor_nodes_from_the_origin)
{
    prefab_item_u* prefab = add_prefab(1, node({0, 0, 0}), 1);
    ASSERT_EQ(prefab->get_node_count(), 4u);
    EXPECT_EQ(prefab->descriptor_node(0), 1u);
    EXPECT_EQ(prefab->descriptor_node(3), 0u);
    EXPECT_EQ(prefab->map_node(0), 3u);
    // Descriptor node 1 (0, 0, 10) is on map node 0 at the origin: descriptor node 0
    // (-10, 0, 0) lands at (-10, 0, -10) as map node 3.
    ASSERT_NE(prefab->nodes[3].get(), nullptr);
    expect_near(prefab->nodes[3]->position, vec3(-10, 0, -10), "map node 3");
    expect_near(prefab->nodes[0]->direction, vec3(0, 0, -1), "map node 0 looks into the prefab");
    // Descriptor node 1 lies at z = 10 and has to meet the map node at z = 0, so the whole prefab
    // moves by -10 along z. The point in the next line moves by the same amount.
    expect_near(prefab->position, vec3(0, 0, -10), "the descriptor origin");
    expect_near(prefab->to_world(vec3(10, 0, 0)), vec3(10, 0, -10), "a prefab-space point");
}

TEST_F(prefab_item_test_t, linking_reuses_near_nodes_and_joins_a_taken_one_as_backward_item)
{
    // The junction's node 1 lands at (24, 0, 0), node 2 at (12, 0, 12).
    node_item_u* near = node({24.05f, 0, 0});
    // Both nodes are 0.05 m off the place where the junction's nodes land, so a match by exact
    // position would miss them. This one also gets a road first, so its forward side is already
    // taken.
    node_item_u* taken = node({12, 0, 12.05f});
    node_item_u* road_end = node({12, 0, 40});
    road_item_u* road = add_road(taken, road_end);
    ASSERT_EQ(taken->forward_item.get(), road);
    const unsigned nodes_before = world->nodes.count();
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    // The node passed in the call above is created after the count was read, which accounts for
    // the one extra.
    EXPECT_EQ(world->nodes.count(), nodes_before + 1) << "only the first node is new";
    EXPECT_EQ(prefab->nodes[1].get(), near);
    EXPECT_EQ(prefab->nodes[2].get(), taken);
    EXPECT_EQ(near->forward_item.get(), prefab);
    expect_near(near->direction, vec3(-1, 0, 0), "into the prefab");
    EXPECT_EQ(taken->forward_item.get(), road);
    EXPECT_EQ(taken->backward_item.get(), prefab);
    // The forward side belongs to the road, so the prefab joins as the backward item. The node
    // keeps the road's direction, the opposite of the (0, 0, -1) that would look into the
    // junction.
    expect_near(taken->direction, vec3(0, 0, 1), "reversed: out of the prefab along the road");
    EXPECT_TRUE(prefab->nodes[0]->flags & NF_ITEM_START);
}

// Each turn is rounded by itself and then added to the whole degrees already there. Turns below
// half a degree therefore never add up over several calls.
TEST_F(prefab_item_test_t, turning_rounds_to_whole_degrees_and_places_the_nodes_again)
{
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    prefab->rotate(vec3(0.4f, 0.6f, -0.6f), nullptr);
    EXPECT_EQ(prefab->rot_y, 0);
    EXPECT_EQ(prefab->rot_x, 1);
    EXPECT_EQ(prefab->rot_z, -1);
    // 1.5 rounds to 2 and is added to the 1 from before, which gives 3. Rounding the sum of 2.5 to
    // the even neighbour would give 2.
    prefab->rotate(vec3(0.5f, 1.5f, 0), nullptr);
    EXPECT_EQ(prefab->rot_y, 0) << "halves go to the even neighbour";
    EXPECT_EQ(prefab->rot_x, 3);
    // Both tilts go back to 0 so that the positions below come from the yaw alone.
    prefab->rot_x = prefab->rot_z = 0;
    prefab->rotate(vec3(90, 0, 0), nullptr);
    EXPECT_EQ(prefab->rot_y, 90);
    // Yaw 90: the east node (12, 0, 0) turns to (0, 0, -12) seen from the west node.
    expect_near(prefab->nodes[0]->position, vec3(0, 0, 0), "node 0 stays");
    // Node 1 is 24 m from node 0 before the turn. With y at 0, the two sums can both be 24 only on
    // the x or z axis, so the check holds for either sense of the turn.
    const vec3 east = prefab->nodes[1]->position;
    EXPECT_NEAR(std::fabs(east.x) + std::fabs(east.z), 24.0f, 1e-3f);
    EXPECT_NEAR(east.length(), 24.0f, 1e-3f);
    expect_near(prefab->get_node_direction(prefab->nodes[1].get()), -(east * (1.0f / 24.0f)), "into the prefab");
}

TEST_F(prefab_item_test_t, node_directions_variants_and_copies)
{
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    expect_near(prefab->get_node_direction(prefab->nodes[2].get()), vec3(0, 0, -1), "the stem node");
    // A node that is not one of the prefab's, and a null pointer, both get an answer instead of
    // failing.
    expect_near(prefab->get_node_direction(node({50, 0, 50})), vec3(-1, 0, 0), "a foreign node");
    expect_near(prefab->get_node_direction(nullptr), vec3(-1, 0, 0), "no node");

    prefab->definition = 1;
    // The origin counts nodes of the present definition. The square has four and the junction
    // three, so an origin kept across the change could name a node that does not exist; it goes
    // back to 0.
    prefab->origin = 2;
    prefab->cycle_variant(true);
    EXPECT_EQ(prefab->definition, 0u) << "past the last definition";
    EXPECT_EQ(prefab->origin, 0);
    prefab->cycle_variant(false);
    EXPECT_EQ(prefab->definition, 1u);

    owner_ptr_t<prefab_item_u> copy(new_prefab());
    // Slots 4 and 5 lie past the square's four nodes. The copy takes them as well, so it covers
    // the arrays and not just the slots in use.
    prefab->terrain[5] = 0x0203;
    prefab->vegetation[4] = 3;
    prefab->light_defs = 0x12;
    prefab->rot_x = 4;
    prefab->view_class = 3;
    copy->copy_settings_from(prefab);
    EXPECT_EQ(copy->definition, 1u);
    EXPECT_EQ(copy->terrain[5], 0x0203u);
    EXPECT_EQ(copy->vegetation[4], 3u);
    EXPECT_EQ(copy->light_defs, 0x12u);
    EXPECT_EQ(copy->rot_x, 4);
    EXPECT_EQ(copy->view_class, 3u);
    EXPECT_EQ(copy->nodes[0].get(), nullptr) << "the nodes stay";
}

TEST_F(prefab_item_test_t, traffic_light_locators_ask_for_the_nodes_definition_when_it_has_one_to_three_lanes)
{
    const char* lanes[4] = {"0", "0 1", "-1", "0 1 2 3"};
    std::string lights;
    // Four lights, one for each node, so which of them are requested depends only on the lane
    // counts.
    for (int k = 0; k < 4; ++k)
        lights += "light\nposition 1 2 3\nrotation 1 0 0 0\ncontrols " + std::to_string(k) + "\n";
    define_prefab(2, "lights", square_source(lanes, ("sign\nposition 0 1 0\ndefinition 4\n" + lights).c_str()),
                  QUAD_MODEL);
    prefab_set_locator_factory(&factory);
    prefab_item_u* prefab = add_prefab(2, node({0, 0, 0}));
    prefab->light_defs = 0x4321;
    // The lights are asked for only under this flag, while signs come without it.
    prefab->flags |= PREFAB_TRAFFIC_LIGHTS;
    prefab->build_locators();
    ASSERT_EQ(factory.signs.size(), 1u);
    EXPECT_EQ(factory.signs[0].definition, 4u);
    // Node 0 has one lane, node 1 two, node 2 none, node 3 four.
    ASSERT_EQ(factory.lights.size(), 2u);
    EXPECT_EQ(factory.lights[0].state_slot, 0u);
    EXPECT_EQ(factory.lights[0].definition, 1u);
    EXPECT_EQ(factory.lights[0].groups, 1u);
    EXPECT_EQ(factory.lights[1].state_slot, 1u);
    // Each node has 4 bits of light_defs, the lowest for node 0. Of 0x4321, node 0 takes 1 and
    // node 1 takes 2; the 3 and 4 belong to nodes that get no light.
    EXPECT_EQ(factory.lights[1].definition, 2u) << "(light_defs >> 4) & 0xF";
    EXPECT_EQ(factory.lights[1].groups, 2u);
    EXPECT_EQ(factory.lights[1].approaches, 4u);
    expect_near(factory.lights[1].placement.position, prefab->to_world(vec3(1, 2, 3)), "placed in the world");
    EXPECT_EQ(prefab->lights.count(), 2u);

    // Without the flag only the sign is made.
    prefab->flags &= ~PREFAB_TRAFFIC_LIGHTS;
    factory.lights.clear();
    prefab->build_locators();
    EXPECT_TRUE(factory.lights.empty());
    EXPECT_EQ(prefab->lights.count(), 0u);
    // The prefab holds one sign after two builds, so building again replaces the earlier locators
    // instead of adding to them.
    EXPECT_EQ(prefab->signs.count(), 1u);
}

// The light pools of a road's roadside models fall on its neighbours' geometry as well: a
// junction not built yet lends a temporary segment of its own geometry for the moment.
TEST_F(prefab_item_test_t, a_roads_light_pools_fall_on_a_junction_not_built_yet)
{
    recording_sign_factory_t signs;
    road_set_sign_factory(&signs);
    prefab_set_locator_factory(&factory);
    node_item_u* west = node({0, 0, 0});
    // The road ends in this node and the junction starts from it. The shared node is how the road
    // finds its neighbour.
    road_item_u* road = add_road(node({-60, 0, 0}), west);
    road->length = 60.0f;
    road->right.model = 3;
    // The spacing is in centimetres: 1000 puts a model every 10 m along the 60 m.
    road->right.model_distance = 1000;
    prefab_item_u* junction = add_prefab(0, west);
    ASSERT_EQ(west->forward_item.get(), junction);

    // The junction is built first, so the count taken from this round includes its real segment
    // and serves as the reference for the second round.
    junction->update_visibility(false);
    ASSERT_NE(junction->segment, nullptr) << messages.all();
    road->update_visibility(false);
    ASSERT_NE(road->segment, nullptr) << messages.all();
    ASSERT_FALSE(signs.placed.empty());
    const unsigned with_junction = signs.placed.back().triangle_count;
    triangle_heap_t own;
    road->segment->add_triangles(own);
    EXPECT_GT(with_junction, heap_triangles(&own)) << "the junction's triangles join the road's";

    // Both segments go, and then only the road is built again. An equal triangle count can now
    // come only from geometry made for the moment.
    world->free_segment(road->segment);
    world->free_segment(junction->segment);
    ASSERT_EQ(junction->segment, nullptr);
    signs.placed.clear();
    road->update_visibility(false);
    ASSERT_FALSE(signs.placed.empty());
    EXPECT_EQ(signs.placed.back().triangle_count, with_junction);
    EXPECT_EQ(junction->segment, nullptr) << "the junction stays unbuilt";
    EXPECT_EQ(world->segment_pool.count(), 1u) << "the temporary segment is gone";
    // The segment goes while the factory is still set. The factory is a local of this test, so the
    // pointer to it is taken back before it ends.
    world->free_segment(road->segment);
    road_set_sign_factory(nullptr);
}

}  // namespace
