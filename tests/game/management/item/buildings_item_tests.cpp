// buildings item tests: the record, placing with handle nodes, the seeded row layout, its widths and stretch, and the faults that stop a row
#include <gtest/gtest.h>

#include "game/management/item/node_item.h"
#include "game/models/model_hookup.h"
#include "game/models/ptr_map.h"
#include "game/segments/buildings_build.h"
#include "mvcore/math/placement_node.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/game/segments/buildings_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace {

// A hookup that remembers where it was attached.
class test_row_hookup_u : public model_hookup_u {
    MV_UNIT_CLASS(test_row_hookup_u, model_hookup_u)
public:
    void attach(model_hookup_u* parent, const placement_t& at, ptr_map_t* state) override
    {
        // Only the arguments are kept, so a test can check what the build passed in. The placement
        // is copied, which keeps it readable after the caller's own value is gone.
        attached_to = parent;
        placement = at;
        state_source = state;
    }
    void set_state(ptr_map_t*) override {}
    void update() override {}
    void draw() override {}
    placement_node_t* get_placement_node() override { return nullptr; }

    model_hookup_u* attached_to = nullptr;
    placement_t placement;
    ptr_map_t* state_source = nullptr;
};

}  // namespace

MV_UNIT_DEFINE(test_row_hookup_u)

namespace {

// Definitions: 0 the house (10 m), 1 the wall row (3 / 5 m), 2 the shed (one level),
// 3 a house of width 10 given by the definition. Schemes: 0 houses, 1 walls, 2 the shed,
// 3 the fixed-width house.
class buildings_item_test_t : public buildings_fixture_t {
protected:
    void SetUp() override
    {
        buildings_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        define_building(0, "house", HOUSE_MODEL);
        define_building(1, "wall", WALL_MODEL, 2);
        define_building(2, "shed", SHED_MODEL, 1);
        define_building(3, "house10", HOUSE_MODEL, 0, 10.0f);
        define_scheme(0, {0, 3});
        define_scheme(1, {1});
        define_scheme(2, {2});
        define_scheme(3, {3});
    }
    void TearDown() override
    {
        // The fixture object outlives TearDown, so without this clear the lamp would be released
        // only after the base teardown had run.
        lamp.clear();
        buildings_fixture_t::TearDown();
    }

    owner_ptr_t<test_row_hookup_u> lamp;
};

// Makes a row that is in no world list. The caller owns it, which suits a target for load that
// must not disturb the world's item numbers.
owner_ptr_ret_t<buildings_item_u> unlisted_row()
{
    return owner_ptr_ret_t<buildings_item_u>(
        static_cast<buildings_item_u*>(unit_system_t::get_default()->create_unit(buildings_item_u::unit_descriptor)));
}

TEST_F(buildings_item_test_t, the_record_is_written_field_by_field_and_reads_back)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* b = node({25, 0, 0});
    buildings_item_u* row = add_row(a, b, 0);
    ASSERT_EQ(row->get_type(), uint32_t(KIT_buildings));
    EXPECT_EQ(std::string(row->get_type_name().c_str()), "Buildings");
    // Placing the row has already laid it out from its seed. Its lists are replaced by fixed
    // values, so that the expected bytes can be written by hand.
    row->slots.clear();
    row->part_choices.clear();
    for (uint32_t v : {0x01020300u, 0x00000003u, 0xFF000100u})
        ASSERT_TRUE(row->slots.append(v));
    for (uint32_t v : {0x00040302u, 0x00010000u, 0x00000203u})
        ASSERT_TRUE(row->part_choices.append(v));
    row->first_building = 3;
    row->first_look = -1;
    row->stretch = 1.25f;
    row->flags = BUILDINGS_NO_ACC;
    kdop_set_empty(&row->bounds);
    kdop_add_point(&row->bounds, vec3(1, 2, 3));

