// traffic lane check tests: the player's lane positions on the sample map's roads, climbs and curves included: a truck in its own lane is never counted driving against it, one turned round in it always is
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/economy/police.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/road_spots.h"
#include "tests/game/management/sample_map.h"
#include "tests/game/traffic/traffic_manager_fixture.h"

using namespace morva;

namespace {

// The frame time each evaluation adds to the wrong-way meter when it counts: small enough
// that the thousands of evaluations below stay far under the meter's cap of 100.
constexpr float DT = 0.001f;
constexpr uint32_t WRONG_WAY = 2;

// The sample definitions and map of the run folder's archive in the game controller, with
// a police controller whose wrong-way meter shows what the lane check counts.
class lane_check_test_t : public traffic_manager_test_t {
protected:
    void SetUp() override
    {
        traffic_manager_test_t::SetUp();
        if (HasFatalFailure())
            return;
        archive = ufs_mount(FS_DEVICE_ZIP, string(test_path("MORVA_BASE_ARCHIVE")), string::EMPTY, true, 50);
        ASSERT_NE(archive, nullptr);
        game->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
        ASSERT_TRUE(game->resource_server);
        load_sample_definitions(*game->resource_server.get());
        ASSERT_TRUE(read_map_file(game, "/map/sample.mbd")) << m_messages.all();
        game->police.set(unit_system_t::get_default()->create_unit(police_ctrl_u::unit_descriptor));
        ASSERT_TRUE(game->police);
    }
    void TearDown() override
    {
        if (game) {
            game->police.clear();
            game->items.clear();
            game->nodes.clear();
        }
        unit_system_t::clean_garbage();
        if (archive)
            ufs_unmount(archive);
        traffic_manager_test_t::TearDown();
    }

    // The roads vehicles drive, in map order (the terrain-only edge left out).
    std::vector<road_item_u*> sample_roads() const
    {
        std::vector<road_item_u*> roads;
        for (unsigned i = 0; i < game->items.count(); ++i)
            if (road_item_u* road = as_road(game->items.get(i)); road && !road->is_terrain_only())
                roads.push_back(road);
        return roads;
    }
    // The road of the sample map whose nodes stand at the two positions (x, z).
    road_item_u* road_between(float x0, float z0, float x1, float z1) const
    {
        for (road_item_u* road : sample_roads()) {
            const vec3 a = road->nodes[0].get()->position, b = road->nodes[1].get()->position;
            if (std::hypot(a.x - x0, a.z - z0) < 0.5f && std::hypot(b.x - x1, b.z - z1) < 0.5f)
                return road;
        }
        return nullptr;
    }
    // How much one evaluation of the lane check at the placement added to the wrong-way meter.
    float counted(road_item_u* road, const placement_t& at, float* lane = nullptr)
    {
        const float before = game->police->get_meter(WRONG_WAY);
        const float found = game->lane_position(road, at, DT);
        if (lane)
            *lane = found;
        return game->police->get_meter(WRONG_WAY) - before;
    }

