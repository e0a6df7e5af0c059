// platform input: force-feedback effects on joysticks through a replaceable backend
#include "platform/input/input_haptic.h"

#include <new>

#include "platform/input/input_internal.h"

namespace plat {

// Plays force-feedback effects described in library units by turning them into what a backend
// takes. haptic_open pairs a device with the backend current at that moment, and the later calls
// go through that pair, so switching backends does not disturb open handles. Creating or updating
// an effect first passes through playable, which replaces square waves, and in the system backend
// then through translate, which fills SDL's effect structure. The handle does not own its backend,
// which must outlive it.
struct haptic_t {
    haptic_backend_t* backend;
    void* device;
};

namespace {

// Scales -10000..10000 to SDL's signed 16 bits, with the product in 64 bits because 10000 * 32767
// leaves little room in 32. A level of 5000 gives 16383, and 12000 gives 39320, which is held at
// 32767. The lower limit is -32767, not -32768, so playable can negate any result without leaving
// the type.
Sint16 level16(int32_t level)
{
    int32_t value = int32_t(int64_t(level) * 32767 / 10000);
    return Sint16(value < -32767 ? -32767 : (value > 32767 ? 32767 : value));
}

// Scales 0..10000 to the full unsigned 16 bits: 5000 gives 32767 and 10000 gives 65535. Negative
// input counts as 0. The dead band of condition effects goes through here too.
Uint16 saturation16(int32_t level)
{
    int32_t value = int32_t(int64_t(level < 0 ? 0 : level) * 65535 / 10000);
    return Uint16(value > 65535 ? 65535 : value);
}

// An unset length means endless play here, while SDL has its own marker for that, so 0 must not
// reach SDL as a plain number.
Uint32 length_of(uint32_t ms)
{
    return ms == 0 ? SDL_HAPTIC_INFINITY : ms;
}

// The system's force feedback.
class sdl_backend_t : public haptic_backend_t {
public:
    void* open(input_device_t* joystick) override
    {
        // A device that is not a joystick has a null SDL handle and stops here, before the haptic
        // subsystem is started.
        if (!joystick || !joystick->joystick || SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0)
            return nullptr;
        // SDL answers 1 for yes, 0 for no and -1 for an error, so comparing with 1 turns away both
        // other answers.
        if (SDL_JoystickIsHaptic(joystick->joystick) != 1)
            return nullptr;
        return SDL_HapticOpenFromJoystick(joystick->joystick);
    }
    void close(void* haptic) override { SDL_HapticClose(static_cast<SDL_Haptic*>(haptic)); }
    uint32_t supported(void* haptic) override
    {
        unsigned int query = SDL_HapticQuery(static_cast<SDL_Haptic*>(haptic));
        // SDL's flags and haptic_type_t number the types differently, so each bit is mapped by
        // hand: sine is the fourth enumerator and becomes 1 << 3, that is 8. Square has no entry,
        // since haptic_supported derives it. SDL's query also reports features that are not effect
        // types, and those find no entry and drop out.
        struct {
            unsigned int flag;
            haptic_type_t type;
        } map[] = {{SDL_HAPTIC_CONSTANT, haptic_type_t::constant},   {SDL_HAPTIC_RAMP, haptic_type_t::ramp},
                   {SDL_HAPTIC_SINE, haptic_type_t::sine},           {SDL_HAPTIC_TRIANGLE, haptic_type_t::triangle},
                   {SDL_HAPTIC_SAWTOOTHUP, haptic_type_t::sawtooth_up},
                   {SDL_HAPTIC_SAWTOOTHDOWN, haptic_type_t::sawtooth_down},
                   {SDL_HAPTIC_SPRING, haptic_type_t::spring},       {SDL_HAPTIC_DAMPER, haptic_type_t::damper},
                   {SDL_HAPTIC_INERTIA, haptic_type_t::inertia},     {SDL_HAPTIC_FRICTION, haptic_type_t::friction},
                   {SDL_HAPTIC_CUSTOM, haptic_type_t::custom}};
        uint32_t bits = 0;
        for (const auto& entry : map)
            if (query & entry.flag)
                bits |= haptic_bit(entry.type);
        return bits;
    }
    int axes(void* haptic) override { return SDL_HapticNumAxes(static_cast<SDL_Haptic*>(haptic)); }
    int create(void* haptic, const haptic_effect_t& effect) override
    {
        SDL_HapticEffect native;
        // Fails for a type without an SDL counterpart here. Square is one, so it must have gone
        // through playable before it arrives.
        if (!translate(effect, native))
            return -1;
        return SDL_HapticNewEffect(static_cast<SDL_Haptic*>(haptic), &native);
    }
    bool update(void* haptic, int id, const haptic_effect_t& effect) override
    {
        SDL_HapticEffect native;
        // SDL refuses to change the type of an existing effect, so an update has to translate to
        // the same SDL type as the create did.
        return translate(effect, native) && SDL_HapticUpdateEffect(static_cast<SDL_Haptic*>(haptic), id, &native) == 0;
    }
    bool run(void* haptic, int id, uint32_t iterations) override
    {
        return SDL_HapticRunEffect(static_cast<SDL_Haptic*>(haptic), id, iterations) == 0;
    }
    bool stop(void* haptic, int id) override { return SDL_HapticStopEffect(static_cast<SDL_Haptic*>(haptic), id) == 0; }
    void destroy(void* haptic, int id) override { SDL_HapticDestroyEffect(static_cast<SDL_Haptic*>(haptic), id); }

private:
    // Fills the member of SDL's effect union that belongs to the type. Each case may write only
    // its own member, because the members share storage. Returns false for square, count and
    // unknown values.
    static bool translate(const haptic_effect_t& in, SDL_HapticEffect& out)
    {
        // Clearing the whole union leaves delay, trigger button and envelope at 0, as no case sets
        // them.
        SDL_zero(out);
        SDL_HapticDirection direction;
        SDL_zero(direction);
        direction.type = SDL_HAPTIC_CARTESIAN;
        direction.dir[0] = in.direction[0];
        direction.dir[1] = in.direction[1];
        switch (in.type) {
        case haptic_type_t::constant:
            out.type = SDL_HAPTIC_CONSTANT;
            out.constant.direction = direction;
            out.constant.length = length_of(in.length_ms);
            out.constant.level = level16(in.level);
            return true;
        case haptic_type_t::ramp:
            out.type = SDL_HAPTIC_RAMP;
            out.ramp.direction = direction;
            out.ramp.length = length_of(in.length_ms);
            out.ramp.start = level16(in.start);
            out.ramp.end = level16(in.end);
            return true;
        case haptic_type_t::sine:
        case haptic_type_t::triangle:
        case haptic_type_t::sawtooth_up:
        case haptic_type_t::sawtooth_down:
            out.type = in.type == haptic_type_t::sine       ? SDL_HAPTIC_SINE
                       : in.type == haptic_type_t::triangle ? SDL_HAPTIC_TRIANGLE
                       : in.type == haptic_type_t::sawtooth_up ? SDL_HAPTIC_SAWTOOTHUP
                                                               : SDL_HAPTIC_SAWTOOTHDOWN;
            out.periodic.direction = direction;
            out.periodic.length = length_of(in.length_ms);
            // The SDL field has 16 bits, so longer periods are held at 65535; a bare cast would
            // turn 70000 into 4464.
            out.periodic.period = Uint16(in.period_ms > 65535 ? 65535 : in.period_ms);
            out.periodic.magnitude = level16(in.level);
            out.periodic.offset = level16(in.offset);
            // The remainder of a negative number is negative in C++, hence the added turn: -9000
            // becomes 27000, and 45000 becomes 9000. The result is below 36000 and fits 16 bits.
            out.periodic.phase = Uint16(((in.phase % 36000) + 36000) % 36000);
            return true;
        case haptic_type_t::spring:
        case haptic_type_t::damper:
        case haptic_type_t::inertia:
        case haptic_type_t::friction:
            out.type = in.type == haptic_type_t::spring    ? SDL_HAPTIC_SPRING
                       : in.type == haptic_type_t::damper  ? SDL_HAPTIC_DAMPER
                       : in.type == haptic_type_t::inertia ? SDL_HAPTIC_INERTIA
                                                           : SDL_HAPTIC_FRICTION;
            out.condition.length = length_of(in.length_ms);
            // SDL keeps condition values for three axes, while the effect holds one set, so every
            // axis gets the same. The direction is left out for these types.
            for (int axis = 0; axis < 3; ++axis) {
                out.condition.right_sat[axis] = saturation16(in.positive_saturation);
                out.condition.left_sat[axis] = saturation16(in.negative_saturation);
                out.condition.right_coeff[axis] = level16(in.positive_coefficient);
                out.condition.left_coeff[axis] = level16(in.negative_coefficient);
                out.condition.deadband[axis] = saturation16(in.dead_band);
                out.condition.center[axis] = level16(in.offset);
            }
            return true;
        case haptic_type_t::custom:
            out.type = SDL_HAPTIC_CUSTOM;
            out.custom.direction = direction;
            out.custom.length = length_of(in.length_ms);
            // One channel of two samples makes one cycle of the wave. The samples are passed on as
            // they are, without level16, so they must already be on the 16-bit scale.
            out.custom.channels = 1;
            out.custom.period = Uint16(in.period_ms > 65535 ? 65535 : in.period_ms);
            out.custom.samples = 2;
            // Points into the caller's effect instead of copying, so that effect must stay alive
            // during the SDL call. For a square wave it is the temporary from playable, which
            // lasts to the end of the full expression in haptic_create or haptic_update.
            out.custom.data = reinterpret_cast<Uint16*>(const_cast<int16_t*>(in.samples));
            return true;
        default: return false;
        }
    }
};

sdl_backend_t system_backend;
// Read only by haptic_open; open handles use their own pointer.
haptic_backend_t* current_backend = &system_backend;

// The square wave: half a period at +level, half at -level, where custom waves play; a
// sine of the same level and period elsewhere.
haptic_effect_t playable(const haptic_t* haptic, const haptic_effect_t& effect)
{
    haptic_effect_t out = effect;
    if (effect.type != haptic_type_t::square)
        return out;
    if (haptic->backend->supported(haptic->device) & haptic_bit(haptic_type_t::custom)) {
        out.type = haptic_type_t::custom;
        // Level 5000 with a period of 20 ms becomes the samples 16383 and -16383 at 10 ms each. An
        // odd period loses a millisecond in the halving: 25 gives 12.
        out.samples[0] = level16(effect.level);
        out.samples[1] = Sint16(-out.samples[0]);
        // Each sample lasts half the period.
        out.period_ms = effect.period_ms / 2;
    } else {
        out.type = haptic_type_t::sine;
    }
    return out;
}

}  // namespace

void haptic_set_backend(haptic_backend_t* backend)
{
    current_backend = backend ? backend : &system_backend;
}

haptic_t* haptic_open(input_device_t* joystick)
{
    // The device comes first, so a joystick without force feedback costs no allocation. If the
    // record then cannot be allocated, the device is closed again by the backend that opened it.
    void* device = current_backend->open(joystick);
    if (!device)
        return nullptr;
    haptic_t* haptic = new (std::nothrow) haptic_t{current_backend, device};
    if (!haptic)
        current_backend->close(device);
    return haptic;
}

void haptic_close(haptic_t* haptic)
{
    if (!haptic)
        return;
    // The backend and device pointers live in the record, so the device is closed before the
    // record is deleted.
    haptic->backend->close(haptic->device);
    delete haptic;
}

uint32_t haptic_supported(const haptic_t* haptic)
{
    if (!haptic)
        return 0;
    uint32_t bits = haptic->backend->supported(haptic->device);
    // Mirrors the choice in playable: a device reporting only sine, bit 8, yields 12 with the
    // square bit 4 added. Change the two together.
    if (bits & (haptic_bit(haptic_type_t::custom) | haptic_bit(haptic_type_t::sine)))
        bits |= haptic_bit(haptic_type_t::square);
    return bits;
}

int haptic_axes(const haptic_t* haptic)
{
    return haptic ? haptic->backend->axes(haptic->device) : 0;
}

int haptic_create(haptic_t* haptic, const haptic_effect_t& effect)
{
    // The null check comes before playable, which reads the handle unchecked.
    return haptic ? haptic->backend->create(haptic->device, playable(haptic, effect)) : -1;
}

bool haptic_update(haptic_t* haptic, int id, const haptic_effect_t& effect)
{
    return haptic && haptic->backend->update(haptic->device, id, playable(haptic, effect));
}

bool haptic_run(haptic_t* haptic, int id, uint32_t iterations)
{
    return haptic && haptic->backend->run(haptic->device, id, iterations);
}

bool haptic_stop(haptic_t* haptic, int id)
{
    return haptic && haptic->backend->stop(haptic->device, id);
}

void haptic_destroy(haptic_t* haptic, int id)
{
    if (haptic)
        haptic->backend->destroy(haptic->device, id);
}

}  // namespace plat