    // The record names nodes by their number in the world, so the numbers must be settled before
    // the save. Here the two end nodes are 0 and 1 and the two handles are 2 and 3.
    world->assign_item_indices();
    record_bytes_t expected;
    expected.item_head(KIT_buildings, row->bounds).u32(BUILDINGS_NO_ACC).u8(0);
    // After the common head come the scheme, the four node numbers, the length, the first
    // building, the first look, the seed and the stretch, each of four bytes.
    expected.u32(0).i32(0).i32(1).i32(2).i32(3).f32(row->length).i32(3).i32(-1).u32(row->seed).f32(1.25f);
    ASSERT_EQ(expected.bytes.size(), BUILDINGS_ITEM_RECORD_SIZE - 4);
    // Each list is written as its count followed by its entries, the slots before the part
    // choices.
    expected.u32(3).u32(0x01020300u).u32(3).u32(0xFF000100u).u32(3).u32(0x00040302u).u32(0x00010000u).u32(0x203);
    fs_test::mem_file_t out("");
    ASSERT_TRUE(row->save(out));
    EXPECT_EQ(out.data, expected.bytes);

    owner_ptr_t<buildings_item_u> copy(unlisted_row());
    // The first four bytes, the item type, are left out because load starts after them. Offsets
    // into a loaded record are therefore four less than in the saved bytes.
    fs_test::mem_file_t in(expected.bytes.substr(4));
    ASSERT_TRUE(copy->load(in, 0)) << messages.all();
    EXPECT_EQ(copy->nodes[1].get(), b);
    fs_test::mem_file_t again("");
    ASSERT_TRUE(copy->save(again));
    EXPECT_EQ(again.data, expected.bytes);

    // Counts past the bytes left, and a node past the file's nodes, fail the load.
    std::string short_record = expected.bytes.substr(4, expected.bytes.size() - 4 - 8);
    owner_ptr_t<buildings_item_u> cut(unlisted_row());
    fs_test::mem_file_t short_in(short_record);
    // The eight bytes cut off are the last two part choices. Their count still says 3 while only
    // one entry is left to read.
    EXPECT_FALSE(cut->load(short_in, 0));
    EXPECT_TRUE(messages.has("Buildings item")) << messages.all();
    std::string far = expected.bytes.substr(4);
    // Past the 45 bytes of the base record come the scheme at 45 and the nodes at 49, 53, 57 and
    // 61, so offset 57 is the third node, the handle of the row's first end.
    set32(far, 45 + 4 * 3, 400);
    fs_test::mem_file_t far_in(far);
    owner_ptr_t<buildings_item_u> lost(unlisted_row());
    EXPECT_FALSE(lost->load(far_in, 0));
    EXPECT_TRUE(messages.has("names node 400")) << messages.all();
}

TEST_F(buildings_item_test_t, placing_seeds_the_row_and_makes_rear_handle_nodes)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* b = node({30, 0, 0});
    // Taken before the row is appended. The row itself makes the count one higher, and the seed is
    // one more than that.
    const unsigned before = world->items.count();
    buildings_item_u* row = add_row(a, b, 0);
    EXPECT_EQ(row->seed, before + 2) << "the item count (with the row) + 1";
    for (unsigned k = 0; k < 2; ++k) {
        // Nodes 0 and 1 are the row's ends and nodes 2 and 3 their handles in the same order, so
        // handle 2 + k belongs to end k.
        node_item_u* handle = row->nodes[2 + k].get();
        ASSERT_NE(handle, nullptr);
        const vec3 expect = (k ? b : a)->position + vec3(1, 1, 1);
        EXPECT_NEAR((handle->position - expect).length(), 0.0f, 1e-5f);
        EXPECT_TRUE(handle->flags & NF_HANDLE);
        EXPECT_EQ(handle->forward_item.get(), row);
    }
    EXPECT_NEAR(row->length, 30.0f, 0.01f);
    EXPECT_FALSE(row->slots.count() == 0);
    EXPECT_EQ(row->level_count(0), 3u);
    EXPECT_EQ(row->level_count(2), 1u);

    // The dialog's effect: the length zeroed, so the next bounds update lays out anew.
    EXPECT_EQ(row->edit_properties(0), 0);
    row->properties_accepted();
    EXPECT_EQ(row->length, 0.0f);
}

