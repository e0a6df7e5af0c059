// dashboard instruments and breakdowns: targets and rates of the eight gauges, the brake air supply, the spring brake and random breakdowns
#include "game/vehicle/physics_vehicle.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_links.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// Instrument rates per second.
constexpr float TACHOMETER_RATE = 1500.0f;
constexpr float OIL_RATE = 30.0f;
constexpr float WATER_RATE = 20.0f;
constexpr float BATTERY_RATE = 0.1f;
constexpr float PYROMETER_RATE = 10000.0f;
constexpr float AIR_RATE = 100.0f;
constexpr float FUEL_RATE = 0.5f;
// At this rate the gauge takes about 2.9 seconds to climb from 0 to its target of 1.
constexpr float GENERIC_RATE = 0.35f;
// The spring brake holds below this air pressure.
constexpr float SPRING_BRAKE_PSI = 45.0f;
// The service brakes act only above this air pressure.
constexpr float BRAKE_AIR_PSI = 0.05f;
// A new air supply at full brake wear reads 0; unworn brakes read this.
constexpr float FULL_AIR_PSI = 140.0f;
// Seconds between two rounds of target refreshes, and between two breakdown checks.
constexpr float INSTRUMENT_PAUSE = 10.0f;
constexpr float BREAKDOWN_PERIOD = 300.0f;
// Wear has to exceed this before a breakdown is drawn for at all. A part that breaks is set to
// 1.0, which is past BROKEN_WEAR in the drivetrain.
constexpr float BREAKDOWN_WEAR = 0.8f;

float clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// Moves the value towards the target by at most rate × dt.
void approach(float& value, float target, float rate, float dt)
{
    // Each branch stops at the target, so a large step cannot overshoot and make the value swing
    // around it.
    if (target > value) {
        const float moved = value + rate * dt;
        value = moved < target ? moved : target;
    } else if (target < value) {
        const float moved = value - rate * dt;
        value = moved > target ? moved : target;
    }
}

int sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

}  // namespace

// A set parking brake already adds the full brake torque in compute_wheel_forces, and it also
// drains air_psi to 0. Without the early return the low pressure would add that torque a second
// time. After the parking brake is released the spring brake holds until the pressure is back at
// 45, at least 0.45 seconds from empty.
bool physics_vehicle_u::is_spring_brake_applied() const
{
    if (parking_brake > 0.0f)
        return false;
    return air_psi < SPRING_BRAKE_PSI;
}

bool physics_vehicle_u::has_brake_air() const
{
    return air_psi > BRAKE_AIR_PSI;
}

// Called once per step: it moves the steering wheel, refreshes at most one slow gauge target, then
// lets update_instruments move the readings towards the targets.
void physics_vehicle_u::update_instrument_targets()
{
    const float dt = step_time();
    // The steering wheel turns back faster than it turns out.
    const float rate = sign(steering_input) == sign(steering_wheel) ? 0.6f : 1.2f;
    // The rate compares signs, and 0 has a sign of its own: a wheel at 0.5 with input 0 returns at
    // 1.2 per second, while one at 0.5 with input 1 moves out at 0.6.
    approach(steering_wheel, steering_input, rate, dt);

    vehicle_player_link_t* player = vehicle_player_link();
    if (player && player->is_ignition_on()) {
        instrument_timer += dt;
        if (instrument_timer > 0.0f) {
            // One case runs per step while the timer is positive, so a round takes seven steps.
            // The last case sets the timer to -10, which holds the next round back for ten
            // seconds.
            switch (instrument_step++) {
            case 0:
                roll_oil_pressure();
                break;
            case 1:
                roll_water_temp();
                break;
            case 2:
                battery_target = condition;
                break;
            case 3:
                roll_pyrometer();
                break;
            case 4:
                fuel_target = vehicle ? vehicle->fuel : 0.0f;
                break;
            case 5:
                generic_target = 1.0f;
                break;
            default:
                // Brake wear lowers the ceiling of the air supply: wear 0.25 leaves 0.75 × 140 =
                // 105.
                max_air_pressure = (1.0f - (brakes ? brakes->wear : 0.0f)) * FULL_AIR_PSI;
                instrument_step = 0;
                instrument_timer = -INSTRUMENT_PAUSE;
                break;
            }
        }
        // Engine speed changes too quickly for the ten-second rounds, so this target is refreshed
        // in every step.
        tachometer_target = 0.63f * rpm;
        update_instruments(dt);
        return;
    }
    tachometer_target = oil_target = water_target = battery_target = pyrometer_target = fuel_target =
        generic_target = 0.0f;
    // With no ceiling air_psi sinks to 0, so without the parking brake the spring brake comes on
    // soon after the ignition goes off.
    max_air_pressure = 0.0f;
    update_instruments(dt);
    // A positive timer and step 0 make a full round start in the first step after the ignition
    // comes on.
    instrument_step = 0;
    instrument_timer = 1.0f;
}

