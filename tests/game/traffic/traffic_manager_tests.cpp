// traffic manager tests: AI traffic in the game controller on its own road items, its fixed step, removal, distance pass, the controller's traffic hooks and answers for the economy
#include <gtest/gtest.h>

#include <cmath>

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/economy/police.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_network.h"
#include "game/management/resource_server.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/scene/camera.h"
#include "mvcore/random/random.h"
#include "tests/game/control/control_fixture.h"
#include "tests/game/traffic/traffic_manager_fixture.h"
#include "tests/mvshared/render/recording_context.h"

using namespace morva;

namespace {

TEST_F(traffic_manager_test_t, a_frame_of_one_step_length_runs_no_step_and_the_next_frame_runs_it)
{
    traffic->update(traffic->step_length);
    EXPECT_EQ(traffic->steps, 0u);
    traffic->update(1.0f / 600.0f);
    EXPECT_EQ(traffic->steps, 1u);
    // 120 s at 60 frames a second: 30 steps a second.
    for (int i = 0; i < 60 * 120; ++i)
        traffic->update(1.0f / 60.0f);
    EXPECT_NEAR(float(traffic->steps), 3601.0f, 2.0f);
}

TEST_F(traffic_manager_test_t, deactivate_all_frees_every_id_within_one_step_also_through_the_economy)
{
    road_item_u* road = add_road(0.0f, 500.0f);
    game->add_traffic_item(road);
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
            traffic->link_vehicle_road(vehicle_at(vec3(10.0f, 0.0f, 0.0f)), road, i % 2 ? 1 : -2);
        ASSERT_EQ(traffic->active_count, TRAFFIC_SLOTS);
        if (round == 0)
            traffic->deactivate_all();
        else
            game->deactivate_traffic();
        traffic->update(traffic->step_length * 1.01f);
        EXPECT_EQ(traffic->active_count, 0u) << round;
        EXPECT_EQ(traffic->free_count, TRAFFIC_SLOTS) << round;
        EXPECT_EQ(traffic->find_road_queue(road->chain)->vehicle_count, 0u);
        EXPECT_EQ(traffic->get_road_head(road->chain, 1), TRAFFIC_NONE);
    }
}

TEST_F(traffic_manager_test_t, without_a_player_actor_every_lane_position_is_minus_ten)
{
    traffic->update(0.01f);
    EXPECT_EQ(traffic->player_centre_lane, -10.0f);
    for (float lane : traffic->player_lanes)
        EXPECT_EQ(lane, -10.0f);
}

TEST_F(traffic_manager_test_t, a_roads_lane_count_is_its_looks)
{
    road_item_u* road = add_road(0.0f, 100.0f);
    EXPECT_EQ(game->get_road_lane_count(road), 2u);
    road->look = 5;
    EXPECT_EQ(game->get_road_lane_count(road), 0u);
    EXPECT_EQ(game->get_road_lane_count(nullptr), 0u);
}

TEST_F(traffic_manager_test_t, lane_positions_count_lanes_from_the_centre_offset_and_keep_the_tangent)
{
    road_item_u* road = add_road(0.0f, 100.0f);
    // Facing along the road (forward is -z turned to +x).
    quat_t along;
    along.set_cartes(vec3(1.0f, 0.0f, 0.0f));
    struct case_t {
        float z;
        float lane;
    };
    // Centre offset 1 m, lanes of 4.5 m: the right side (+z seen along +x) counts up.
    for (const case_t& c :
         {case_t{0.5f, 0.0f}, case_t{1.0f + 2.25f, 1.0f}, case_t{1.0f + 6.75f, 2.0f}, case_t{-(1.0f + 2.25f), -1.0f}}) {
        const float lane = game->lane_position(road, placement_t(vec3(40.0f, 0.0f, c.z), along), 0.01f);
        EXPECT_NEAR(lane, c.lane, 1e-3f) << c.z;
    }
    EXPECT_NEAR(game->reference_direction.x, 1.0f, 1e-4f);

    // Against the lane's direction inside the road's lanes: the police's offence 2 grows by the
    // frame time at every evaluation; beyond the lanes, or along them, it does not.
    game->police.set(unit_system_t::get_default()->create_unit(police_ctrl_u::unit_descriptor));
    ASSERT_TRUE(game->police);
    quat_t against;
    against.set_cartes(vec3(-1.0f, 0.0f, 0.0f));
    for (int i = 0; i < 5; ++i)
        game->lane_position(road, placement_t(vec3(40.0f, 0.0f, 3.25f), against), 0.02f);
    EXPECT_NEAR(game->police->get_meter(2), 0.1f, 1e-5f);
    game->lane_position(road, placement_t(vec3(40.0f, 0.0f, 1.0f + 4.5f * 3.0f), against), 0.02f);
    game->lane_position(road, placement_t(vec3(40.0f, 0.0f, 3.25f), along), 0.02f);
    EXPECT_NEAR(game->police->get_meter(2), 0.1f, 1e-5f);
    game->police.clear();
    EXPECT_EQ(game->lane_position(nullptr, placement_t(vec3(0.0f, 0.0f, 0.0f), along), 0.01f), 0.0f);
}

