// test support: the vehicle display host with the host's sound front end and the player's actor on the sample truck, for drawing what the actor shows
#pragma once
#include "game/actors/game_actor.h"
#include "tests/game/vehicle/vehicle_display_fixture.h"

// The shared vehicle display host with the host's sound front end started without a device
// (once the scene is set up) and the player's actor set up with the sample truck at the
// origin; queue_vehicles queues the actor's truck and visuals. At the end the test lets
// its own drawn things go first, then the actor goes.
class actor_display_test_t : public sample_vehicles_display_test_t {
protected:
    explicit actor_display_test_t(const char* title) : sample_vehicles_display_test_t(title) {}
    void SetUp() override;
    void drop_drawn() override;
    void start_services() override;
    void stop_services() override;
    void queue_vehicles() override;

    morva::owner_ptr_t<morva::game_actor_u> actor;
};
