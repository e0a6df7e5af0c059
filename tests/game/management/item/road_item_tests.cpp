// road item tests: the record, roadside placements, copying settings, the signs a road asks for, decals, the look record and the segment's life
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "game/management/item/cut_plane_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/node_item.h"
#include "game/scene/scene.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_binder.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/game/segments/road_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace {

using road_item_test_t = road_fixture_t;

// Makes a road that is in no world array and has no nodes, ready to load a record without
// disturbing the items and indices of the test.
owner_ptr_ret_t<road_item_u> new_road()
{
    return owner_ptr_ret_t<road_item_u>(
        static_cast<road_item_u*>(unit_system_t::get_default()->create_unit(road_item_u::unit_descriptor)));
}

// The bytes of a side's settings in the record.
record_bytes_t& side_bytes(record_bytes_t& r, const road_side_t& s)
{
    // One side takes 28 bytes: eight 16-bit fields, the coefficient, two more 16-bit fields and
    // the 32-bit height offset. The signed offsets are stored as their 16-bit patterns.
    r.u16(s.railing).u16(uint16_t(s.railing_offset)).u16(s.model).u16(uint16_t(s.model_offset));
    r.u16(uint16_t(s.model_distance)).u16(s.terrain_material).u16(s.quad_count).u16(s.terrain_profile);
    return r.f32(s.profile_coef).u16(s.vegetation).u16(s.sidewalk).i32(s.height_offset);
}

// Derives a different value for each field from one number, so two swapped fields cannot pass
// unnoticed. Base 10 gives railing 10, its offset -11, model 12 and height offset -1000. The
// quarter in the coefficient is exact in a float.
road_side_t side_of(uint16_t base)
{
    road_side_t s;
    s.railing = base;
    s.railing_offset = int16_t(-base - 1);
    s.model = uint16_t(base + 2);
    s.model_offset = int16_t(base + 3);
    s.model_distance = int16_t(base + 4);
    s.terrain_material = uint16_t(base + 5);
    s.quad_count = uint16_t(base + 6);
    s.terrain_profile = uint16_t(base + 7);
    s.profile_coef = 0.25f + float(base);
    s.vegetation = uint16_t(base + 8);
    s.sidewalk = uint16_t(base + 9);
    s.height_offset = -100 * base;
    return s;
}

TEST_F(road_item_test_t, the_record_is_written_field_by_field_and_read_back)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* b = node({30, 0, 0});
    road_item_u* road = add_road(a, b);
    road->look = 7;
    road->material = 3;
    // The bases lie 10 apart and the rising fields use base to base + 9, so a side read in place
    // of the other would show as well.
    road->right = side_of(10);
    road->left = side_of(20);
    road->centre_material = 0xFFFF;
    road->length = 29.5f;
    road->chain = 4;
    road->flags = 0x80004;
    road->view_class = 2;
    kdop_set_empty(&road->bounds);
    kdop_add_point(&road->bounds, vec3(1, 2, 3));

    record_bytes_t expected;
    expected.item_head(KIT_road, road->bounds);
    // The two nodes are the first of the world, hence the indices 0 and 1. Look and material stand
    // before them and the right side comes ahead of the left.
    expected.u32(0x80004).u8(2).u32(7).u32(3).i32(0).i32(1);
    side_bytes(expected, road->right);
    side_bytes(expected, road->left);
    // The two zeros at the end are the counts of signs and of stamps; with both lists empty
    // nothing follows them.
    expected.u16(0xFFFF).f32(29.5f).u32(4).u32(0).u32(0);
    ASSERT_EQ(expected.bytes.size(), ITEM_BASE_RECORD_SIZE + ROAD_RECORD_SIZE);

    fs_test::mem_file_t out("");
    ASSERT_TRUE(road->save(out));
    EXPECT_EQ(out.data, expected.bytes);

    // Back: the map container has taken the type id.
    owner_ptr_t<road_item_u> copy(new_road());
    fs_test::mem_file_t in(expected.bytes.substr(4));
    ASSERT_TRUE(copy->load(in, 0)) << messages.all();
    EXPECT_EQ(copy->nodes[0].get(), a);
    EXPECT_EQ(copy->nodes[1].get(), b);
    fs_test::mem_file_t again("");
    ASSERT_TRUE(copy->save(again));
    EXPECT_EQ(again.data, expected.bytes);

    // Short records read what there is and answer false.
    fs_test::mem_file_t cut(expected.bytes.substr(4, 100));
    // The 100 bytes end inside the left side: 45 of the base record without its type id, 16 up to
    // the nodes and 28 of the right side leave 11 for the left.
    owner_ptr_t<road_item_u> cut_copy(new_road());
    EXPECT_FALSE(cut_copy->load(cut, 0));
}

