// police: offence meters, the police car's patrol and chase, and fines paid once the player has read them
#pragma once
#include <cstdint>

#include "game/economy/economy_world.h"
#include "game/vehicle/vehicle_links.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class bindery_t;
class economy_u;
class physics_vehicle_police_u;
class sound_u;
class vehicle_u;

// The offences, by meter index.
enum police_offence_t : uint32_t {
    OFFENCE_CRASH = 0,
    OFFENCE_AVOID_SLEEPING = 1,
    OFFENCE_WRONG_WAY = 2,
    OFFENCE_SPEEDING = 3,
    OFFENCE_NO_LIGHTS = 4,
    OFFENCE_RED_SIGNAL = 5,
    OFFENCE_AVOID_CHECK = 6,
    OFFENCE_POLICE_CRASH = 7,
    OFFENCE_COUNT = 8,
};

// States of a police car.
enum police_car_state_t : uint32_t { POLICE_NONE = 0, POLICE_PATROL = 1, POLICE_CHASE = 2 };

// The active police car: its physics vehicle, its distance to the player's truck, the
// flashing lights, the siren and how a chase goes.
class police_vehicle_u : public unit_t {
    MV_UNIT_CLASS_CORE(police_vehicle_u, unit_t)
public:
    // Lets go of the siren (stopped) and the car.
    void destroy() override;

    physics_vehicle_police_u* get_car() const;

    uint32_t state = POLICE_NONE;
    owner_ptr_t<> car;  // a physics_vehicle_police_u
    float distance = 3.37e38f;           // squared, to the truck, this frame
    float previous_distance = 3.37e38f;  // the same one frame earlier
    float light_phase = 0.0f;            // seconds into the 0.6 s cycle
    owner_ptr_t<sound_u> siren;
    bool alerted = false;  // the player was seen driving away
    float stuck_time = 0.0f;
    float reverse_time = 0.0f;
    bool held_before = false;  // the chase backed up once, from held_at
    vec3 held_at;
};

// The police controller: offences reported by the game fill meters that drain with time;
// with the general meter high a police car patrols, chases a fleeing player and, when it
// catches up, fines every offence whose meter is high enough. The fine is shown and taken
// from the bank once the player has closed its message box. Read from
// "/unit/police/police.vkt"; reaches the career (bank, event log, difficulty, the running
// world) through its economy.
class police_ctrl_u : public unit_t, public vehicle_police_link_t {
    MV_UNIT_CLASS_CORE(police_ctrl_u, unit_t)
public:
    explicit police_ctrl_u(unit_system_t* system);
    ~police_ctrl_u() override;
    // Leaves the vehicles' police link, lets go of the car and the economy.
    void destroy() override;

    // The career the fines go to; null lets go.
    void set_economy(economy_u* economy);
    economy_u* get_economy() const;

    // Unless the offence is 1 (avoid sleeping), the general meter grows by the amount; the
    // offence's meter grows by it; both capped at 100. An offence past 7 is reported.
    void add_offence(uint32_t offence, float amount) override;
    void add_offence(uint32_t offence, uint32_t amount) { add_offence(offence, float(amount)); }
    // Every meter and the general meter back to 0.
    void reset_meters();
    // A police car built from `economy_vehicle` in the world's physics scene, placed there,
    // with its siren; false (nothing spawned) without a world, scene or usable vehicle.
    bool spawn_police_car(const placement_t& placement, uint32_t state);
    void remove_police_car();
    // The fine: offences above 30 summed (half on difficulty 1) in whole hundreds, the
    // meters reset, the fine logged and shown; pending until its box was shown and closed.
    void issue_fine();
    // The per-frame step with the scaled frame time.
    void update(float dt);
    // Draws the police car when there is one.
    void draw();

    float get_meter(uint32_t offence) const { return offence < OFFENCE_COUNT ? m_meters[offence] : 0.0f; }
    float get_general_meter() const { return m_general; }
    bool is_fine_pending() const { return m_fine_pending; }
    uint32_t get_fine_amount() const { return m_fine_amount; }
    police_vehicle_u* get_police_vehicle() const { return m_vehicle.get(); }

    // The meters and the car for the career's save, and back after loading (a chase
    // respawns its car at the saved placement).
    void get_state(economy_police_state_t* out) const;
    void apply_state(const economy_police_state_t& state);

    owner_ptr_t<vehicle_u> economy_vehicle;  // saved: what the police car is built from

private:
    economy_world_t* world() const;
    void try_spawn();
    void drive(float dt);
    void patrol(float dt);
    void chase(float dt);
    void ask_for_fine_box();

    ref_ptr_t<economy_u> m_economy;
    owner_ptr_t<police_vehicle_u> m_vehicle;
    float m_meters[OFFENCE_COUNT] = {};
    float m_general = 0.0f;
    bool m_fine_pending = false;
    bool m_fine_box_shown = false;  // the fine's own box was accepted
    uint32_t m_fine_amount = 0;
    string_dyn_t<> m_fine_text;
};

// How far ahead (m) a patrol car driving at `speed` (m/s) looks for something in its way:
// as far as it takes to brake at 4 m/s^2 and 25 m more.
float police_in_the_way_reach(float speed);

// Whether any of the boxes (the player's rig, the AI traffic) stands in the way of a patrol
// car at `car` driving at `speed` (m/s) straight on: whether its shadow on the ground
// reaches into the strip ahead of the car's middle, 1.25 m either side of its line, as far
// as `police_in_the_way_reach`.
bool police_rig_in_the_way(const placement_t& car, float speed, const economy_rig_box_t* boxes, unsigned count);

// Which lane of the picked road (0 left, 1 right) a patrol car starts in: the one heading
// towards the truck; when both or neither do, the right one when chance (0 to 1) is above 0.5.
uint32_t police_spawn_lane(const economy_road_pick_t& pick, const vec3& truck, float chance);

// Registers (or unregisters) police_ctrl and police_vehicle.
bool register_police_units(bindery_t& bindery);

}  // namespace morva