TEST_F(traffic_manager_test_t, a_vehicle_beyond_the_centre_line_drives_against_the_lanes_and_no_offence_is_charged)
{
    // What a patrol car asks of the road under it: the lane check's side of the centre line
    // and direction, without the player's wrong-way offence.
    road_item_u* road = add_road(0.0f, 100.0f);
    game->police.set(unit_system_t::get_default()->create_unit(police_ctrl_u::unit_descriptor));
    ASSERT_TRUE(game->police);
    quat_t along, against;
    along.set_cartes(vec3(1.0f, 0.0f, 0.0f));
    against.set_cartes(vec3(-1.0f, 0.0f, 0.0f));
    struct case_t {
        float z;
        const quat_t* facing;
        bool against_lanes;
    };
    // Centre offset 1 m, lanes of 4.5 m; the right side of +x is +z.
    for (const case_t& c : {case_t{3.25f, &along, false}, case_t{-3.25f, &along, true}, case_t{-3.25f, &against, false},
                            case_t{3.25f, &against, true}, case_t{0.5f, &against, false},
                            case_t{1.0f + 4.5f * 3.0f, &against, false}}) {
        EXPECT_EQ(game->drives_against_lanes(road, placement_t(vec3(40.0f, 0.0f, c.z), *c.facing)), c.against_lanes)
            << c.z;
    }
    EXPECT_FALSE(game->drives_against_lanes(nullptr, placement_t(vec3(40.0f, 0.0f, -3.25f), along)));
    EXPECT_EQ(game->police->get_meter(2), 0.0f);
    game->police.clear();
}

TEST_F(traffic_manager_test_t, the_controller_asks_for_the_models_once_in_the_main_pass_and_once_in_each_mirror_pass)
{
    recording_context_t context;
    proc->context = &context;
    owner_ptr_t<base_camera> camera;
    camera.set(unit_system_t::get_default()->create_unit(debug_camera_u::unit_descriptor));
    ASSERT_TRUE(camera) << m_messages.all();
    game->active_camera = camera.get();
    game->render();
    EXPECT_EQ(traffic->model_passes[0], 1u);
    EXPECT_EQ(traffic->model_passes[1], 0u);
    // The player's actor brings the two mirror cameras: each mirror pass draws the reflection.
    game->actor.set(game->create_actor());
    ASSERT_TRUE(game->actor) << m_messages.all();
    game->render_mirror_view(&context, true);
    EXPECT_EQ(traffic->model_passes[0], 1u);
    EXPECT_EQ(traffic->model_passes[1], 1u);
    game->render_mirror_view(&context, false);
    game->render();
    EXPECT_EQ(traffic->model_passes[0], 2u);
    EXPECT_EQ(traffic->model_passes[1], 2u);
    game->actor.clear();
    game->active_camera.clear();
    proc->context = nullptr;
}

TEST_F(traffic_manager_test_t, a_definition_without_collision_is_refused_once_and_its_slot_stays_free)
{
    game->setup_physics_world();
    ASSERT_TRUE(game->physics_scene);
    game->vehicle_storages[3].set(unit_system_t::get_default()->create_unit(vehicle_storage_u::unit_descriptor));
    ASSERT_TRUE(game->vehicle_storages[3]->units.resize(1));
    game->vehicle_storages[3]->units[0].set(
        unit_system_t::get_default()->create_unit(traffic_vehicle_data_u::unit_descriptor));
    static_cast<traffic_vehicle_data_u*>(game->vehicle_storages[3]->get(0))->name = "shapeless";
    put_file("vehicle/ai/readme.txt", "cars\n");
    put_file("vehicle/driveable/readme.txt", "trucks\n");
    traffic->load_definitions();
    ASSERT_EQ(traffic->free_count, TRAFFIC_SLOTS) << m_messages.all();
    // A quiet road whose first node lies 400 m from the camera (the origin).
    game->add_traffic_item(add_road(400.0f, 600.0f));
    for (int step = 0; step < 3; ++step)
        traffic->update(traffic->step_length * 1.01f);
    EXPECT_EQ(traffic->active_count, 0u);
    EXPECT_EQ(traffic->free_count, TRAFFIC_SLOTS);
    EXPECT_EQ(m_messages.count_of("[Traffic] The AI vehicle 'shapeless' has no collision shape"), 1u)
        << m_messages.all();
}