void physics_vehicle_u::update_instruments(float dt)
{
    approach(tachometer, tachometer_target, TACHOMETER_RATE, dt);
    approach(oil_psi, oil_target, OIL_RATE, dt);
    approach(water_temp, water_target, WATER_RATE, dt);
    approach(battery, battery_target, BATTERY_RATE, dt);
    approach(pyrometer, pyrometer_target, PYROMETER_RATE, dt);
    approach(fuel, fuel_target, FUEL_RATE, dt);
    approach(generic, generic_target, GENERIC_RATE, dt);

    // Braking drains the supply by brake × 0.1 per second, so full braking empties it in ten
    // seconds. Refilling starts only once the fraction has dropped below 0.75, and then runs at
    // 0.02 per second whenever the brake is at 0.1 or less: 0.75 to full takes 12.5 seconds.
    if (brake <= 0.1f) {
        if (air_refill_pending && air_fraction < 1.0f) {
            air_fraction += 0.02f * dt;
            if (air_fraction > 1.0f) {
                air_fraction = 1.0f;
                if (vehicle_player_link_t* player = vehicle_player_link())
                    player->play_air_release();
                air_refill_pending = false;
            }
        }
    } else {
        const float left = air_fraction - brake * 0.1f * dt;
        air_fraction = left > 0.0f ? left : 0.0f;
        if (air_fraction < 0.75f)
            air_refill_pending = true;
    }
    // The parking brake empties only the pressure reading. air_fraction is kept, so the pressure
    // returns to its former level on release.
    const float air_target = parking_brake > 0.0f ? 0.0f : air_fraction * max_air_pressure;
    approach(air_psi, air_target, AIR_RATE, dt);
}

void physics_vehicle_u::roll_oil_pressure()
{
    // Oil pressure falls with engine wear: wear 0.25 and a draw of 0.5 give 0.75 × 80 + 10 = 70.
    // No engine counts as unworn.
    const float wear = engine ? engine->wear : 0.0f;
    oil_target = clamp((1.0f - wear + (v_rand() - 0.5f) * 0.4f) * 80.0f + 10.0f, 10.0f, 90.0f);
}

void physics_vehicle_u::roll_water_temp()
{
    // Water temperature rises with wear, opposite to the oil: wear 0.5 and a draw of 0.5 give 0.5
    // × 80 + 170 = 210.
    const float wear = engine ? engine->wear : 0.0f;
    water_target = clamp(((v_rand() - 0.5f) * 0.2f + wear) * 80.0f + 170.0f, 100.0f, 250.0f);
}

void physics_vehicle_u::roll_pyrometer()
{
    // The throttle scales the random part too, so a closed throttle gives exactly 2000. At 1500
    // rpm, half throttle and a draw of 0.5 the target is 0.6 × 0.5 × 6000 + 2000 = 3800.
    pyrometer_target = clamp((rpm * 0.0004f + (v_rand() - 0.5f) * 0.2f) * throttle * 6000.0f + 2000.0f, 0.0f, 8000.0f);
}

void physics_vehicle_u::update_breakdowns(float dt)
{
    breakdown_timer += dt;
    if (breakdown_timer < BREAKDOWN_PERIOD)
        return;
    breakdown_timer = 0.0f;
    if (v_rand() < 0.5f)
        return;
    // The transmission is tried first and ends the check when it breaks, so one check breaks at
    // most one part. Wear 0.9 breaks on a draw below 0.9.
    if (transmission && transmission->wear > BREAKDOWN_WEAR && v_rand() < transmission->wear) {
        transmission->wear = 1.0f;
        return;
    }
    if (engine && engine->wear > BREAKDOWN_WEAR && v_rand() < engine->wear)
        engine->wear = 1.0f;
}

}  // namespace morva
