// hardware device table: the devices drivers insert, driven each frame while they run
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/messages.h"
#include "mvshared/hw/hw_device.h"

using namespace morva;

namespace {

// Holds the hardware devices that drivers insert and calls the handler of each running one once a
// frame. The state field links the parts: hw_suspend and hw_revive write it, and hw_device_frame
// reads it to choose whom to call. The table stores plain pointers, so a device has to be removed
// before it is destroyed.
constexpr uint32_t HW_DEVICES_MAX = 32;

hw_device_t* devices[HW_DEVICES_MAX];
uint32_t device_count = 0;

}  // namespace

uint32_t hw_device_insert(hw_device_t* device)
{
    if (!device)
        return device_count;
    if (device_count >= HW_DEVICES_MAX) {
        error("[hw] device table full - device %s not inserted", device->name ? device->name : "");
        return device_count;
    }
    // Detection informs but does not filter: an undetected device is inserted too, with a warning.
    // Success shows as a count one higher than before the call.
    device->detected = device->detect();
    if (!device->detected)
        warning("[hw] device %s not detected...", device->name ? device->name : "");
    devices[device_count++] = device;
    return device_count;
}

uint32_t hw_device_remove(hw_device_t* device)
{
    for (uint32_t i = 0; i < device_count; ++i) {
        if (devices[i] == device) {
            // The last device fills the hole, so order is not kept: removing A from A, B, C leaves
            // C, B and returns 0. An unknown device returns the unchanged count, so compare the
            // result with the count taken before the call.
            devices[i] = devices[--device_count];
            devices[device_count] = nullptr;
            return i;
        }
    }
    return device_count;
}

uint32_t hw_device_count()
{
    return device_count;
}

hw_device_t* hw_device_get(uint32_t index)
{
    return index < device_count ? devices[index] : nullptr;
}

bool hw_init(hw_device_t* device)
{
    return device ? device->init() : false;
}

void hw_shutdown(hw_device_t* device)
{
    if (device)
        device->shutdown();
}

void hw_suspend(hw_device_t* device)
{
    if (!device)
        return;
    device->suspend();
    // Written after the device's own suspend, which therefore still sees the old state; from here
    // on hw_device_frame skips the device.
    device->state = HW_DEVICE_SUSPENDED;
}

void hw_revive(hw_device_t* device)
{
    if (!device)
        return;
    device->revive();
    device->state = HW_DEVICE_RUNNING;
}

namespace morva {

// Each state is read just before its turn, so a handler that suspends a device further down the
// table stops it within the same frame.
void hw_device_frame()
{
    for (uint32_t i = 0; i < device_count; ++i)
        if (devices[i]->state == HW_DEVICE_RUNNING)
            devices[i]->handler();
}

}  // namespace morva
