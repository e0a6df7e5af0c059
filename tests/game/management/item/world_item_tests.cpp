// world item tests: cut planes, no-weather areas, animated models and movers in a game world with the player's truck and the sample data
#include <gtest/gtest.h>

#include <cmath>

#include "game/management/item/animated_model_item.h"
#include "game/management/item/cut_plane_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/items.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/no_weather_item.h"
#include "game/management/resource_server.h"
#include "game/management/unit_loading.h"
#include "game/physics/physics_actor.h"
#include "game/scene/pp_array.h"
#include "game/physics/physics_shape.h"
#include "morvane/sound_unit.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/render/r_matrix.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/game/scene/environment_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace {

// At file scope because the fixture hands its address to the loader list; a local in SetUp would
// be gone when the first definition is loaded.
resource_loader_t def_loader(".def", &def_u::unit_descriptor);

// The game world of the environment fixture (the player's truck at the origin) with the
// map item classes registered, the sample mover definitions and animated models loaded,
// and an environment.
class world_item_test_t : public environment_fixture_t {
protected:
    void SetUp() override
    {
        environment_fixture_t::SetUp();
        // A fatal assertion in the base returns from the base's SetUp alone, so without this check
        // the lines below would go on with a half-made world.
        if (HasFatalFailure())
            return;
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_map_item_units(bindery));
        // The class is registered here if nothing else has done so, and the result is kept so that
        // TearDown undoes no one else's registration.
        def_registered = !usystem->find_unit_type(string("def")) && bank->register_class(def_u::unit_descriptor);
        add_loader(&def_loader);
        world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
        ASSERT_TRUE(world->resource_server);
        world->resource_server->load_movers();
        ASSERT_NE(world->resource_server->get_mover_def(0), nullptr) << messages.all();
        // The array keeps the definitions alive for the length of a test; the animated model tests
        // find them by token instead of through this array.
        ASSERT_TRUE(load_unit_directory(animated, &animated_model_data_u::unit_descriptor, string("/def/animated_model")))
            << messages.all();
        ASSERT_NE(make_environment(), nullptr);
        // Loading may have logged something. Clearing the log last lets the tests search and count
        // messages that are their own.
        messages.entries.clear();
    }
    void TearDown() override
    {
        // The world may be missing when the base SetUp failed, and TearDown runs all the same.
        if (world) {
            // From the users to the used: the registered list refers to items, and items refer to
            // nodes.
            world->registered_items.clear();
            world->items.clear();
            world->nodes.clear();
        }
        animated.clear();
        // The units released above are collected while their classes are still registered;
        // unregistering follows after that.
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_map_item_units(bindery);
        }
        if (def_registered)
            bank->unregister_class(def_u::unit_descriptor);
        environment_fixture_t::TearDown();
    }

    // A new node of the world at the position, numbered by its place.
    node_item_u* node(const vec3& position)
    {
        const unsigned index = world->nodes.count();
        world->nodes.resize(index + 1);
        world->nodes[index].set(usystem->create_unit(node_item_u::unit_descriptor));
        node_item_u* made = world->nodes.get(index);
        // Records name nodes by index, so a node's number must equal its place in the world's
        // array. The literal node indices in the tests below count from the first node a test
        // makes.
        made->set_node_index(index);
        made->position = position;
        return made;
    }
    // A new item of the class in the world, numbered by its place.
    template <class T>
    T* item()
    {
        const unsigned index = world->items.count();
        world->items.resize(index + 1);
        world->items[index].set(usystem->create_unit(T::unit_descriptor));
        T* made = static_cast<T*>(world->items.get(index));
        made->set_item_index(index);
        return made;
    }
    // A fresh item of the class reads the record (without its type id), as the map does.
    template <class T>
    T* read(const std::string& record, bool* loaded, uint32_t node_base = 0)
    {
        T* made = item<T>();
        fs_test::mem_file_t in(record.substr(4));
        *loaded = made->load(in, node_base);
        // The item is returned even when loading failed, so that a test can look for its index in
        // the message.
        return made;
    }
    static std::string saved(kdop_item_u* item)
    {
        fs_test::mem_file_t out("");
        EXPECT_TRUE(item->save(out));
        return out.data;
    }
    // The player's truck stands at the position.
    void truck_at(const vec3& p) { ASSERT_NE(restart_actor(placement_t(p, quat_t(1, 0, 0, 0))), nullptr); }
    // A mover of the sample boat on nodes at the positions, bounded as the editor leaves it.
    mover_item_u* mover(std::initializer_list<vec3> points, float speed, uint32_t flags, float end_delay = 0.0f)
    {
        mover_item_u* m = item<mover_item_u>();
        m->speed = speed;
        m->flags = flags;
        m->end_delay = end_delay;
        // Passing the current count as the index appends the node, so nodes keep the order of the
        // list.
        for (const vec3& p : points)
            m->set_node(m->get_node_count(), node(p));
        // The path is complete before these two calls. After them the tests find the segment
        // lengths, the node directions, the model and the sound in place, so a mover from here is
        // ready to move.
        m->update_bounds();
        m->post_load();
        return m;
    }

    unit_owner_array_t animated;
    bool def_registered = false;
};

