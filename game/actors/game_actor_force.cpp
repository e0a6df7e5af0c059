// force feedback: the friction, surface rumble, impact and spring effects of the player's joystick through the host's force functions
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "host_api/host_api_binder.h"

namespace morva {

namespace {

// Words of an effect's parameter block (DirectInput units: 1/10000 of full scale,
// microseconds).
enum : unsigned {
    FF_DIRECTION_X = 0,
    FF_DIRECTION_Y = 1,
    FF_DURATION = 2,
    FF_MAGNITUDE = 3,
    FF_OFFSET = 4,
    FF_PERIOD = 5,  // periodic effects
    FF_PHASE = 6,
    // Words 5 and 6 are shared: their meaning depends on the kind of effect, so a block must be
    // filled for one kind only.
    FF_NEGATIVE_COEFFICIENT = 5,  // condition effects
    FF_POSITIVE_COEFFICIENT = 6,
    FF_POSITIVE_SATURATION = 7,
    FF_NEGATIVE_SATURATION = 8,
    FF_DEAD_BAND = 9,
};

// The spring is retuned this often (seconds), from the speed limited to 10..40 km/h.
constexpr float SPRING_PERIOD = 2.0f;
// At the upper limit of 40 km/h this gives 10000, exactly full scale; at 10 km/h it gives 2500.
constexpr float SPRING_PER_KMH = 250.0f;

// Builds a block that acts equally to both sides. The words not set here, such as the offset and
// the dead band, stay 0.
effect_str_t condition_block(int32_t direction, int32_t coefficient)
{
    effect_str_t block{};
    block.words[FF_DIRECTION_X] = block.words[FF_DIRECTION_Y] = direction;
    block.words[FF_NEGATIVE_COEFFICIENT] = block.words[FF_POSITIVE_COEFFICIENT] = coefficient;
    block.words[FF_POSITIVE_SATURATION] = block.words[FF_NEGATIVE_SATURATION] = 10000;
    return block;
}

effect_str_t periodic_block(int32_t direction, int32_t magnitude)
{
    effect_str_t block{};
    block.words[FF_DIRECTION_X] = block.words[FF_DIRECTION_Y] = direction;
    // A play lasts 0.2 s, and with a period of 0.07 s that holds not quite three waves.
    block.words[FF_DURATION] = 200000;
    block.words[FF_MAGNITUDE] = magnitude;
    block.words[FF_PERIOD] = 70000;
    return block;
}

}  // namespace

// Needs the joystick number and force_feedback_on to be set already, as init_joystick() does. If
// one of the three host functions it uses is absent, no effect is made.
void game_actor_u::create_force_effects()
{
    if (!force_feedback_on || !inp_force_create || !inp_force_change || !inp_force_play)
        return;
    const int32_t code = ACTOR_JOYSTICK_TRIGGER + joystick;
    const float gain = actor::cvar_float("g_joy_ff_gain", 1.0f);

    // An effect the host could not make (-1) is left alone from then on.
    auto make = [&](int32_t* effect, uint8_t type, effect_str_t* block, bool start) {
        *effect = inp_force_create(code, type);
        if (*effect == -1)
            return;
        inp_force_change(code, *effect, block);
        // Friction and spring act from the start; the square and triangle effects are only
        // prepared here and wait to be played on an event.
        if (start)
            inp_force_play(code, *effect, 1, false);
    };
    effect_str_t friction = condition_block(3000, 8000);
    make(&friction_effect, INP_EFFECT_FRICTION, &friction, true);
    effect_str_t square = periodic_block(3000, int32_t(std::trunc(gain * 5000.0f)));
    make(&square_effect, INP_EFFECT_SQUARE, &square, false);
    effect_str_t triangle = periodic_block(15000, int32_t(std::trunc(gain * 22000.0f)));
    make(&triangle_effect, INP_EFFECT_TRIANGLE, &triangle, false);
    // Kept in a member, unlike the other blocks, because update_force_feedback() changes its
    // coefficients later and sends the whole block again.
    spring_parameters = condition_block(1000, 2000);
    make(&spring_effect, INP_EFFECT_SPRING, &spring_parameters, true);
    spring_timer = 0.0f;
}

void game_actor_u::destroy_force_effects()
{
    if (!force_feedback_on)
        return;
    const int32_t code = ACTOR_JOYSTICK_TRIGGER + joystick;
    // Each handle goes back to -1 even if the host has no destroy function, so no later call can
    // use a stale one.
    for (int32_t* effect : {&friction_effect, &square_effect, &triangle_effect, &spring_effect}) {
        if (*effect != -1 && inp_force_destroy)
            inp_force_destroy(code, *effect);
        *effect = -1;
    }
    // Makes a second call do nothing until feedback is switched on again.
    force_feedback_on = false;
}

void game_actor_u::update_force_feedback(float dt)
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!force_feedback_on || !t || !inp_force_play)
        return;
    const int32_t code = ACTOR_JOYSTICK_TRIGGER + joystick;
    const uint32_t surface = t->surface_group;
    // Played again in each call while the truck is on one of these surfaces. The effect's own
    // short duration ends the rumble after the truck leaves them, so nothing has to stop it.
    if ((surface == 16 || surface == 18 || surface == 19) && square_effect != -1)
        inp_force_play(code, square_effect, 1, false);
    spring_timer += dt;
    if (spring_timer > SPRING_PERIOD) {
        // The spring stiffens with speed: 25 km/h gives 6250, while a standing truck counts as 10
        // km/h and keeps 2500, so the wheel does not go slack.
        const int32_t strength = int32_t(std::trunc(actor::clamp(t->get_speed_kmh(), 10.0f, 40.0f) * SPRING_PER_KMH));
        spring_parameters.words[FF_NEGATIVE_COEFFICIENT] = strength;
        spring_parameters.words[FF_POSITIVE_COEFFICIENT] = strength;
        if (inp_force_change && spring_effect != -1)
            inp_force_change(code, spring_effect, &spring_parameters);
        spring_timer = 0.0f;
    }
}

}  // namespace morva
