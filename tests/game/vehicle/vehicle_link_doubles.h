// test support: a stand-in for the police controller as the vehicles see it
#pragma once
#include <utility>
#include <vector>

#include "game/vehicle/vehicle_links.h"

namespace morva_test {

// The police controller (until it exists): keeps the offences. Entered while it lives.
struct police_link_double_t : morva::vehicle_police_link_t {
    police_link_double_t() { morva::set_vehicle_police_link(this); }
    ~police_link_double_t() override { morva::set_vehicle_police_link(nullptr); }
    void add_offence(uint32_t offence, float amount) override { offences.emplace_back(offence, amount); }

    std::vector<std::pair<uint32_t, float>> offences;
};

}  // namespace morva_test