TEST_F(buildings_item_test_t, the_same_seed_scheme_and_length_give_the_same_row)
{
    buildings_item_u* one = loose_row(0, 57.0f, 11);
    buildings_item_u* two = loose_row(0, 57.0f, 11);
    // Guards the comparison below, which would prove little on an empty or very short row.
    ASSERT_GT(one->slots.count(), 2u);
    ASSERT_EQ(one->slots.count(), two->slots.count());
    for (unsigned i = 0; i < one->slots.count(); ++i) {
        EXPECT_EQ(one->slots[i], two->slots[i]) << i;
        EXPECT_EQ(one->part_choices[i], two->part_choices[i]) << i;
    }
    buildings_item_u* other = loose_row(0, 57.0f, 12);
    bool differs = false;
    // Only the slots both rows have are compared, so a difference in count alone would not be
    // noticed. Both buildings of scheme 0 are 10 m wide, so the two rows have the same count.
    for (unsigned i = 0; i < other->slots.count() && i < one->slots.count(); ++i)
        differs = differs || other->slots[i] != one->slots[i] || other->part_choices[i] != one->part_choices[i];
    EXPECT_TRUE(differs) << "another seed, another row";
}

TEST_F(buildings_item_test_t, widths_overshoot_and_stretch)
{
    struct case_t {
        uint32_t scheme;
        float length;
        unsigned slots;
        float stretch;
    } const cases[] = {
        {3, 25.0f, 3, 25.0f / 30.0f},
        {3, 23.0f, 2, 23.0f / 20.0f},
        {1, 20.0f, 5, 20.0f / 21.0f},
    };
    // Stretch is the wanted length over the width laid. Houses of 10 m on 25 m go up to three (30
    // m laid), on 23 m they stay at two (20 m laid). The wall on 20 m takes an end part of 3 m,
    // three centre parts of 5 m and another end part, 21 m in all.
    for (const case_t& c : cases) {
        buildings_item_u* row = loose_row(c.scheme, c.length);
        EXPECT_EQ(row->slots.count(), c.slots) << c.length;
        EXPECT_NEAR(row->stretch, c.stretch, 1e-6f) << c.length;
    }
    // The wall's widths come from its model.
    EXPECT_NEAR(server->buildings[1].width, 3.0f, 1e-5f);
    EXPECT_NEAR(server->buildings[1].center_length, 5.0f, 1e-5f);
    EXPECT_EQ(loose_row(1, 20.0f)->part_choices.count(), 0u) << "rows make no part choices";
}

TEST_F(buildings_item_test_t, a_wall_between_walls_of_its_scheme_has_only_centre_parts)
{
    node_item_u* a = node({-10, 0, 0});
    node_item_u* b = node({0, 0, 0});
    node_item_u* c = node({20, 0, 0});
    node_item_u* d = node({30, 0, 0});
    add_row(a, b, 1);
    buildings_item_u* middle = add_row(b, c, 1);
    add_row(c, d, 1);
    ASSERT_EQ(b->backward_item.get() != nullptr, true);
    // The middle row was laid out when it was added, before the row after it was there. It is laid
    // out again now that both neighbours stand, with the length set to exactly 20 m so that the
    // curve's measuring error stays out of the result.
    middle->length = 20.0f;
    middle->layout();
    // Without the 3 m end parts, four centre parts of 5 m fill the 20 m exactly, hence the stretch
    // of 1. The same length with free ends takes five parts.
    EXPECT_EQ(middle->slots.count(), 4u);
    EXPECT_NEAR(middle->stretch, 1.0f, 1e-6f);
}

TEST_F(buildings_item_test_t, no_acc_first_building_and_first_look)
{
    buildings_item_u* plain = loose_row(0, 60.0f, 5, BUILDINGS_NO_ACC);
    // An empty list would let the loop below pass without checking a single entry.
    ASSERT_GT(plain->part_choices.count(), 0u);
    for (uint32_t entry : plain->part_choices) {
        EXPECT_EQ(entry >> 16, 0u) << "no accessory byte";
        EXPECT_LT(entry & 0xFF, 4u);
        EXPECT_LT((entry >> 8) & 0xFF, 4u);
    }
    for (uint32_t slot : plain->slots)
        EXPECT_EQ(slot >> 24, 0u) << "no accessory look";

    // A forced first building of a row kind is passed over; its look still applies.
    server->building_schemes[0].model_indices[1] = 0;
    // Made with no length, so that the forced building and look are in place before the layout
    // that is checked.
    buildings_item_u* row = loose_row(0, 0.0f);
    row->first_building = 1;
    row->first_look = 1;
    row->length = 40.0f;
    row->layout();
    ASSERT_GT(row->slots.count(), 0u);
    // A slot keeps the building in its lowest byte and the look in the next. Scheme 0 now lists
    // building 0 twice, so once the forced wall is passed over nothing but 0 can come first.
    EXPECT_EQ(row->slots[0] & 0xFF, 0u);
    EXPECT_EQ((row->slots[0] >> 8) & 0xFF, 1u);
    // Building 3 is a house, not a row kind, so it is taken as the first building although the
    // changed scheme no longer lists it.
    row->first_building = 3;
    row->first_look = -1;
    row->layout();
    EXPECT_EQ(row->slots[0] & 0xFF, 3u);
    // A first look of -1 means none was asked for, and the slot's byte holds that as 255.
    EXPECT_EQ((row->slots[0] >> 8) & 0xFF, 255u) << "the generic look";
    EXPECT_EQ((row->slots[0] >> 16) & 0xFF, 255u);
}

