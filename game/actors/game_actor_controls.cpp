// driving controls: keys and joystick axes to throttle, brake, clutch, steering and gear; the cab's switch keys, automatic transmission and cruise control
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_hud.h"
#include "game/actors/game_actor.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_accessory.h"
#include "host_api/host_api_binder.h"
#include "mvshared/cvar/cvar.h"

namespace morva {

namespace {

// Axis 7 of the settings means no axis.
constexpr int32_t NO_AXIS_SETTING = 7;
// The automatic transmission keeps the engine between these speeds (rpm) and aims at
// the third.
constexpr float SHIFT_UP_RPM = 2990.0f;
constexpr float SHIFT_DOWN_RPM = 2200.0f;
constexpr float BEST_RPM = 2750.0f;
// Below this speed (km/h) the truck counts as stopped for a change of direction.
constexpr float STOPPED_KMH = 1.0f;
// Below this speed (km/h) the automatic clutch opens without throttle and closes slowly.
constexpr float CLUTCH_SLOW_KMH = 10.0f;
// Cruise control lets go when the throttle is given this long after switching it.
constexpr float CRUISE_GRACE = 2.0f;
// The parking brake's force while it is on.
constexpr float PARKING_BRAKE = 0.4f;

// The axis setting of a cvar as an axis index; -1 for none (7) or a value past the axes.
int32_t axis_of(int32_t setting)
{
    // Settings 0 to 6 pass through. Setting 7 and every value outside the range become -1, and
    // read_joystick() skips a negative axis instead of indexing with it.
    return setting >= 0 && setting < NO_AXIS_SETTING ? setting : -1;
}

// Moves s by step towards the limit, not past it.
float approach(float s, float step, float limit)
{
    // The sign of step picks the bound: going up, the result is cut at the limit from above; going
    // down, from below. For example s = 0.45, step = 0.1 and limit = 0.5 give 0.5, not 0.55.
    return step > 0.0f ? std::fmin(s + step, limit) : std::fmax(s + step, limit);
}

}  // namespace

// Picks the input device by letting later settings override earlier ones: keyboard first, then the
// mouse if switched on, then a joystick if one is chosen. The axis mapping below is set up for a
// joystick alone.
void game_actor_u::init_joystick()
{
    // Has to come first: the old effects are destroyed with the old joystick number, which is
    // replaced further down. The call also leaves force feedback off until the setting turns it on
    // again.
    destroy_force_effects();
    control_mode = ACTOR_CONTROL_KEYBOARD;
    steering_rate = 1.0f;
    if (actor::cvar_is("g_mouse_control", 1))
        control_mode = ACTOR_CONTROL_MOUSE;
    if (actor::find_cvar("i_joystick1")) {
        force_feedback_on = actor::cvar_is("g_joy_axis_ff", 1);
        joystick = actor::cvar_int("i_joystick1", -1);
        if (joystick != -1)
            control_mode = ACTOR_CONTROL_JOYSTICK;
    }
    if (control_mode != ACTOR_CONTROL_JOYSTICK)
        return;

    const int32_t code = ACTOR_JOYSTICK_TRIGGER + joystick;
    joystick_state = _inp_get_trigger_code ? _inp_get_trigger_code(code) : nullptr;
    struct {
        int32_t* axis;
        const char* setting;
        const char* dead_zone;
    } axes[] = {
        {&throttle_axis, "g_joy_axis_throttle", "g_joy_axis_throttle_dz"},
        {&brake_axis, "g_joy_axis_brake", "g_joy_axis_brake_dz"},
        {&steer_axis, "g_joy_axis_steer", "g_joy_axis_steer_dz"},
    };
    // An axis whose setting does not exist keeps the index it had. The dead zone is handed to the
    // host only for an axis that is really assigned.
    for (const auto& a : axes) {
        if (!actor::find_cvar(a.setting))
            continue;
        *a.axis = axis_of(actor::cvar_int(a.setting, NO_AXIS_SETTING));
        if (*a.axis >= 0 && actor::find_cvar(a.dead_zone) && _inp_joy_set_dead_zone)
            _inp_joy_set_dead_zone(code, actor::cvar_float(a.dead_zone, 0.0f), *a.axis, false);
    }
    // The rate scales how fast steering_command moves in apply_controls(), in units per second. A
    // sensitivity of 0.6 gives 0.6 * 10 + 0.5 = 6.5, so full lock from the centre takes about 0.15
    // s.
    if (actor::find_cvar("g_joy_axis_steer_sens"))
        steering_rate = actor::cvar_float("g_joy_axis_steer_sens", 0.6f) * 10.0f + 0.5f;
    if (actor::cvar_is("g_joy_axis_combine", 1)) {
        // Pushing the one axis to negative values gives throttle, to positive values brake.
        brake_axis = throttle_axis;
        // The clamp in read_joystick() cuts off the half that belongs to the other pedal: position
        // -0.7 gives throttle 0.7 and a brake of -0.7, which becomes 0.
        throttle_offset = 0.0f;
        throttle_scale = -1.0f;
        brake_offset = 0.0f;
        brake_scale = 1.0f;
    } else {
        // Each axis maps -1..1 to 1..0.
        throttle_offset = brake_offset = 0.5f;
        // Position -1 gives 0.5 + 0.5 = 1, the centre gives 0.5 and position 1 gives 0, so an axis
        // resting at 1 is a released pedal.
        throttle_scale = brake_scale = -0.5f;
    }
    // A parameter of 0 keeps the steering linear. A parameter of 0.2 gives the exponent 2, so half
    // deflection steers only a quarter, which makes the middle of the axis finer.
    steering_exponent = 1.0f + 5.0f * actor::cvar_float("g_steering_func_param", 0.0f);
    if (force_feedback_on)
        create_force_effects();
}

// Gathers the raw inputs anew in each call, then hands them on. The device is read first, the keys
// are laid over it, and apply_controls() turns the result into what the truck gets, so this order
// must stay.
void game_actor_u::read_controls()
{
    handle_camera_keys();
    throttle_input = 0.0f;
    brake_input = 0.0f;
    if (control_mode == ACTOR_CONTROL_KEYBOARD) {
        steer_input = 0.0f;
        if (actor::impulse_value(IMPULSE_LEFT) != 0.0f)
            steer_input = 1.0f;
        // Tested after the left key, so right wins while both are held. Positive steer_input means
        // left throughout the steering code.
        if (actor::impulse_value(IMPULSE_RIGHT) != 0.0f)
            steer_input = -1.0f;
    } else if (control_mode == ACTOR_CONTROL_JOYSTICK) {
        read_joystick();
    } else {
        // The mouse steers nothing.
        steer_input = 0.0f;
    }
    // The forward and backward keys overwrite what the joystick gave with a full 1, so they work
    // beside every device.
    handle_driving_keys();
    apply_controls(actor::frame_time());
}

void game_actor_u::read_joystick()
{
    steer_input = 0.0f;
    // The pedal inputs were already zeroed by read_controls(), so a missing joystick leaves all
    // three inputs at rest.
    if (joystick < 0 || !joystick_state)
        return;
    const float* axes = joystick_state->joystick.axes;
    auto position = [&](int32_t axis) { return axes[axis]; };
    if (throttle_axis >= 0)
        throttle_input = actor::clamp(position(throttle_axis) * throttle_scale + throttle_offset, 0.0f, 1.0f);
    if (brake_axis >= 0)
        brake_input = actor::clamp(position(brake_axis) * brake_scale + brake_offset, 0.0f, 1.0f);
    if (steer_axis >= 0) {
        const float a = position(steer_axis);
        // The power is taken of the absolute value, as a negative base with a fractional exponent
        // has no real result, and the sign is put back after. The minus turns the axis round to
        // positive for left: -0.5 with exponent 2 becomes 0.25.
        steer_input = -actor::sign(a) * std::pow(std::fabs(a), steering_exponent);
    }
}

// Pedal keys are read by value, so they act as long as they are held; the switches react to a
// press and toggle a state. Most switches still work without a live truck, so each use of the
// truck is guarded on its own.
void game_actor_u::handle_driving_keys()
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (actor::impulse_value(IMPULSE_FORWARD) != 0.0f)
        throttle_input = 1.0f;
    if (actor::impulse_value(IMPULSE_BACKWARD) != 0.0f)
        brake_input = 1.0f;