TEST_F(traffic_manager_test_t, an_id_not_in_the_active_list_keeps_its_record)
{
    traffic->vehicles[17].speed = 12.0f;
    traffic->deactivate_vehicle(17);
    EXPECT_EQ(traffic->vehicles[17].speed, 12.0f);
    EXPECT_EQ(traffic->free_count, TRAFFIC_SLOTS);
}

TEST_F(traffic_manager_test_t, the_distance_pass_removes_far_vehicles_and_sets_detail_levels)
{
    // Without an active camera the vehicles are seen from the origin.
    struct case_t {
        float distance;
        uint32_t state;
        bool removed;
        uint32_t level;
    };
    const case_t cases[] = {
        {50.0f, TRAFFIC_DRIVING, false, 3},  {150.0f, TRAFFIC_DRIVING, false, 2}, {250.0f, TRAFFIC_DRIVING, false, 1},
        {251.0f, TRAFFIC_DRIVING, false, 0}, {201.0f, TRAFFIC_CRASHED, true, 0},  {201.0f, TRAFFIC_DRIVING, false, 1},
        {750.0f, TRAFFIC_DRIVING, false, 0}, {751.0f, TRAFFIC_DRIVING, true, 0},
    };
    std::vector<traffic_vehicle_t*> made;
    for (const case_t& c : cases)
        made.push_back(vehicle_at(vec3(0.0f, 0.0f, c.distance), c.state));
    traffic->update(traffic->step_length * 1.01f);
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(!is_active(made[i]->id), cases[i].removed) << cases[i].distance << " m";
        if (is_active(made[i]->id)) {
            EXPECT_EQ(made[i]->detail_level, cases[i].level) << cases[i].distance << " m";
        }
    }
}

TEST_F(traffic_manager_test_t, roads_closed_to_traffic_are_not_registered_and_prefab_hooks_forward)
{
    road_item_u* open = add_road(0.0f, 100.0f);
    road_item_u* closed = add_road(100.0f, 200.0f, ROAD_NO_TRAFFIC);
    game->add_traffic_item(open);
    game->add_traffic_item(closed);
    EXPECT_TRUE(traffic->find_road_queue(open->chain));
    EXPECT_FALSE(traffic->find_road_queue(closed->chain));
    game->remove_traffic_item(closed);
    game->remove_traffic_item(open);
    EXPECT_FALSE(traffic->find_road_queue(open->chain));
    EXPECT_FALSE(game->remove_traffic_source(nullptr)) << "no prefab record";
}

TEST_F(traffic_manager_test_t, the_police_pick_is_a_registered_road_with_its_lane_points)
{
    economy_road_pick_t pick;
    EXPECT_FALSE(game->random_road_item(&pick)) << "no roads";
    road_item_u* road = add_road(0.0f, 100.0f);
    road->look = 0;
    game->add_traffic_item(road);
    ASSERT_TRUE(game->random_road_item(&pick));
    EXPECT_TRUE(pick.is_road);
    EXPECT_EQ(pick.look, 0u);
    EXPECT_EQ(pick.record_flags, 0u);
    vec3 middle, d;
    road->curve_point(0.5f, &middle, &d);
    // The first lane of each side: the centre offset (1 m) and half a lane (2.25 m).
    for (int side = 0; side < 2; ++side)
        EXPECT_NEAR((pick.lanes[side].position - middle).length(), 3.25f, 1e-3f) << side;
    EXPECT_NEAR(pick.lanes[0].position.z + pick.lanes[1].position.z, 2.0f * middle.z, 1e-3f) << "one on each side";

    game->traffic.clear();
    EXPECT_FALSE(game->random_road_item(&pick)) << "no traffic";
    EXPECT_EQ(game->traffic_colour_count(), 0u);
}