TEST_F(road_item_test_t, a_record_counting_more_signs_than_follow_or_a_node_past_the_file_is_refused_naming_the_item)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* b = node({30, 0, 0});
    road_item_u* road = add_road(a, b);
    fs_test::mem_file_t out("");
    ASSERT_TRUE(road->save(out));
    const std::string record = out.data.substr(4);
    // Both lists are empty, so the last 8 bytes are the sign count followed by the stamp count.
    const size_t counts = record.size() - 8;
    // Each damage sets the low byte of one number. A sign count of 2 leaves just the 4 bytes of
    // the stamp count to follow. Past the base record, look, material and the first node take 12
    // bytes, so the byte at 12 is in the second node's index.
    struct {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* message;
    } const cases[] = {
        {"signs", [&](std::string& r) { r[counts] = 2; },
         "Road item 5 counts 2 entries of 96 bytes, but only 4 bytes of its map file follow"},
        {"node", [](std::string& r) { r[ITEM_BASE_RECORD_SIZE - 4 + 12] = 9; },
         "Road item 5 names node 9, past the 2 nodes of its map file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = record;
        c.damage(damaged);
        owner_ptr_t<road_item_u> copy(new_road());
        // The index is given by hand, since the messages name the item by it and a loose copy has
        // none from the world.
        copy->set_item_index(5);
        fs_test::mem_file_t in(damaged);
        messages.entries.clear();
        EXPECT_FALSE(copy->load(in, 0));
        EXPECT_TRUE(messages.has(c.message)) << messages.all();
    }
    // A unit in the sign list that is no sign is not written: the record counts none.
    ASSERT_TRUE(road->signs.resize(1));
    // A node item is put where a sign belongs. The saved bytes must equal those from before, so
    // the count is of what is written and not the length of the list.
    road->signs.last() = node({5, 0, 5});
    fs_test::mem_file_t written("");
    EXPECT_TRUE(road->save(written));
    EXPECT_EQ(written.data.substr(4), record);
}

TEST_F(road_item_test_t, roadside_placements_stand_at_the_outer_edges_facing_along_the_road)
{
    road_item_u* road = straight(0, 30);
    // Height offsets are in centimetres: 50 lifts the right placement by 0.5 m and -20 lowers the
    // left by 0.2 m.
    road->right.height_offset = 50;
    road->left.height_offset = -20;
    const placement_t right = road->get_roadside_placement(0.5f, false);
    EXPECT_NEAR(right.position.x, 15.0f, 1e-4f);
    EXPECT_NEAR(right.position.y, 0.5f, 1e-6f);
    // The road runs along +x, so its right is +z. The 4.5 m is the distance from the middle to the
    // outer edge for this look, and the left side has the same with the sign turned.
    EXPECT_NEAR(right.position.z, 4.5f, 1e-5f);
    EXPECT_NEAR(right.orientation.get_cartes().x, 1.0f, 1e-5f);
    // The left one is turned by pi: it faces back along the road.
    const placement_t left = road->get_roadside_placement(0.5f, true);
    EXPECT_NEAR(left.position.y, -0.2f, 1e-6f);
    EXPECT_NEAR(left.position.z, -4.5f, 1e-5f);
    EXPECT_NEAR(left.orientation.get_cartes().x, -1.0f, 1e-5f);
    EXPECT_NEAR(left.orientation.get_cartes().z, 0.0f, 1e-5f);

    // On a slope the side vector keeps its horizontal share only.
    const vec3 up_slope = vec3(3, 1, 0) * (1.0f / std::sqrt(10.0f));
    // The direction's horizontal part is 3 / sqrt(10), about 0.949, so the side distance shrinks
    // from 4.5 m to about 4.27 m. The height is 5 m, half of the 10 m rise.
    road_item_u* slope = add_road(node({0, 0, 100}, up_slope), node({30, 10, 100}, up_slope));
    const placement_t side = slope->get_roadside_placement(0.5f, false);
    EXPECT_NEAR(side.position.z - 100.0f, 4.5f * 3.0f / std::sqrt(10.0f), 1e-4f);
    EXPECT_NEAR(side.position.y, 5.0f, 1e-3f);
    const vec3 forward = side.orientation.get_cartes();
    EXPECT_NEAR(forward.x, up_slope.x, 1e-4f);
    EXPECT_NEAR(forward.y, up_slope.y, 1e-4f);

    // Without a look the curve point itself.
    road->look = ROAD_NO_LOOK;
    // The edges come from the look's record; with none there is no width to move by, even for the
    // left side.
    EXPECT_NEAR(road->get_roadside_placement(0.5f, true).position.z, 0.0f, 1e-6f);
}

