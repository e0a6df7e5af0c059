// hired drivers and driving logs: the drivers' records and the day pages of a driving log
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class cargo_permanent_u;
class company_u;

// Log states of a driving log.
enum driving_log_state_t : uint32_t {
    LOG_STATE_OFF_DUTY = 0,
    LOG_STATE_SLEEPER = 1,
    LOG_STATE_DRIVING = 2,
    LOG_STATE_ON_DUTY = 3,
};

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

// A hired driver (or the candidate waiting to be hired): who it is, what it earned and
// cost, and where its trips stand. Its rules come with the drivers' rules.
class driver_u : public unit_t {
    MV_UNIT_CLASS(driver_u, unit_t)
public:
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
    float accumulated_damage = 0.0f;
    uint32_t previous_game_hour = 0;
};

}  // namespace morva