    fs_device_t* archive = nullptr;
};

quat_t facing(const vec3& direction)
{
    quat_t q;
    q.set_cartes(direction);
    return q;
}

// Every road of the sample map, each lane at a spot every 10 m or so (the lane spots a
// rescue sets a truck down on): a truck's middle, front and rear (4 m ahead and behind),
// at the road and 1.5 m above it. Facing along its lane, nothing is counted and the lane
// lies on the lane's side (right of the curve from node 0: above 0); turned round, every
// point is counted.
TEST_F(lane_check_test_t, a_truck_in_its_lane_of_any_sample_road_is_never_counted_and_one_turned_round_always_is)
{
    const std::vector<road_item_u*> roads = sample_roads();
    ASSERT_EQ(roads.size(), 16u);
    // Hillcrest's climb and the curves are among them.
    bool climb = false;
    unsigned curves = 0;
    for (const road_item_u* road : roads) {
        const node_item_u* a = road->nodes[0].get();
        const node_item_u* b = road->nodes[1].get();
        climb = climb || std::fabs(b->position.y - a->position.y) > 20.0f;
        curves += a->direction.dot(b->direction) < std::cos(15.0f * 3.14159265f / 180.0f) ? 1 : 0;
    }
    EXPECT_TRUE(climb);
    EXPECT_GE(curves, 4u);

    unsigned faults = 0, evaluations = 0;
    for (road_item_u* road : roads) {
        const unsigned spots = unsigned(std::ceil(road->length / 10.0f));
        for (unsigned k = 0; k < spots; ++k) {
            const float t = (float(k) + 0.5f) / float(spots);
            vec3 p, along;
            road->curve_point(t, &p, &along);
            for (const bool right : {true, false}) {
                const placement_t spot = road_lane_placement(*game, *road, t, right ? along : along * -1.0f);
                const vec3 ahead = spot.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
                for (const float offset : {-4.0f, 0.0f, 4.0f})
                    for (const float height : {0.0f, 1.5f}) {
                        const vec3 at = spot.position + ahead * offset + vec3(0.0f, height, 0.0f);
                        float lane = 0.0f;
                        const float along_lane = counted(road, placement_t(at, spot.orientation), &lane);
                        const float against = counted(road, placement_t(at, facing(ahead * -1.0f)));
                        evaluations += 2;
                        const bool on_its_side = right ? lane > 0.0f && lane < 2.0f : lane < 0.0f && lane > -2.0f;
                        if (along_lane == 0.0f && on_its_side && std::fabs(against - DT) < 1e-5f)
                            continue;
                        if (++faults <= 10)
                            ADD_FAILURE() << "road " << road->get_item_index() << " at " << t
                                          << (right ? " right" : " left") << " lane, " << offset << " m along, "
                                          << height << " m up: lane " << lane << ", counted " << along_lane
                                          << " along and " << against << " against";
                    }
            }
        }
    }
    EXPECT_EQ(faults, 0u) << "of " << evaluations << " evaluations";
    EXPECT_GT(evaluations, 5000u);
}

// Hillcrest's climb at its steepest (halfway, 17 %) and the curve below its foot: across
// each half of the road, from beside the centre line to the edge, the lane grows by one
// every lane width (4.5 m) from 0.5 at the centre line, on the right of the curve from
// node 0 and negated on the left; facing along it nothing is counted, turned round all is.
TEST_F(lane_check_test_t, on_hillcrests_climb_and_the_curve_below_it_the_lanes_count_from_the_centre_line_to_the_edge)
{
    road_item_u* curve = road_between(3890.0f, 0.0f, 4150.0f, -200.0f);
    road_item_u* climb = road_between(4150.0f, -200.0f, 4310.0f, -320.0f);
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(climb, nullptr);
    for (road_item_u* road : {climb, curve}) {
        vec3 p, along;
        road->curve_point(0.5f, &p, &along);
        if (road == climb) {
            EXPECT_GT(along.y, 0.16f) << "the climb rises steeply there";
        }
        vec3 right(-along.z, 0.0f, along.x);
        right.normalize();
        for (const float side : {1.0f, -1.0f})
            for (const float lateral : {0.3f, 2.25f, 4.2f}) {
                SCOPED_TRACE(std::string(road == climb ? "climb" : "curve") + (side > 0 ? " right " : " left ") +
                             std::to_string(lateral));
                const vec3 at = p + right * (side * lateral);
                float lane = 0.0f;
                EXPECT_EQ(counted(road, placement_t(at, facing(along * side)), &lane), 0.0f);
                EXPECT_NEAR(lane, side * (lateral / 4.5f + 0.5f), 0.01f);
                EXPECT_NEAR(counted(road, placement_t(at, facing(along * -side))), DT, 1e-5f);
            }
    }
}

// Hillcrest's climb at its steepest, just beside the centre line (0.1 and 0.2 m), at the
// road's height and at the heights of a truck's and a trailer's points above it (1 and
// 1.5 m): right of the centre line (seen from node 0) a truck facing uphill is in its lane
// and one facing downhill drives against it; left of it the other way round. The side is
// taken across the road: how high the point stands above the rising curve never moves it
// to the other side.
TEST_F(lane_check_test_t, just_beside_the_centre_line_of_hillcrests_climb_the_side_holds_at_any_height)
{
    road_item_u* climb = road_between(4150.0f, -200.0f, 4310.0f, -320.0f);
    ASSERT_NE(climb, nullptr);
    vec3 p, along;
    climb->curve_point(0.5f, &p, &along);
    ASSERT_GT(along.y, 0.16f) << "the climb rises steeply there";
    vec3 right(-along.z, 0.0f, along.x);
    right.normalize();
    for (const float side : {1.0f, -1.0f})
        for (const float lateral : {0.1f, 0.2f})
            for (const float height : {0.0f, 1.0f, 1.5f})
                for (const float facing_up : {1.0f, -1.0f}) {
                    const bool in_lane = side == facing_up;
                    SCOPED_TRACE(std::string(side > 0 ? "right " : "left ") + std::to_string(lateral) + " m, " +
                                 std::to_string(height) + " m up, facing " + (facing_up > 0 ? "uphill" : "downhill"));
                    const vec3 at = p + right * (side * lateral) + vec3(0.0f, height, 0.0f);
                    float lane = 0.0f;
                    const float added = counted(climb, placement_t(at, facing(along * facing_up)), &lane);
                    EXPECT_GT(lane * side, 0.0f) << lane;
                    if (in_lane) {
                        EXPECT_EQ(added, 0.0f) << "in its lane, counted against it";
                    } else {
                        EXPECT_NEAR(added, DT, 1e-5f) << "against its lane, not counted";
                    }
                }
}

// A truck set at the foot of the climb right of the centre line but facing (0.716, 0, -0.699),
// the direction the map's source writes for the foot before placing the roads turns it to the
// climb's (0.776, 0.076, -0.626), is 5 degrees off the climb to the left: it stands in its lane
// and is not counted; held straight on up the climb for 8 s it stood 4.4 m left of the centre
// line, in the downhill lane facing uphill (where an emergency call then sets it down again),
// and is counted there.
TEST_F(lane_check_test_t, a_truck_held_straight_on_from_the_foot_off_the_climbs_direction_ends_against_the_downhill_lane)
{
    road_item_u* climb = road_between(4150.0f, -200.0f, 4310.0f, -320.0f);
    ASSERT_NE(climb, nullptr);
    const quat_t heading(0.9214f, 0.0f, -0.3885f, 0.0f);
    float lane = 0.0f;
    EXPECT_EQ(counted(climb, placement_t(vec3(4151.6f, 12.0f, -198.4f), heading), &lane), 0.0f);
    EXPECT_GT(lane, 0.5f);
    EXPECT_NEAR(counted(climb, placement_t(vec3(4193.6f, 19.16f, -239.5f), heading), &lane), DT, 1e-5f);
    EXPECT_LT(lane, -1.0f);
}

}  // namespace