    if (actor::impulse_pressed(IMPULSE_GEAR_UP) && t)
        t->set_gear(t->get_gear() + 1);
    if (actor::impulse_pressed(IMPULSE_GEAR_DOWN) && t) {
        const int32_t g = t->get_gear();
        const int32_t best = find_best_gear();
        // A press jumps straight to the best gear when that is lower, otherwise it goes down by
        // one. From gear 8 with best gear 5 it selects 5; with best gear 8 it selects 7. From gear
        // 1 it reaches 0, neutral.
        t->set_gear(best < g ? best : g - 1);
    }
    if (actor::impulse_pressed(IMPULSE_WIPERS)) {
        wipers_on = !wipers_on;
        update_wipers();
    }
    if (actor::impulse_pressed(IMPULSE_LIGHT)) {
        // Off, low beam, high beam, off.
        if (!lights_on) {
            lights_on = true;
            low_beam = true;
        } else if (low_beam) {
            low_beam = false;
        } else {
            lights_on = false;
        }
        apply_light_state();
    }
    // Clearing the other side also ends the hazard lights: with both on, this key switches left
    // off by the toggle and right off by the next line.
    if (actor::impulse_pressed(IMPULSE_LEFT_BLINKER)) {
        left_indicator = !left_indicator;
        right_indicator = false;
        indicator_timer = 0.0f;
    }
    if (actor::impulse_pressed(IMPULSE_RIGHT_BLINKER)) {
        right_indicator = !right_indicator;
        left_indicator = false;
        indicator_timer = 0.0f;
    }
    if (actor::impulse_pressed(IMPULSE_HAZARD)) {
        // A single running indicator does not count as hazard, so the press then lights both
        // sides; only when both are on does it switch them off.
        const bool both = left_indicator && right_indicator;
        left_indicator = right_indicator = !both;
        indicator_timer = 0.0f;
    }
    if (actor::impulse_pressed(IMPULSE_ATTACH)) {
        // A hitched trailer is let go below 5 km/h; an unhitched one near enough is
        // hitched and the trailer placements stored. Either way the display's map is
        // collected again, so its unload point moves to a dropped trailer or back to the
        // job's target at once.
        if (trailer_actor_u* held = trailer.get(); held && held->is_set_up()) {
            if (held->is_attached()) {
                // Without a live truck there is no speed to hold the trailer back, so it is let
                // go.
                if (!t || t->get_speed_kmh() < 5.0f)
                    detach_trailer();
            } else {
                attach_trailer(true);
                store_trailer_placement();
            }
            if (hud)
                hud->reset_navigation_map();
        }
    }
    if (actor::impulse_pressed(IMPULSE_CRUISE)) {
        cruise_on = !cruise_on;
        // Restarting the timer gives the player the grace time to lift off the throttle; without
        // it a throttle still held would end the cruise in the same frame.
        cruise_timer = 0.0f;
        if (cruise_on)
            cruise_speed = (t ? t->get_speed_kmh() : 0.0f) - 2.5f;
    }
    if (actor::impulse_pressed(IMPULSE_MOTOR_BRAKE)) {
        engine_brake_on = !engine_brake_on;
        if (hud)
            hud->set_motor_brake_lamp(engine_brake_on);
        set_interior_lamp(8, engine_brake_on);
        set_motor_brake_sound(engine_brake_on);
        if (t)
            t->set_engine_brake(engine_brake_on ? 1.0f : 0.0f);
    }
    if (actor::impulse_pressed(IMPULSE_PARKING_BRAKE)) {
        // The player's own brake: the rescue's, if it was on, is the player's from now.
        rescue_brake = false;
        apply_parking_brake(!parking_brake_on);
    }
    if (actor::impulse_pressed(IMPULSE_TELEPORT)) {
        // A developer's jump of the truck (and trailer) to the free camera.
        const cvar_t* developer = actor::find_cvar("g_developer");
        if (developer && developer->get_text()[0] == '1')
            move_vehicle_to_camera();
    }
    // The key is ignored while the engine is starting. Otherwise the ignition toggles, and the
    // engine is switched only if it does not already match the new ignition state.
    if (actor::impulse_pressed(IMPULSE_START_ENGINE) && !engine_starting) {
        ignition_on = !ignition_on;
        if (engine_running && !ignition_on)
            switch_engine(false);
        else if (!engine_running && ignition_on)
            switch_engine(true);
    }
}

