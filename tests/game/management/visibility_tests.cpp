// visibility tests: the view volumes, places collected and let go, the suspended update, the item budget, far segments and the mirror view
#include <gtest/gtest.h>

#include <memory>

#include "game/game_proc.h"
#include "game/management/item/kdop_bounds.h"
#include "game/segments/segment.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "tests/game/segments/segment_fixture.h"

namespace morva {

// A place of tree 1 without nodes that counts what the world asks of it.
class test_place_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(test_place_u, kdop_item_u)
public:
    uint32_t get_type() const override { return KIT_company; }
    string get_type_name() const override { return "Place test"; }
    uint32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return 0; }
    node_item_u* get_node(uint32_t) const override { return nullptr; }
    // The flag adds 0 or 1, so over_budget_updates counts the calls made over budget out of the
    // total in visibility_updates.
    void update_visibility(bool over_budget) override
    {
        ++visibility_updates;
        over_budget_updates += over_budget;
    }
    void draw_extras() override { ++extras; }
    void release_segment() override { ++releases; }

    unsigned visibility_updates = 0;
    unsigned over_budget_updates = 0;
    unsigned extras = 0;
    unsigned releases = 0;
};

MV_UNIT_DEFINE_NAMED(test_place_u, "test_place_u")

}  // namespace morva

using namespace morva;

