// economy root: the career's units, the game clock and its tick scheduler, the saved world state and the look-ups
#pragma once
#include <cstdint>

#include "game/economy/bank.h"
#include "game/economy/company.h"
#include "game/economy/economy_world.h"
#include "game/economy/game_log.h"
#include "game/economy/player.h"
#include "game/economy/vehicle_pound.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class bindery_t;
class contract_u;
class driver_u;
class police_ctrl_u;
struct cmd_fn_param_t;

// Game time: 30 ticks to the minute; a day of 1,440 minutes, a week of 10,080.
constexpr uint32_t TICKS_PER_MINUTE = 30;
constexpr uint32_t MINUTES_PER_HOUR = 60;
constexpr uint32_t MINUTES_PER_DAY = 1440;
constexpr uint32_t MINUTES_PER_WEEK = 10080;
// One tick is this much scaled frame time: a game minute passes in a second of play.
constexpr float TICK_SECONDS = 1.0f / 30.0f;
// What a save keeps of the world: rain, snow and the weather's strength as shares from 0 to
// 1, the police meters from empty (0) to full (100).
constexpr float SAVED_WEATHER_MAX = 1.0f;
constexpr float SAVED_POLICE_METER_MAX = 100.0f;

// How time passes for the player's rules during a tick.
enum economy_time_mode_t : uint32_t {
    TIME_SLEEPING = 0,  // in a hotel
    TIME_RESTING = 1,   // waiting in the truck
    TIME_DRIVING = 3,
};

// The root of the career: owns the bank, the player, the companies, the storages and the
// event log, keeps the game clock and runs every periodic rule through one tick
// scheduler. Read from and written to "game.vkt" as one unit tree. While at least one
// economy lives, the console command "g_set_time" is registered and serves the newest.
class economy_u : public unit_t {
    MV_UNIT_CLASS_CORE(economy_u, unit_t)
public:
    explicit economy_u(unit_system_t* system);
    ~economy_u() override;
    // Leaves the live list; releases the event log, the storages, the companies, the
    // player, the bank and the headquarters link, then the rest of the attributes.
    void destroy() override;
    // Captures the world state first, then the base step.
    bool _call_pre_save() override;
    // The base step, then restore_links.
    bool _call_post_load() override;

    // The running world, given by the economy's owner (null: none). Weather restored
    // after loading without a world goes to the world given next.
    void set_world(economy_world_t* world);
    economy_world_t* get_world() const { return m_world; }
    // Whether the world reports the career ended.
    bool is_career_ended() const;
    // The bank's game-over step, through the world.
    void end_career();
    // The balance to the heads-up display, through the world.
    void show_money(uint32_t balance);

    // The per-frame step with seconds of scaled frame time: the stored world state pushed
    // on the first call, then one tick (mode 3) for every full 1/30 s, strictly more
    // than 1/30 s needed for each.
    void update(float seconds);
    // Advances the clock by the ticks, tells the environment the time, and runs the next
    // of the four handlers (player, companies, storages, bank) with four times the ticks.
    void tick(uint32_t ticks, uint32_t mode);
    // One tick of 30 per minute, stopping at once when the career ends (without the
    // traffic reset); after the last minute traffic is told to deactivate every vehicle.
    void advance_time(uint32_t minutes, uint32_t mode);

    // Draws the job's unload marker (from the world's drawing).
    void draw();

    // The police controller the player's duty rule reports to, given by the economy's
    // owner (null: none).
    void set_police(police_ctrl_u* police);
    police_ctrl_u* get_police() const;

    // A new random driver: quality, salary, age, height, weight and id drawn, its origin a
    // random city of the world's list and its name a random one of the world's driver
    // names (left empty when either list is empty or missing).
    owner_ptr_ret_t<driver_u> create_random_driver();

    uint32_t minute() const { return game_time % MINUTES_PER_HOUR; }
    uint32_t hour() const { return (game_time % MINUTES_PER_DAY) / MINUTES_PER_HOUR; }
    uint32_t day() const { return game_time / MINUTES_PER_DAY; }
    uint32_t week() const { return game_time / MINUTES_PER_WEEK; }
    static float ticks_to_seconds(uint32_t ticks) { return float(ticks) * TICK_SECONDS; }