// The 28 settings the copy mask names, in bit order, read as numbers.
std::vector<double> masked_fields(const road_item_u& r)
{
    // The position in this list is the bit number: look and material are 0 and 1, the right side 2
    // to 13, the left 14 to 25, centre material 26 and view class 27. The order of the fields must
    // not change without the mask. A double holds all these values exactly.
    std::vector<double> f = {double(r.look), double(r.material)};
    for (const road_side_t* s : {&r.right, &r.left}) {
        for (double v : {double(s->railing), double(s->railing_offset), double(s->model), double(s->model_offset),
                         double(s->model_distance), double(s->terrain_material), double(s->quad_count),
                         double(s->terrain_profile), double(s->profile_coef), double(s->vegetation),
                         double(s->sidewalk), double(s->height_offset)})
            f.push_back(v);
    }
    f.push_back(double(r.centre_material));
    f.push_back(double(r.view_class));
    return f;
}

TEST_F(road_item_test_t, a_copy_with_a_mask_takes_exactly_the_masked_settings_and_flag_groups)
{
    road_item_u* source = straight(0, 30);
    source->look = 2;
    source->material = 5;
    source->right = side_of(100);
    source->left = side_of(200);
    source->centre_material = 9;
    source->view_class = 3;
    source->length = 77.0f;
    // With every flag set in the source, a single flag that slips through to the target is seen at
    // once.
    source->flags = 0xFFFFFFFFu;
    ASSERT_TRUE(source->stamps.resize(1));
    source->stamps.last() = node({1, 0, 1});
    // Each round starts from a fresh road, so a setting copied for one bit cannot hide what the
    // next bit does.
    for (unsigned bit = 0; bit < 28; ++bit) {
        SCOPED_TRACE(bit);
        road_item_u* target = straight(100, 30);
        const std::vector<double> before = masked_fields(*target);
        // The state word carries both the marker that a mask is active and the mask's bits, so the
        // bit numbers share it with that marker.
        source->state = KIS_COPY_MASK_ACTIVE | (1u << bit);
        source->copy_flags = 0;
        target->copy_settings_from(source);
        const std::vector<double> after = masked_fields(*target);
        ASSERT_EQ(before.size(), 28u);
        // Exactly one field may differ. This needs source values that are unlike a new road's in
        // all 28 places, or a correct copy would look like no copy.
        for (unsigned i = 0; i < 28; ++i)
            EXPECT_EQ(after[i] != before[i], i == bit) << "field " << i;
        // Length and stamps have no bit in the mask, so they stay the target's own whatever is
        // chosen.
        EXPECT_EQ(target->length, 30.0f);
        EXPECT_EQ(target->flags, 0u);
        EXPECT_TRUE(target->stamps.is_empty());
    }
    // Flag groups: taken whole when all their bits are set in the copy flags.
    road_item_u* target = straight(200, 30);
    source->state = KIS_COPY_MASK_ACTIVE;
    // All bits of the first two groups are given, so they are taken. 0x100 is only part of its
    // group and is left out, although the source has it set.
    source->copy_flags = 0x30 | 0x90000 | 0x100;
    target->copy_settings_from(source);
    EXPECT_EQ(target->flags, 0x30u | 0x90000u);
}

TEST_F(road_item_test_t, a_copy_without_a_mask_takes_everything_with_fresh_stamps_and_signs)
{
    road_item_u* source = straight(0, 30);
    source->right = side_of(100);
    source->length = 77.0f;
    source->flags = 0x1234;
    source->view_class = 1;
    // Both lists are filled with two node items each. The copy only has to handle them as units,
    // so no real signs or stamps are needed.
    for (ref_array_t<>* list : {&source->stamps, &source->signs}) {
        ASSERT_TRUE(list->resize(2));
        (*list)[0] = node({1, 0, 1});
        (*list)[1] = node({2, 0, 2});
    }
    source->state = 0x7;  // no active mask: the bits are the item's state
    road_item_u* target = straight(100, 30);
    // The target starts with a sign of its own. The count of 2 afterwards shows that the list is
    // replaced, not added to.
    ASSERT_TRUE(target->signs.resize(1));
    target->signs.last() = node({3, 0, 3});
    target->copy_settings_from(source);
    EXPECT_EQ(masked_fields(*target), masked_fields(*source));
    EXPECT_EQ(target->length, 77.0f);
    EXPECT_EQ(target->flags, 0x1234u);
    for (ref_array_t<>* list : {&target->stamps, &target->signs}) {
        ASSERT_EQ(list->count(), 2u);
        for (unsigned i = 0; i < 2; ++i) {
            EXPECT_NE(list->get(i), nullptr);
            // Each entry must be a unit of its own. Sharing one with the source would let a change
            // to either road alter both.
            EXPECT_NE(list->get(i), source->stamps.get(i));
            EXPECT_NE(list->get(i), source->signs.get(i));
        }
    }
    // A terrain-only road takes no signs; anything but a road gives nothing.
    source->flags = ROAD_TERRAIN;
    road_item_u* terrain = straight(200, 30);
    terrain->copy_settings_from(source);
    EXPECT_EQ(terrain->stamps.count(), 2u);
    EXPECT_TRUE(terrain->signs.is_empty());
    // An item of another class holds none of a road's settings, so the flags from the earlier copy
    // must still be there.
    test_segment_item_u* other = add_item();
    target->copy_settings_from(other);
    EXPECT_EQ(target->flags, 0x1234u);
}

