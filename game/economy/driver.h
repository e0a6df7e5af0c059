// hired drivers and driving logs: the drivers' records and the day pages of a driving log
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class cargo_permanent_u;
class company_u;
class economy_u;

// Log states of a driving log.
enum driving_log_state_t : uint32_t {
    LOG_STATE_OFF_DUTY = 0,
    LOG_STATE_SLEEPER = 1,
    LOG_STATE_DRIVING = 2,
    LOG_STATE_ON_DUTY = 3,
};

// The hours of a day page: events start at hour 0 to 24.
constexpr uint32_t LOG_DAY_HOURS = 24;

// One event of a day page: the state from that hour on.
class driving_log_item_u : public unit_t {
    MV_UNIT_CLASS(driving_log_item_u, unit_t)
public:
    uint32_t start_hour = 0;  // 0 to 24
    uint32_t state = 0;       // a driving_log_state_t
};

// One day page of a driving log.
class driving_log_u : public unit_t {
    MV_UNIT_CLASS(driving_log_u, unit_t)
public:
    // Appends an event (state from that hour on); false when the page cannot grow.
    bool add_event(uint32_t state, uint32_t hour);
    // The day begins: an event of the state at hour 0, and the page's day set.
    void start_day(uint32_t state, uint32_t economy_day);
    // The day ends: an event of the state at hour 24.
    void end_day(uint32_t state);
    // The state of the last event (off duty on an empty page).
    uint32_t last_state() const;

    uint32_t day = 0;  // the economy's day number
    owner_array_t<driving_log_item_u> events;
};

// Ticks of a log hour: a log step records at most one hour.
constexpr uint32_t LOG_HOUR_TICKS = 1800;

// A driving log and where it stands, as the player and the drivers keep theirs.
struct driving_log_cursor_t {
    unit_t& owner;           // the log's keeper, whose unit system makes the pages
    owner_array_t<driving_log_u>& pages;
    uint32_t& current_idx;   // today's page; an index past the pages counts as none
    uint32_t& log_ticks;     // ticks into the current log hour
    uint32_t& previous_hour; // the economy's hour at the last recorded hour
};

// Today's page; when there is none, a page appended, made today's and started with the
// state on the economy's day (day 0 without an economy). Null when the log cannot grow.
driving_log_u* driving_log_today(const driving_log_cursor_t& log, uint32_t first_state, const economy_u* economy);
// The hour step after today's page: log_ticks grows by the ticks; from 1,800 on they drop
// by 1,800 and the economy's hour h is taken. When h is below the previous hour the day
// ends with its last state and a new page starts with it. The previous hour becomes h.
// Answers the page to record on and h, or null when no hour was completed.
driving_log_u* driving_log_hour_step(const driving_log_cursor_t& log, uint32_t ticks, const economy_u* economy,
                                     uint32_t* hour);

// The damage a driver's trips collect for the truck: past this much it is put on the truck
// as wear and starts again from 0.
constexpr float DRIVER_DAMAGE_LIMIT = 3.0f;

// A hired driver (or the candidate waiting to be hired): who it is, what it earned and
// cost, and where its trips stand.
class driver_u : public unit_t {
    MV_UNIT_CLASS(driver_u, unit_t)
public:
    // The driver's turn in the player's rotation with that many ticks: the step (salary,
    // contract, sleep, loading, the truck and the trips), then the log step.
    void tick(economy_u& economy, uint32_t ticks);
    // The driving log with its position.
    driving_log_cursor_t log_cursor() { return {*this, driving_log, current_log_idx, log_ticks, previous_game_hour}; }

    string_dyn_t<> name;
    uint32_t id = 0xFFFFFFFFu;
    uint32_t age = 0;
    string_dyn_t<> height;
    string_dyn_t<> weight;
    string_dyn_t<> origin;   // home city name
    uint32_t salary = 0;     // weekly
    uint32_t total_income = 0;
    uint32_t total_expences = 0;
    float quality = 0.0f;    // 0 to 1
    owner_array_t<driving_log_u> driving_log;
    uint32_t current_log_idx = 0xFFFFFFFFu;  // none
    uint32_t driver_state = 2;               // 0 driving, 1 sleeping, 2 waiting
    uint32_t previous_driver_state = 2;
    uint32_t log_ticks = 0;
    uint32_t salary_ticks = 0;
    uint32_t sleeping_ticks = 0;
    uint32_t waiting_ticks = 0;
    uint32_t initial_driving_ticks = 0;
    uint32_t driving_ticks = 0;
    uint32_t on_duty_ticks = 0;
    uint32_t next_sleep_ticks = 0;
    uint32_t warning_ticks = 0;
    token_t source_city = 0;
    token_t target_city = 0;
    ref_ptr_t<company_u> target_company;
    ref_ptr_t<cargo_permanent_u> hauled_cargo;
    uint32_t target_reward = 0;
    float accumulated_damage = 0.0f;  // 0 to DRIVER_DAMAGE_LIMIT
    uint32_t previous_game_hour = 0;

    // Not saved: the driver's company without cities was reported once.
    bool no_city_reported = false;
};

// How far the current trip has come, 0 to 1: 1 − driving_ticks / initial_driving_ticks,
// and 1 for a trip of 0 planned ticks.
float driver_route_fraction(const driver_u& driver);

}  // namespace morva
