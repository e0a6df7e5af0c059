// traffic path tests: lane offsets on roads, moving along a lane and onto the next road, lane changes and the route ahead
#include <gtest/gtest.h>

#include <cmath>

#include "game/management/item/node_item.h"
#include "game/management/world_defs.h"
#include "game/traffic/traffic_vehicle.h"
#include "mvcore/random/random.h"
#include "tests/game/segments/road_fixture.h"

using namespace morva;

namespace {

// The road fixture with further looks: 3 two-way with 2 lanes and no centre offset, 4 to
// 6 one-way with 1, 2 and 3 lanes, 7 two-way with a centre offset of 0.5 m, 8 with 2 m.
class traffic_path_test_t : public road_fixture_t {
protected:
    void SetUp() override
    {
        road_fixture_t::SetUp();
        v_seed(7);
        auto look = [](float centre, int32_t lanes, uint8_t flags) {
            road_look_t l;
            l.reals[0] = l.reals[1] = 9.0f;
            l.reals[2] = centre;
            l.ints[2] = lanes;
            l.flags = flags;
            return l;
        };
        const road_look_t extra[] = {look(0, 2, 0),
                                     look(0, 1, ROAD_LOOK_ONE_WAY),
                                     look(0, 2, ROAD_LOOK_ONE_WAY),
                                     look(0, 3, ROAD_LOOK_ONE_WAY),
                                     look(0.5f, 2, 0),
                                     look(2.0f, 2, 0)};
        for (const road_look_t& l : extra)
            ASSERT_TRUE(server->road_looks.append(l));
    }

    // A vehicle on the road in the lane at the distance, moving at the speed.
    static void put(traffic_vehicle_t& v, road_item_u* road, int32_t lane, float distance, float speed)
    {
        v.current_item = road;
        v.lane = lane;
        v.distance_on_item = distance;
        v.speed = speed;
        road->ai_set_lane_offsets(&v);
        road->ai_precache_vehicle(&v);
        road->ai_advance_vehicle(&v, 0.0f);
    }
};

TEST_F(traffic_path_test_t, lanes_lie_beside_the_centre_line_by_their_number_and_the_roads_kind)
{
    const struct {
        uint32_t look;
        int32_t lane;
        float offset;  // to the right of the direction of travel
    } cases[] = {
        {3, 1, 2.25f},  {3, 2, 6.75f},  {3, -1, 2.25f}, {3, -2, 6.75f}, {5, 1, -2.25f}, {5, 2, 2.25f},
        {6, 1, -6.75f}, {6, 2, -2.25f}, {6, 3, 2.25f},  {4, 1, -2.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.look) + "/" + std::to_string(c.lane));
        road_item_u* road = straight(0, 60, c.look);
        traffic_vehicle_t v;
        put(v, road, c.lane, 30.0f, 10.0f);
        EXPECT_FLOAT_EQ(v.lateral_base, c.offset);
        // The vehicle stands that far to the right of its direction, across the road.
        const vec3 right(-v.direction.z, 0.0f, v.direction.x);
        vec3 centre, tangent;
        road->curve_point(0.5f, &centre, &tangent);
        EXPECT_NEAR((v.placement.position - centre).dot(right), c.offset, 1e-3f);
        EXPECT_NEAR(std::fabs(v.direction.x), 1.0f, 1e-4f);
        EXPECT_EQ(v.direction.x > 0.0f, c.lane > 0);
    }
}