// The row models a road asks for, their distances along it in metres.
std::vector<float> distances(const recording_sign_factory_t& factory, float length)
{
    // A request's position is a fraction of the road's length. It is turned into metres and
    // rounded to the millimetre so that the lists can be compared for equality.
    std::vector<float> at;
    for (const auto& p : factory.placed)
        at.push_back(std::round(p.request.position * length * 1000.0f) / 1000.0f);
    return at;
}

TEST_F(road_item_test_t, roadside_models_stand_every_spacing_from_the_middle_outwards)
{
    recording_sign_factory_t factory;
    road_set_sign_factory(&factory);
    road_item_u* road = straight(0, 100);
    road->right.model = 3;
    // Spacing and offset are in centimetres here and in metres in the request: 1000 is 10 m, 500
    // is 5 m, and the height 20 is 0.2 m.
    road->right.model_distance = 1000;
    road->right.model_offset = 500;
    road->right.height_offset = 20;
    road->build_sign_objects();
    // The row starts at the middle and goes down to the start, then from the middle up to the end.
    // The ends at 0 and 100 m get no model, which leaves nine.
    EXPECT_EQ(distances(factory, 100), (std::vector<float>{50, 40, 30, 20, 10, 60, 70, 80, 90}));
    for (const auto& p : factory.placed) {
        EXPECT_EQ(p.request.definition, 3u);
        EXPECT_FLOAT_EQ(p.request.offset, 5.0f);
        EXPECT_FLOAT_EQ(p.request.height, 0.2f);
        EXPECT_TRUE(p.triangles) << "row models light the road's triangles";
    }
    EXPECT_EQ(road->row_models.count(), 9u);

    factory.placed.clear();
    road->flags |= ROAD_SHIFT_MODELS_RIGHT;
    road->build_sign_objects();
    // Building again first gives back the models of the build before, so calling it repeatedly
    // does not pile them up.
    EXPECT_EQ(factory.releases, 9u) << "the earlier row went";
    // The shift moves the row by half a spacing: the first model stands at 45 instead of 50 m.
    // Both ends then have room for one 5 m in, so there are ten.
    EXPECT_EQ(distances(factory, 100), (std::vector<float>{45, 35, 25, 15, 5, 55, 65, 75, 85, 95}));

    // The left side's models stand at the negative offset, after the right side's.
    factory.placed.clear();
    road->flags = 0;
    road->left.model = 4;
    // 25 m apart on 100 m gives the middle and one model to each side; the next would fall on the
    // ends.
    road->left.model_distance = 2500;
    road->left.model_offset = 300;
    road->left.height_offset = -10;
    road->build_sign_objects();
    ASSERT_EQ(factory.placed.size(), 9u + 3u);  // 50, 25 and 75 m
    const auto& last = factory.placed.back();
    EXPECT_EQ(last.request.definition, 4u);
    EXPECT_FLOAT_EQ(last.request.offset, -3.0f);
    EXPECT_FLOAT_EQ(last.request.height, -0.1f);
    EXPECT_EQ(distances(factory, 100).back(), 75.0f);

    // A spacing of nothing gives no models (said once), never an endless row.
    factory.placed.clear();
    // The left side is switched off, so the empty result and the message can come only from the
    // right side's spacing of 0.
    road->left.model = ROAD_NONE16;
    road->right.model_distance = 0;
    road->build_sign_objects();
    EXPECT_TRUE(factory.placed.empty());
    EXPECT_TRUE(messages.has("spaces its roadside models 0 cm apart")) << messages.all();
}

