// traffic-light timers: the phase cycle that every junction light of one size follows
#include "game/management/traffic_light_timer.h"

#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE(traffic_light_timer_u)

void traffic_light_timer_u::setup(uint32_t count, float go, float change)
{
    step_count = count;
    go_time = go;
    change_time = change;
    elapsed = 0.0f;
    states.clear();
    if (!states.resize(count))
        error("[game] The traffic-light timer has no room for %u states.", unsigned(count));
    light_step();
}

void traffic_light_timer_u::light_step()
{
    for (uint32_t& word : states)
        word = TRAFFIC_LIGHT_STOP;
    if (step / 2 < states.count())
        states[step / 2] = step % 2 + TRAFFIC_LIGHT_GO;
}

void traffic_light_timer_u::update(float dt)
{
    if (step_count == 0)
        return;
    elapsed += dt;
    for (;;) {
        const float duration = step % 2 ? change_time : go_time;
        // A cycle without time would never leave its step.
        if (!(elapsed > duration) || duration <= 0.0f)
            break;
        elapsed -= duration;
        step = (step + 1) % step_count;
        light_step();
    }
}

const uint32_t* traffic_light_timer_u::state_word(uint32_t approach) const
{
    return approach < states.count() ? &states[approach] : nullptr;
}

}  // namespace morva