// --- cut planes ---

TEST_F(world_item_test_t, a_cut_plane_cuts_the_far_side_within_its_extent_while_the_camera_stands_in_it)
{
    cut_plane_item_u* plane = item<cut_plane_item_u>();
    plane->set_node(0, node({0, 0, 0}));
    plane->set_node(1, node({20, 0, 0}));
    plane->update_bounds();
    // The wall runs along x: its +1 side is z >= 0, its extent 0 <= x <= 20.
    struct {
        vec3 p;
        // Zero is the answer outside the extent, whichever side of the wall the point is on: x =
        // -0.5 lies before the start and x = 20.5 past the end. The end lines themselves still
        // belong to the extent, as the rows at x = 0 and x = 20 show.
        int32_t side;
    } const sides[] = {
        {{10, 0, 5}, 1}, {{10, 7, 0}, 1}, {{10, 0, -5}, -1}, {{0, 0, -5}, -1}, {{20, 0, -5}, -1},
        {{-0.5f, 0, -5}, 0}, {{20.5f, 0, 5}, 0},
    };
    for (const auto& c : sides)
        EXPECT_EQ(plane->classify(c.p), c.side) << c.p.x << " " << c.p.z;

    plane->follow_camera(vec3(10, 1.5f, 5));
    EXPECT_EQ(plane->camera_side, 1);
    EXPECT_TRUE(plane->is_cut(vec3(10, 0, -5)));
    // Distance from the wall plays no part: a point 50 m behind it is cut just like one 5 m behind
    // it.
    EXPECT_TRUE(plane->cuts_away(vec3(1, 0, -50)));
    EXPECT_FALSE(plane->is_cut(vec3(25, 0, -5))) << "beyond the end line";
    EXPECT_FALSE(plane->is_cut(vec3(-3, 0, -5))) << "before the start line";
    EXPECT_FALSE(plane->is_cut(vec3(10, 0, 3))) << "the camera's side";

    // A camera beyond B disables the plane.
    plane->follow_camera(vec3(25, 1.5f, 5));
    EXPECT_EQ(plane->camera_side, 0);
    // The same point that was cut a moment ago. With a camera side of 0 there is no far side, so
    // nothing may be hidden.
    EXPECT_FALSE(plane->is_cut(vec3(10, 0, -5)));

    // The visibility step follows the render front end's camera (here at the origin).
    cut_plane_item_u* across = item<cut_plane_item_u>();
    across->set_node(0, node({-10, 0, -5}));
    across->set_node(1, node({10, 0, -5}));
    across->post_load();
    gfx_camera_identity();
    // Zeroed after loading, so that the 1 below must come from update_visibility. The wall stands
    // at z = -5 between x = -10 and 10, which leaves a camera at the origin inside its extent and
    // on the +1 side.
    across->camera_side = 0;
    across->update_visibility(false);
    EXPECT_EQ(across->camera_side, 1);
}

TEST_F(world_item_test_t, the_controller_hides_an_item_whose_nodes_all_lie_cut_away)
{
    cut_plane_item_u* plane = item<cut_plane_item_u>();
    plane->set_node(0, node({0, 0, 0}));
    plane->set_node(1, node({20, 0, 0}));
    plane->post_load();
    // The plane must know the camera's side before it is asked, as its cut is measured against
    // that side.
    plane->follow_camera(vec3(10, 0, 5));
    world->visible_cut_planes.resize(1);
    world->visible_cut_planes[0].set(plane);

    cut_plane_item_u* behind = item<cut_plane_item_u>();
    behind->set_node(0, node({5, 0, -10}));
    behind->set_node(1, node({15, 0, -10}));
    // Both nodes, at x = 5 and x = 15, lie within the wall's 0 to 20 and behind it. One node
    // brought to z = +10 is then enough to keep the whole item, so an item reaching through the
    // wall is not hidden.
    EXPECT_TRUE(world->is_cut_by_cut_plane(behind));
    behind->set_node(1, node({15, 0, 10}));
    EXPECT_FALSE(world->is_cut_by_cut_plane(behind)) << "one node on the camera's side";
    // TearDown empties the items and nodes but not this list, so the reference to the plane is
    // dropped here.
    world->visible_cut_planes.clear();
}