// A side stands at most 2048 roadside models, whatever its spacing and length: 2048 m at 1 m
// gives its 2047, 40 km at 1 m (40,000) none, said once, and the other side keeps its own;
// models closer than 1 m stand none either.
TEST_F(road_item_test_t, a_side_asking_more_roadside_models_than_it_holds_gets_none)
{
    recording_sign_factory_t factory;
    road_set_sign_factory(&factory);
    road_item_u* road = straight(0, 2048);
    road->right.model = 3;
    road->right.model_distance = 100;
    road->build_sign_objects();
    // Models stand at 1 to 2047 m, as the ends take none, so the longest permitted row at this
    // spacing is built without a message.
    EXPECT_EQ(factory.placed.size(), 2047u);
    EXPECT_FALSE(messages.has("roadside models")) << messages.all();

    road_item_u* long_road = straight(3000, 40000);
    long_road->right.model = 3;
    long_road->right.model_distance = 100;
    long_road->left.model = 4;
    long_road->left.model_distance = 4000;
    // Two builds in a row, so the count of messages below can show that the second one stays
    // silent.
    for (int build = 0; build < 2; ++build) {
        factory.placed.clear();
        long_road->build_sign_objects();
        // 40,000 m at 40 m makes 1,000 steps and therefore 999 models between the ends. The
        // refusal of one side does not touch the other.
        ASSERT_EQ(factory.placed.size(), 999u) << "the left side's 40 m row";
        // The right side's requests come first when it has any, so a left model at the front means
        // that the right side asked for none.
        EXPECT_EQ(factory.placed.front().request.definition, 4u);
    }
    EXPECT_EQ(messages.count_of("Road item 1 would stand 40000 roadside models on its right side, more than the "
                                "2048 a side holds: it gets none."),
              1u)
        << messages.all();

    // Nor does a side stand models closer than a model needs (1 m).
    road_item_u* dense = straight(50000, 20);
    dense->right.model = 3;
    // 99 cm is just under the limit. On 20 m it would give only about 20 models, so it is the
    // spacing and not the number that refuses the row.
    dense->right.model_distance = 99;
    for (int build = 0; build < 2; ++build) {
        factory.placed.clear();
        dense->build_sign_objects();
        EXPECT_TRUE(factory.placed.empty());
    }
    EXPECT_EQ(messages.count_of("Road item 2 spaces its roadside models 99 cm apart, closer than the 100 cm a roadside "
                                "model needs: it gets none."),
              1u)
        << messages.all();
}

TEST_F(road_item_test_t, speed_signs_stand_where_a_road_crosses_a_city_boundary)
{
    recording_sign_factory_t factory;
    road_set_sign_factory(&factory);
    owner_ptr_ret_t<road_data_u> name(static_cast<road_data_u*>(usystem->create_unit(road_data_u::unit_descriptor)));
    name.get()->road_name = "Coast Road";
    ASSERT_TRUE(server->roads.resize(1));
    // The server owns the record from here on. It sits at index 0, which is the road name a node
    // in the table below refers to.
    server->roads[0].set(std::move(name));

    // Signs stand only if exactly one of the two nodes is in a city. Definition 40 serves a start
    // node without a road name and 41 one with a name. Changing the look or the direction of the
    // crossing changes the sign looks. The last two rows meet the condition and are still refused,
    // one by its flag and one by the left railing.
    struct {
        uint32_t look;
        uint32_t city_flags[2];
        uint8_t road_name;
        uint32_t flags;
        uint32_t left_railing;
        unsigned signs;
        uint32_t definition;
        int32_t looks[2];
    } const cases[] = {
        {0, {NF_IN_CITY, 0}, NODE_NO_ROAD_NAME, 0, ROAD_NONE16, 2, 40, {0, 1}},
        {2, {NF_IN_CITY, 0}, NODE_NO_ROAD_NAME, 0, ROAD_NONE16, 2, 40, {1, 2}},
        {2, {0, NF_IN_CITY}, 0, 0, ROAD_NONE16, 2, 41, {2, 1}},
        {0, {NF_IN_CITY, NF_IN_CITY}, NODE_NO_ROAD_NAME, 0, ROAD_NONE16, 0, 0, {}},
        {0, {0, 0}, NODE_NO_ROAD_NAME, 0, ROAD_NONE16, 0, 0, {}},
        {0, {NF_IN_CITY, 0}, NODE_NO_ROAD_NAME, ROAD_NO_SPEED_SIGNS, ROAD_NONE16, 0, 0, {}},
        {0, {NF_IN_CITY, 0}, NODE_NO_ROAD_NAME, 0, 1, 0, 0, {}},  // light zone 1
    };
    float x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        factory.placed.clear();
        road_item_u* road = straight(x, 40, c.look, c.flags);
        // Each road is laid 100 m further on, clear of the 40 m one before it, so the cases share
        // no nodes.
        x += 100;
        road->nodes[0]->flags = c.city_flags[0];
        road->nodes[1]->flags = c.city_flags[1];
        road->nodes[0]->road_name_index = c.road_name;
        road->left.railing = uint16_t(c.left_railing);
        road->right.height_offset = 30;
        road->left.height_offset = -40;
        road->build_sign_objects();
        ASSERT_EQ(factory.placed.size(), c.signs);
        EXPECT_EQ(road->auto_signs.count(), c.signs);
        if (!c.signs)
            continue;
        // The signs stand 1.8 m beyond the sum of two measures of the look, so the expected
        // distance changes with the look of the case.
        const float distance = server->road_looks[c.look].reals[0] + server->road_looks[c.look].reals[2] + 1.8f;
        const road_sign_request_t& start = factory.placed[0].request;
        const road_sign_request_t& end = factory.placed[1].request;
        EXPECT_EQ(start.definition, c.definition);
        EXPECT_EQ(start.position, 0.0f);
        // The sign at the start stands on the left, at a negative offset and with the left side's
        // height. The one at the end stands on the right with the right side's height.
        EXPECT_FLOAT_EQ(start.offset, -distance);
        EXPECT_FLOAT_EQ(start.height, -0.4f);
        EXPECT_EQ(start.look, c.looks[0]);
        EXPECT_EQ(end.position, 1.0f);
        EXPECT_FLOAT_EQ(end.offset, distance);
        EXPECT_FLOAT_EQ(end.height, 0.3f);
        EXPECT_EQ(end.look, c.looks[1]);
        // Row models are handed the road's triangles for their light; these signs are not.
        EXPECT_FALSE(factory.placed[0].triangles);
    }
}

