// traffic offence tests: the player's truck, alone and with a trailer, driving against the lanes of a road, each of the traffic's lane evaluations adding the frame time to the wrong-way offence
#include <gtest/gtest.h>

#include "game/actors/game_actor.h"
#include "game/economy/police.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/trailer.h"
#include "tests/game/actors/actor_fixture.h"
#include "tests/game/vehicle/trailer_samples.h"

using namespace morva;

namespace {

// The player's truck at the origin heading -z, and a two-lane road along +z whose centre
// line lies 2.25 m to the truck's left: the truck stands in lane 1 against its direction.
// The game controller has its traffic (no vehicles) and a police controller.
class traffic_offence_test_t : public actor_fixture_t {
protected:
    void SetUp() override
    {
        actor_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        trailer_definition = morva_test::load_sample_trailer(usystem, &trailers, messages.all());
        ASSERT_TRUE(trailer_definition);
        game_ctrl_u* game = game_world();
        game->traffic.set(usystem->create_unit(traffic_u::unit_descriptor));
        ASSERT_TRUE(game->traffic);
        game->traffic->controller = game;
        game->police.set(usystem->create_unit(police_ctrl_u::unit_descriptor));
        ASSERT_TRUE(game->police);
        game->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
        ASSERT_TRUE(game->resource_server);
        ASSERT_TRUE(game->resource_server->road_looks.resize(1));
        game->resource_server->road_looks[0].ints[2] = 2;

        for (auto& n : nodes)
            n.set(usystem->create_unit(node_item_u::unit_descriptor));
        nodes[0]->position = vec3(2.25f, 0.0f, -200.0f);
        nodes[1]->position = vec3(2.25f, 0.0f, 200.0f);
        for (auto& n : nodes)
            n->direction = vec3(0.0f, 0.0f, 1.0f);
        road.set(usystem->create_unit(road_item_u::unit_descriptor));
        ASSERT_TRUE(road);
        road->look = 0;
        road->link_nodes(nodes[0].get(), nodes[1].get());
        road->length = 400.0f;
        truck()->current_item = road.get();
    }
    void TearDown() override
    {
        if (actor)
            actor->remove_trailer();
        if (world) {
            truck()->current_item = nullptr;
            game_world()->traffic.clear();
            game_world()->police.clear();
            game_world()->resource_server.clear();
        }
        road.clear();
        for (auto& n : nodes)
            n.clear();
        trailers.clear();
        unit_system_t::clean_garbage();
        actor_fixture_t::TearDown();
    }

    // One traffic update of dt seconds (shorter than a fixed step, so none runs); the wrong-way
    // meter's growth.
    float offence_of_one_update(float dt)
    {
        police_ctrl_u* police = game_world()->police.get();
        const float before = police->get_meter(2);
        game_world()->traffic->update(dt);
        return police->get_meter(2) - before;
    }

    owner_ptr_t<vehicle_storage_u> trailers;
    trailer_vehicle_data_u* trailer_definition = nullptr;
    owner_ptr_t<node_item_u> nodes[2];
    owner_ptr_t<road_item_u> road;
};

TEST_F(traffic_offence_test_t, against_the_lanes_the_truck_adds_three_frame_times_and_with_a_trailer_five)
{
    const float dt = 0.01f;
    // The truck's middle, front and rear.
    EXPECT_NEAR(offence_of_one_update(dt), 3.0f * dt, 1e-6f);
    EXPECT_EQ(game_world()->traffic->steps, 0u);
    // A trailer hitched behind it, on the same lane: its body and its middle count too.
    vec3 hook;
    ASSERT_TRUE(actor->get_hook_position(&hook));
    actor->create_trailer(samples.make_owned(trailer_definition, {}), nullptr,
                          placement_t(hook - trailer_definition->hook, quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    ASSERT_NE(actor->trailer.get(), nullptr) << messages.all();
    EXPECT_NEAR(offence_of_one_update(dt), 5.0f * dt, 1e-6f);
    EXPECT_NEAR(offence_of_one_update(2.0f * dt), 10.0f * dt, 1e-6f) << "the frame time of each update";
    // Along the lanes nothing is added: the road turned round with its centre line on the
    // truck's right puts the truck in lane 1 of its own direction.
    actor->remove_trailer();
    nodes[0]->position = vec3(-2.25f, 0.0f, 200.0f);
    nodes[1]->position = vec3(-2.25f, 0.0f, -200.0f);
    for (auto& n : nodes)
        n->direction = vec3(0.0f, 0.0f, -1.0f);
    EXPECT_EQ(offence_of_one_update(dt), 0.0f);
}

}  // namespace