TEST_F(world_item_test_t, cut_plane_bounds_record_and_linking)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* b = node({20, 0, 0});
    cut_plane_item_u* plane = item<cut_plane_item_u>();
    plane->set_node(0, a);
    plane->set_node(1, b);
    plane->update_bounds();
    // 10 m around A, where it is the extreme point, 5 m around B.
    EXPECT_EQ(plane->bounds.minimum[0], -10.0f);
    // The far end in x comes from B: 20 + 5 = 25, more than the 0 + 10 that A gives. In z it is
    // A's 10 m that counts on both sides, since B at the same z reaches only 5.
    EXPECT_EQ(plane->bounds.maximum[0], 25.0f);
    EXPECT_EQ(plane->bounds.minimum[2], -10.0f);
    EXPECT_EQ(plane->bounds.maximum[2], 10.0f);
    EXPECT_EQ(plane->bounds.minimum[1], -10.0f);

    plane->flags = 3;
    plane->view_class = 2;
    record_bytes_t expected;
    // After the common head come the flags, one byte for the view class and the indices of the two
    // nodes. Both were given values other than zero, so a field left out or written in the wrong
    // place would show.
    expected.item_head(KIT_cut_plane, plane->bounds).u32(3).u8(2).i32(0).i32(1);
    ASSERT_EQ(expected.bytes.size(), CUT_PLANE_RECORD_SIZE);
    EXPECT_EQ(saved(plane), expected.bytes);
    bool loaded = false;
    cut_plane_item_u* copy = read<cut_plane_item_u>(expected.bytes, &loaded);
    ASSERT_TRUE(loaded) << messages.all();
    EXPECT_EQ(copy->get_node(0), a);
    EXPECT_EQ(copy->get_node(1), b);
    EXPECT_EQ(saved(copy), expected.bytes);

    // A node index at or past the file's nodes fails the load, naming the item.
    record_bytes_t broken;
    // Index 2 is the first one past nodes 0 and 1. This relies on the world holding exactly two
    // nodes, so it has to stand before the part below that makes a third.
    broken.item_head(KIT_cut_plane, plane->bounds).u32(0).u8(0).i32(0).i32(2);
    cut_plane_item_u* bad = read<cut_plane_item_u>(broken.bytes, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(messages.has("Cut plane item " + std::to_string(bad->get_item_index()) + " names node 2, past the 2 nodes"))
        << messages.all();

    // Placed on one node, the plane gets its B 5 m off in x and z.
    node_item_u* start = node({100, 2, 100});
    cut_plane_item_u* placed = item<cut_plane_item_u>();
    placed->link_nodes(start, nullptr);
    ASSERT_NE(placed->get_node(1), nullptr);
    // The height is taken over from the first node: 2 stays 2, while x and z go from 100 to 105.
    EXPECT_EQ(placed->get_node(1)->position, vec3(105, 2, 105));
    // Both nodes name the plane as their forward item, not the start node alone.
    EXPECT_EQ(placed->get_node(1)->forward_item.get(), placed);
    EXPECT_EQ(start->forward_item.get(), placed);
    EXPECT_TRUE(start->flags & NF_ITEM_START);
    EXPECT_EQ(placed->edit_properties(0), -1);
}

// --- no-weather areas ---