TEST_F(road_item_test_t, random_signs_of_a_city_road_are_the_same_on_every_build)
{
    recording_sign_factory_t factory;
    road_set_sign_factory(&factory);
    road_item_u* road = straight(0, 60, 0, ROAD_CITY);
    // Both sides need a sidewalk that allows random signs. The table further down shows 7 and 10
    // on one side to be enough to stop them.
    road->right.sidewalk = road->left.sidewalk = 0;
    road->build_sign_objects();
    // A copy is kept, because the factory's list is cleared before the second build.
    const std::vector<recording_sign_factory_t::placed_t> first = factory.placed;
    ASSERT_GE(first.size(), 3u);
    ASSERT_LE(first.size(), 5u);
    for (const auto& p : first) {
        EXPECT_TRUE(p.request.definition >= 5 && p.request.definition <= 7) << p.request.definition;
        EXPECT_GE(p.request.position, 0.0f);
        EXPECT_LT(p.request.position, 1.0f);
        // The sign may be on either side, so the distance from the middle is checked without its
        // sign.
        EXPECT_GE(std::fabs(p.request.offset), 6.3f);
        EXPECT_LE(std::fabs(p.request.offset), 8.3f);
        EXPECT_EQ(p.request.look, -1);
    }
    factory.placed.clear();
    road->build_sign_objects();
    ASSERT_EQ(factory.placed.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // The comparison is exact on purpose: the choice must come from what stays the same
        // between builds, or signs would jump each time a segment is built again.
        EXPECT_EQ(factory.placed[i].request.definition, first[i].request.definition);
        EXPECT_EQ(factory.placed[i].request.position, first[i].request.position);
        EXPECT_EQ(factory.placed[i].request.offset, first[i].request.offset);
    }

    // Each row spoils one condition and keeps the others, so an empty result points to that
    // condition. The flags are set whole for each case and nothing carries over.
    const struct {
        const char* name;
        uint32_t flags;
        uint16_t sidewalk;
    } none[] = {
        {"no random sign", ROAD_CITY | ROAD_NO_RANDOM_SIGN, 0}, {"sidewalk 7", ROAD_CITY, 7},
        {"sidewalk 10", ROAD_CITY, 10},                          {"left 0 m", ROAD_CITY | 0x300, 0},
        {"right 0 m", ROAD_CITY | 0xC00, 0},                     {"no city", 0, 0},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.name);
        factory.placed.clear();
        road->flags = c.flags;
        road->left.sidewalk = c.sidewalk;
        road->build_sign_objects();
        EXPECT_TRUE(factory.placed.empty());
    }
    // An empty random sign list gives none, said once.
    road->flags = ROAD_CITY;
    // The last row of the table left the road outside a city, so flags and sidewalk are put back
    // first. The empty list is then the only reason for getting no sign.
    road->left.sidewalk = 0;
    server->random_signs.clear();
    factory.placed.clear();
    road->build_sign_objects();
    road->build_sign_objects();
    EXPECT_TRUE(factory.placed.empty());
    EXPECT_EQ(messages.count_of("hold no random signs"), 1u) << messages.all();
}

TEST_F(road_item_test_t, without_a_sign_factory_a_road_stands_without_signs_and_says_so_once)
{
    // No factory is set in this test, so one left set by another test would make it fail.
    road_item_u* road = straight(0, 100);
    road->right.model = 3;
    road->right.model_distance = 1000;
    road->build_sign_objects();
    road->build_sign_objects();
    EXPECT_TRUE(road->row_models.is_empty());
    EXPECT_EQ(messages.count_of("Road signs are not built yet"), 1u) << messages.all();
}

