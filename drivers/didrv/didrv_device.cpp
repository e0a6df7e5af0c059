// input driver device: start-up and shutdown, activation, joystick set-up, dead zones and names
#include "drivers/didrv/didrv_device.h"

#include <cstdio>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "host_api/oswindow.h"
#include "mvcore/messages.h"
#include "mvshared/process/vprocess.h"
#include "platform/input/input.h"
#include "platform/input/input_haptic.h"

namespace morva {

namespace {

// Scaled by 10000 in joy_set_dead_zone, so each present axis starts with a zone of 9000.
constexpr float INIT_DEAD_ZONE = 0.9f;
const char* const UNKNOWN_AXIS = "Unknown axis";
// System kind and major version of the one system the driver refuses.
constexpr int32_t REFUSED_SYSTEM_KIND = 5;
// Kind 5 with major 4 is refused, kind 5 with major 5 is accepted, and other kinds pass whatever
// their version.
constexpr int32_t REFUSED_BELOW_MAJOR = 5;

// Text that does not fit is cut and still terminated: "no axis" into a buffer of 4 leaves "no "
// and the terminator. A null buffer or a size of zero or less writes nothing.
void copy_text(char* out, int32_t size, const char* text)
{
    if (!out || size <= 0)
        return;
    snprintf(out, size_t(size), "%s", text);
}

}  // namespace

// The record is made on the first call and outlives the device objects, so everything stored in it
// is common to all callers.
didrv_shared_t& didrv_shared()
{
    static didrv_shared_t shared;
    return shared;
}

// Wipes the joystick table, remembered dead zones and effect descriptions included. init() keeps
// those two, so they last through a suspend and revive but not through the making of a new device.
didrv_device_t::didrv_device_t(void* module, vprocess_t* guard) : m_module(module), m_guard(guard)
{
    name = "didrv";
    didrv_shared_t& shared = didrv_shared();
    memset(shared.joysticks, 0, sizeof(shared.joysticks));
    for (didrv_joystick_t& joystick : shared.joysticks) {
        for (int32_t axis = 0; axis < DIDRV_AXES; ++axis) {
            joystick.axes[axis].kind = axis;
            joystick.axes[axis].remembered = DIDRV_NO_DEAD_ZONE;
        }
        // Zero counts as a live handle (shutdown() destroys any handle >= 0), so the cleared
        // memory has to be marked with -1.
        for (didrv_effect_t& effect : joystick.effects)
            effect.handle = -1;
    }
    shared.joystick_count = 0;
}

didrv_device_t::~didrv_device_t()
{
    if (state != HW_DEVICE_NOT_INITIALISED)
        shutdown();
}

bool didrv_device_t::detect()
{
    // Without a sys_version function the zeros stay, and kind 0 is not the refused one, so the
    // device is accepted.
    int32_t kind = 0, minor = 0, major = 0;
    if (sys_version)
        sys_version(&kind, &minor, &major);
    return !(kind == REFUSED_SYSTEM_KIND && major < REFUSED_BELOW_MAJOR);
}

// Brings up the input system, then the mouse, keyboard and joysticks, and last puts back the dead
// zones and force effects kept in the joystick slots. A missing mouse, keyboard or joystick does
// not make it fail; only the input system does.
bool didrv_device_t::init()
{
    didrv_shared_t& shared = didrv_shared();
    // create_joysticks() adds bits to force_caps and counts the axes up from the present values,
    // so they must start from zero here. Effect types, descriptions and remembered zones are left
    // alone for the restoring loop below.
    for (didrv_joystick_t& joystick : shared.joysticks) {
        joystick.force_caps = 0;
        joystick.axis_count = 0;
        joystick.force_axis_count = 0;
        for (didrv_effect_t& effect : joystick.effects)
            effect.handle = -1;
        for (didrv_axis_t& axis : joystick.axes)
            snprintf(axis.name, sizeof(axis.name), "%s", UNKNOWN_AXIS);
    }
    // This return comes before the guard is locked and before the state becomes running, so there
    // is nothing to undo.
    if (!plat::input_system_init()) {
        error("[inp] cannot create direct input device (hr : 0x%x)", 0x80004005u);
        return false;
    }
    shared.system = true;
    oswindow_t* window = oswindow_get_window ? oswindow_get_window(OSWINDOW_MAIN_FOCUS) : nullptr;
    void* native = window ? window->native : nullptr;
    create_mouse(native);
    create_keyboard(native);
    create_joysticks();
    m_active = true;
    // m_holding records that this device has the lock, so a second init() without a shutdown()
    // does not lock again.
    if (m_guard && !m_holding) {
        m_guard->lock();
        m_holding = true;
    }
    state = HW_DEVICE_RUNNING;

    // Settings belong to the slot number, not to a particular joystick: what was set for slot 0
    // goes to whichever device fills slot 0 now.
    for (int32_t j = 0; j < shared.joystick_count; ++j) {
        didrv_joystick_t& joystick = shared.joysticks[j];
        plat::input_acquire(joystick.device);
        // Runs after create_joysticks() has set the initial zone, so a remembered zone replaces
        // it; axes without one keep the initial zone.
        for (int32_t axis = 0; axis < DIDRV_AXES; ++axis)
            if (joystick.axes[axis].present && joystick.axes[axis].remembered != DIDRV_NO_DEAD_ZONE)
                joy_set_dead_zone(j, joystick.axes[axis].remembered, axis, true);
        for (int32_t e = 0; e < INP_EFFECTS_MAX; ++e) {
            didrv_effect_t& effect = joystick.effects[e];
            if (!effect.type)
                continue;
            // A copy, so that change_force() gets the description as it was before the effect was
            // created again, whatever creation does to the record.
            effect_str_t saved = effect.description;
            if (create_effect_at(j, e, effect.type))
                change_force(j, e, &saved);
        }
        plat::input_acquire(joystick.device);
    }
    return true;
}

void didrv_device_t::create_mouse(void* window)
{
    didrv_shared_t& shared = didrv_shared();
    shared.mouse = plat::input_create_mouse(window, DIDRV_MOUSE_BUFFER, true);
    if (!shared.mouse) {
        error("[inp] cannot create mouse input device");
        return;
    }
    m_mouse_acquired = plat::input_acquire(shared.mouse);
}

void didrv_device_t::create_keyboard(void* window)
{
    didrv_shared_t& shared = didrv_shared();
    shared.keyboard = plat::input_create_keyboard(window, DIDRV_KEYBOARD_BUFFER);
    if (!shared.keyboard) {
        error("[inp] cannot create keyboard input device");
        return;
    }
    m_keyboard_acquired = plat::input_acquire(shared.keyboard);
}

// Works in two passes: the first opens the devices and fills the slots, the second reads axes and
// force abilities. The dead zone call at the end checks its index against joystick_count, which is
// complete by then.
void didrv_device_t::create_joysticks()
{
    didrv_shared_t& shared = didrv_shared();
    shared.joystick_count = 0;
    int32_t attached = plat::input_joystick_count();
    for (int32_t i = 0; i < attached && shared.joystick_count < DIDRV_JOYSTICKS; ++i) {
        plat::input_device_t* device = plat::input_create_joystick(i, DIDRV_JOY_BUFFER);
        if (!device)
            continue;
        // Slots are filled without gaps. If the second of three attached joysticks cannot be
        // opened, slots 0 and 1 hold the first and the third, so a slot number can differ from the
        // platform's index.
        didrv_joystick_t& joystick = shared.joysticks[shared.joystick_count++];
        joystick.device = device;
        snprintf(joystick.name, sizeof(joystick.name), "%s", plat::input_joystick_name(device));
        message("[inp] Joystick/GamePad device: \b%s", joystick.name);
        int32_t buttons = plat::input_joystick_buttons(device);
        joystick.buttons = buttons > 32 ? 32 : buttons;
    }
    for (int32_t j = 0; j < shared.joystick_count; ++j) {
        didrv_joystick_t& joystick = shared.joysticks[j];
        plat::input_acquire(joystick.device);
        plat::input_poll(joystick.device);
        joystick.haptic = plat::haptic_open(joystick.device);
        int32_t force_axes = plat::haptic_axes(joystick.haptic);
        int32_t axes = plat::input_joystick_axes(joystick.device);
        for (int32_t axis = 0; axis < axes && axis < DIDRV_AXES; ++axis) {
            didrv_axis_t& record = joystick.axes[axis];
            record.present = 1;
            // Axis values lie four bytes apart: axis 3 is found 12 bytes after axis 0.
            record.offset = plat::input_joy_axis0 + uint32_t(axis) * 4;
            snprintf(record.name, sizeof(record.name), "%s", plat::input_axis_name(axis));
            // Force axes are taken to be the first ones: with 4 axes and 2 force axes, axes 0 and
            // 1 get an actuator.
            record.actuator = axis < force_axes ? 1 : 0;
            if (record.actuator)
                ++joystick.force_axis_count;
            ++joystick.axis_count;
        }
        uint32_t supported = plat::haptic_supported(joystick.haptic);
        using plat::haptic_bit;
        using plat::haptic_type_t;
        // Set for any supported haptic type, even one that falls into none of the four groups
        // below.
        joystick.force_feedback = supported ? 1 : 0;
        if (supported & haptic_bit(haptic_type_t::constant))
            joystick.force_caps |= INP_FORCE_CONSTANT;
        if (supported & haptic_bit(haptic_type_t::ramp))
            joystick.force_caps |= INP_FORCE_RAMP;
        // One supported waveform is enough for the periodic group; the condition group below works
        // the same way.
        if (supported & (haptic_bit(haptic_type_t::square) | haptic_bit(haptic_type_t::sine) |
                         haptic_bit(haptic_type_t::triangle) | haptic_bit(haptic_type_t::sawtooth_up) |
                         haptic_bit(haptic_type_t::sawtooth_down)))
            joystick.force_caps |= INP_FORCE_PERIODIC;
        if (supported & (haptic_bit(haptic_type_t::spring) | haptic_bit(haptic_type_t::damper) |
                         haptic_bit(haptic_type_t::inertia) | haptic_bit(haptic_type_t::friction)))
            joystick.force_caps |= INP_FORCE_CONDITION;
        // Not remembered, because that would overwrite the zones init() is about to restore.
        for (int32_t axis = 0; axis < joystick.axis_count; ++axis)
            joy_set_dead_zone(j, INIT_DEAD_ZONE, axis, false);
    }
}

// Takes things down in the reverse order of their dependence: effects, then the haptic device,
// then the joystick it was opened from, and the input system last. Effect types, descriptions and
// remembered zones stay in the slots for the next init().
void didrv_device_t::shutdown()
{
    didrv_shared_t& shared = didrv_shared();
    plat::input_release(shared.mouse);
    plat::input_release(shared.keyboard);
    shared.mouse = shared.keyboard = nullptr;
    m_mouse_acquired = m_keyboard_acquired = false;
    for (int32_t j = 0; j < shared.joystick_count; ++j) {
        didrv_joystick_t& joystick = shared.joysticks[j];
        for (didrv_effect_t& effect : joystick.effects) {
            if (effect.handle >= 0) {
                plat::haptic_stop(joystick.haptic, effect.handle);
                plat::haptic_destroy(joystick.haptic, effect.handle);
            }
            effect.handle = -1;
        }
        plat::haptic_close(joystick.haptic);
        joystick.haptic = nullptr;
        plat::input_release(joystick.device);
        joystick.device = nullptr;
    }
    // From here on the joy_ methods refuse every index.
    shared.joystick_count = 0;
    if (shared.system)
        plat::input_system_shutdown();
    shared.system = false;
    // Unlocks only what this device locked in init().
    if (m_holding && m_guard) {
        m_holding = false;
        m_guard->unlock();
    }
    state = HW_DEVICE_NOT_INITIALISED;
}

// Deactivation comes first because it needs the device pointers that shutdown() clears.
void didrv_device_t::suspend()
{
    set_active(false);
    shutdown();
}

void didrv_device_t::revive()
{
    init();
    set_active(true);
}

// Switching either way also forgets the modifier keys, so a shift held at the switch does not stay
// pressed in the shared state.
void didrv_device_t::set_active(bool active)
{
    didrv_shared_t& shared = didrv_shared();
    m_active = active;
    if (!active) {
        plat::input_unacquire(shared.mouse);
        m_mouse_acquired = false;
        for (int32_t j = 0; j < shared.joystick_count; ++j)
            plat::input_unacquire(shared.joysticks[j].device);
        plat::input_unacquire(shared.keyboard);
        m_keyboard_acquired = false;
    } else {
        m_mouse_acquired = plat::input_acquire(shared.mouse);
        m_keyboard_acquired = plat::input_acquire(shared.keyboard);
    }
    shared.lshift = shared.rshift = shared.lctrl = shared.rctrl = shared.lalt = shared.ralt = false;
}

// Axis -1 means the whole joystick. The index must be below joystick_count, and a single axis must
// be present; otherwise nothing is stored or sent.
bool didrv_device_t::joy_set_dead_zone(int32_t joystick, float zone, int32_t axis, bool remember)
{
    didrv_shared_t& shared = didrv_shared();
    if (joystick < 0 || joystick >= shared.joystick_count || axis < -1 || axis >= DIDRV_AXES)
        return false;
    didrv_joystick_t& record = shared.joysticks[joystick];
    if (!record.device || (axis >= 0 && !record.axes[axis].present))
        return false;
    // Stored before the platform call, so the zone is kept for the next init() even when that call
    // fails.
    if (remember) {
        // A zone for the whole joystick is remembered for each of its axes.
        for (int32_t i = 0; i < DIDRV_AXES; ++i)
            if (record.axes[i].present && (axis == -1 || axis == i))
                record.axes[i].remembered = zone;
    }
    // The platform takes whole ten-thousandths: 0.25 becomes 2500.
    return plat::input_set_dead_zone(record.device, axis, int32_t(zone * 10000.0f));
}

// Unlike the setter it takes no -1 for the whole joystick. Zero is returned for a bad index, an
// absent axis and a failed read as well as for a real zone of zero.
float didrv_device_t::joy_get_dead_zone(int32_t joystick, int32_t axis)
{
    didrv_shared_t& shared = didrv_shared();
    if (joystick < 0 || joystick >= shared.joystick_count || axis < 0 || axis >= DIDRV_AXES)
        return 0.0f;
    didrv_joystick_t& record = shared.joysticks[joystick];
    if (!record.device || !record.axes[axis].present)
        return 0.0f;
    int32_t zone = plat::input_get_dead_zone(record.device, axis);
    if (zone < 0) {
        error("[inp] cannot read the dead zone of joystick %d axis %d", joystick, axis);
        return 0.0f;
    }
    return float(zone) / 10000.0f;
}

// On a bad index the buffer is left untouched, whereas joy_get_axis_name() writes a text even when
// it returns false.
bool didrv_device_t::joy_get_name(int32_t joystick, char* buffer, int32_t size)
{
    didrv_shared_t& shared = didrv_shared();
    if (joystick < 0 || joystick >= shared.joystick_count)
        return false;
    copy_text(buffer, size, shared.joysticks[joystick].name);
    return true;
}

bool didrv_device_t::joy_get_axis_name(int32_t joystick, int32_t axis, char* buffer, int32_t size)
{
    didrv_shared_t& shared = didrv_shared();
    if (joystick < 0 || joystick >= shared.joystick_count || axis < 0 || axis >= DIDRV_AXES) {
        copy_text(buffer, size, "no axis");
        return false;
    }
    // Presence is not checked: an axis the joystick lacks still succeeds, normally with the
    // placeholder name init() gave it.
    const char* name = shared.joysticks[joystick].axes[axis].name;
    copy_text(buffer, size, name[0] ? name : UNKNOWN_AXIS);
    return true;
}

int32_t didrv_device_t::joy_get_count()
{
    return didrv_shared().joystick_count;
}

// A result of 0 means either a bad index or a joystick with none of the four force groups.
uint8_t didrv_device_t::get_force_caps(int32_t joystick)
{
    didrv_shared_t& shared = didrv_shared();
    return joystick >= 0 && joystick < shared.joystick_count ? shared.joysticks[joystick].force_caps : 0;
}

}  // namespace morva