TEST_F(buildings_item_test_t, a_changed_length_lays_the_row_out_again_only_past_a_centimetre)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* b = node({40, 0, 0});
    buildings_item_u* row = add_row(a, b, 0);
    const float laid = row->length;
    // A marker slot shows whether layout ran.
    ASSERT_TRUE(row->slots.append(0xABu));
    const unsigned marked = row->slots.count();
    // The stored length is now 5 mm off the measured one, under the limit, so the marker slot must
    // survive.
    row->length = laid + 0.005f;
    row->update_bounds();
    EXPECT_EQ(row->slots.count(), marked) << "kept";
    row->length = laid + 0.02f;
    row->update_bounds();
    // At 2 cm off, layout rebuilds the list from nothing. The marker goes and the count falls back
    // to that of the first layout.
    EXPECT_EQ(row->slots.count(), marked - 1) << "laid out again";
    EXPECT_NEAR(row->length, laid, 1e-5f);
}

TEST_F(buildings_item_test_t, rows_that_cannot_grow_stop_with_a_message)
{
    // A definition of no width (its model has no parts with vertices) never fits.
    define_building(4, "flat", "slots 1\nlook default \"/mat/a.mat\"\nvariant default\npart base0\n");
    define_scheme(4, {4});
    buildings_item_u* flat = loose_row(4, 30.0f);
    EXPECT_EQ(flat->slots.count(), 0u);
    EXPECT_EQ(flat->stretch, 1.0f);
    EXPECT_TRUE(messages.has("has no width (4)")) << messages.all();

    // Index 256 would become 0 in a slot: the row stops before it.
    ASSERT_TRUE(server->buildings.resize(257));
    // The new entry gets a width and a usable model by hand, so that its index is the one thing
    // left that can stop the row.
    server->buildings[256].width = 10.0f;
    server->buildings[256].model = server->buildings[0].model;
    define_scheme(5, {256});
    buildings_item_u* wide = loose_row(5, 30.0f);
    EXPECT_EQ(wide->slots.count(), 0u);
    EXPECT_TRUE(messages.has("that a slot can hold (256)")) << messages.all();

    // A scheme outside the list.
    messages.entries.clear();
    buildings_item_u* lost = loose_row(40, 30.0f);
    EXPECT_EQ(lost->slots.count(), 0u);
    EXPECT_EQ(lost->part_choices.count(), 0u);
    EXPECT_EQ(lost->stretch, 1.0f);
    EXPECT_TRUE(messages.has("scheme is not there")) << messages.all();
    // Reported once per item.
    messages.entries.clear();
    // The list of messages was emptied just before, so a second report of the same fault would
    // show here.
    lost->layout();
    EXPECT_FALSE(messages.has("scheme is not there"));
    segment_t* s = own_segment();
    // A length alone is not enough to build from: the row has 30 m but no slots, and the build
    // must refuse it.
    lost->length = 30.0f;
    EXPECT_FALSE(buildings_build_segment(s, lost, true));
}

