// traffic path tests on a junction: lane curves, exit roads and lanes, stop curves, the light phase ahead and the route through the junction
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "game/management/item/node_item.h"
#include "game/management/traffic_light_timer.h"
#include "game/management/world_defs.h"
#include "game/traffic/traffic_vehicle.h"
#include "mvcore/random/random.h"
#include "tests/game/segments/prefab_fixture.h"

using namespace morva;

namespace {

// The sample T junction between a west road ending on its node 0 and an east road
// beginning on its node 1; both roads have their pool segments.
class traffic_junction_test_t : public prefab_fixture_t {
protected:
    void SetUp() override
    {
        prefab_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        v_seed(11);
        define_prefab(0, "t_junction", junction_source(), junction_model());
        node_item_u* far_west = node({-60, 0, 0});
        j0 = node({0, 0, 0});
        j1 = node({24, 0, 0});
        node_item_u* far_east = node({84, 0, 0});
        west = add_road(far_west, j0);
        east = add_road(j1, far_east);
        junction = add_prefab(0, j0);
        ASSERT_EQ(junction->nodes[1].get(), j1);
        for (road_item_u* road : {west, east}) {
            road->create_segment();
            ASSERT_NE(road->segment, nullptr);
        }
    }

    node_item_u* j0 = nullptr;
    node_item_u* j1 = nullptr;
    road_item_u* west = nullptr;
    road_item_u* east = nullptr;
    prefab_item_u* junction = nullptr;
};

TEST_F(traffic_junction_test_t, a_lane_arriving_at_a_node_takes_the_curve_of_its_input_table)
{
    const struct {
        node_item_u* node;
        int32_t lane;
        int32_t curve;
    } cases[] = {{j0, 1, 0}, {j0, -1, 0}, {j1, 1, 2}, {j0, 9, -1}, {j0, 0, -1}, {j0, 2, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(junction->lane_curve(c.node, c.lane), c.curve) << c.lane;
    EXPECT_EQ(junction->lane_curve(west->get_node(0), 1), -1) << "not the junction's node";
}

TEST_F(traffic_junction_test_t, a_curve_ending_at_a_node_leaves_onto_the_road_there_in_the_lane_of_its_output_slot)
{
    road_item_u* road = nullptr;
    int32_t lane = 0;
    // Curve 0 ends at node 1, where the east road begins: lane +1.
    ASSERT_TRUE(junction->find_exit(0, &road, &lane));
    EXPECT_EQ(road, east);
    EXPECT_EQ(lane, 1);
    // Curve 2 ends at node 0, where the west road ends: lane -1.
    ASSERT_TRUE(junction->find_exit(2, &road, &lane));
    EXPECT_EQ(road, west);
    EXPECT_EQ(lane, -1);
    // Curve 1 ends at the stem, where no road is; a one-way west road takes no lane -1.
    EXPECT_FALSE(junction->find_exit(1, &road, &lane));
    road_look_t one_way = server->road_looks[0];
    one_way.flags = ROAD_LOOK_ONE_WAY;
    ASSERT_TRUE(server->road_looks.append(one_way));
    west->look = server->road_looks.count() - 1;
    EXPECT_FALSE(junction->find_exit(2, &road, &lane));
}

TEST_F(traffic_junction_test_t, finishing_a_stop_curve_holds_the_vehicle_3_seconds)
{
    for (int32_t curve : {5, 4}) {
        traffic_vehicle_t v;
        v.current_item = junction;
        v.lane = curve;
        v.speed = 10.0f;
        junction->ai_precache_vehicle(&v);
        v.distance_on_item = v.curve_length - 1.0f;
        junction->ai_advance_vehicle(&v, 1.0f);
        EXPECT_EQ(v.hold_timer, curve == 5 ? 3.0f : 0.0f) << curve;
        // The curve's turn signals: A on curve 4, B on curve 5.
        traffic_vehicle_t w;
        w.current_item = junction;
        w.lane = curve;
        junction->ai_precache_vehicle(&w);
        EXPECT_EQ(w.inner_indicator, curve == 4);
        EXPECT_EQ(w.outer_indicator, curve == 5);
    }
}

TEST_F(traffic_junction_test_t, a_road_towards_a_junction_with_lights_takes_its_curves_phase_and_timer)
{
    world->make_light_timers();
    traffic_vehicle_t v;
    v.current_item = west;
    v.lane = 1;
    west->ai_precache_vehicle(&v);
    EXPECT_EQ(v.junction_phase, -1) << "no lights";
    junction->flags |= PREFAB_TRAFFIC_LIGHTS;
    west->ai_precache_vehicle(&v);
    EXPECT_EQ(v.junction_phase, int32_t(junction->descriptor()->curve_phase(0)));
    EXPECT_EQ(v.junction_light.get(), world->light_timer(3)) << "three roads: the three-approach timer";
    junction->flags &= ~PREFAB_TRAFFIC_LIGHTS;
    west->ai_precache_vehicle(&v);
    EXPECT_EQ(v.junction_phase, -1);
    EXPECT_EQ(v.junction_light.get(), nullptr);
}

TEST_F(traffic_junction_test_t, a_vehicle_may_pass_in_the_step_where_the_light_of_its_approach_shows_go)
{
    // The vehicles wait for the timer's step to equal their curve's phase; the light of the node
    // they come from reads its state word. They agree in every step of the cycle.
    world->make_light_timers();
    traffic_light_timer_u* timer = world->light_timer(3);
    ASSERT_NE(timer, nullptr);
    const prefab_desc_u* desc = junction->descriptor();
    ASSERT_NE(desc, nullptr);
    const uint32_t steps = timer->step_count;
    for (uint32_t node = 0; node < 3; ++node) {
        const uint32_t curve = desc->node_input_lane(node, 0);
        ASSERT_LT(curve, desc->curve_count()) << node;
        for (uint32_t step = 0; step < steps; ++step) {
            timer->step = step;
            timer->setup(steps, timer->go_time, timer->change_time);
            const uint32_t* word = timer->state_word(node);
            ASSERT_NE(word, nullptr);
            EXPECT_EQ(desc->curve_phase(curve) == step, *word == TRAFFIC_LIGHT_GO)
                << "node " << node << " step " << step;
        }
    }
}

TEST_F(traffic_junction_test_t, the_route_ahead_runs_through_the_junction_to_the_exit_road_within_150_m)
{
    traffic_vehicle_t v;
    v.current_item = west;
    v.lane = 1;
    v.placement.position = vec3(-10, 0, 2);
    west->ai_plan_route(&v);
    ASSERT_EQ(v.look_ahead.count(), 1u);
    EXPECT_EQ(v.look_ahead[0].item.get(), junction);
    EXPECT_EQ(v.look_ahead[0].lane, 0);
    // On the curve itself the exit road follows.
    v.current_item = junction;
    v.lane = 0;
    junction->ai_plan_route(&v);
    ASSERT_EQ(v.look_ahead.count(), 1u);
    EXPECT_EQ(v.look_ahead[0].item.get(), east);
    EXPECT_EQ(v.look_ahead[0].lane, 1);
    EXPECT_TRUE(v.conflicts.is_empty());
    // Farther than 150 m from the curve's end nothing is collected.
    v.placement.position = vec3(200, 0, 0);
    junction->ai_plan_route(&v);
    EXPECT_TRUE(v.look_ahead.is_empty());
}

// A crossing of n roads with lights: node k 12 m from the centre (node 0 to the west), its
// direction into the crossing; lane 1 arriving at node k takes curve k to the next node,
// whose phase is (k + 1) % 2. A road comes in from the west onto node 0.
class traffic_crossing_test_t : public prefab_fixture_t {
protected:
    static std::string crossing_source(unsigned n)
    {
        const float pi = 3.14159265f;
        std::string s;
        auto point = [&](unsigned k, float scale) {
            const float a = pi + 2.0f * pi * float(k % n) / float(n);
            return std::to_string(scale * std::cos(a)) + " 0 " + std::to_string(scale * std::sin(a));
        };
        for (unsigned k = 0; k < n; ++k)
            s += "node\nposition " + point(k, 12.0f) + "\ndirection " + point(k, -1.0f) + "\nin " +
                 std::to_string(k) + "\nout " + std::to_string((k + n - 1) % n) + "\n";
        for (unsigned k = 0; k < n; ++k)
            s += "curve\nphase " + std::to_string((k + 1) % 2) + "\nstart " + point(k, 12.0f) + "\nend " +
                 point(k + 1, 12.0f) + "\nstart_direction " + point(k, -1.0f) + "\nend_direction " +
                 point(k + 1, 1.0f) + "\nexits " + std::to_string((k + 1) % n) + "\n";
        return s;
    }
    // The crossing of n roads (prefab definition n) with its west node at x and its west road.
    void build(unsigned n, float x)
    {
        define_prefab(n, "crossing" + std::to_string(n), crossing_source(n), junction_model());
        node_item_u* centre_west = node({x, 0, 0});
        west = add_road(node({x - 60, 0, 0}), centre_west);
        crossing = add_prefab(n, centre_west);
        ASSERT_NE(crossing, nullptr);
        ASSERT_EQ(crossing->get_node_count(), n);
        crossing->flags |= PREFAB_TRAFFIC_LIGHTS;
        world->make_light_timers();
    }

    road_item_u* west = nullptr;
    prefab_item_u* crossing = nullptr;
};

TEST_F(traffic_crossing_test_t, four_roads_follow_the_two_approach_timer_and_five_roads_no_light)
{
    const struct {
        unsigned nodes;
        int32_t phase;
        bool two_approach;
    } cases[] = {{4, 1, true}, {5, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodes);
        build(c.nodes, 1000.0f * float(c.nodes));
        if (HasFatalFailure())
            return;
        traffic_vehicle_t v;
        v.current_item = west;
        v.lane = 1;
        v.junction_phase = 7;
        v.junction_light.set(world->light_timer(3));
        v.removal = false;
        west->ai_precache_vehicle(&v);
        EXPECT_FALSE(v.removal);
        EXPECT_EQ(v.junction_phase, c.phase);
        // Five roads leave the vehicle's light as it was.
        EXPECT_EQ(v.junction_light.get(), c.two_approach ? world->light_timer(2) : world->light_timer(3));
        ASSERT_NE(world->light_timer(2), nullptr);
    }
}

// The sample junction whose straight curve 0 goes on into curve 1 (to the stem) or curve 2
// (back to the west node), curve 2 made for vehicles with trailers when asked.
class traffic_successor_test_t : public prefab_fixture_t {
protected:
    void build(bool trailer_curve)
    {
        std::string source = junction_source();
        const size_t exits = source.find("exits 1\n");
        ASSERT_NE(exits, std::string::npos);
        source.insert(exits, "next 1 2\n");
        if (trailer_curve) {
            const size_t back = source.find("exits 0\n");
            ASSERT_NE(back, std::string::npos);
            source.insert(back, "flags trailer\n");
        }
        define_prefab(0, "t_junction", source, junction_model());
        junction = add_prefab(0, node({0, 0, 0}));
        ASSERT_NE(junction, nullptr);
        ASSERT_EQ(junction->descriptor()->curve_successor_count(0), 2u);
    }
    // The successors of curve 0 chosen in forty draws.
    std::set<int32_t> choices(bool trailer)
    {
        std::set<int32_t> seen;
        v_seed(7);
        for (unsigned draw = 0; draw < 40; ++draw)
            seen.insert(junction->next_curve(0, trailer));
        return seen;
    }

    prefab_item_u* junction = nullptr;
};

TEST_F(traffic_successor_test_t, a_successor_towards_a_closed_road_is_passed_over)
{
    build(false);
    EXPECT_EQ(choices(false), (std::set<int32_t>{1, 2})) << "both open: either";
    junction->nodes[2].get()->flags |= NF_CLOSED_ROAD;
    EXPECT_EQ(choices(false), (std::set<int32_t>{2})) << "the stem closed: back west only";
}

TEST_F(traffic_successor_test_t, a_trailer_takes_a_trailer_curve_and_without_one_the_normal_choice)
{
    build(true);
    EXPECT_EQ(choices(true), (std::set<int32_t>{2}));
    EXPECT_EQ(choices(false), (std::set<int32_t>{1})) << "vehicles without trailers keep off trailer curves";
    junction->nodes[0].get()->flags |= NF_CLOSED_ROAD;
    // The trailer curve leads to a closed road: no suitable trailer curve, the normal choice.
    EXPECT_EQ(choices(true), (std::set<int32_t>{1}));
}

TEST_F(traffic_successor_test_t, planning_through_a_loop_of_curves_ends_and_collects_each_curve_once_per_path)
{
    // Curve 0 goes on into curve 2 and curve 2 back into curve 0: a loop well inside 150 m.
    std::string source = junction_source();
    const size_t east = source.find("exits 1\n");
    ASSERT_NE(east, std::string::npos);
    source.insert(east, "next 2\n");
    const size_t back = source.find("exits 0\n");
    ASSERT_NE(back, std::string::npos);
    source.insert(back, "next 0\n");
    define_prefab(0, "t_junction", source, junction_model());
    junction = add_prefab(0, node({0, 0, 0}));
    ASSERT_NE(junction, nullptr);
    traffic_vehicle_t v;
    v.current_item = junction;
    v.lane = 0;
    v.placement.position = vec3(-12, 0, 2);
    junction->ai_plan_route(&v);
    ASSERT_EQ(v.look_ahead.count(), 2u);
    EXPECT_EQ(v.look_ahead[0].lane, 2);
    EXPECT_EQ(v.look_ahead[1].lane, 0) << "the way back into the curve the plan began on, not expanded again";
    // Beyond 150 m of the curve's end nothing is collected, loop or not.
    v.placement.position = vec3(0, 0, 170);
    junction->ai_plan_route(&v);
    EXPECT_TRUE(v.look_ahead.is_empty());
}

}  // namespace
