// player and current job: the player's vehicles, drivers, assignments and the job being carried
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class company_u;
class driver_u;
class driving_log_u;
class vehicle_u;

// The identity placement: at the origin, not turned.
constexpr placement_t IDENTITY_PLACEMENT{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};

// The job the player carries: where from and to, what, the unload point and the reward.
class player_job_u : public unit_t {
    MV_UNIT_CLASS(player_job_u, unit_t)
public:
    string_dyn_t<> source_city;
    string_dyn_t<> target_city;
    string_dyn_t<> cargo;  // display name of the cargo
    placement_t target_placement = IDENTITY_PLACEMENT;
    ref_ptr_t<company_u> source_company;
    ref_ptr_t<company_u> target_company;
    uint32_t reward = 0;
    bool over_weight = false;
    bool timed = false;
    uint32_t time_limit = 0;  // ticks
    float fragility = 0.0f;
};

// The player's side of the career: owned trucks and trailers, hired drivers, what the
// player drives, the current job, the duty time and the driving log. Its rules (the tick,
// deliveries, hiring) come with the player's rules.
class player_u : public unit_t {
    MV_UNIT_CLASS(player_u, unit_t)
public:
    // Append an owned vehicle (a unit nobody else owns) and take it over; false, nothing
    // changed, when that vehicle is in the list already, null or no longer alive, or the
    // list cannot grow. The caller keeps a vehicle that was refused.
    bool add_truck(vehicle_u* vehicle);
    bool add_trailer(vehicle_u* vehicle);
    // Remove the vehicle from the list and destroy it; false when it is not there.
    bool remove_truck(vehicle_u* vehicle);
    bool remove_trailer(vehicle_u* vehicle);

    string_dyn_t<> name;
    owner_array_t<vehicle_u> trucks;
    owner_array_t<vehicle_u> trailers;
    owner_array_t<driver_u> drivers;
    ref_ptr_t<vehicle_u> assigned_truck;
    ref_ptr_t<vehicle_u> assigned_trailer;
    ref_ptr_t<vehicle_u> assigned_double_trailer;
    bool assigned_trailer_connected = false;
    owner_ptr_t<driver_u> prepared_driver;
    uint32_t cargos_till_next_hire = 3;
    placement_t truck_placement = IDENTITY_PLACEMENT;
    placement_t trailer_placement = IDENTITY_PLACEMENT;
    placement_t trailer_double_placement = IDENTITY_PLACEMENT;
    owner_ptr_t<player_job_u> current_job;
    array_dyn_t<uint32_t> active_checks_idx;
    array_dyn_t<bool> active_checks_state;
    owner_array_t<driving_log_u> driving_log;
    uint32_t current_log_idx = 0xFFFFFFFFu;  // none
    uint32_t log_ticks = 0;
    int32_t previous_log_state = -1;
    uint32_t previous_game_hour = 0;
    uint32_t on_duty_ticks = 0;
};

}  // namespace morva
