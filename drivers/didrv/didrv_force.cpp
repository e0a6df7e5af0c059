// input driver force feedback: 64 effect records a joystick, kept with their descriptions across restarts
#include "drivers/didrv/didrv_device.h"

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "platform/input/input_haptic.h"

namespace morva {

namespace {

using plat::haptic_type_t;

// The platform's effect type of an effect type byte; false for a byte not in the list.
bool platform_type(uint8_t type, haptic_type_t* out)
{
    // The switch is the one list of accepted type bytes: create_effect_at(), create_force() and
    // change_force() refuse a byte that falls to the default, and *out is then left as the caller
    // set it.
    switch (type) {
    case INP_EFFECT_CONSTANT: *out = haptic_type_t::constant; return true;
    case INP_EFFECT_RAMP: *out = haptic_type_t::ramp; return true;
    case INP_EFFECT_SQUARE: *out = haptic_type_t::square; return true;
    case INP_EFFECT_SINE: *out = haptic_type_t::sine; return true;
    case INP_EFFECT_TRIANGLE: *out = haptic_type_t::triangle; return true;
    case INP_EFFECT_SAWTOOTH_UP: *out = haptic_type_t::sawtooth_up; return true;
    case INP_EFFECT_SAWTOOTH_DOWN: *out = haptic_type_t::sawtooth_down; return true;
    case INP_EFFECT_SPRING: *out = haptic_type_t::spring; return true;
    case INP_EFFECT_DAMPER: *out = haptic_type_t::damper; return true;
    case INP_EFFECT_INERTIA: *out = haptic_type_t::inertia; return true;
    case INP_EFFECT_FRICTION: *out = haptic_type_t::friction; return true;
    default: return false;
    }
}

// Conditions are the effects that take no direction, so describe() leaves words 0 and 1 unread for
// them.
bool is_condition(haptic_type_t type)
{
    return type == haptic_type_t::spring || type == haptic_type_t::damper || type == haptic_type_t::inertia ||
           type == haptic_type_t::friction;
}

// The description's words for the effect's type: directions, duration in microseconds
// (0 for ever), then the type's own parameters.
plat::haptic_effect_t describe(haptic_type_t type, const effect_str_t& d)
{
    plat::haptic_effect_t effect;
    effect.type = type;
    if (!is_condition(type)) {
        effect.direction[0] = d.words[0];
        effect.direction[1] = d.words[1];
    }
    // Microseconds become whole milliseconds, but a positive duration is held at 1 or more because
    // 0 stands for an endless effect: 2500 gives 2, 500 gives 1, and 0 or less gives 0.
    effect.length_ms = d.words[2] <= 0 ? 0 : uint32_t(d.words[2] / 1000 > 0 ? d.words[2] / 1000 : 1);
    switch (type) {
    case haptic_type_t::constant: effect.level = d.words[3]; break;
    case haptic_type_t::ramp:
        effect.start = d.words[5];
        effect.end = d.words[6];
        break;
    // The four conditions share one layout, words 4 to 9. Word 5 is the negative coefficient here,
    // while a ramp reads its start from it and a periodic shape its period.
    case haptic_type_t::spring:
    case haptic_type_t::damper:
    case haptic_type_t::inertia:
    case haptic_type_t::friction:
        effect.offset = d.words[4];
        effect.negative_coefficient = d.words[5];
        effect.positive_coefficient = d.words[6];
        effect.positive_saturation = d.words[7];
        effect.negative_saturation = d.words[8];
        effect.dead_band = d.words[9];
        break;
    // What is left are the periodic shapes: square, sine, triangle and both sawtooths. A new
    // platform type without its own case would be read with this layout too.
    default:
        effect.level = d.words[3];
        effect.offset = d.words[4];
        effect.period_ms = d.words[5] <= 0 ? 0 : uint32_t(d.words[5] / 1000);
        effect.phase = d.words[6];
        break;
    }
    return effect;
}

// Gives null for an index outside 0 to joystick_count - 1 and for a slot whose device is not open,
// so callers need only the one null test.
didrv_joystick_t* force_joystick(int32_t joystick)
{
    didrv_shared_t& shared = didrv_shared();
    if (joystick < 0 || joystick >= shared.joystick_count)
        return nullptr;
    didrv_joystick_t* record = &shared.joysticks[joystick];
    return record->device ? record : nullptr;
}

// The live effect of a record, or null.
didrv_effect_t* live_effect(int32_t joystick, int32_t effect)
{
    // A record whose handle is negative counts as not live even if its type is still set, so
    // change, start, stop and destroy all fail on it.
    didrv_joystick_t* record = force_joystick(joystick);
    if (!record || effect < 0 || effect >= INP_EFFECTS_MAX || record->effects[effect].handle < 0)
        return nullptr;
    return &record->effects[effect];
}

}  // namespace

// The effect index is not checked here, so the caller must pass one from 0 to INP_EFFECTS_MAX - 1.
// The record is written only after the platform has made the effect, and its description is left
// alone, so the caller decides whether to keep or clear it.
bool didrv_device_t::create_effect_at(int32_t joystick, int32_t effect, uint8_t type)
{
    didrv_joystick_t* record = force_joystick(joystick);
    haptic_type_t platform = haptic_type_t::constant;
    if (!record || !record->haptic || !platform_type(type, &platform))
        return false;
    // Only the type is set at creation; the parameters follow when change_force() sends a
    // description.
    plat::haptic_effect_t start;
    start.type = platform;
    int handle = plat::haptic_create(record->haptic, start);
    if (handle < 0)
        return false;
    record->effects[effect].handle = handle;
    record->effects[effect].type = type;
    return true;
}

// Returns the index of the record, which the other force methods take as their effect argument, or
// -1 on failure.
int32_t didrv_device_t::create_force(int32_t joystick, uint8_t effect_type)
{
    didrv_joystick_t* record = force_joystick(joystick);
    if (!record || !record->force_feedback)
        return -1;
    int32_t free_record = -1;
    // A record is free only with both a negative handle and type 0. One with handle -1 and a type
    // still set is passed over, because it remembers an effect that is not live at the moment. The
    // search ends at the first free record.
    for (int32_t e = 0; e < INP_EFFECTS_MAX && free_record < 0; ++e)
        if (record->effects[e].handle < 0 && !record->effects[e].type)
            free_record = e;
    if (free_record < 0) {
        error("[inp] Connot create FF effect - queue full!");
        return -1;
    }
    haptic_type_t platform = haptic_type_t::constant;
    if (!platform_type(effect_type, &platform))
        return -1;
    if (!create_effect_at(joystick, free_record, effect_type))
        return -1;
    // The new effect starts with an empty description, so nothing from an earlier user of the
    // record is carried over.
    record->effects[free_record].description = effect_str_t{};
    return free_record;
}

bool didrv_device_t::change_force(int32_t joystick, int32_t effect, effect_str_t* description)
{
    didrv_effect_t* record = live_effect(joystick, effect);
    haptic_type_t type = haptic_type_t::constant;
    if (!record || !description || !platform_type(record->type, &type))
        return false;
    // The description is stored before the platform is asked, so the record holds the latest
    // request even when the update returns false.
    record->description = *description;
    // force_joystick() cannot give null here, since live_effect() has already gone through it for
    // the same index.
    return plat::haptic_update(force_joystick(joystick)->haptic, record->handle, describe(type, *description));
}

bool didrv_device_t::start_force(int32_t joystick, int32_t effect, int32_t iterations, bool solo)
{
    didrv_effect_t* record = live_effect(joystick, effect);
    if (!record)
        return false;
    didrv_joystick_t* owner = force_joystick(joystick);
    // Solo stops the joystick's other live effects first but does not destroy them: they keep
    // their handles and can be started again.
    if (solo)
        for (didrv_effect_t& other : owner->effects)
            if (&other != record && other.handle >= 0)
                plat::haptic_stop(owner->haptic, other.handle);
    // A negative count is passed as 0, because a plain cast would turn -1 into 4294967295
    // iterations.
    return plat::haptic_run(owner->haptic, record->handle, iterations < 0 ? 0 : uint32_t(iterations));
}

bool didrv_device_t::stop_force(int32_t joystick, int32_t effect)
{
    didrv_effect_t* record = live_effect(joystick, effect);
    return record && plat::haptic_stop(force_joystick(joystick)->haptic, record->handle);
}

bool didrv_device_t::destroy_force(int32_t joystick, int32_t effect)
{
    didrv_effect_t* record = live_effect(joystick, effect);
    if (!record)
        return false;
    plat::haptic_destroy(force_joystick(joystick)->haptic, record->handle);
    // Handle and type must be reset together, as create_force() takes a record for free only when
    // both are clear.
    record->handle = -1;
    record->type = 0;
    record->description = effect_str_t{};
    return true;
}

}  // namespace morva