// Keeps the flag, both lamps and the truck's brake force in step, so the brake should be changed
// through here. The flag and lamps are set even when there is no live truck to take the force.
void game_actor_u::apply_parking_brake(bool on)
{
    parking_brake_on = on;
    if (hud)
        hud->set_parking_brake_lamp(on);
    set_interior_lamp(9, on);
    if (physics_vehicle_4wheel_u* t = live_truck())
        t->set_parking_brake(on ? PARKING_BRAKE : 0.0f);
}

void game_actor_u::apply_controls(float dt)
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    const bool automatic = actor::cvar_is("g_atrans", 1);
    // In an automatic's reverse gear the two pedals swap: the brake input drives the truck
    // backwards and the throttle input brakes it.
    const bool reverse = automatic && t->get_gear() < 0;
    t->brake = 0.0f;
    t->throttle = 0.0f;
    cruise_timer += dt;
    float b = 0.0f;
    // Records whether the player is driving the engine in this call, by either pedal. The clutch
    // below opens at low speed when this stays false.
    m_throttle_given = false;

    if (throttle_input > 0.0f) {
        if (reverse) {
            b = throttle_input;
        } else {
            set_throttle(throttle_input);
            m_throttle_given = true;
        }
        if (cruise_timer > CRUISE_GRACE)
            cruise_on = false;
    }
    if (brake_input != 0.0f) {
        if (reverse) {
            set_throttle(brake_input);
            m_throttle_given = true;
        } else {
            b = brake_input;
        }
        // Unlike the throttle, the brake ends cruise control at once, with no grace time.
        cruise_on = false;
    }

    const float kmh = t->get_speed_kmh();
    // The value 1 is a fully open clutch, 0 a closed one. Closing from 1 takes 2 s below 10 km/h,
    // for a soft start, and 0.25 s above it.
    if (auto_clutch > 0.0f)
        auto_clutch = std::fmax(auto_clutch - dt * (kmh < CLUTCH_SLOW_KMH ? 0.5f : 4.0f), 0.0f);
    // Runs after the closing step, so at low speed the clutch opens by a net 4.5 per second and a
    // truck rolling to a stop stays uncoupled.
    if (!m_throttle_given && kmh < CLUTCH_SLOW_KMH)
        auto_clutch = std::fmin(auto_clutch + dt * 5.0f, 1.0f);
    t->clutch = auto_clutch;

    const float r = steering_rate;
    float s = steering_command;
    if (steer_input > 0.0f) {
        s = approach(s, r * dt, steer_input);
        // Still turned to the other side, the wheel gets four more steps, so it returns five times
        // as fast as it turns out. It stops at the centre first: with rate 1 and dt 0.1, -0.3 goes
        // to -0.2, then to 0.2, which is set to 0.
        if (s < 0.0f) {
            s = approach(s, 4.0f * r * dt, steer_input);
            if (s > 0.0f)
                s = 0.0f;
        }
    } else if (steer_input < 0.0f) {
        s = approach(s, -r * dt, steer_input);
        if (s > 0.0f) {
            s = approach(s, -4.0f * r * dt, steer_input);
            if (s < 0.0f)
                s = 0.0f;
        }
    } else if (s > 0.0f) {
        // With no steering input the wheel centres itself at three times the normal rate and halts
        // exactly at 0, so it does not swing about the middle.
        s = std::fmax(s - 3.0f * r * dt, 0.0f);
    } else if (s < 0.0f) {
        s = std::fmin(s + 3.0f * r * dt, 0.0f);
    }
    steering_command = s;
    t->set_steering(s);

    // A brake axis already gives a graded value and is used directly. Without one the ramp builds
    // the pressure up over time, so a key does not slam the brakes on.
    if (control_mode == ACTOR_CONTROL_JOYSTICK && brake_axis >= 0) {
        brake_ramp = b;
    } else if (b > 0.0f && brake_ramp < 1.0f) {
        // The pressure grows quickly at first and ever more slowly: about 3.3 per second at 0, but
        // 1 / (1.0 * 3) = 0.33 per second at 0.9.
        const float rate = std::fmin(1.0f / ((brake_ramp + 0.1f) * 3.0f), 10.0f);
        brake_ramp = std::fmin(brake_ramp + dt * rate, 1.0f);
    } else if (b > 0.0f) {
        brake_ramp = std::fmax(brake_ramp - 2.0f * dt, 1.0f);
    } else {
        // Releasing is quicker and linear: full pressure is gone after half a second.
        brake_ramp = std::fmax(brake_ramp - 2.0f * dt, 0.0f);
    }
    t->brake = brake_ramp;
}

