// render driver base tests: drivers and devices, statistics, drawables and the software mip chain
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/gfxcommon/gfx_test_support.h"
#include "tests/gfxcommon/recording_driver.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;
using namespace morva_test;

namespace {

// Five devices are offered to a driver with room for four. The fifth must be refused with a
// message and left without a driver, so a failed registration changes neither side.
TEST(render_driver, registers_up_to_four_devices)
{
    recording_driver_t driver;
    EXPECT_EQ(driver.device_count(), 0u);
    EXPECT_STREQ(driver.short_name, "undefined");
    call_log_t log;
    std::vector<recording_device_t*> devices;
    for (int i = 0; i < 5; ++i)
        devices.push_back(new recording_device_t("d", &log));
    message_capture_t messages;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(driver.device_register(*devices[i]));
    EXPECT_FALSE(driver.device_register(*devices[4]));
    EXPECT_TRUE(messages.has("holds 4 devices already")) << messages.all();
    EXPECT_EQ(driver.device_count(), 4u);
    EXPECT_EQ(devices[2]->driver, &driver);
    EXPECT_EQ(driver.device_get(2), devices[2]);
    EXPECT_EQ(driver.device_get(4), nullptr);
    EXPECT_EQ(devices[4]->driver, nullptr);
    // The test made the devices and deletes them itself; registering does not hand over ownership.
    for (recording_device_t* d : devices)
        delete d;
}

TEST(render_device, starts_uninitialised_and_ignores_shutdown_then)
{
    call_log_t log;
    recording_device_t device("d", &log);
    EXPECT_EQ(device.kind, HW_DEVICE_RENDER);
    EXPECT_EQ(device.state, HW_DEVICE_NOT_INITIALISED);
    EXPECT_STREQ(device.driver_name(), "n/a");
    EXPECT_TRUE(device.init());
    device.shutdown();
    EXPECT_EQ(device.state, HW_DEVICE_NOT_INITIALISED);
    // Written directly, so suspend can be tried from the running state without setting a display
    // mode.
    device.state = HW_DEVICE_RUNNING;
    device.suspend();
    EXPECT_EQ(device.state, HW_DEVICE_SUSPENDED);
    // The log covers everything since the start, so the earlier shutdown and the suspend together
    // may cause just one mode_shutdown.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"d.mode_shutdown"}));
    device.shutdown();
    EXPECT_EQ(device.state, HW_DEVICE_NOT_INITIALISED);
}

TEST(render_context, current_context_and_kept_statistics)
{
    call_log_t log;
    recording_device_t device("d", &log);
    // Shares the device with the built-in context, which shows that being current belongs to a
    // context and not to its whole device.
    recording_context_t other(&device, &log);
    EXPECT_FALSE(device.context.is_current());
    EXPECT_TRUE(device.context.make_current());
    EXPECT_TRUE(device.context.is_current());
    EXPECT_FALSE(other.is_current());
    // Each counter gets a different non-zero value, so a kept one is recognisable and a cleared
    // one reads 0. Index 5, the sixth counter, keeps 100 + 5 = 105, while index 7 falls from 107
    // to 0.
    for (unsigned i = 0; i < R_CONTEXT_STATS; ++i)
        device.context.stats[i] = 100 + i;
    device.context.reset_stats();
    // Counters 6, 7, 9 and 11 (from 1) run on.
    const uint32_t expected[R_CONTEXT_STATS] = {0, 0, 0, 0, 0, 105, 106, 0, 108, 0, 110};
    for (unsigned i = 0; i < R_CONTEXT_STATS; ++i)
        EXPECT_EQ(device.context.stats[i], expected[i]) << i;
}

// The mip chain allocates its work buffer through the host's memory manager.
struct mip_test_t : gfx_host_test_t {
    // Declared before the device, which takes its address: members are built in this order and
    // destroyed in reverse, so the log outlives its user.
    call_log_t log;
    recording_device_t device{"d", &log};
    r_context_base_t& context() { return device.context; }
};

TEST_F(mip_test_t, a_column_image_averages_pairs_down_to_one_pixel)
{
    // 1 x 8 grey: each next level is the mean of neighbouring pairs.
    uint8_t pixels[8] = {0, 10, 20, 30, 40, 50, 60, 71};
    hbmp_t image = {1, 8, 1, 1, hbmp_alpha, pixels};
    // The result counts the source level too and follows from the size: heights 8, 4, 2 and 1 make
    // 4 levels.
    EXPECT_EQ(context().mip_set_ptr(&image, pixels), 4u);
    // Means are rounded down: 60 and 71 give 131 / 2 = 65. The next level works on these rounded
    // values, (5 + 25) / 2 = 15 and (45 + 65) / 2 = 55, and the last is (15 + 55) / 2 = 35.
    struct level_t {
        uint32_t width, height;
        std::vector<uint8_t> data;
    } levels[] = {{1, 4, {5, 25, 45, 65}}, {1, 2, {15, 55}}, {1, 1, {35}}};
    for (const level_t& l : levels) {
        context().mip_gen_next();
        EXPECT_EQ(context().mip_width(), l.width);
        EXPECT_EQ(context().mip_height(), l.height);
        std::vector<uint8_t> got(context().mip_data(), context().mip_data() + l.data.size());
        EXPECT_EQ(got, l.data);
    }
    EXPECT_EQ(pixels[0], 0);  // the source image is never written
    context().mip_destroy();
}

TEST_F(mip_test_t, blocks_of_four_pixels_average_per_byte)
{
    // 4 x 2 RGBA: two 2 x 2 blocks.
    uint8_t pixels[32];
    // The largest value is 31 * 4 = 124, so nothing wraps and each byte's position can be read
    // back from its value.
    for (int i = 0; i < 32; ++i)
        pixels[i] = uint8_t(i * 4);
    hbmp_t image = {4, 2, 1, 1, hbmp_rgba, pixels};
    // The levels are 4 x 2, 2 x 1 and 1 x 1. A side that has reached 1 stays there while the other
    // goes on halving.
    EXPECT_EQ(context().mip_set_ptr(&image, pixels), 3u);
    EXPECT_EQ(context().mip_row_pitch(), 16u);
    context().mip_gen_next();
    ASSERT_EQ(context().mip_width(), 2u);
    ASSERT_EQ(context().mip_height(), 1u);
    // pixel 0: bytes 0, 4 of row 0 and 16, 20 of row 1 (times 4): (0+16+64+80)/4 = 40
    EXPECT_EQ(context().mip_data()[0], 40);
    // Byte 0 of the second pixel comes from bytes 8 and 12 of row 0 and 24 and 28 of row 1, times
    // 4: 288 / 4 = 72.
    EXPECT_EQ(context().mip_data()[4], (32 + 48 + 96 + 112) / 4);
    context().mip_gen_next();
    // From 2 x 1 only two pixels are left to average, giving 112 / 2 = 56.
    EXPECT_EQ(context().mip_data()[0], (40 + 72) / 2);
    context().mip_destroy();
}

TEST_F(mip_test_t, compressed_levels_are_stepped_by_their_block_sizes)
{
    // Compressed images are stored in 4 x 4 blocks, of 8 bytes for dxt1 and 16 for dxt3 and dxt5,
    // and a smaller level still takes a whole block. So dxt1 at 8 x 8 has 4 blocks, 32 bytes, then
    // 8 for each of 4 x 4, 2 x 2 and 1 x 1. The rgb case has no blocks and shrinks to 3 bytes.
    struct case_t {
        hbmp_type_t type;
        uint32_t width, height;
        std::vector<uint32_t> sizes;  // of the first and each further level
    } cases[] = {
        {hbmp_dxt5, 4, 4, {16, 16, 16}},
        {hbmp_dxt1, 8, 8, {32, 8, 8, 8}},
        {hbmp_dxt3, 16, 4, {64, 32, 16, 16, 16}},
        {hbmp_rgb, 4, 2, {24, 6, 3}},
    };
    // The contents do not matter, as only sizes and addresses are compared. The longest chain,
    // dxt3, needs 64 + 32 + 3 * 16 = 144 bytes.
    std::vector<uint8_t> data(1024);
    for (const case_t& c : cases) {
        hbmp_t image = {uint16_t(c.width), uint16_t(c.height), 1, uint16_t(c.sizes.size()), c.type, data.data()};
        EXPECT_EQ(context().mip_set_ptr(&image, data.data()), c.sizes.size());
        const uint8_t* at = data.data();
        EXPECT_EQ(context().mip_level_size(), c.sizes[0]);
        for (size_t i = 1; i < c.sizes.size(); ++i) {
            // The size must be added before the skip, because afterwards mip_level_size describes
            // the next level. The levels lie back to back, so each starts where the one before it
            // ends.
            at += context().mip_level_size();
            context().mip_skip_next();
            EXPECT_EQ(context().mip_level_size(), c.sizes[i]) << c.type << " level " << i;
            // Skipping moves within the caller's data, whereas mip_gen_next computes new pixels
            // and leaves the source unwritten.
            EXPECT_EQ(context().mip_data(), at);
        }
        context().mip_destroy();
    }
}

}  // namespace
