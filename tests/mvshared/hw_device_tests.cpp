// hardware devices: the base record's defaults and its state word
#include "mvshared/hw/hw_device.h"

#include <gtest/gtest.h>

namespace {

// Follows the state word of a bare hw_device_t through its base operations: it is 2 when fresh and
// after shutdown, 1 after suspend and 0 after revive, while handler, a failed init and a repeated
// shutdown leave it unchanged.
TEST(hw_device, fresh_device_is_not_initialised_and_not_detected)
{
    morva::hw_device_t device;
    EXPECT_EQ(device.state, 2u);
    EXPECT_EQ(device.kind, 0u);
    EXPECT_FALSE(device.detected);
    EXPECT_EQ(device.name, nullptr);
    EXPECT_FALSE(device.detect());
    EXPECT_FALSE(device.init());
    EXPECT_EQ(device.state, 2u);
}

TEST(hw_device, base_operations_keep_the_state_word)
{
    morva::hw_device_t device;
    device.suspend();
    EXPECT_EQ(device.state, 1u);
    device.revive();
    EXPECT_EQ(device.state, 0u);
    device.handler();
    EXPECT_EQ(device.state, 0u);
    device.shutdown();
    EXPECT_EQ(device.state, 2u);
    device.shutdown();
    EXPECT_EQ(device.state, 2u);
}

}  // namespace
