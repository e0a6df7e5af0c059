// vehicle links: what the physics vehicles ask of the world's player actor and of its police controller
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"

namespace morva {

class parameter_packet_u;
class physics_shape_t;

// The player's actor as the vehicles see it. The actor enters itself here while it is
// the current world's player actor and takes itself out when it goes; while none is
// entered the vehicles behave as in a world without a player actor: every instrument
// target and the maximum air pressure are 0, no air sound plays, impacts go nowhere and
// the cabin hood gets no packets of its own.
class vehicle_player_link_t {
public:
    virtual ~vehicle_player_link_t() = default;
    // Whether the truck's ignition is on; the instruments of every vehicle follow it.
    virtual bool is_ignition_on() const = 0;
    // Plays one of the actor's air release sounds (the brake air supply is full again).
    virtual void play_air_release() = 0;
    // A body shape of a vehicle touched the shape at the world position.
    virtual void receive_impact(physics_shape_t* other, const vec3& position) = 0;
    // The camera packet of the cabin interior, which the hood seen from the cabin is drawn
    // with; null while there is none.
    virtual parameter_packet_u* cabin_camera_packet() const { return nullptr; }
};

// The world's police controller as the vehicles see it; entered and taken out by the
// controller in the same way.
class vehicle_police_link_t {
public:
    virtual ~vehicle_police_link_t() = default;
    // Adds the amount to the meter of the offence.
    virtual void add_offence(uint32_t offence, float amount) = 0;
};

// The entered player actor, or null.
vehicle_player_link_t* vehicle_player_link();
void set_vehicle_player_link(vehicle_player_link_t* link);
// The entered police controller, or null.
vehicle_police_link_t* vehicle_police_link();
void set_vehicle_police_link(vehicle_police_link_t* link);

}  // namespace morva