TEST_F(traffic_path_test_t, a_lane_blends_into_a_new_centre_offset_only_beyond_one_metre)
{
    // Half a metre apart the lane keeps the first road's offset all along the second (and
    // moves across where the second road ends); 2 m apart it blends over the second road.
    const struct {
        uint32_t look;
        float at_middle;  // lane 1's offset halfway along the second road
    } cases[] = {{7, 2.25f}, {8, 2.25f + 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        node_item_u* a = node({0, 0, 0});
        node_item_u* b = node({60, 0, 0});
        node_item_u* d = node({120, 0, 0});
        add_road(a, b, 3);
        road_item_u* second = add_road(b, d, c.look);
        traffic_vehicle_t v;
        put(v, second, 1, 30.0f, 10.0f);
        EXPECT_NEAR(traffic_vehicle_eval_speed(&v, 0.5f), c.at_middle, 1e-4f);
    }
}

TEST_F(traffic_path_test_t, a_vehicle_goes_on_onto_the_next_road_in_its_lane_or_is_removed_beyond_its_lanes)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* b = node({60, 0, 0});
    node_item_u* d = node({120, 0, 0});
    road_item_u* first = add_road(a, b, 6);
    road_item_u* second = add_road(b, d, 3);
    // Lane 2 passes on: 5 m before the end at 10 m/s, a second later 5 m into the next road.
    traffic_vehicle_t v;
    put(v, first, 2, 55.0f, 10.0f);
    v.speed = 10.0f;
    v.removal = false;
    first->ai_advance_vehicle(&v, 1.0f);
    EXPECT_FALSE(v.removal);
    EXPECT_EQ(v.current_item.get(), second);
    EXPECT_EQ(v.lane, 2);
    EXPECT_NEAR(v.distance_on_item, 5.0f, 1e-3f);
    EXPECT_NEAR(v.placement.position.x, 65.0f, 0.05f);
    // Lane 3 does not fit the 2 lanes of the next road.
    traffic_vehicle_t w;
    put(w, first, 3, 55.0f, 10.0f);
    w.speed = 10.0f;
    w.removal = false;
    first->ai_advance_vehicle(&w, 1.0f);
    EXPECT_TRUE(messages.has("Inconsistent lanes - 3 on 2 road !")) << messages.all();
    EXPECT_TRUE(w.removal);
    // Nothing beyond the last road: removed without a word.
    traffic_vehicle_t x;
    put(x, second, 1, 59.0f, 10.0f);
    x.speed = 10.0f;
    x.removal = false;
    second->ai_advance_vehicle(&x, 1.0f);
    EXPECT_TRUE(x.removal);
}

TEST_F(traffic_path_test_t, a_lane_change_near_the_end_ends_exactly_at_the_end_on_the_new_lane)
{
    node_item_u* a = node({0, 0, 0});
    node_item_u* b = node({60, 0, 0});
    node_item_u* d = node({120, 0, 0});
    road_item_u* first = add_road(a, b, 3);
    road_item_u* second = add_road(b, d, 3);
    traffic_vehicle_t v;
    put(v, first, 1, 50.0f, 20.0f);
    const vec3 from = v.placement.position;
    first->ai_change_lane(&v, 2);
    // The change looks 50 m ahead, clamped to the road's end.
    EXPECT_TRUE(v.lock);
    EXPECT_EQ(v.rejoin_distance, first->length);
    EXPECT_EQ(v.lane, 1) << "the traffic sets the new lane itself";
    EXPECT_EQ(v.curve_start, from);
    EXPECT_NEAR(v.curve_end.x, 60.0f, 1e-3f);
    EXPECT_NEAR(v.curve_end.z, 6.75f, 1e-3f);
    EXPECT_EQ(v.junction_phase, -1);
    EXPECT_EQ(v.lateral_base, 0.0f);
    // Driven through: the vehicle is on the next road in lane 2, the change over.
    v.lane = 2;
    v.removal = false;
    first->ai_advance_vehicle(&v, (v.curve_length + 1.0f) / v.speed);
    EXPECT_FALSE(v.lock);
    EXPECT_FALSE(v.removal);
    EXPECT_EQ(v.current_item.get(), second);
    EXPECT_NEAR(v.placement.position.z, 6.75f, 0.05f);
}

TEST_F(traffic_path_test_t, a_road_plans_nothing_without_a_junction_ahead)
{
    road_item_u* road = straight(0, 60, 3);
    traffic_vehicle_t v;
    put(v, road, 1, 10.0f, 10.0f);
    traffic_look_t stale;
    stale.lane = 9;
    ASSERT_TRUE(v.look_ahead.append(stale));
    road->ai_plan_route(&v);
    EXPECT_TRUE(v.look_ahead.is_empty());
    EXPECT_TRUE(v.conflicts.is_empty());
    EXPECT_EQ(v.junction_phase, -1);
}

}  // namespace