void game_actor_u::update_automatic_transmission()
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    // Comes first because it may change the gear itself; the gear is read again below, and neutral
    // or reverse then goes no further.
    update_direction_latch();
    if (t->get_gear() < 1)
        return;
    const float rpm = t->get_rpm();
    // Between the two limits nothing is shifted, which keeps the gearbox from hunting between
    // neighbouring gears.
    if (rpm > SHIFT_UP_RPM || rpm < SHIFT_DOWN_RPM) {
        const int32_t best = find_best_gear();
        if (best != t->get_gear()) {
            t->set_gear(best);
            // The clutch is thrown open for the shift, and apply_controls() closes it again over
            // its following calls.
            auto_clutch = 1.0f;
        }
    }
}

// Switches between gear 1 and reverse, but only at a standstill and only after the pedal for the
// other way has been let go once. Braking to a stop therefore does not run on into reversing.
void game_actor_u::update_direction_latch()
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    const int32_t g = t->get_gear();
    if (g == 0) {
        // Neutral (a rescued truck stands in it): the first key that drives chooses the
        // way, backwards only from a stop.
        if (throttle_input > 0.1f)
            t->set_gear(1);
        else if (brake_input > 0.1f && t->get_speed_kmh() < STOPPED_KMH)
            t->set_gear(-1);
        reverse_armed = false;
        return;
    }
    if (t->get_speed_kmh() >= STOPPED_KMH) {
        reverse_armed = false;
        return;
    }
    if (reverse_armed) {
        if (g == 1 && brake_input > 0.1f) {
            t->set_gear(-1);
            reverse_armed = false;
        } else if (g == -1 && throttle_input > 0.1f) {
            t->set_gear(1);
            reverse_armed = false;
        }
    } else if ((g == 1 && brake_input < 0.1f) || (g == -1 && throttle_input < 0.1f)) {
        // In gear 1, holding the brake down to a stop leaves this unarmed. Letting go arms it, and
        // the next press of the brake selects reverse.
        reverse_armed = true;
    }
}

