// economy world: what the career reads from and pushes into the running world, answered by the economy's owner
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"

namespace morva {

// The switches of the player's truck actor that a save keeps.
struct economy_actor_state_t {
    uint32_t camera_mode = 2;
    bool wipers = false;    // wipers running
    bool low_beam = false;  // beam switch of the headlights
    bool lights = false;    // light switch
};

// What the heads-up display shows that a save keeps.
struct economy_hud_state_t {
    bool mirrors = false;
    uint32_t map_state = 0;  // the navigation map's state as the display keeps it
    bool money_visible = true;  // only when applying: the money text shown (not in a single delivery)
};

// The environment's weather, as saved with the career.
struct economy_weather_t {
    uint32_t change_status = 0;  // weather mode
    uint32_t current = 0;        // weather value
    float rain = 0.0f;
    float snow = 0.0f;
    float strength = 0.0f;       // precipitation strength
};

// The number of the police controller's offence meters.
constexpr unsigned ECONOMY_POLICE_METERS = 8;

// The police controller's meters and its car, as saved with the career.
struct economy_police_state_t {
    unsigned meter_count = 0;  // 0 while the controller has made no meters
    float meters[ECONOMY_POLICE_METERS] = {};
    float general_meter = 0.0f;
    bool has_car = false;      // a police car is out (capture only)
    bool chasing = false;      // the car chases the player: its state is 2
    placement_t car_placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
};

// The running world as the economy sees it: the game controller holding the career, with
// its environment, traffic, player actor, heads-up display and police. The economy's
// owner gives it to the economy; every part the world does not have (yet) answers absent:
// the getters false, leaving the output alone, and the setters without effect.
class economy_world_t {
public:
    virtual ~economy_world_t() = default;

    // The career-ended (game-over) flag of the controller.
    virtual bool is_career_ended() const = 0;
    // The game-over step: sets the flag and opens the notebook on its event log page.
    virtual void end_career() = 0;

    // The environment's clock: minutes since the career began and the fraction of the
    // current minute.
    virtual void set_time_of_day(uint32_t minutes, float minute_fraction) = 0;
    virtual bool get_weather(economy_weather_t* out) const = 0;
    virtual void set_weather(const economy_weather_t& weather) = 0;

    // Removes every active AI vehicle, so that the roads are filled again after a jump.
    virtual void deactivate_traffic() = 0;

    virtual bool get_actor_state(economy_actor_state_t* out) const = 0;
    // Camera mode, wipers (their animation started when on), beam and lights, then the
    // actor's light state applied to the lamps.
    virtual void apply_actor_state(const economy_actor_state_t& state) = 0;
    virtual bool get_hud_state(economy_hud_state_t* out) const = 0;
    virtual void apply_hud_state(const economy_hud_state_t& state) = 0;
    // Shows the balance on the heads-up display while the truck actor exists.
    virtual void show_money(uint32_t balance) = 0;

    virtual bool get_police_state(economy_police_state_t* out) const = 0;
    // Meters copied in (the controller makes its meters when it has none), the general
    // meter, and a car spawned at the placement in the chasing state when `chasing` is
    // set. False, nothing done, without a police controller.
    virtual bool apply_police_state(const economy_police_state_t& state) = 0;
};

}  // namespace morva
