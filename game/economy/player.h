// player and current job: the player's vehicles, drivers, assignments and the job being carried
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class company_u;
class driver_u;
class driving_log_u;
class economy_u;
class model_object_u;
class pp_scene_light_u;
class vehicle_u;
class economy_world_t;

// The duty counter's top: 12 game hours of ticks.
constexpr uint32_t DUTY_LIMIT_TICKS = 21600;
// Fees of a trailer left behind: a company's (the job abandoned) and the player's own.
constexpr uint32_t ABANDONED_JOB_FEE = 8000;
constexpr uint32_t ABANDONED_TRAILER_FEE = 5000;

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

    // The heads-up cargo panel filled with this job and shown, through the world (after
    // loading, once the world is there).
    void show_cargo_panel(economy_world_t& world) const;
};

// The player's side of the career: owned trucks and trailers, hired drivers, what the
// player drives, the current job, the duty time and the driving log. Reaches its economy
// (and through it the running world) after set_economy.
class player_u : public unit_t {
    MV_UNIT_CLASS_CORE(player_u, unit_t)
public:
    // Lets go of the economy and the unload marker, then the attributes.
    void destroy() override;
    // store_state, then the base step.
    bool _call_pre_save() override;
    // The base step, then restore_state.
    bool _call_post_load() override;

    // Keeps the economy; a player without a prepared driver gets a random one.
    void set_economy(economy_u* economy);
    economy_u* get_economy() const;

    // The player's turn (ticks already four times the economy's; mode 0 hotel, 1 waiting
    // in the truck, 3 driving): a pending game over first (nothing else then), the duty
    // counter, then one of five handlers with 5 × ticks (drivers, trucks, trailers,
    // delivery, driving log).
    void tick(uint32_t ticks, uint32_t mode);
    // One step of the player's driving log with the ticks and the mode.
    void log_step(uint32_t ticks, uint32_t mode);
    // Whether the trailer (the rear one of a double) stands within 5 m of the unload point,
    // turned within 10 degrees of it unless the difficulty is 1.
    bool is_at_unload_point() const;
    // The delivery: the marker moved to the unload point, and with the trailer unhitched
    // there, the message, the reward less the damage penalty, the rating, and the job ended.
    void check_delivery();
    // The assigned trailer left behind before a new job: a company's costs the abandoned
    // job fee, the player's own goes to the headquarters for its fee unless silent.
    void drop_trailer(bool silent);
    // The current job ends undelivered, without pay or fee (a restored save's job that no
    // unload point on the map can take): a company's trailer lent for it goes back to the
    // companies, the player's own stays assigned, emptied. The rig in the world is the
    // caller's: this is for a start, before the world sets it up.
    void call_off_job();
    // False, nothing logged, when the driver is hired already (or none); else logged and
    // appended. The player takes the driver over.
    bool hire_driver(owner_ptr_ret_t<driver_u> driver);
    bool hire_driver(driver_u* driver);
    // False when the driver is not hired; else logged, removed and destroyed.
    bool fire_driver(driver_u* driver);
    // Hands out the prepared driver (null when gone), makes a new random one and sets the
    // deliveries till the next hire to 3.
    owner_ptr_ret_t<driver_u> take_prepared_driver();
    // The prepared driver once no delivery is still needed, else null.
    driver_u* get_prepared_driver() const;
    bool duty_counter_at_limit() const { return on_duty_ticks >= DUTY_LIMIT_TICKS; }
    // The unload marker follows the frame time while there is a job, and is drawn then.
    void animate_unload_marker(float seconds);
    void draw_unload_marker();
    model_object_u* get_unload_marker() const;

    bool add_truck(vehicle_u* vehicle);
    bool add_trailer(vehicle_u* vehicle);
    // Remove the vehicle from the list and destroy it; false when it is not there.
    bool remove_truck(vehicle_u* vehicle);
    bool remove_trailer(vehicle_u* vehicle);

    // Before saving: the placements of the actor's truck and trailers, whether the trailer is
    // hitched, and the active check points with their states.
    void store_state();
    // After loading: the unload marker made and the saved check states given back (then
    // both arrays emptied) once the world is there, and a prepared driver made when there
    // is none.
    void restore_state();
    // The marker and the saved check states, once the world is there (the first update).
    void apply_saved_checks();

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

    // Not saved.
    uint32_t handler_state = 0;  // 0 to 4
    uint32_t driver_cursor = 0;
    uint32_t truck_cursor = 0;
    uint32_t trailer_cursor = 0;
    bool game_over_pending = false;

private:
    // The trailer of a job that ends: a company's trailer lent for it goes back to the
    // companies (its links let go first), the player's own is emptied. The player's own
    // trailer, or null.
    vehicle_u* release_job_trailer();
    // The pending game over: its box asked for until it is shown, then "exit" once it closes.
    void run_game_over();
    void make_unload_marker();
    void move_unload_marker(const placement_t& placement);

    ref_ptr_t<economy_u> m_economy;
    owner_ptr_t<model_object_u> m_marker;
    owner_ptr_t<pp_scene_light_u> m_marker_light;
    bool m_checks_pending = false;
    bool m_game_over_box_shown = false;   // the single delivery's box was accepted
    string_dyn_t<> m_game_over_text;      // its text, kept to ask again
};

}  // namespace morva
