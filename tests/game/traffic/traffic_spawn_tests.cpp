// traffic spawn tests: the sample AI vehicles spawned on road items around the camera, the night limit, the density and the gap a vehicle is put in
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/scene/environment.h"
#include "game/traffic/traffic_roads.h"
#include "game/vehicle/trailer.h"
#include "mvcore/random/random.h"
#include "tests/game/traffic/traffic_manager_fixture.h"

using namespace morva;

namespace {

float distance_from_origin(const vec3& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// The vehicle on the item, or null.
traffic_vehicle_t* vehicle_on(traffic_u* traffic, const kdop_item_u* item)
{
    for (uint32_t i = 0; i < traffic->active_count; ++i)
        if (traffic->vehicles[traffic->active_ids[i]].current_item.raw() == item)
            return &traffic->vehicles[traffic->active_ids[i]];
    return nullptr;
}

// A vehicle linked into the road's lane at the parameter, standing still.
void park(traffic_u* traffic, traffic_vehicle_t* v, road_item_u* road, int32_t lane, float parameter)
{
    traffic->link_vehicle_road(v, road, lane);
    road->ai_set_lane_offsets(v);
    road->ai_precache_vehicle(v);
    v->speed = 0.0f;
    v->distance_on_item = parameter * road->length;
    road->ai_advance_vehicle(v, 0.0f);
}

TEST_F(traffic_spawn_test_t, on_a_2_km_chain_vehicles_spawn_200_to_750_m_away_and_leave_beyond_750_m)
{
    // The roads pick desired speeds from the engine's generator: a fixed seed.
    v_seed(5);
    // Items beginning at 0, 200, 450, 750 ... 1750 m from the camera at the chain's start.
    const std::vector<road_item_u*> chain = add_chain({0, 200, 450, 750, 1000, 1250, 1500, 1750, 2000});
    const float dt = 1.0f / 60.0f;
    std::vector<unsigned> spawns_on(chain.size(), 0);
    unsigned spawns = 0, with_trailer = 0;
    uint32_t most_attachable = 0;
    for (int frame = 0; frame < 60 * 120; ++frame) {
        traffic->update(dt);
        uint32_t attachable = 0;
        for (uint32_t i = 0; i < traffic->active_count; ++i) {
            const traffic_vehicle_t& v = traffic->vehicles[traffic->active_ids[i]];
            ASSERT_TRUE(v.definition);
            if (v.definition->attachable)
                ++attachable;
            if (v.state == TRAFFIC_DRIVING) {
                ASSERT_LE(distance_from_origin(v.placement.position), 750.0f) << "frame " << frame;
            }
            // Spawned in this frame: its model delay has run down once.
            if (std::fabs(v.model_delay - (0.5f - dt)) > 1e-6f)
                continue;
            ++spawns;
            const auto at = std::find(chain.begin(), chain.end(), v.current_item.raw());
            ASSERT_NE(at, chain.end());
            const float start = distance_from_origin((*at)->get_node(0)->position);
            EXPECT_GE(start, 200.0f);
            EXPECT_LE(start, 750.0f);
            EXPECT_GE(distance_from_origin(v.placement.position), 250.0f) << "a vehicle inside 250 m leaves at once";
            ++spawns_on[size_t(at - chain.begin())];
            if (v.trailer) {
                ++with_trailer;
                EXPECT_TRUE(v.trailer->is_attached());
                EXPECT_TRUE(v.definition->attachable);
            }
        }
        ASSERT_EQ(traffic->attachable_count, attachable);
        ASSERT_LE(attachable, 8u);
        most_attachable = std::max(most_attachable, attachable);
    }
    EXPECT_GT(spawns, 20u);
    // Vehicles on the item beginning at 750 m are beyond 750 m and leave in the step that made
    // them; the boundaries are looked at on their own below.
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(spawns_on[i] > 0, i == 1 || i == 2)
            << "the item beginning at x " << chain[i]->get_node(0)->position.x;
    EXPECT_GT(with_trailer, 0u) << "AI trucks pull traffic trailers";
    EXPECT_GT(most_attachable, 0u);
    EXPECT_FALSE(m_messages.has("no collision shape")) << m_messages.all();
}

TEST_F(traffic_spawn_test_t, at_most_eight_attachable_vehicles_and_further_truck_requests_take_the_planned_car)
{
    for (int i = 0; i < 12; ++i) {
        const traffic_vehicle_t* v = traffic->vehicle(traffic->spawn_vehicle(true));
        ASSERT_NE(v, nullptr) << i << "\n" << m_messages.all();
        EXPECT_EQ(v->definition.get() == traffic->truck_choices[0].get(), i < 8) << i;
        EXPECT_EQ(v->definition->attachable, i < 8) << i;
        if (i >= 8) {
            EXPECT_EQ(v->definition.get(), traffic->planned_definition(v->id)) << i;
        }
    }
    EXPECT_EQ(traffic->attachable_count, 8u);
    // One leaving makes room for the next.
    traffic->deactivate_vehicle(traffic->active_ids[0]);
    EXPECT_EQ(traffic->attachable_count, 7u);
    EXPECT_TRUE(traffic->vehicle(traffic->spawn_vehicle(true))->definition->attachable);
}

TEST_F(traffic_spawn_test_t, a_vehicle_spawned_inside_250_m_goes_at_the_next_pass)
{
    // One lane one way, vehicles in its middle: 245 m away on a 90 m item, 255 m on a 110 m one.
    struct case_t {
        float end;
        uint32_t active;
    };
    for (const case_t& c : {case_t{290.0f, 0}, case_t{310.0f, 1}}) {
        road_item_u* road = add_road(200.0f, c.end, 0, nullptr, 1);
        game->add_traffic_item(road);
        step();
        EXPECT_EQ(traffic->active_count, c.active) << c.end;
        EXPECT_EQ(traffic->free_count, TRAFFIC_SLOTS - c.active) << c.end;
        game->remove_traffic_item(road);
        step();
    }
}

TEST_F(traffic_spawn_test_t, at_night_120_slots_stay_free_and_at_noon_all_150_fill)
{
    game->environment.set(unit_system_t::get_default()->create_unit(environment_u::unit_descriptor));
    ASSERT_TRUE(game->environment);
    game->add_traffic_item(add_road(300.0f, 500.0f, 0, nullptr, 1));
    struct case_t {
        uint32_t minutes;
        uint32_t active;
        bool spawns;
    };
    for (const case_t& c : {case_t{23 * 60, 31, false}, case_t{23 * 60, 30, true}, case_t{5 * 60 + 59, 31, false},
                            case_t{6 * 60, 31, true}, case_t{12 * 60, 149, true}}) {
        game->environment->time_of_day = c.minutes;
        // Vehicles outside the queues, within sight.
        while (traffic->active_count < c.active)
            vehicle_at(vec3(0.0f, 0.0f, 400.0f));
        step();
        EXPECT_EQ(traffic->active_count, c.spawns ? c.active + 1 : c.active) << c.minutes << " / " << c.active;
        traffic->deactivate_all();
        traffic->removal_pass();
        ASSERT_EQ(traffic->active_count, 0u);
    }
}

TEST_F(traffic_spawn_test_t, a_road_whose_first_node_lies_exactly_200_or_750_m_away_is_a_candidate)
{
    // One lane one way, from the first node towards the middle of the range: a vehicle in the
    // middle of the road lies between 250 and 750 m.
    struct case_t {
        float first;
        float second;
        bool spawns;
    };
    for (const case_t& c : {case_t{200.0f, 400.0f, true}, case_t{199.9f, 400.0f, false}, case_t{750.0f, 450.0f, true},
                            case_t{750.1f, 450.0f, false}}) {
        road_item_u* road = add_road(c.first, c.second, 0, nullptr, 1);
        game->add_traffic_item(road);
        step();
        EXPECT_EQ(traffic->active_count, c.spawns ? 1u : 0u) << c.first;
        if (const traffic_vehicle_t* v = vehicle_on(traffic, road)) {
            EXPECT_NEAR(v->placement.position.x, (c.first + c.second) / 2.0f, 2.0f) << c.first;
        }
        game->remove_traffic_item(road);
        traffic->removal_pass();
        ASSERT_EQ(traffic->active_count, 0u);
    }
}

TEST_F(traffic_spawn_test_t, a_road_of_density_one_hundredth_is_a_candidate_and_a_denser_one_is_not)
{
    // 1000 m of lane: 10 vehicles are 0.01 a metre. They stand on the second item, beyond reach.
    for (uint32_t count : {10u, 11u}) {
        const std::vector<road_item_u*> chain = add_chain({300, 800, 1300}, 1);
        for (uint32_t i = 0; i < count; ++i)
            park(traffic, vehicle_at(vec3(0.0f, 0.0f, 400.0f)), chain[1], 1, 0.9f - 0.05f * float(i));
        step();
        EXPECT_EQ(vehicle_on(traffic, chain[0]) != nullptr, count == 10) << count;
        for (road_item_u* road : chain)
            game->remove_traffic_item(road);
        step();
        ASSERT_EQ(traffic->active_count, 0u);
    }
}

TEST_F(traffic_spawn_test_t, an_empty_lane_spawns_in_the_middle_and_a_lane_with_vehicles_in_its_widest_gap)
{
    struct case_t {
        float length;
        bool occupied;
        float low;
        float high;
        bool spawns;
    };
    // Vehicles at 0.9 and 0.3: the widest gap 0.3 to 0.9, its middle 0.6, moved back by up to
    // 0.4 of it; on 90 m that gap is 54 m, less than 60.
    for (const case_t& c : {case_t{200.0f, false, 0.5f, 0.5f, true}, case_t{200.0f, true, 0.36f, 0.6f, true},
                            case_t{90.0f, true, 0.0f, 0.0f, false}}) {
        road_item_u* road = add_road(300.0f, 300.0f + c.length, 0, nullptr, 1);
        game->add_traffic_item(road);
        if (c.occupied) {
            park(traffic, vehicle_at(vec3(0.0f, 0.0f, 400.0f)), road, 1, 0.9f);
            park(traffic, vehicle_at(vec3(0.0f, 0.0f, 400.0f)), road, 1, 0.3f);
        }
        const uint32_t before = traffic->active_count;
        step();
        ASSERT_EQ(traffic->active_count, c.spawns ? before + 1 : before) << c.length;
        if (c.spawns) {
            const traffic_vehicle_t& made = traffic->vehicles[traffic->active_ids[traffic->active_count - 1]];
            // Where it was put: its distance less what it drove since (the first advance and one step).
            const float t = (made.distance_on_item - made.speed * (0.01f + traffic->step_length)) / c.length;
            EXPECT_GE(t, c.low - 1e-4f) << c.length;
            EXPECT_LE(t, c.high + 1e-4f) << c.length;
            if (c.occupied) {
                // It starts at the speed of the vehicle ahead (standing) and has driven one step since.
                EXPECT_LT(made.speed, 0.5f) << "the speed of the vehicle ahead";
                EXPECT_EQ(traffic->vehicle(made.ahead)->curve_parameter, 0.9f);
                EXPECT_EQ(traffic->vehicle(made.behind)->curve_parameter, 0.3f);
            }
        }
        game->remove_traffic_item(road);
        step();
        ASSERT_EQ(traffic->active_count, 0u);
    }
}

TEST_F(traffic_spawn_test_t, a_look_outside_one_to_four_lanes_gets_no_traffic_and_is_reported_once)
{
    // Lanes beyond the nine-slot lane table, and none: nothing is read past it, nothing spawns.
    for (const int32_t lanes : {5, 12, -1, 0}) {
        SCOPED_TRACE(lanes);
        const uint32_t look = game->resource_server->road_looks.count();
        ASSERT_TRUE(game->resource_server->road_looks.resize(look + 1));
        game->resource_server->road_looks[look].ints[2] = lanes;
        game->resource_server->road_looks[look].flags = ROAD_LOOK_ONE_WAY;
        // Two roads of the look: said once.
        const std::vector<road_item_u*> chain = add_chain({300, 500, 700}, look);
        for (int i = 0; i < 30; ++i)
            step();
        EXPECT_EQ(traffic->active_count, 0u);
        EXPECT_EQ(traffic_road_lane_count(chain[0]), 0u);
        const std::string said = "Road look " + std::to_string(look) + " has " + std::to_string(lanes) + " lanes";
        EXPECT_EQ(m_messages.count_of(said), lanes == 0 ? 0u : 1u) << m_messages.all();
        for (road_item_u* road : chain)
            game->remove_traffic_item(road);
    }
    // Four lanes a side still drive.
    const uint32_t look = game->resource_server->road_looks.count();
    ASSERT_TRUE(game->resource_server->road_looks.resize(look + 1));
    game->resource_server->road_looks[look].ints[2] = 4;
    game->resource_server->road_looks[look].flags = ROAD_LOOK_ONE_WAY;
    const std::vector<road_item_u*> chain = add_chain({300, 500, 700}, look);
    EXPECT_EQ(traffic_road_lane_count(chain[0]), 4u);
    for (int i = 0; i < 30 && traffic->active_count == 0; ++i)
        step();
    EXPECT_GT(traffic->active_count, 0u);
}

}  // namespace

namespace {

TEST_F(traffic_spawn_test_t, the_sample_cars_plan_ten_vans_of_three_colours_and_35_of_each_other_car)
{
    // One definition of ten slots, then four unlimited ones: 140 / 4 = 35 each, 39 / 35 = 1 colour.
    std::vector<std::vector<std::vector<uint32_t>>> colours_of(5);
    for (unsigned i = 0; i < traffic->plan.count(); ++i) {
        const traffic_plan_entry_t& e = traffic->plan[i];
        ASSERT_LT(e.definition, 5u) << i;
        colours_of[e.definition].emplace_back(e.colours.begin(), e.colours.end());
    }
    std::vector<std::vector<uint32_t>> vans, others;
    for (uint32_t e = 0; e < 10; ++e)
        vans.push_back({3 * e, 3 * e + 1, 3 * e + 2});
    for (uint32_t k = 0; k < 35; ++k)
        others.push_back({k});
    std::sort(colours_of[0].begin(), colours_of[0].end());
    EXPECT_EQ(colours_of[0], vans);
    for (unsigned d = 1; d < 5; ++d) {
        std::sort(colours_of[d].begin(), colours_of[d].end());
        EXPECT_EQ(colours_of[d], others) << d;
    }
    // The economy's view of the colour table: its 39 entries, opaque.
    ASSERT_EQ(game->traffic_colour_count(), 39u);
    for (unsigned k = 0; k < 39; ++k) {
        float rgba[4] = {};
        ASSERT_TRUE(game->traffic_colour(k, rgba)) << k;
        EXPECT_EQ(rgba[0], traffic->colours[k].x) << k;
        EXPECT_EQ(rgba[3], 1.0f) << k;
    }
    float rgba[4] = {};
    EXPECT_FALSE(game->traffic_colour(39, rgba));
}

}  // namespace
