// model item tests: the record, the view distance, variants, copied settings and the hookups of the model's locators
#include <gtest/gtest.h>

#include <vector>

#include "game/management/item/node_item.h"
#include "game/models/model_hookup.h"
#include "game/models/ptr_map.h"
#include "game/segments/model_build.h"
#include "mvcore/math/placement_node.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/game/segments/prefab_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace {

// A hookup that remembers where it was attached.
class test_item_hookup_u : public model_hookup_u {
    MV_UNIT_CLASS(test_item_hookup_u, model_hookup_u)
public:
    // Keeps the three arguments as they came and attaches nothing, so a test can compare the
    // parent and the state map by address and read the placement.
    void attach(model_hookup_u* parent, const placement_t& at, ptr_map_t* state) override
    {
        attached_to = parent;
        placement = at;
        state_source = state;
    }
    void set_state(ptr_map_t*) override {}
    void update() override { ++updates; }
    void draw() override { ++draws; }
    placement_node_t* get_placement_node() override { return nullptr; }

    model_hookup_u* attached_to = nullptr;
    placement_t placement;
    ptr_map_t* state_source = nullptr;
    int updates = 0;
    int draws = 0;
};

}  // namespace

MV_UNIT_DEFINE(test_item_hookup_u)

namespace {

// Both locators name a hookup, but a unit is created only for hook.lamp, and only in the locator
// test. hook.none stays unresolved, which is the case of a locator that adds nothing.
const char* const HOOKED_MODEL = "slots 1\nlook default \"/mat/asphalt.mat\"\nvariant default\n"
                                 "part vis\npiece box 1 1 1 slot 0\n"
                                 "locator lamp at 1 2 0 hookup \"hook.lamp\"\nlocator ghost at 0 1 0 hookup \"hook.none\"\n";

class model_item_test_t : public prefab_fixture_t {
protected:
    void SetUp() override
    {
        prefab_fixture_t::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before anything is defined on a half-made fixture.
        if (HasFatalFailure())
            return;
        // The last argument is the definition's view distance: the 2 of crate is what the distance
        // test reads while the item's view class is 0. Cycling relies on there being three
        // definitions.
        define_model(0, "crate", HOOKED_MODEL, 0, 2);
        define_model(1, "plate", HOOKED_MODEL, 1, 0);
        define_model(2, "barrel", HOOKED_MODEL, 0, 1);
    }
    void TearDown() override
    {
        // The unit comes from the fixture's unit system, so it is let go before the base takes
        // that down.
        lamp.clear();
        prefab_fixture_t::TearDown();
    }