namespace {

// The bounds also have slanted axes, on which the low and high points alone may not be the
// extremes. For x from -5 to 5 and z from -105 to -95, x - z is 100 at both points but 110 at (5,
// -105), so all eight corners are added. The bits of corner choose low or high for x, y and z: 5
// is high x, low y, high z.
void set_box(kdop_item_u* item, const vec3& low, const vec3& high)
{
    kdop_set_empty(&item->bounds);
    kdop_add_point(&item->bounds, low);
    kdop_add_point(&item->bounds, high);
    for (int corner = 0; corner < 8; ++corner)
        kdop_add_point(&item->bounds, vec3(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                           corner & 4 ? high.z : low.z));
}

// The segment fixture with a game process (for the suspend count) and a 90-degree
// perspective view of 640 x 480 pixels from a camera looking along -z.
class visibility_test_t : public segment_fixture_t {
protected:
    void SetUp() override
    {
        segment_fixture_t::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it is checked here
        // before the world is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(usystem->get_bank().register_class(test_place_u::unit_descriptor));
        world->segment_pool.request_capacity(16);
        process = std::make_unique<game_proc_t>();
        // The process resets the view stack: one view for the fixture to pop, one for us.
        viewport_t view;
        view.rect = {0.0f, 640.0f, 480.0f, 0.0f};
        view.near_plane = 1.0f;
        view.far_plane = 1600.0f;
        // Half of 90 degrees has a tangent of 1, so the view is as wide to each side as it is
        // deep: 350 m ahead it spans x from -350 to 350. The expected bounds in the tests rest on
        // this.
        view.fov = 90.0f;
        gfx_view_push(&view);
        gfx_view_push(&view);
        place_camera(vec3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        gfx_view_pop();
        flush();
        // The world lets go of its items before their class is unregistered, and the game process
        // outlives the world.
        world.clear();
        unit_system_t::clean_garbage();
        usystem->get_bank().unregister_class(test_place_u::unit_descriptor);
        process.reset();
        segment_fixture_t::TearDown();
    }
    // The quaternion (1, 0, 0, 0) is no rotation, so the camera keeps looking along -z and only
    // its position changes. Both the world-to-camera matrix and its inverse are loaded, and they
    // have to come from the same placement.
    static void place_camera(const vec3& at)
    {
        const placement_t camera(at, quat_t(1.0f, 0.0f, 0.0f, 0.0f));
        mat4 view, inverse;
        camera.compute_inverse_matrix(&view);
        camera.compute_matrix(&inverse);
        gfx_camera_load(view, inverse);
    }
    // The old item count is the index of the new slot, and the place is told that same index. The
    // trees don't follow by themselves: a test calls rebuild_item_trees once its places are added.
    // A failed resize is an EXPECT because ASSERT can't be used in a function that returns a
    // value.
    test_place_u* add_place(const vec3& low, const vec3& high)
    {
        const unsigned index = world->items.count();
        EXPECT_TRUE(world->items.resize(index + 1));
        world->items.last().set(usystem->create_unit(test_place_u::unit_descriptor));
        auto* place = static_cast<test_place_u*>(world->items.get(index));
        place->set_item_index(index);
        set_box(place, low, high);
        return place;
    }
    test_segment_item_u* add_static(const vec3& low, const vec3& high)
    {
        test_segment_item_u* item = add_item();
        set_box(item, low, high);
        return item;
    }
    bool listed(const kdop_item_u* item) const
    {
        for (unsigned i = 0; i < world->visible_items.count(); ++i)
            if (world->visible_items.get(i) == item)
                return true;
        return false;
    }
    // Puts the item in the state of one collected in an earlier frame. The list entry and
    // KIS_VISIBLE are set together, as the world leaves them after collecting a place.
    void list(kdop_item_u* item)
    {
        ASSERT_TRUE(world->visible_items.resize(world->visible_items.count() + 1));
        world->visible_items.last().set(item);
        item->state |= KIS_VISIBLE;
    }

    // Held by pointer so that it can be made after the base SetUp and destroyed before the base
    // TearDown.
    std::unique_ptr<game_proc_t> process;
};

TEST_F(visibility_test_t, the_close_volume_spans_the_view_pyramid_and_the_world_height_at_any_camera_height)
{
    // The height range must stay at -500 to 500 when the camera rises to 80: it belongs to the
    // world and does not move with the camera.
    for (float height : {0.0f, 80.0f}) {
        SCOPED_TRACE(height);
        place_camera(vec3(0.0f, height, 0.0f));
        world->update_view_frustum();
        const kdop_node_t& close = world->view_bounds[0];
        EXPECT_NEAR(close.minimum[0], -350.0f, 0.01f);
        EXPECT_NEAR(close.maximum[0], 350.0f, 0.01f);
        EXPECT_NEAR(close.minimum[2], -350.0f, 0.01f);
        EXPECT_NEAR(close.maximum[2], 0.0f, 0.01f);
        EXPECT_EQ(close.minimum[1], -500.0f);
        EXPECT_EQ(close.maximum[1], 500.0f);
        // The slanted axes take half the sum or difference of x and z. The far left corner (-350,
        // -350) gives the least sum, -350, and the far right corner (350, -350) the greatest
        // difference, 350.
        EXPECT_NEAR(close.minimum[3], (-350.0f - 350.0f) / 2, 0.01f);
        EXPECT_NEAR(close.maximum[4], (350.0f + 350.0f) / 2, 0.01f);
        // The wide volumes reach 1.31 times as far as the plain ones: 350 * 1.31 = 458.5 here, and
        // 1050 * 1.31 = 1375.5 for the third.
        EXPECT_NEAR(world->wide_view_bounds[0].minimum[2], -458.5f, 0.01f);
        EXPECT_NEAR(world->view_bounds[1].minimum[2], -700.0f, 0.01f);
        EXPECT_NEAR(world->wide_view_bounds[2].minimum[2], -1050.0f * 1.31f, 0.1f);
        EXPECT_NEAR(world->camera_position.y, height, 1e-4f);
    }
}

TEST_F(visibility_test_t, a_close_place_beyond_its_volume_is_not_collected_but_a_listed_one_draws_until_it_leaves)
{
    // The three places straddle the two limits: near ends at 105 m, ahead starts at 395 m, past
    // the 350 m for collecting but inside the wide 458.5 m, and far starts at 495 m, past both.
    // The gap between the limits keeps a place at the edge from coming and going with small camera
    // moves.
    test_place_u* near = add_place(vec3(-5.0f, 0.0f, -105.0f), vec3(5.0f, 5.0f, -95.0f));
    test_place_u* ahead = add_place(vec3(-5.0f, 0.0f, -405.0f), vec3(5.0f, 5.0f, -395.0f));
    test_place_u* far = add_place(vec3(-5.0f, 0.0f, -505.0f), vec3(5.0f, 5.0f, -495.0f));
    world->rebuild_item_trees();

    world->update_visibility();
    EXPECT_TRUE(listed(near));
    EXPECT_EQ(near->visibility_updates, 1u);
    EXPECT_EQ(near->extras, 1u);
    EXPECT_FALSE(listed(ahead));
    EXPECT_EQ(ahead->visibility_updates, 0u);

    // Listed already, the place 400 m ahead lies within the wide volume and draws its
    // extras; the one at 500 m is marked leaving and let go in the next frame.
    list(ahead);
    list(far);
    world->update_visibility();
    EXPECT_EQ(ahead->extras, 1u);
    EXPECT_FALSE(ahead->state & KIS_LEAVING);
    EXPECT_EQ(far->extras, 0u);
    // Leaving takes two frames: the first only marks the place and stops its extras, the second
    // releases it, takes it off the list and clears both state bits.
    EXPECT_TRUE(far->state & KIS_LEAVING);
    world->update_visibility();
    EXPECT_EQ(far->releases, 1u);
    EXPECT_FALSE(listed(far));
    EXPECT_EQ(far->state & (KIS_VISIBLE | KIS_LEAVING), 0u);
    EXPECT_TRUE(listed(ahead));
    EXPECT_EQ(ahead->extras, 2u);
    // One update in each of the three frames, although the place was listed after the first.
    EXPECT_EQ(near->visibility_updates, 3u);
    EXPECT_EQ(world->visible_items.count(), 2u) << "a place is listed once";
}

TEST_F(visibility_test_t, the_budget_is_spent_only_above_twenty_milliseconds)
{
    test_place_u* place = add_place(vec3(-5.0f, 0.0f, -105.0f), vec3(5.0f, 5.0f, -95.0f));
    world->rebuild_item_trees();
    // Exactly 20 ms is still within the budget. Above it the place is updated all the same, only
    // with the flag set, so both frames count in visibility_updates.
    world->time_used_ms = 20.0f;
    world->update_visibility();
    EXPECT_EQ(place->over_budget_updates, 0u);
    world->time_used_ms = 20.01f;
    world->update_visibility();
    EXPECT_EQ(place->over_budget_updates, 1u);
    EXPECT_EQ(place->visibility_updates, 2u);
}

TEST_F(visibility_test_t, a_suspended_update_collects_hides_and_frees_nothing_but_draws_the_segments_in_view)
{
    test_place_u* place = add_place(vec3(-5.0f, 0.0f, -105.0f), vec3(5.0f, 5.0f, -95.0f));
    // One item 50 m ahead in view, one about 1000 m behind the camera and one about 2000 m behind
    // it. All three own a pooled segment, the last one inactive.
    test_segment_item_u* shown = add_static(vec3(-5.0f, 0.0f, -55.0f), vec3(5.0f, 5.0f, -45.0f));
    test_segment_item_u* behind = add_static(vec3(-5.0f, 0.0f, 995.0f), vec3(5.0f, 5.0f, 1005.0f));
    test_segment_item_u* gone = add_static(vec3(-5.0f, 0.0f, 1995.0f), vec3(5.0f, 5.0f, 2005.0f));
    world->rebuild_item_trees();
    segment_t* in_view = pool_segment(shown, {{"a"}});
    segment_t* out_of_view = pool_segment(behind, {{"a"}});
    segment_t* far = pool_segment(gone, {{"a"}}, false);
    far->centre = vec3(0.0f, 0.0f, 2001.0f);
    ASSERT_EQ(world->segment_pool.count(), 3u);

    // While the count is not zero, the place in view is not collected and the segment out of view
    // keeps its active flag. Drawing the segments in view goes on.
    process->visibility_suspend = 1;
    world->update_visibility();
    EXPECT_EQ(place->visibility_updates, 0u);
    EXPECT_TRUE(world->visible_items.is_empty());
    EXPECT_EQ(shown->extras, 1u) << "the segment in view is drawn";
    EXPECT_TRUE(is_queued(in_view->protos[0]));
    EXPECT_TRUE(out_of_view->flags & SEG_ACTIVE);
    EXPECT_EQ(world->segment_pool.count(), 3u);

    process->visibility_suspend = 0;
    world->update_visibility();
    EXPECT_EQ(place->visibility_updates, 1u);
    // The segment 1000 m behind is only made inactive and stays in the pool. The one already
    // inactive and farther away is freed, and its owner gets the release call, which leaves two.
    EXPECT_FALSE(out_of_view->flags & SEG_ACTIVE);
    EXPECT_EQ(world->segment_pool.count(), 2u) << "the inactive segment 2001 m away is freed";
    EXPECT_EQ(gone->releases, 1u);
    EXPECT_EQ(world->segment_pool[0], in_view);
}

TEST_F(visibility_test_t, a_mirror_view_reaches_three_hundred_metres_with_its_own_height_range)
{
    // Only close lies in the mirror's volume. high fails on height alone, though the main view's
    // range goes up to 500, and beyond starts at 345 m, which the main view's 350 m would still
    // touch.
    test_place_u* close = add_place(vec3(-5.0f, 0.0f, -255.0f), vec3(5.0f, 5.0f, -245.0f));
    test_place_u* high = add_place(vec3(-5.0f, 400.0f, -105.0f), vec3(5.0f, 405.0f, -95.0f));
    test_place_u* beyond = add_place(vec3(-5.0f, 0.0f, -355.0f), vec3(5.0f, 5.0f, -345.0f));
    test_segment_item_u* shown = add_static(vec3(-5.0f, 0.0f, -55.0f), vec3(5.0f, 5.0f, -45.0f));
    world->rebuild_item_trees();
    segment_t* segment = pool_segment(shown, {{"a"}});
    segment->flags |= SEG_CACHED;

    // Two passes without a main update between them: each updates the place and draws its extras,
    // but the second must not list it again.
    world->render_mirror_visibility();
    world->render_mirror_visibility();
    EXPECT_TRUE(listed(close));
    EXPECT_EQ(close->visibility_updates, 2u);
    EXPECT_EQ(world->visible_items.count(), 1u) << "listed once; the place 400 m up and the one at 350 m stay out";
    EXPECT_EQ(high->visibility_updates, 0u);
    EXPECT_EQ(beyond->visibility_updates, 0u);
    EXPECT_TRUE(close->state & KIS_VISIBLE);
    EXPECT_EQ(close->extras, 2u);
    EXPECT_TRUE(is_queued(segment->protos[0])) << "a cached segment is drawn whole in a mirror";

    // A place the main view was about to let go is kept when a mirror sees it: the pass takes the
    // mark off, so the next main update does not release it on that account.
    close->state |= KIS_LEAVING;
    world->render_mirror_visibility();
    EXPECT_FALSE(close->state & KIS_LEAVING);
    EXPECT_EQ(close->extras, 3u);
}

TEST_F(visibility_test_t, the_main_view_draws_a_cached_segment_without_its_pieces)
{
    test_segment_item_u* shown = add_static(vec3(-5.0f, 0.0f, -55.0f), vec3(5.0f, 5.0f, -45.0f));
    world->rebuild_item_trees();
    segment_t* segment = pool_segment(shown, {{"a"}});
    segment->flags |= SEG_CACHED;
    // The opposite of the mirror pass: the main view leaves out the pieces of a cached segment,
    // yet the item's own extras are still drawn.
    world->update_visibility();
    EXPECT_FALSE(is_queued(segment->protos[0]));
    EXPECT_EQ(shown->extras, 1u);
}

}  // namespace
