// test support: stand-ins for the player's actor (ignition on) and the police controller as the vehicles see them
#pragma once
#include <utility>
#include <vector>

#include "game/vehicle/vehicle_links.h"

namespace morva_test {

// The player's actor with its ignition on (until the actor exists): counts the air
// sounds and keeps the impacts. Entered while it lives.
struct player_link_double_t : morva::vehicle_player_link_t {
    player_link_double_t() { morva::set_vehicle_player_link(this); }
    ~player_link_double_t() override { morva::set_vehicle_player_link(nullptr); }
    bool is_ignition_on() const override { return ignition; }
    void play_air_release() override { ++air_releases; }
    void receive_impact(morva::physics_shape_t* other, const morva::vec3& position) override
    {
        impacts.emplace_back(other, position);
    }

    bool ignition = true;
    unsigned air_releases = 0;
    std::vector<std::pair<morva::physics_shape_t*, morva::vec3>> impacts;
};

// The police controller (until it exists): keeps the offences. Entered while it lives.
struct police_link_double_t : morva::vehicle_police_link_t {
    police_link_double_t() { morva::set_vehicle_police_link(this); }
    ~police_link_double_t() override { morva::set_vehicle_police_link(nullptr); }
    void add_offence(uint32_t offence, float amount) override { offences.emplace_back(offence, amount); }

    std::vector<std::pair<uint32_t, float>> offences;
};

}  // namespace morva_test