    owner_ptr_t<test_item_hookup_u> lamp;
};

// The item is made outside the world's item array, so loading a copy leaves the item count and the
// indices alone.
owner_ptr_ret_t<model_item_u> new_model_item()
{
    return owner_ptr_ret_t<model_item_u>(
        static_cast<model_item_u*>(unit_system_t::get_default()->create_unit(model_item_u::unit_descriptor)));
}

TEST_F(model_item_test_t, the_record_is_85_bytes_field_by_field_and_reads_back)
{
    node_item_u* at = node({5, 6, 7});
    model_item_u* item = add_model(2, at);
    item->look_index = 1;
    item->pitch = 10;
    item->yaw = -20;
    item->roll = 30.5f;
    item->scale = vec3(1, 2, 3);
    item->flags = 0x5;
    item->view_class = 1;
    kdop_set_empty(&item->bounds);
    kdop_add_point(&item->bounds, vec3(1, 2, 3));

    record_bytes_t expected;
    expected.item_head(KIT_model, item->bounds);
    // After the head come flags, view class, model 2, look 1, node index 0, the three angles and
    // the scale. The 49 bytes of the base record and 36 of the model's own make 85.
    expected.u32(0x5).u8(1).u32(2).u32(1).i32(0).f32(10).f32(-20).f32(30.5f).f32(1).f32(2).f32(3);
    ASSERT_EQ(expected.bytes.size(), MODEL_ITEM_RECORD_SIZE);
    fs_test::mem_file_t out("");
    ASSERT_TRUE(item->save(out));
    EXPECT_EQ(out.data, expected.bytes);

    owner_ptr_t<model_item_u> copy(new_model_item());
    // The first 4 bytes are the type id, which load does not read. With node base 0 the stored
    // index 0 finds the same node again.
    fs_test::mem_file_t in(expected.bytes.substr(4));
    ASSERT_TRUE(copy->load(in, 0)) << messages.all();
    EXPECT_EQ(copy->node.get(), at);
    fs_test::mem_file_t again("");
    ASSERT_TRUE(copy->save(again));
    EXPECT_EQ(again.data, expected.bytes);
    EXPECT_TRUE(at->flags & NF_ITEM_START);
    // The node still leads to the item that was added, not to the copy: loading a record does not
    // relink its nodes.
    EXPECT_EQ(at->forward_item.get(), item);
}

TEST_F(model_item_test_t, view_distance_variants_copies_and_turning)
{
    model_item_u* item = add_model(0, node({0, 0, 0}));
    EXPECT_EQ(item->get_view_distance(), 2u) << "the definition's distance";
    item->view_class = 2;
    EXPECT_EQ(item->get_view_distance(), 1u) << "whatever the definition says";
    item->view_class = 0;

    item->cycle_variant(false);
    EXPECT_EQ(item->model_index, 2u) << "back from 0: the last definition";
    item->cycle_variant(true);
    EXPECT_EQ(item->model_index, 0u);

    item->look_index = 1;
    item->yaw = 45;
    item->scale = vec3(2, 2, 2);
    item->view_class = 3;
    item->flags = 0x8;
    model_item_u* other = add_model(1, node({10, 0, 0}));
    node_item_u* other_node = other->node.get();
    road_item_u* road = straight(100, 30);
    other->copy_settings_from(road);
    EXPECT_EQ(other->model_index, 1u) << "a road gives nothing";
    other->copy_settings_from(item);
    EXPECT_EQ(other->model_index, 0u);
    EXPECT_EQ(other->look_index, 1u);
    EXPECT_EQ(other->yaw, 45.0f);
    EXPECT_EQ(other->scale, vec3(2, 2, 2));
    EXPECT_EQ(other->view_class, 3u);
    EXPECT_EQ(other->flags, 0x8u);
    EXPECT_EQ(other->node.get(), other_node) << "not the node";

    // The first component is added to the yaw, so the copied 45 becomes 90, and the node's
    // direction follows.
    other->rotate(vec3(45, 0, 0), other_node);
    EXPECT_EQ(other->yaw, 90.0f);
    EXPECT_NEAR(other_node->direction.x, -1.0f, 1e-5f) << "the node looks along the new yaw";
}

TEST_F(model_item_test_t, locators_naming_a_hookup_unit_attach_a_clone_at_the_placed_locator)
{
    lamp.set(usystem->create_unit(test_item_hookup_u::unit_descriptor));
    ASSERT_TRUE(lamp->set_name(string("hook.lamp")));
    model_item_u* item = add_model(0, node({100, 0, 50}));
    item->yaw = 90;
    segment_t* s = own_segment();
    ASSERT_TRUE(build_model_segment(s, item, false)) << messages.all();
    ASSERT_EQ(item->hookups.count(), 1u) << "the locator naming nothing adds none";
    test_item_hookup_u* clone = static_cast<test_item_hookup_u*>(item->hookups.get(0));
    EXPECT_NE(clone, lamp.get());
    // Null is also the field's initial value, so it is the state map below that proves attach was
    // called.
    EXPECT_EQ(clone->attached_to, nullptr);
    EXPECT_EQ(clone->state_source, &item->hookup_state);
    // (1, 2, 0) turned by 90 degrees about y and moved to the node.
    const vec3 p = clone->placement.position - vec3(100, 0, 50);
    // At 90 degrees the locator's x of 1 moves wholly into z, while its height of 2 stays. The
    // absolute value leaves the sense of the turn open.
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-4f);

    item->update();
    // The qualified name runs this class's own draw_extras, whatever a derived class overrides.
    item->model_hookup_item_u::draw_extras();
    EXPECT_EQ(clone->updates, 1);
    EXPECT_EQ(clone->draws, 1);
}

TEST(ptr_map_test, insertion_order_refused_duplicates_and_removal)
{
    ptr_map_t map;
    int a = 0, b = 0, c = 0;
    EXPECT_TRUE(map.insert(&a, &b));
    EXPECT_TRUE(map.insert(&b, &c));
    EXPECT_FALSE(map.insert(&a, &c)) << "a key that is present";
    // The refused insert has not replaced the value: a still leads to b. c was only ever stored as
    // a value, so looking it up as a key finds nothing.
    EXPECT_EQ(map.find(&a), &b);
    EXPECT_EQ(map.find(&c), nullptr);
    EXPECT_TRUE(map.remove(&a));
    EXPECT_FALSE(map.remove(&a));
    EXPECT_EQ(map.find(&b), &c);
    EXPECT_EQ(map.count(), 1u);
}

}  // namespace