// Returns the gear whose engine speed at the present road speed lies nearest to BEST_RPM. Without
// a gearbox or enough ratios it returns the current gear, and 0 without a truck.
int32_t game_actor_u::find_best_gear() const
{
    const physics_vehicle_4wheel_u* t = live_truck();
    const vehicle_transmission_accessory_u* gearbox = t ? t->transmission.get() : nullptr;
    if (!t || !gearbox || gearbox->ratios.count() < 2)
        return t ? t->get_gear() : 0;
    int32_t best = t->get_gear();
    // The current gear starts as the candidate and only a strictly nearer one replaces it, so a
    // tie causes no shift. At 3100 rpm the distance is 350; a gear that would give 2600 rpm has
    // 150 and wins.
    float nearest = std::fabs(t->get_rpm() - BEST_RPM);
    for (int32_t g = 1; g < int32_t(gearbox->ratios.count()); ++g) {
        const float distance = std::fabs(t->get_rpm_for_gear(g) - BEST_RPM);
        if (distance < nearest) {
            nearest = distance;
            best = g;
        }
    }
    return best;
}

void game_actor_u::update_cruise_control()
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!cruise_on || !t)
        return;
    // Switched on at 80 km/h, cruise_speed is 77.5 and the base 72.5. Full throttle is given below
    // 72.5 and none above 77.5.
    const float base = std::fmax(cruise_speed - 5.0f, 0.0f);
    const float v = t->get_speed_kmh();
    if (v < base) {
        set_throttle(1.0f);
        return;
    }
    const float d = v - base;
    // Inside the 5 km/h band the throttle falls off with speed but not below 0.3: 2 km/h over the
    // base gives 0.6, and 4 km/h over gives 0.3 instead of 0.2.
    set_throttle(d > 5.0f ? 0.0f : std::fmax(1.0f - 0.2f * d, 0.3f));
}

}  // namespace morva