TEST_F(world_item_test_t, a_no_weather_area_holds_its_rectangle_edges_included)
{
    no_weather_item_u* area = item<no_weather_item_u>();
    area->link_nodes(node({100, 3, 50}), nullptr);
    // Width runs along x and height along z, both centred on the node: 100 ± 20 gives 80 to 120,
    // and 50 ± 10 gives 40 to 60. The node's y has no say, so a point 500 m up is still inside.
    area->width = 40;
    area->height = 20;
    struct {
        vec3 p;
        bool inside;
    } const cases[] = {
        {{100, 3, 50}, true},  {{80, 3, 40}, true},   {{120, 500, 60}, true}, {{80, -90, 60}, true},
        {{120.01f, 3, 50}, false}, {{100, 3, 39.99f}, false}, {{79.99f, 3, 60}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(area->contains_point(c.p), c.inside) << c.p.x << " " << c.p.z;

    area->update_bounds();
    EXPECT_EQ(area->bounds.minimum[0], 80.0f);
    EXPECT_EQ(area->bounds.maximum[0], 120.0f);
    // The bounds do have a vertical extent, 100 m either way from the node: 3 - 100 = -97 and 3 +
    // 100 = 103. They are narrower than the area's own test, so contains_point must not be
    // replaced by a test against them.
    EXPECT_EQ(area->bounds.minimum[1], -97.0f);
    EXPECT_EQ(area->bounds.maximum[1], 103.0f);
    EXPECT_EQ(area->bounds.minimum[2], 40.0f);
    EXPECT_EQ(area->bounds.maximum[2], 60.0f);
    EXPECT_EQ(area->get_view_distance(), 1u);

    // The environment answers for its current area with the area's own test.
    environment_u* e = world->environment.get();
    // Becoming visible is what offers the area to the environment, and releasing the segment takes
    // it back; without that the environment would go on answering for an area no longer in view.
    area->update_visibility(false);
    ASSERT_EQ(e->get_no_weather_item(), area);
    EXPECT_TRUE(e->no_weather_contains(vec3(120, 0, 60)));
    EXPECT_FALSE(e->no_weather_contains(vec3(120, 0, 60.5f)));
    area->release_segment();
    EXPECT_EQ(e->get_no_weather_item(), nullptr);

    area->flags = 0x10;
    record_bytes_t expected;
    expected.item_head(KIT_no_weather, area->bounds).u32(0x10).u8(0).f32(40).f32(20).i32(0);
    ASSERT_EQ(expected.bytes.size(), NO_WEATHER_RECORD_SIZE);
    EXPECT_EQ(saved(area), expected.bytes);
    bool loaded = false;
    no_weather_item_u* copy = read<no_weather_item_u>(expected.bytes, &loaded);
    ASSERT_TRUE(loaded) << messages.all();
    EXPECT_EQ(copy->width, 40.0f);
    EXPECT_EQ(copy->height, 20.0f);
    EXPECT_EQ(copy->get_node(0), area->get_node(0));
}

TEST_F(world_item_test_t, the_no_weather_area_nearer_the_view_becomes_current_and_a_tie_keeps_the_old)
{
    // The view is the truck at the origin.
    auto area = [&](const vec3& at) {
        no_weather_item_u* a = item<no_weather_item_u>();
        a->link_nodes(node(at), nullptr);
        return a;
    };
    no_weather_item_u* east = area({60, 0, 0});
    no_weather_item_u* west = area({-60, 0, 0});
    no_weather_item_u* near = area({0, 0, 30});
    environment_u* e = world->environment.get();
    // East is offered while no area is current, so it is taken at 60 m. West is also 60 m away,
    // and since a newcomer has to be strictly nearer, it changes nothing. At 30 m the third one
    // wins, and offering east again does not bring it back.
    east->update_visibility(false);
    west->update_visibility(false);
    EXPECT_EQ(e->get_no_weather_item(), east) << "as near as the current one: the old one stays";
    near->update_visibility(false);
    EXPECT_EQ(e->get_no_weather_item(), near);
    east->update_visibility(false);
    EXPECT_EQ(e->get_no_weather_item(), near);
    near->release_segment();
    // After the release no area is current, so west is taken now although it was turned down
    // before at the same distance.
    west->update_visibility(false);
    EXPECT_EQ(e->get_no_weather_item(), west);
}

// --- animated models ---

TEST_F(world_item_test_t, an_animated_model_plays_when_the_truck_nears_a_trigger_node_and_a_one_shot_only_once)
{
    // The barrier lifts once within 15 m of a trigger node; the beacon every time within 50 m.
    truck_at(vec3(0, 0, -200));
    animated_model_item_u* barrier = item<animated_model_item_u>();
    barrier->data = static_cast<animated_model_data_u*>(token_to_unit(token("barrier"), string("anim_model")));
    ASSERT_TRUE(barrier->data) << messages.all();
    barrier->set_node(0, node({0, 0, 0}));
    // The second node is the trigger; the model stands at the first. The truck will stop at (30,
    // 0, 10), which is 10 m from this node but 31.6 m from node 0, so the barrier's 15 m are met
    // at the trigger alone.
    barrier->set_node(1, node({30, 0, 0}));
    barrier->update_bounds();
    ASSERT_NE(barrier->model.get(), nullptr) << messages.all();
    ASSERT_NE(barrier->channel, -1);
    model_object_u* model = barrier->model.get();
    const unsigned channel = unsigned(barrier->channel);
    // update takes its time step from the process, so the tests set this value to control how far
    // an animation or a mover advances.
    process->last_delta = 0.1f;
    barrier->update();
    EXPECT_TRUE(model->is_channel_paused(channel)) << "held at frame 0";
    EXPECT_EQ(model->get_parameter_packets()->get(3), barrier->light.get());

    barrier->update_visibility(false);
    EXPECT_TRUE(model->is_channel_paused(channel)) << "the truck is far";
    truck_at(vec3(30, 0, 10));
    barrier->update_visibility(false);
    EXPECT_FALSE(model->is_channel_paused(channel));
    // The item counts as done from the moment the animation starts, not when it ends.
    EXPECT_TRUE(barrier->done);
    process->last_delta = 0.5f;
    // Eight steps of 0.5 s make 4 s, enough to bring the animation to its end and pause the
    // channel again.
    for (int i = 0; i < 8; ++i)
        barrier->update();
    EXPECT_TRUE(model->is_channel_paused(channel)) << "played to its end";
    // Driving off and back shows that being done, and not merely having stayed near, is what
    // prevents a second run.
    truck_at(vec3(0, 0, -200));
    barrier->update_visibility(false);
    truck_at(vec3(30, 0, 10));
    barrier->update_visibility(false);
    EXPECT_TRUE(model->is_channel_paused(channel)) << "a one-shot animation plays once";

    // Leaving the view takes the model; coming back makes it again, still done.
    barrier->release_segment();
    EXPECT_EQ(barrier->model.get(), nullptr);
    // The channel belongs to the model, so it goes back to -1 with it; an index kept from the old
    // model must not be used on the next one.
    EXPECT_EQ(barrier->channel, -1);
    barrier->update_visibility(false);
    ASSERT_NE(barrier->model.get(), nullptr);
    // The flag is kept by the item rather than by the model, or a barrier could be replayed by
    // leaving the view and coming back.
    EXPECT_TRUE(barrier->done);

    // The beacon triggers again after it has played; with one node it never triggers.
    animated_model_item_u* beacon = item<animated_model_item_u>();
    beacon->data = static_cast<animated_model_data_u*>(token_to_unit(token("beacon"), string("anim_model")));
    ASSERT_TRUE(beacon->data);
    // The truck is still at (30, 0, 10), 10 m from this node and well inside the beacon's 50 m. It
    // must not start all the same, because node 0 does not act as a trigger.
    beacon->set_node(0, node({40, 0, 10}));
    beacon->update_bounds();
    ASSERT_NE(beacon->channel, -1);
    beacon->update();
    beacon->update_visibility(false);
    EXPECT_TRUE(beacon->model->is_channel_paused(unsigned(beacon->channel))) << "one node: no trigger node";
    beacon->set_node(1, node({30, 0, 20}));
    beacon->update_visibility(false);
    EXPECT_FALSE(beacon->model->is_channel_paused(unsigned(beacon->channel)));
    for (int i = 0; i < 10; ++i)
        beacon->update();
    ASSERT_TRUE(beacon->model->is_channel_paused(unsigned(beacon->channel)));
    // The truck has not moved in between: being in range when the animation has ended is enough to
    // start it again.
    beacon->update_visibility(false);
    EXPECT_FALSE(beacon->model->is_channel_paused(unsigned(beacon->channel))) << "not a one-shot";
    EXPECT_FALSE(beacon->done);
}

TEST_F(world_item_test_t, animated_model_records_name_their_definition_by_token_and_check_their_nodes)
{
    animated_model_item_u* beacon = item<animated_model_item_u>();
    beacon->data = static_cast<animated_model_data_u*>(token_to_unit(token("beacon"), string("anim_model")));
    beacon->link_nodes(node({5, 0, 5}), nullptr);
    ASSERT_EQ(beacon->get_node_count(), 2u);
    // The second node is made 10 m along +x from the first, so a newly placed item already has a
    // trigger node. Removing nodes stops at two for the same pair.
    EXPECT_EQ(beacon->get_node(1)->position, vec3(15, 0, 5));
    EXPECT_TRUE(beacon->get_node(0)->flags & NF_ITEM_START);
    beacon->remove_last_node();
    EXPECT_EQ(beacon->get_node_count(), 2u) << "two nodes stay";
    beacon->update_bounds();
    world->assign_item_indices();

    record_bytes_t expected;
    expected.item_head(KIT_animated_model, beacon->bounds).u32(0).u8(0);
    const uint64_t t = token("beacon");
    // The token is written low half first, then the number of nodes, then their indices.
    expected.u32(uint32_t(t)).u32(uint32_t(t >> 32)).u32(2).i32(0).i32(1);
    EXPECT_EQ(saved(beacon), expected.bytes);
    bool loaded = false;
    animated_model_item_u* copy = read<animated_model_item_u>(expected.bytes, &loaded);
    ASSERT_TRUE(loaded) << messages.all();
    EXPECT_EQ(copy->data.get(), beacon->data.get());
    EXPECT_EQ(copy->get_node(1), beacon->get_node(1));

    // A token no definition has: reported, the item loads without data and shows nothing.
    record_bytes_t unknown;
    const uint64_t nowhere = token("nowhere");
    unknown.item_head(KIT_animated_model, beacon->bounds).u32(0).u8(0);
    unknown.u32(uint32_t(nowhere)).u32(uint32_t(nowhere >> 32)).u32(1).i32(0);
    animated_model_item_u* lost = read<animated_model_item_u>(unknown.bytes, &loaded);
    // The missing definition costs the item its model but not its place in the map, so the load
    // goes on and answers true. The visibility step below then has to cope with null data.
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(messages.has("Cannot find given model nowhere")) << messages.all();
    lost->update_visibility(false);
    EXPECT_EQ(lost->model.get(), nullptr);

    // A node past the file's nodes, and a count the file cannot hold, fail the load.
    record_bytes_t past;
    // The two zeros are an empty token, which keeps the bad node index as the one reason to fail.
    past.item_head(KIT_animated_model, beacon->bounds).u32(0).u8(0).u32(0).u32(0).u32(1).i32(7);
    animated_model_item_u* bad = read<animated_model_item_u>(past.bytes, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(messages.has("Animated Model item " + std::to_string(bad->get_item_index()) + " names node 7"))
        << messages.all();
    record_bytes_t many;
    // A count of 0x40000000 at four bytes an index makes 2^32 bytes, which is 0 in 32-bit
    // arithmetic. A size check done that way would let the count through, and a single index
    // follows in the data.
    many.item_head(KIT_animated_model, beacon->bounds).u32(0).u8(0).u32(0).u32(0).u32(0x40000000u).i32(0);
    read<animated_model_item_u>(many.bytes, &loaded);
    EXPECT_FALSE(loaded);
}

// --- movers ---

TEST_F(world_item_test_t, a_mover_runs_its_path_and_starts_again_carrying_the_overshoot)
{
    mover_item_u* m = mover({{0, 0, 0}, {20, 0, 0}}, 5.0f, MOVER_FOLLOW_DIR);
    ASSERT_EQ(m->segment_lengths.count(), 1u);
    EXPECT_NEAR(m->segment_lengths[0], 20.0f, 1e-3f);
    // The measured length is near 20 but need not be exact. Setting it makes one step 0.5 * 5 / 20
    // = 0.125 of the segment, a value that floats hold exactly, so the number of steps to the end
    // is certain.
    m->segment_lengths[0] = 20.0f;
    for (int i = 0; i < 8; ++i)
        m->move(0.5f);
    EXPECT_NEAR(m->position.x, 20.0f, 1e-4f) << "4 s for the segment";
    // Eight steps give a param of 1.0, which still belongs to the segment; the path starts again
    // when a step goes beyond it.
    EXPECT_EQ(m->progress, 0u);
    m->move(0.5f);
    EXPECT_EQ(m->progress, 0u);
    // The ninth step reaches 1.125. The 0.125 above the end is carried to the new run, and 0.125 *
    // 20 = 2.5 m. Dropping it would make the speed depend on the frame rate.
    EXPECT_NEAR(m->param, 0.125f, 1e-6f);
    EXPECT_NEAR(m->position.x, 2.5f, 1e-4f) << "back at node 0 with the overshoot";
    // Facing its way: the model's forward axis (-z) turned along +x.
    const vec3 forward = m->orientation.rotate(vec3(0, 0, -1));
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
}

TEST_F(world_item_test_t, a_bouncing_mover_waits_at_both_ends_and_turns)
{
    mover_item_u* m = mover({{0, 0, 0}, {20, 0, 0}}, 5.0f, MOVER_BOUNCE | MOVER_FOLLOW_DIR, 2.0f);
    m->segment_lengths[0] = 20.0f;
    for (int i = 0; i < 9; ++i)
        m->move(0.5f);
    EXPECT_EQ(m->progress, MOVER_WAITING | MOVER_BACKWARD);
    // While the mover waits, param holds the seconds left and not the place on the segment. The
    // waiting bit in progress tells which of the two it is, so it must be checked before param is
    // used as a position.
    EXPECT_EQ(m->param, 2.0f);
    EXPECT_NEAR(m->position.x, 20.0f, 1e-4f);
    for (int i = 0; i < 3; ++i)
        m->move(0.5f);
    EXPECT_NEAR(m->position.x, 20.0f, 1e-4f) << "still waiting after 1.5 s";
    m->move(0.5f);
    EXPECT_EQ(m->progress, MOVER_BACKWARD) << "done waiting";
    // Three steps leave 0.5 s and the fourth uses them up. That same step already moves the mover,
    // from 1.0 to 0.875, which is 17.5 m.
    EXPECT_NEAR(m->param, 0.875f, 1e-6f) << "back from 1.0 by one step";
    EXPECT_NEAR(m->position.x, 17.5f, 1e-4f);
    EXPECT_NEAR(m->orientation.rotate(vec3(0, 0, -1)).x, -1.0f, 1e-5f) << "facing back";
    // Seven more steps of 0.125 take 0.875 down to 0 exactly, so the mover stands at node 0
    // without having passed it. The turn comes with the step after that.
    for (int i = 0; i < 7; ++i)
        m->move(0.5f);
    EXPECT_NEAR(m->position.x, 0.0f, 1e-4f);
    m->move(0.5f);
    EXPECT_EQ(m->progress, MOVER_WAITING) << "waits at node 0, then forward";
    // Four steps for the 2 s again, the last of them moving forward to 2.5 m just as the turn at
    // the far end did.
    for (int i = 0; i < 4; ++i)
        m->move(0.5f);
    EXPECT_EQ(m->progress, 0u);
    EXPECT_NEAR(m->position.x, 2.5f, 1e-4f);
}

TEST_F(world_item_test_t, a_mover_passes_over_a_segment_without_length_and_follows_a_curved_path)
{
    // Nodes 0 and 1 in one place: the first segment is passed over, not divided by.
    mover_item_u* m = mover({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}}, 5.0f, 0);
    ASSERT_EQ(m->segment_lengths.count(), 2u);
    EXPECT_EQ(m->segment_lengths[0], 0.0f);
    m->move(0.5f);
    // The low bits of progress are the index of the current segment. One move takes the mover from
    // the empty segment to the start of the next.
    EXPECT_EQ(m->progress, 1u);
    EXPECT_TRUE(std::isfinite(m->position.x));
    m->move(0.5f);
    // Only the second move covers ground: 2.5 m of the measured length, spread over the 10 m
    // between the nodes. None of the first move's time is carried across the empty segment.
    EXPECT_NEAR(m->position.x, 10.0f * 2.5f / m->segment_lengths[1], 1e-3f);

    // On a curved path the mover keeps to the smooth curve between its nodes.
    mover_item_u* c = mover({{0, 0, 0}, {20, 0, 20}, {40, 0, 0}}, 5.0f, MOVER_CURVED | MOVER_FOLLOW_DIR);
    c->move(0.01f);
    EXPECT_NEAR(c->position.x, c->position.z, 0.1f) << "leaving node 0 along its direction";
    // The mask is needed because progress holds the waiting and backward bits along with the
    // segment index. The loop ends on the first step into segment 1; with steps of about 0.5 m the
    // mover is then within the 1 m allowed around the node.
    while (!(c->progress & MOVER_SEGMENT_MASK))
        c->move(0.1f);
    EXPECT_NEAR(c->position.x, 20.0f, 1.0f);
    EXPECT_NEAR(c->position.z, 20.0f, 1.0f);
}

// A node takes the mean direction of its segments; one that no segment gives a direction
// (the node of a mover of one node, nodes on one spot) keeps its own, since a map node
// without a direction is refused when the map is read.
TEST_F(world_item_test_t, a_mover_node_no_segment_turns_keeps_its_direction)
{
    mover_item_u* bend = mover({{0, 0, 40}, {10, 0, 40}, {10, 0, 50}}, 5.0f, 0);
    // The two segments run along +x and +z. Their mean (0.5, 0, 0.5) brought to length 1 gives
    // 0.7071 in both. The last node has a single segment and takes its direction as it is.
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(bend->get_node(1)->direction.x, half, 1e-6f);
    EXPECT_NEAR(bend->get_node(1)->direction.z, half, 1e-6f);
    EXPECT_EQ(bend->get_node(2)->direction, vec3(0, 0, 1));

    // The first mover has no segment and the second has one without length, whose direction cannot
    // be normalised. The expected (1, 0, 0) is what a new node starts with.
    for (mover_item_u* m : {mover({{5, 0, 5}}, 5.0f, 0), mover({{7, 0, 7}, {7, 0, 7}}, 5.0f, 0)})
        for (uint32_t k = 0; k < m->get_node_count(); ++k)
            EXPECT_EQ(m->get_node(k)->direction, vec3(1, 0, 0)) << m->get_node_count() << " nodes, node " << k;
}

TEST_F(world_item_test_t, a_mover_of_speed_0_stands_at_node_0_as_a_static_actor)
{
    mover_item_u* m = mover({{50, 0, 10}, {60, 0, 10}}, 0.0f, MOVER_FOLLOW_DIR);
    ASSERT_NE(m->model_object.get(), nullptr) << messages.all();
    ASSERT_NE(m->actor, nullptr);
    ASSERT_GT(m->shapes.count(), 0u);
    for (unsigned i = 0; i < m->shapes.count(); ++i) {
        EXPECT_EQ(m->shapes[i]->get_group(), 8u);
        EXPECT_EQ(m->shapes[i]->get_material(), 3u);
    }
    // The scene keeps positions relative to an origin of its own, so the actor's place is
    // converted before it is compared with the node.
    const vec3 at = world->physics_scene->to_world(m->actor->get_position());
    EXPECT_NEAR(at.x, 50.0f, 1e-3f);
    EXPECT_NEAR(at.z, 10.0f, 1e-3f);
    EXPECT_NEAR(m->actor->get_centre_offset().z, -0.5f, 1e-6f);
    EXPECT_GT(m->actor->get_centre_offset().y, 0.0f);
    process->last_delta = 0.5f;
    m->update();
    m->update();
    // Compared exactly: with speed 0 not even a rounding error may creep in over the two updates.
    EXPECT_EQ(m->position, vec3(50, 0, 10)) << "no motion";

    // Leaving the view lets go of the actor, the model and the sound.
    m->release_segment();
    EXPECT_EQ(m->actor, nullptr);
    EXPECT_EQ(m->shapes.count(), 0u);
    EXPECT_EQ(m->model_object.get(), nullptr);
}

TEST_F(world_item_test_t, a_mover_registers_within_300_m_plays_its_sound_and_lets_go_beyond)
{
    // The view is the truck at the origin.
    mover_item_u* m = mover({{299, 0, 0}, {319, 0, 0}}, 5.0f, 0);
    ASSERT_NE(m->model_object.get(), nullptr) << messages.all();
    sound_u* sound = m->sound.get();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->is_playing());
    EXPECT_EQ(sound->attributes.min_distance, 30.0f);
    EXPECT_EQ(sound->attributes.max_distance, 300.0f);
    EXPECT_EQ(sound->file_name, string("/sound/world/boat_engine.ogg"));

    process->last_delta = 0.5f;
    m->update();
    // The mover starts at 299 m and moves 5 * 0.5 = 2.5 m in this update, ending near 301.5. It is
    // registered nevertheless, so the distance counted is the one before the move.
    EXPECT_EQ(m->registered, 1u);
    EXPECT_TRUE(m->state & KIS_ALWAYS_EXTRAS);
    ASSERT_EQ(world->registered_items.count(), 1u);
    EXPECT_EQ(world->registered_items.get(0), m);
    EXPECT_NEAR(sound->attributes.position[0], m->position.x, 1e-4f) << "the sound follows";
    EXPECT_GT(m->position.x, 299.0f);

    // No further movement is needed: the tick finds the mover already past 300 m. The count, the
    // item's own mark and the extras bit have to go together, or it could not be registered
    // properly again.
    world->tick_registered_items();
    EXPECT_EQ(world->registered_items.count(), 0u) << "past 300 m the tick lets go";
    EXPECT_EQ(m->registered, 0u);
    EXPECT_FALSE(m->state & KIS_ALWAYS_EXTRAS);

    // Beyond 300 m the update does not register it.
    mover_item_u* far = mover({{301, 0, 0}, {320, 0, 0}}, 5.0f, 0);
    far->update();
    EXPECT_EQ(far->registered, 0u);
}

TEST_F(world_item_test_t, a_mover_definition_outside_mover_def_is_reported_once_and_shows_nothing)
{
    mover_item_u* m = item<mover_item_u>();
    m->definition = 5;
    m->set_node(0, node({0, 0, 0}));
    m->set_node(1, node({10, 0, 0}));
    m->update_bounds();
    // A second attempt to show the item after update_bounds. The count of 1 below means a bad
    // definition does not fill the log each time the item is looked at.
    m->update_visibility(false);
    EXPECT_EQ(m->model_object.get(), nullptr);
    EXPECT_EQ(m->sound.get(), nullptr);
    EXPECT_EQ(messages.count_of("names mover definition 5"), 1u) << messages.all();
}

TEST_F(world_item_test_t, mover_records_copies_and_node_lists)
{
    mover_item_u* m = mover({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, 2.5f, 0x1F, 1.5f);
    m->view_class = 1;
    record_bytes_t expected;
    expected.item_head(KIT_mover, m->bounds).u32(0x1F).u8(1).u16(0).f32(2.5f).f32(1.5f);
    // Two counted lists follow the settings: the segment lengths, one fewer than the nodes, and
    // then the node indices.
    expected.u32(2).f32(m->segment_lengths[0]).f32(m->segment_lengths[1]).u32(3).i32(0).i32(1).i32(2);
    EXPECT_EQ(saved(m), expected.bytes);
    bool loaded = false;
    mover_item_u* copy = read<mover_item_u>(expected.bytes, &loaded);
    ASSERT_TRUE(loaded) << messages.all();
    EXPECT_EQ(saved(copy), expected.bytes);

    // Lengths that do not fit the nodes are reported and measured again after loading; a
    // negative node index adds no node.
    record_bytes_t odd;
    odd.item_head(KIT_mover, m->bounds).u32(0).u8(0).u16(0).f32(1).f32(0);
    // One stored length, 99, and four node entries of which -1 is skipped. That leaves three nodes
    // and two segments, so the list of lengths does not fit.
    odd.u32(1).f32(99).u32(4).i32(0).i32(-1).i32(1).i32(2);
    mover_item_u* mended = read<mover_item_u>(odd.bytes, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(messages.has("keeps 1 segment lengths for its 2 segments", message_t::WARNING)) << messages.all();
    ASSERT_EQ(mended->get_node_count(), 3u);
    // Measuring waits until after the load. The bogus 99 is then replaced by about 10, the
    // distance between nodes 0 and 1.
    mended->post_load();
    ASSERT_EQ(mended->segment_lengths.count(), 2u);
    EXPECT_NEAR(mended->segment_lengths[0], 10.0f, 0.5f);
    // At speed 1 this is 50 m on a path of about 20, so the mover passes its end more than once on
    // the lengths just measured.
    for (int i = 0; i < 100; ++i)
        mended->move(0.5f);
    EXPECT_TRUE(std::isfinite(mended->position.x));

    // A node past the file's nodes fails the load, naming the mover.
    record_bytes_t past;
    // Index 3 is the first one past the three nodes made so far, so this has to stay ahead of the
    // movers below, which add more.
    past.item_head(KIT_mover, m->bounds).u32(0).u8(0).u16(0).f32(1).f32(0).u32(0).u32(1).i32(3);
    mover_item_u* bad = read<mover_item_u>(past.bytes, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(messages.has("Mover item " + std::to_string(bad->get_item_index()) + " names node 3"))
        << messages.all();

    // Copying settings takes no path data.
    mover_item_u* other = mover({{0, 0, 50}, {30, 0, 50}}, 7.0f, MOVER_BOUNCE, 3.0f);
    other->view_class = 3;
    m->copy_settings_from(other);
    // Speed, delay, flags and view class come from the other mover, but the lengths and nodes have
    // to stay: taken over, they would describe a path of two nodes in an item that has three.
    EXPECT_EQ(m->segment_lengths.count(), 2u);
    EXPECT_EQ(m->get_node_count(), 3u);
    EXPECT_EQ(m->speed, 7.0f);
    EXPECT_EQ(m->end_delay, 3.0f);
    EXPECT_EQ(m->flags, uint32_t(MOVER_BOUNCE));
    EXPECT_EQ(m->view_class, 3u);

    // A new mover takes a second node 10 m along +x; removing it leaves both.
    mover_item_u* fresh = item<mover_item_u>();
    EXPECT_EQ(fresh->flags, MOVER_DEFAULT_FLAGS);
    fresh->link_nodes(node({0, 0, 100}), nullptr);
    ASSERT_EQ(fresh->get_node_count(), 2u);
    EXPECT_EQ(fresh->get_node(1)->position, vec3(10, 0, 100));
    EXPECT_EQ(fresh->segment_lengths.count(), 1u);
    fresh->remove_last_node();
    EXPECT_EQ(fresh->get_node_count(), 2u);
    fresh->append_node();
    fresh->remove_last_node();
    EXPECT_EQ(fresh->get_node_count(), 2u);
    // From three nodes one may be removed, back to the minimum of two. The lengths shrink along
    // with the nodes, which keeps their number one below the number of nodes.
    EXPECT_EQ(fresh->segment_lengths.count(), 1u);
}

}  // namespace
