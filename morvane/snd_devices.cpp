// sound devices of the host: choosing the device s_device names, restarting, suspending and shutting down
#include <strings.h>

#include "drivers/sndcommon/sound_device.h"
#include "host_api/host_api_exports.h"
#include "morvane/snd_host.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"

using namespace morva;

namespace {

// The kind is checked before the cast, so the loops below can pass in whatever the device table
// holds and skip the nulls.
sound::device_t* as_sound_device(hw_device_t* device)
{
    return device && device->kind == HW_DEVICE_SOUND ? static_cast<sound::device_t*>(device) : nullptr;
}

// Closes the current device's channels, shuts it down and forgets it.
void drop_current()
{
    snd_host_state_t& s = snd_state();
    if (!s.current)
        return;
    // The channels are closed while the device is still up. Marking the device as not initialised
    // afterwards keeps snd_shutdown_devices from shutting it down a second time.
    snd_close_all_channels();
    s.current->shutdown();
    s.current->state = HW_DEVICE_NOT_INITIALISED;
    s.current = nullptr;
}

// Shuts the current device down, then brings up the one s_device names.
bool select_device()
{
    drop_current();
    snd_host_state_t& s = snd_state();
    sound::device_t* device = snd_eval_devicestring(s_device.get_text());
    if (device) {
        message("[snd] select device (%s)", device->name ? device->name : "");
        // Made current before init, so code that runs during init can already find it through
        // snd_device_current. A failed init takes it back, and no other device is tried.
        s.current = device;
        if (!device->init())
            s.current = nullptr;
    }
    if (!s.current) {
        message("[snd] select device = NULL");
        return false;
    }
    return true;
}

}  // namespace

bool snd_init_devices()
{
    return select_device();
}

bool snd_restart()
{
    snd_host_state_t& s = snd_state();
    // With no device running there is nothing to restart, so this becomes a fresh selection.
    if (!s.current)
        return select_device();
    snd_close_all_channels();
    const char* wanted = s_device.get_text();
    // An unchanged name, compared without regard to case, restarts the device in place. A
    // different name goes through select_device, which shuts the old device down first.
    if (s.current->name && strcasecmp(s.current->name, wanted) == 0) {
        if (!s.current->restart()) {
            // Forgetting the device sends the next snd_restart through a full selection.
            s.current = nullptr;
            return false;
        }
        return true;
    }
    return select_device();
}

void snd_device_shutdown()
{
    drop_current();
}

void snd_shutdown_devices()
{
    // Units must not keep channels of a device that goes away.
    snd_close_all_channels();
    // Goes through the whole device table and not just the current device, so another sound device
    // that is still up is shut down too.
    for (uint32_t i = 0; i < hw_device_count(); ++i) {
        sound::device_t* device = as_sound_device(hw_device_get(i));
        if (device && device->state != HW_DEVICE_NOT_INITIALISED) {
            device->shutdown();
            device->state = HW_DEVICE_NOT_INITIALISED;
        }
    }
    snd_state().current = nullptr;
}

sound::device_t* snd_device_current()
{
    return snd_state().current;
}

int32_t snd_device_count()
{
    int32_t count = 0;
    // Devices count whether or not they were detected, which matches the numbering of
    // snd_device_get.
    for (uint32_t i = 0; i < hw_device_count(); ++i)
        if (as_sound_device(hw_device_get(i)))
            ++count;
    message("[snd] device count : %d", count);
    return count;
}

sound::device_t* snd_device_get(int32_t index)
{
    int32_t n = 0;
    for (uint32_t i = 0; i < hw_device_count(); ++i) {
        sound::device_t* device = as_sound_device(hw_device_get(i));
        // The index counts sound devices only: in a table of sound, other, sound, index 1 is the
        // third entry. A negative or too large index finds nothing and returns null.
        if (device && n++ == index)
            return device;
    }
    message("[snd] get device = NULL");
    return nullptr;
}

sound::device_t* snd_eval_devicestring(const char* name)
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < hw_device_count(); ++i) {
        sound::device_t* device = as_sound_device(hw_device_get(i));
        // Only a detected device can be chosen by name, and the first match in table order wins.
        if (device && device->detected && device->name && strcasecmp(device->name, name) == 0)
            return device;
    }
    return nullptr;
}

void snd_device_suspend()
{
    if (snd_state().current)
        hw_suspend(snd_state().current);
}

void snd_device_revive()
{
    if (snd_state().current)
        hw_revive(snd_state().current);
}

int32_t snd_device_info()
{
    return -2;
}

float snd_get_length()
{
    return 0.0f;
}
