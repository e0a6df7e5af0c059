// traffic path tests on the sample map: a vehicle of the real traffic manager driving Testville's main road, the junction's straight curve and the road to Riverton in fixed steps
#include <gtest/gtest.h>

#include <vector>

#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/traffic/traffic.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/random/random.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/resource/resource_loader.h"
#include "tests/game/segments/prefab_fixture.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// The sample definitions and map of the run folder's archive in the fixture's world, whose
// roads and prefabs register with a traffic manager of the test as they build their
// segments. Every vehicle slot has its id; one slot is free, so the manager spawns nothing
// beside the test's vehicle.
class traffic_map_test_t : public prefab_fixture_t {
protected:
    void SetUp() override
    {
        prefab_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        v_seed(5);
        archive = ufs_mount(FS_DEVICE_ZIP, string(test_path("MORVA_BASE_ARCHIVE")), string::EMPTY, true, 50);
        ASSERT_NE(archive, nullptr);
        ASSERT_NO_FATAL_FAILURE(load_sample_map());
        registered = !usystem->find_unit_type(string("traffic")) &&
                     usystem->get_bank().register_class(traffic_u::unit_descriptor);
        traffic.set(usystem->create_unit(traffic_u::unit_descriptor));
        ASSERT_TRUE(traffic);
        for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
            traffic->vehicles[i].id = i;
        traffic->free_ids[0] = 17;
        traffic->free_count = 1;
        road_world()->traffic = traffic.get();
        world->segment_pool.request_capacity(16);
    }
    void TearDown() override
    {
        if (world) {
            road_world()->traffic = nullptr;
            traffic.clear();
            world->items.clear();
            world->nodes.clear();
        }
        unit_system_t::clean_garbage();
        if (registered)
            usystem->get_bank().unregister_class(traffic_u::unit_descriptor);
        if (archive)
            ufs_unmount(archive);
        prefab_fixture_t::TearDown();
    }

    // One fixed step of the manager.
    void step()
    {
        traffic->accumulator = 0.0f;
        traffic->update(traffic->step_length * 1.5f);
    }

    fs_device_t* archive = nullptr;
    owner_ptr_t<traffic_u> traffic;
    bool registered = false;
};

TEST_F(traffic_map_test_t, a_vehicle_drives_the_main_road_the_junction_and_the_road_beyond_without_a_jump)
{
    // Testville's main road ends on the junction's west node; the junction's east node begins
    // the road to Riverton.
    road_item_u* main_road = as_road(world->items.get(0));
    ASSERT_NE(main_road, nullptr);
    prefab_item_u* junction = as_prefab(main_road->get_node(1)->forward_item.get());
    ASSERT_NE(junction, nullptr);
    road_item_u* river_road = as_road(junction->nodes[1]->forward_item.get());
    ASSERT_NE(river_road, nullptr);
    ASSERT_EQ(river_road, as_road(world->items.get(1)));
    for (kdop_item_u* item : {static_cast<kdop_item_u*>(main_road), static_cast<kdop_item_u*>(junction),
                              static_cast<kdop_item_u*>(river_road)}) {
        item->create_segment();
        ASSERT_NE(item->get_segment(), nullptr) << messages.all();
    }
    EXPECT_TRUE(road_world()->released.empty()) << "the pool keeps every segment";
    ASSERT_NE(traffic->find_road_queue(main_road->chain), nullptr) << "registered with their segments";
    ASSERT_NE(traffic->find_road_queue(river_road->chain), nullptr);
    ASSERT_NE(traffic->find_prefab_queue(junction), nullptr);

    // 30 m before the junction in lane 1 at 15 m/s.
    traffic_vehicle_t* v = traffic->activate_vehicle();
    ASSERT_NE(v, nullptr);
    traffic->link_vehicle_road(v, main_road, 1);
    v->distance_on_item = main_road->length - 30.0f;
    main_road->ai_set_lane_offsets(v);
    main_road->ai_precache_vehicle(v);
    main_road->ai_advance_vehicle(v, 0.0f);
    v->speed = v->target_speed = v->desired_speed = 15.0f;

    std::vector<kdop_item_u*> visited{main_road};
    std::vector<int32_t> lanes{v->lane};
    const float h = traffic->step_length;
    unsigned steps_on_river = 0;
    for (unsigned n = 0; n < 30 * 30 && steps_on_river < 30; ++n) {
        const vec3 before = v->placement.position;
        const float travel = v->speed * h;
        step();
        ASSERT_FALSE(v->removal) << "step " << n << "\n" << messages.all();
        ASSERT_EQ(traffic->active_count, 1u) << "step " << n;
        const float moved = (v->placement.position - before).length();
        EXPECT_LE(moved, travel * 1.01f + 0.01f) << "step " << n << " on item " << v->current_item->get_item_index();
        if (v->current_item.get() != visited.back()) {
            visited.push_back(v->current_item.get());
            lanes.push_back(v->lane);
        }
        steps_on_river += v->current_item.get() == river_road;
    }
    const std::vector<kdop_item_u*> expected{main_road, junction, river_road};
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(lanes, (std::vector<int32_t>{1, 0, 1})) << "lane 1, the straight curve 0, lane 1";
    EXPECT_EQ(steps_on_river, 30u);
    // The queues followed: the vehicle heads lane 1 of the road to Riverton and no longer
    // the main road's lane (a road string of its own) or the junction's curve.
    EXPECT_NE(main_road->chain, river_road->chain);
    EXPECT_EQ(traffic->get_road_head(river_road->chain, 1), int32_t(v->id));
    EXPECT_EQ(traffic->get_road_head(main_road->chain, 1), TRAFFIC_NONE);
    EXPECT_EQ(traffic->get_prefab_head(junction, 0), TRAFFIC_NONE);
    EXPECT_EQ(messages.count_of("Inconsistent lanes"), 0u) << messages.all();
    EXPECT_EQ(messages.count_of("Malformed map"), 0u) << "each road string its own chain\n" << messages.all();
}

}  // namespace