TEST_F(traffic_manager_test_t, the_road_network_joins_roads_through_shared_nodes_either_way_and_nothing_apart)
{
    // Two roads through 0, 100 and 200; one of its own from 500 to 600.
    const std::vector<road_item_u*> chain = add_chain({0.0f, 100.0f, 200.0f});
    road_item_u* apart = add_road(500.0f, 600.0f);
    EXPECT_TRUE(road_network_joins(chain[0], chain[1])) << "along";
    EXPECT_TRUE(road_network_joins(chain[1], chain[0])) << "against";
    EXPECT_TRUE(road_network_joins(apart, apart));
    EXPECT_FALSE(road_network_joins(chain[0], apart));
    EXPECT_FALSE(road_network_joins(apart, chain[1]));
    EXPECT_FALSE(road_network_joins(chain[0], chain[1], 1)) << "a walk of one item gives up";
    EXPECT_FALSE(road_network_joins(chain[0], nullptr));
    game->rebuild_item_trees();

    // Off the roads, the network item at the nearest node, found through the item tree near
    // the point and far from it.
    EXPECT_EQ(nearest_network_item(*game, vec3(590.0f, 0.0f, 40.0f)), apart);
    EXPECT_EQ(nearest_network_item(*game, vec3(-30.0f, 0.0f, 0.0f)), chain[0]);
    EXPECT_EQ(nearest_network_item(*game, vec3(190.0f, 0.0f, 0.0f)), chain[1]);
    EXPECT_EQ(nearest_network_item(*game, vec3(640.0f, 0.0f, 5000.0f)), apart) << "5 km off";

    // The world's answer from the network's parts is the walk's, and follows a change of
    // the network: a road from the chain's end to the lone road's start joins them.
    EXPECT_TRUE(game->road_network_joined(chain[1], chain[0]));
    EXPECT_FALSE(game->road_network_joined(chain[0], apart));
    EXPECT_FALSE(game->road_network_joined(chain[0], nullptr));
    road_item_u* bridge = add_road(200.0f, 500.0f);
    bridge->link_nodes(chain[1]->nodes[1].get(), apart->nodes[0].get());
    EXPECT_TRUE(game->road_network_joined(chain[0], apart)) << "a road more";
    game->rebuild_item_trees();
    EXPECT_TRUE(game->road_network_joined(apart, chain[0])) << "after the trees' rebuild";
}

TEST_F(traffic_manager_test_t, vehicles_move_along_a_chain_leaders_first_and_leave_beyond_its_end)
{
    // The roads pick desired speeds from the engine's generator: a fixed seed. One lane, so that
    // no random lane change takes a vehicle out of the queue.
    v_seed(11);
    road_item_u* a = add_road(0.0f, 100.0f, 0, nullptr, 1);
    road_item_u* b = add_road(100.0f, 200.0f, 0, a, 1);
    game->add_traffic_item(a);
    game->add_traffic_item(b);
    traffic_vehicle_t* front = vehicle_at(vec3(0.0f, 0.0f, 0.0f));
    traffic_vehicle_t* back = vehicle_at(vec3(0.0f, 0.0f, 0.0f));
    for (traffic_vehicle_t* v : {front, back}) {
        traffic->link_vehicle_road(v, a, 1);
        a->ai_set_lane_offsets(v);
        a->ai_precache_vehicle(v);
        v->speed = 30.0f;
    }
    front->distance_on_item = 99.5f;
    back->distance_on_item = 90.0f;
    traffic->update(traffic->step_length * 1.01f);
    EXPECT_EQ(front->current_item.get(), b) << "handed on to the next road";
    EXPECT_EQ(back->current_item.get(), a);
    EXPECT_EQ(back->ahead, int32_t(front->id)) << "one road: the leader keeps its place in the lane's queue";
    EXPECT_GT(front->placement.position.x, 100.0f);
    // 200 m: the follower keeps its distance behind the leader and both drive towards their
    // desired speeds, so they are gone well within a minute; the guard ends the loop either way.
    for (int i = 0; i < 30 * 60 && traffic->active_count > 0; ++i)
        traffic->update(traffic->step_length * 1.01f);
    EXPECT_EQ(traffic->active_count, 0u) << "both leave at the chain's end";
    EXPECT_EQ(traffic->find_road_queue(a->chain)->vehicle_count, 0u);
}

}  // namespace
