// test support: the game controller as the career's running world, with the parts a test without a game process or physics keeps itself
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/control/game_ctrl.h"

namespace morva {

// At the origin, not turned.
inline const placement_t WORLD_ORIGIN{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};

// The game controller as the economy's running world. Its map, cities, driver names, check
// points, traffic colours, environment, actor switches, career end and physics scene are
// its own. What needs a game process or the player's truck and trailer in a physics scene
// with their models is kept by the test instead and answered from its fields:
// - the heads-up display's saved state, the money shown and the cargo panel;
// - the police controller's saved state (each of these can be absent);
// - the player's truck and trailer actors: their presence, placements, boxes and hitch,
//   the trailers made and removed;
// - traffic's resets and its random road pick for a police car;
// - the game process's message box and its command line.
// What it was told is kept in `calls` ("create_trailer", "create_trailer_at_spot",
// "remove_trailer", "show_cargo_info <cargo>|<company>|<city>|<price>|<overweight>" or
// "hide_cargo_info").
class economy_test_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(economy_test_ctrl_u, game_ctrl_u)
public:
    explicit economy_test_ctrl_u(unit_system_t* system) : game_ctrl_u(system) {}

    void deactivate_traffic() override { ++traffic_resets; }
    bool random_road_item(economy_road_pick_t* out) const override;
    // Each counts the questions it was asked.
    bool road_joins_truck(const economy_road_pick_t&) const override
    {
        ++join_questions;
        return road_joined;
    }
    bool spot_clear_of_moving_bodies(const vec3&) const override
    {
        ++clearance_questions;
        return spot_clear;
    }
    // Whether a car drives against its road's lanes: `against_lanes`, wherever it is; the
    // placement asked about is kept.
    bool drives_against_lanes(kdop_item_u*, const placement_t& at) const override
    {
        lanes_asked_at = at;
        return against_lanes;
    }

    bool get_hud_state(economy_hud_state_t* out) const override;
    void apply_hud_state(const economy_hud_state_t& state) override;
    void show_money(uint32_t balance) override { money_shown.push_back(balance); }
    void show_cargo_info(bool show, const char* cargo, const char* company, const char* city, const char* price,
                         bool overweight) override;
    bool get_police_state(economy_police_state_t* out) const override;
    bool apply_police_state(const economy_police_state_t& state) override;

    bool has_truck_actor() const override { return has_truck; }
    bool get_truck_placement(placement_t* out) const override;
    bool is_trailer_attached() const override { return has_trailer && trailer_hitched; }
    bool get_trailer_center(bool rear, placement_t* out) const override;
    bool get_trailer_placement(bool rear, placement_t* out) const override;
    // The boxes of `rig`; while it is empty, the sample truck's collision box at `truck`.
    unsigned get_rig_boxes(economy_rig_box_t* out, unsigned capacity) const override;
    // The boxes of `traffic_boxes` within reach.
    unsigned get_traffic_boxes(const vec3& near, float reach, economy_rig_box_t* out, unsigned capacity) const override;
    void remove_trailer() override;
    void create_trailer(vehicle_u* trailer, vehicle_u* rear, const placement_t& at) override;
    void create_trailer_at_spot(vehicle_u* trailer, vehicle_u* rear, const placement_t& spot) override;

    // Refused while `box_busy`; the state odd while a box is open.
    bool show_message_box(const char* title, const char* text, uint32_t mode) override;
    uint32_t message_box_state() const override { return box_state; }
    void execute_command(const char* line) override { commands.push_back(line); }

    unsigned traffic_resets = 0;
    bool has_road = false;
    economy_road_pick_t road;
    bool road_joined = false;
    bool spot_clear = true;
    bool against_lanes = false;
    mutable placement_t lanes_asked_at;
    mutable unsigned join_questions = 0;
    mutable unsigned clearance_questions = 0;

    bool has_hud = true;
    economy_hud_state_t hud;
    unsigned hud_applied = 0;
    std::vector<uint32_t> money_shown;
    bool has_police = true;
    economy_police_state_t police_state;
    unsigned police_applied = 0;

    bool has_truck = true;
    placement_t truck = WORLD_ORIGIN;
    bool has_trailer = false;
    bool has_rear = false;
    bool trailer_hitched = false;
    placement_t trailer_center = WORLD_ORIGIN;
    placement_t rear_center = WORLD_ORIGIN;
    vehicle_u* created_trailer = nullptr;
    std::vector<economy_rig_box_t> rig;
    std::vector<economy_rig_box_t> traffic_boxes;

    bool box_busy = false;
    uint32_t box_state = 0;
    std::vector<std::string> box_titles;
    std::vector<std::string> box_texts;
    std::vector<std::string> commands;
    std::vector<std::string> calls;
};

}  // namespace morva