TEST_F(road_item_test_t, decals_are_drawn_within_300_m_and_fade_beyond_200_m)
{
    road_item_u* road = straight(0, 30);
    // The camera stands at the world's view position, the origin.
    world->active_camera = node({0, 0, 0});
    // The limits are tested at their exact values: at 200 m the colour is still untouched, and at
    // 300 m the decal is already left out. Between them the colour is overwritten by a darker one.
    struct {
        float distance;
        bool queued;
        uint32_t colour;
    } const cases[] = {{250, true, 0xFF8C8C8Cu}, {200, true, 0x12345678u}, {300, false, 0x12345678u}};
    for (const auto& c : cases) {
        auto_ptr_t<decal_t> decal(new decal_t);
        decal_piece_t piece;
        // Each decal gets a proto of its own, which is how the queue check tells the three apart.
        piece.proto = gfx_alloc_proto();
        ASSERT_NE(piece.proto, nullptr);
        ASSERT_TRUE(decal->pieces.append(piece));
        decal->set_material(material("a"));
        decal->set_params(scene_plain_set());
        ASSERT_TRUE(decal->positions.append(vec3(0, 0, c.distance)));
        decal->colour = 0x12345678u;
        ASSERT_TRUE(road->decals.resize(road->decals.count() + 1));
        // The list takes over the decal, so the road owns it from here and the local pointer must
        // not be used again.
        road->decals.last() = std::move(decal);
    }
    road->draw_extras();
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].distance);
        EXPECT_EQ(is_queued(road->decals[i]->pieces[0].proto), cases[i].queued);
        EXPECT_EQ(road->decals[i]->colour, cases[i].colour);
    }
    // The queue is emptied first, so the count of 0 below speaks for the second call alone.
    flush();
    // Without a camera nothing is drawn.
    world->active_camera.clear();
    road->draw_extras();
    EXPECT_EQ(queued_count(), 0u);
}

TEST_F(road_item_test_t, the_world_gives_a_road_its_look_record)
{
    road_item_u* road = straight(0, 30, 1);
    EXPECT_EQ(world->road_record_of(road), &server->road_looks[1]);
    road->look = ROAD_NO_LOOK;
    EXPECT_EQ(world->road_record_of(road), nullptr);
    // The looks used in these tests are 0 to 2, so 3 is past the end and must give null instead of
    // reading beyond the list.
    road->look = 3;
    EXPECT_EQ(world->road_record_of(road), nullptr);
    EXPECT_EQ(world->road_record_of(static_cast<road_item_u*>(nullptr)), nullptr);
    world->resource_server.clear();
    // Look 0 had a record a moment ago; null now can only come from the missing resource server.
    road->look = 0;
    EXPECT_EQ(world->road_record_of(road), nullptr);
}

TEST_F(road_item_test_t, a_road_in_view_builds_shows_and_hides_its_pool_segment_within_the_budget)
{
    recording_sign_factory_t factory;
    road_set_sign_factory(&factory);
    road_item_u* road = straight(0, 30);
    road->right.model = 3;
    road->right.model_distance = 1000;
    road->update_visibility(true);
    EXPECT_EQ(road->segment, nullptr) << "over budget nothing is built";
    // The road is marked as waiting, so the wish for a segment is not lost when the budget is used
    // up.
    EXPECT_TRUE(road->state & KIS_UPDATE_QUEUED);

    road->update_visibility(false);
    segment_t* segment = road->get_segment();
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(world->segment_pool.count(), 1u);
    EXPECT_TRUE(road->is_active());
    EXPECT_EQ(segment->owner.get(), road);
    EXPECT_TRUE(world->segment_cache->is_pending(road));
    EXPECT_EQ(road_world()->built, std::vector<kdop_item_u*>{road});
    // On 30 m with 10 m between them the models stand at 15, 5 and 25 m.
    EXPECT_EQ(road->row_models.count(), 3u);

    // Hidden by nothing, an inactive segment is shown again.
    segment->set_active(false);
    // True means the budget is spent. Showing a segment that exists builds nothing, so it is done
    // all the same.
    road->update_visibility(true);
    EXPECT_TRUE(road->is_active());

    // The pool deletes it: traffic is told and the row models go.
    world->free_segment(segment);
    // Freeing also clears the road's own pointer. The local segment pointer is stale from here on
    // and is not used again.
    EXPECT_EQ(road->segment, nullptr);
    EXPECT_EQ(road_world()->released, std::vector<kdop_item_u*>{road});
    EXPECT_TRUE(road->row_models.is_empty());
    EXPECT_EQ(factory.releases, 3u);
    EXPECT_FALSE(road->is_active());

    // A road too short for one step gives its segment back and stays without one.
    road_item_u* stub = straight(100, 7.4f);
    // The segment is taken from the pool before the length proves too short, so it has to be
    // returned; the pool count of 0 checks that.
    stub->update_visibility(false);
    EXPECT_EQ(stub->segment, nullptr);
    EXPECT_EQ(world->segment_pool.count(), 0u);
}