TEST_F(buildings_item_test_t, a_building_that_names_no_definition_is_reported_and_never_built)
{
    // A first building naming no definition counts as none: the row comes from its scheme.
    for (int32_t wrong : {9, -7}) {
        // 9 lies past the definitions set up here, and -7 is negative without being the -1 that
        // stands for no first building.
        SCOPED_TRACE(wrong);
        messages.entries.clear();
        buildings_item_u* row = new_row(0);
        row->first_building = wrong;
        row->length = 40.0f;
        row->layout();
        ASSERT_GT(row->slots.count(), 0u);
        // Scheme 0 lists buildings 0 and 3, so a slot with another number would mean the wrong
        // first building had got through.
        for (uint32_t slot : row->slots)
            EXPECT_TRUE((slot & 0xFF) == 0 || (slot & 0xFF) == 3) << slot;
        EXPECT_EQ(row->part_choices.count(), row->slots.count());
        EXPECT_TRUE(messages.has("first building names no building definition and is left out (" +
                                 std::to_string(wrong) + ")"))
            << messages.all();
    }

    // A map whose row names a building the definitions lack: the load keeps the slot, the
    // build refuses the row and says so once, and the item stays without a segment.
    buildings_item_u* row = add_row(node({0, 0, 0}), node({40, 0, 0}), 0);
    // Slot 1 is overwritten in the saved record below, so the row must have at least two.
    ASSERT_GE(row->slots.count(), 2u);
    world->assign_item_indices();
    fs_test::mem_file_t out("");
    ASSERT_TRUE(row->save(out));
    std::string record = out.data.substr(4);
    // The base record (45 bytes), scheme, four nodes, five fields, the slot count, slot 0.
    set32(record, 45 + 4 + 16 + 20 + 4 + 4, 0x00000009u);
    fs_test::mem_file_t in(record);
    ASSERT_TRUE(row->load(in, 0)) << messages.all();
    // In the record without its type the slot count is at 85, slot 0 at 89 and slot 1 at 93. The
    // value 9 puts building 9 in the lowest byte and leaves the other bytes 0.
    ASSERT_EQ(row->slots[1], 9u);
    messages.entries.clear();
    segment_t* s = own_segment();
    EXPECT_FALSE(buildings_build_segment(s, row, false));
    EXPECT_FALSE(buildings_build_segment(s, row, true));
    // Two builds were refused, one with each value of the last argument, yet the fault is reported
    // a single time.
    EXPECT_EQ(messages.count_of("slot 1 names building 9, which has no usable model"), 1u) << messages.all();
    row->create_segment();
    EXPECT_EQ(row->get_segment(), nullptr);
}

TEST_F(buildings_item_test_t, a_locator_naming_a_hookup_unit_attaches_a_clone)
{
    lamp.set(usystem->create_unit(test_row_hookup_u::unit_descriptor));
    // The build finds the hookup by this name, which the model's locator gives, so it must be set
    // before the segment is built.
    ASSERT_TRUE(lamp->set_name(string("hook.lamp")));
    // One house of width 10 fills the 10 m exactly, so there is a single slot and the expected
    // position needs no stretch.
    buildings_item_u* row = loose_row(3, 10.0f);
    ASSERT_EQ(row->slots.count(), 1u);
    row->part_choices[0] = 0;  // base0 holds the locator
    // The nodes are 10 m apart on z and both point along it, so the row's curve is a straight line
    // and its middle lies at z = 5.
    row->set_node(0, node({0, 0, 0}, {0, 0, 1}));
    row->set_node(1, node({0, 0, 10}, {0, 0, 1}));
    segment_t* s = own_segment();
    ASSERT_TRUE(buildings_build_segment(s, row, true)) << messages.all();
    ASSERT_EQ(row->hookups.count(), 1u);
    auto* clone = static_cast<test_row_hookup_u*>(row->hookups.get(0));
    EXPECT_NE(clone, lamp.get());
    EXPECT_EQ(clone->state_source, &row->hookup_state);
    // The clone is attached without a parent and takes its state from the row's own hookup_state.
    EXPECT_EQ(clone->attached_to, nullptr);
    // Half way along the row, 3 m up, half a metre out from the curve.
    EXPECT_NEAR(clone->placement.position.z, 5.0f, 1e-4f);
    EXPECT_NEAR(clone->placement.position.y, 3.0f, 1e-4f);
    // The test leaves open on which side of the curve the lamp stands, so the distance is compared
    // without its sign.
    EXPECT_NEAR(std::fabs(clone->placement.position.x), 0.5f, 1e-4f);
}

}  // namespace
