// traffic host: what the AI traffic reads from and reports to the game that runs it
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"

namespace morva {

class kdop_item_u;
class physics_scene_t;
class physics_vehicle_4wheel_u;

// The game that owns a traffic answers these; a traffic without one (a bare world) sees no
// player, looks from the origin and takes the world's physics scene. The frame time comes in
// through traffic_u::update.
class traffic_host_t {
public:
    virtual ~traffic_host_t() = default;

    // Where the vehicles are seen from: the active camera's placement, or the origin.
    virtual placement_t get_camera_placement() const = 0;
    // The player's truck while it drives in the world, null otherwise.
    virtual physics_vehicle_4wheel_u* get_player_truck() const = 0;
    // The player's indicators (both on: hazard lights); false and off without a player.
    virtual bool get_player_indicators(bool* left, bool* right) const = 0;
    // The body and the middle between the wheels of the player's front trailer (or the rear
    // one of a double); false when there is none.
    virtual bool get_trailer_placement(bool rear, placement_t* out) const = 0;
    virtual bool get_trailer_center(bool rear, placement_t* out) const = 0;
    // The lane value of a placement on a map item (0 off a road); driving against the lane may
    // count dt towards the player's wrong-way offence.
    virtual float lane_position(kdop_item_u* item, const placement_t& placement, float dt) = 0;
    // The lane-curve divisor: how far beside the player's truck its indicators point.
    virtual float get_lane_curve_divisor() const = 0;
    // An offence of the player for the police, when the game has them.
    virtual void add_traffic_offence(uint32_t offence, float amount) = 0;
    // The physics scene the vehicles' bodies live in, null without one.
    virtual physics_scene_t* world_physics_scene() const = 0;
};

}  // namespace morva