// A wall along x from 0 to 100 m at z = 20 hides what lies wholly on its far side while the
// camera stands on the near side within its extent.
TEST_F(road_item_test_t, a_road_wholly_behind_a_cut_plane_keeps_no_active_segment_and_builds_none)
{
    recording_sign_factory_t factory;
    road_set_sign_factory(&factory);
    const unsigned index = world->items.count();
    ASSERT_TRUE(world->items.resize(index + 1));
    world->items.last().set(usystem->create_unit(cut_plane_item_u::unit_descriptor));
    auto* plane = static_cast<cut_plane_item_u*>(world->items.get(index));
    ASSERT_NE(plane, nullptr);
    // The plane is put into the items by hand, so its index has to be set by hand too.
    plane->set_item_index(index);
    plane->set_node(0, node({0, 0, 20}));
    plane->set_node(1, node({100, 0, 20}));
    // Both ends of the wall must be set by now, since this is the step that finishes the item
    // after its nodes are known.
    plane->post_load();
    ASSERT_TRUE(world->visible_cut_planes.resize(1));
    world->visible_cut_planes[0].set(plane);
    // Both cameras stand at z = 40, across the wall at 20 from the road at 0. Only x differs: 50
    // is within the wall's 0 to 100, and 150 is past its end.
    const vec3 in_front(50, 1.5f, 40), beyond_the_end(150, 1.5f, 40);

    road_item_u* road = straight(10, 30);
    // Whether the plane hides anything depends on the camera it was last given, so this must come
    // before each visibility update.
    plane->follow_camera(in_front);
    ASSERT_TRUE(world->is_cut_by_cut_plane(road));
    road->update_visibility(false);
    EXPECT_EQ(road->segment, nullptr) << "a hidden road builds none";
    EXPECT_EQ(world->segment_pool.count(), 0u);

    // With the camera beyond the wall's end nothing is hidden: the road builds and shows.
    plane->follow_camera(beyond_the_end);
    // The road has not moved; only the camera's place along the wall has changed, and that alone
    // lets it build.
    road->update_visibility(false);
    ASSERT_NE(road->segment, nullptr);
    EXPECT_TRUE(road->is_active());

    // Back in front of the wall its segment goes inactive and stays so.
    plane->follow_camera(in_front);
    road->update_visibility(false);
    // A hidden segment is switched off but kept, so it need not be built again when the camera
    // moves on.
    ASSERT_NE(road->segment, nullptr);
    EXPECT_FALSE(road->is_active());
    // Over budget an inactive segment is normally shown again, so this path has to ask the cut
    // planes as well.
    road->update_visibility(true);
    EXPECT_FALSE(road->is_active());
    // The plane leaves the visible list and the segment goes while the local factory is still set,
    // as freeing gives the row models back through it.
    world->visible_cut_planes.clear();
    world->free_segment(road->segment);
    road_set_sign_factory(nullptr);
}

TEST_F(road_item_test_t, a_terrain_only_road_takes_a_terrain_segment_without_traffic)
{
    road_item_u* road = straight(0, 30, 0, ROAD_TERRAIN);
    road->update_visibility(false);
    ASSERT_NE(road->segment, nullptr);
    EXPECT_EQ(road->segment->type, uint32_t(SEGMENT_ROAD_TERRAIN));
    // A terrain segment has no lanes to announce, so traffic is not told when it is built, nor
    // when it is freed.
    EXPECT_TRUE(road_world()->built.empty());
    EXPECT_EQ(messages.count_of("Terrain-only roads are not built yet"), 0u) << messages.all();
    world->free_segment(road->segment);
    EXPECT_TRUE(road_world()->released.empty());
}

TEST_F(road_item_test_t, collision_asked_for_builds_the_segment_with_its_shapes_and_marks_it_used)
{
    // The physics world is there before the segment is asked for, as collision shapes are part of
    // this build.
    world->setup_physics_world();
    road_item_u* road = straight(0, 30);
    road->create_segment();
    segment_t* segment = road->segment;
    ASSERT_NE(segment, nullptr);
    // This call builds for collision only. Showing the segment remains a matter for
    // update_visibility.
    EXPECT_FALSE(road->is_active()) << "visible or not";
    EXPECT_TRUE(segment->flags & SEG_COLLISION);
    EXPECT_EQ(segment->collision_shapes.count(), 1u);
    EXPECT_GT(segment->last_use, 0u);
    // A second request finds the segment and its shapes already there and must not add another
    // shape.
    road->create_segment();
    EXPECT_EQ(segment->collision_shapes.count(), 1u) << "built once";
    EXPECT_EQ(road->segment, segment);

    // Destroying the road gives its segment back to the pool.
    const unsigned index = road->get_item_index();
    // Clearing the slot destroys the road, so its index is read beforehand and neither the road
    // nor the segment pointer may be used afterwards.
    world->items[index].clear();
    EXPECT_EQ(world->segment_pool.count(), 0u);
}

}  // namespace