    // The roadside help's price: 3000 × the assigned truck's wear + (1 − its fuel) × 100
    // + 1500, truncated and limited to u32; 1500 without an assigned truck.
    uint32_t emergency_call_price() const;

    // Copies the world's state (actor switches, heads-up mirrors and map, weather, police)
    // into the stored attributes and clears `new_game`; what the world lacks stays as it was.
    void capture_world_state();
    // Pushes the stored state into the world (actor, heads-up display and balance,
    // police) and clears `world_state_pending`.
    void apply_world_state();
    // After loading: the event log and the bank get their references, the bank its coin
    // sound, and the weather goes back to the environment.
    void restore_links();

    // The first contract, over the companies and their contracts in order, that uses the
    // vehicle as its truck or trailer, or names the driver; and its company or driver.
    contract_u* find_contract_by_vehicle(const vehicle_u* vehicle) const;
    company_u* find_company_by_vehicle(const vehicle_u* vehicle) const;
    driver_u* find_driver_by_vehicle(const vehicle_u* vehicle) const;
    contract_u* find_contract_by_driver(const driver_u* driver) const;
    company_u* find_company_by_driver(const driver_u* driver) const;
    // The first storage holding the vehicle.
    vehicle_pound_u* find_storage_by_vehicle(const vehicle_u* vehicle) const;

    // The handler of "g_set_time": the newest live economy advances (mode 3) to the next
    // time its hour of day equals the word, a full day for the same hour. -3, clock
    // unchanged, without the word, or for one that is not a whole hour 0 to 23 (decimal,
    // "0x" hex, leading 0 octal); -2 when done.
    static int32_t cmd_g_set_time(const cmd_fn_param_t& param);
    // The economy created last of those alive, or null.
    static economy_u* newest_live();

    owner_ptr_t<bank_u> bank;
    owner_ptr_t<player_u> player;
    owner_array_t<company_u> companies;
    owner_array_t<vehicle_pound_u> vehicle_pounds;  // pounds, garages and parking lots
    ref_ptr_t<vehicle_pound_u> base_hq_pound;       // where new trucks are delivered
    owner_ptr_t<game_log_u> game_log;
    uint32_t game_time = 0;        // minutes since the career began
    uint32_t game_time_ticks = 0;  // ticks into the current minute
    bool new_game = false;         // until the first save of a new career
    uint32_t difficulty_level = 1; // 0 single delivery; 1 and above careers
    uint32_t stored_camera_mode = 2;
    bool stored_mirror_state = false;
    uint32_t stored_map_state = 0;
    bool stored_wiper_state = false;
    bool stored_light_lbeam = false;
    bool stored_light_state = false;
    uint32_t stored_weather_change_status = 0;
    uint32_t stored_current_weather = 0;
    float bad_weather_intensity = 0.0f;
    float stored_rain_intensity = 0.0f;
    float stored_snow_intensity = 0.0f;
    array_dyn_t<float> police_offences_meter;
    float police_offence_meter = 0.0f;
    bool police_chase = false;
    placement_t police_vehicle_placement = IDENTITY_PLACEMENT;

    // Not saved.
    float tick_accumulator = 0.0f;  // seconds not yet turned into ticks
    uint32_t handler_state = 0;     // the handler of the next tick, 0 to 3
    uint32_t company_cursor = 0;
    uint32_t storage_cursor = 0;
    bool world_state_pending = true;

private:
    void leave_live_list();
    economy_weather_t stored_weather() const;

    economy_world_t* m_world = nullptr;
    ref_ptr_t<police_ctrl_u> m_police;
    bool m_weather_pending = false;
    // The live economies, oldest first.
    economy_u* m_live_prev = nullptr;
    economy_u* m_live_next = nullptr;
    bool m_live = false;
};

// Registers (or unregisters) the 27 career classes in their order: economy, company,
// contract, game_log, company_permanent, cargo_permanent, cargo_trailer_param, driver,
// driving_log, driving_log_item, player, player_job, bank, bank_loan, vehicle_garage,
// vehicle_parking, vehicle_pound, vehicle and the seven accessory classes, pacejka_data.
bool register_economy_units(bindery_t& bindery);
// The 27 descriptors in that order.
const unit_descriptor_t* const* economy_unit_classes(unsigned* count);

}  // namespace morva
