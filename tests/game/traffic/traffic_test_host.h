// test support: a stand-in for the game that runs AI traffic, answering with what the test set and keeping the offences it was told
#pragma once
#include <cstdint>
#include <vector>

#include "game/management/base_ctrl.h"
#include "game/traffic/traffic_host.h"

namespace morva_test {

// The camera, the player's truck, indicators, trailer and lane value as the test sets them;
// the physics scene is the set one, else the world's.
struct traffic_test_host_t : public morva::traffic_host_t {
    struct offence_t {
        uint32_t offence;
        float amount;
    };

    morva::placement_t get_camera_placement() const override { return camera; }
    morva::physics_vehicle_4wheel_u* get_player_truck() const override { return truck; }
    bool get_player_indicators(bool* l, bool* r) const override
    {
        *l = left;
        *r = right;
        return truck != nullptr;
    }
    bool get_trailer_placement(bool rear, morva::placement_t* out) const override
    {
        if (!has_trailer || rear)
            return false;
        *out = trailer_body;
        return true;
    }
    bool get_trailer_center(bool rear, morva::placement_t* out) const override
    {
        if (!has_trailer || rear)
            return false;
        *out = trailer_centre;
        return true;
    }
    float lane_position(morva::kdop_item_u*, const morva::placement_t&, float) override { return lane; }
    float get_lane_curve_divisor() const override { return lane_curve_divisor; }
    void add_traffic_offence(uint32_t offence, float amount) override { offences.push_back({offence, amount}); }
    morva::physics_scene_t* world_physics_scene() const override
    {
        return scene ? scene : world ? world->physics_scene : nullptr;
    }
    // The sum of the amounts told for one offence.
    float offence_total(uint32_t which) const
    {
        float sum = 0.0f;
        for (const offence_t& o : offences)
            if (o.offence == which)
                sum += o.amount;
        return sum;
    }

    morva::placement_t camera{morva::vec3(0.0f, 0.0f, 0.0f), morva::quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    morva::physics_vehicle_4wheel_u* truck = nullptr;
    bool left = false;
    bool right = false;
    bool has_trailer = false;
    morva::placement_t trailer_body{morva::vec3(0.0f, 0.0f, 0.0f), morva::quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    morva::placement_t trailer_centre{morva::vec3(0.0f, 0.0f, 0.0f), morva::quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    float lane = 0.0f;
    float lane_curve_divisor = 4.5f;
    morva::physics_scene_t* scene = nullptr;
    morva::base_ctrl_u* world = nullptr;
    std::vector<offence_t> offences;
};

}  // namespace morva_test
