// system service tests: frame clock clamp, message history ring, hardware device table
#include <string>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/messages.h"
#include "mvcore/timers/timers.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/hw/hw_device.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

uint64_t fake_usec = 0;
// The timer source is a plain function pointer without an argument for data, so the time it
// returns has to be a global variable.
uint64_t read_fake() { return fake_usec; }

class sys_test_t : public host_test_t {
protected:
    void TearDown() override
    {
        // The sources are reset before the base class shuts the host down, so neither that nor a
        // later test reads the fake clock.
        tmr_set_sources(nullptr, nullptr);
        host_test_t::TearDown();
    }
};

TEST_F(sys_test_t, frame_delta_is_clamped_to_a_tenth_of_a_second_and_never_negative)
{
    fake_usec = 1000000;
    tmr_set_sources(read_fake, nullptr);
    // The first frame takes the starting point of 1 second, against which the next step is
    // measured.
    sys_frame();
    double start = sys_get_time();
    struct step_t {
        int64_t advance_usec;
        float delta;
    } steps[] = {{20000, 0.02f}, {2000000, 0.1f}, {-500000, 0.0f}, {100000, 0.1f}};
    double total = 0;
    for (const step_t& step : steps) {
        // A negative step becomes a large unsigned number, and the addition wraps around to the
        // smaller time intended.
        fake_usec += step.advance_usec;
        sys_frame();
        EXPECT_FLOAT_EQ(sys_get_lastdelta(), step.delta);
        total += step.delta;
    }
    // The clock adds up the clamped steps, 0.02 + 0.1 + 0 + 0.1 = 0.22 seconds, and not the 1.62
    // that passed on the source.
    EXPECT_NEAR(sys_get_time() - start, total, 1e-6);
}

TEST_F(sys_test_t, sys_frame_before_startup_is_reported)
{
    sys_shutdown();
    sys_frame();
    EXPECT_TRUE(m_messages.has("[sys] sys not initialised!"));
    // Started again because TearDown expects a running system.
    sys_startup();
    process_terminate_all();  // the second "init"
}

TEST_F(sys_test_t, message_history_keeps_the_last_256_messages)
{
    EXPECT_EQ(message_history_count(), 0);
    host_log_open("", 0);
    for (int i = 0; i < 300; ++i)
        (i % 2 ? warning : message)("entry %d", i);
    verbose("last");
    EXPECT_EQ(message_history_count(), 256);
    EXPECT_STREQ(message_history_get(0).text, "last");
    EXPECT_EQ(message_history_get(0).type, 2);
    EXPECT_STREQ(message_history_get(1).text, "entry 299");
    EXPECT_EQ(message_history_get(1).type, 1);
    // Index 0 is the newest of 301 messages. After "last", index n holds entry 300 - n, so the
    // oldest one kept, at 255, is entry 45.
    EXPECT_STREQ(message_history_get(255).text, "entry 45");
    // An index past the end gives an empty text instead of a failure.
    EXPECT_STREQ(message_history_get(256).text, "");
    host_log_close();
    EXPECT_EQ(message_history_count(), 0);
}

TEST_F(sys_test_t, version_and_random_numbers)
{
    sys_init();
    int32_t kind = 0;
    int32_t major = 0;
    sys_version(&kind, nullptr, &major);
    EXPECT_EQ(kind, 1);
    EXPECT_NE(major, 666);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(std::string(sys_get_system_string()).rfind("Linux (version ", 0), 0u);
    cvar_t* info = cvar_get("sys_info");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->get_text(), sys_get_system_string());
    for (int i = 0; i < 100; ++i) {
        float r = sys_rand();
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
}

struct test_device_t : hw_device_t {
    test_device_t(const char* device_name, bool present) : present(present) { name = device_name; }
    bool detect() override { return present; }
    void handler() override { ++frames; }
    bool present;
    unsigned frames = 0;
};

TEST_F(sys_test_t, hardware_devices_are_driven_while_running)
{
    test_device_t a("a", true), b("b", false), c("c", true);
    // The result is the number of devices in the table. "b" is counted too, although it was not
    // detected.
    EXPECT_EQ(hw_device_insert(&a), 1u);
    EXPECT_EQ(hw_device_insert(&b), 2u);
    EXPECT_TRUE(m_messages.has("[hw] device b not detected...", message_t::WARNING));
    EXPECT_EQ(hw_device_insert(&c), 3u);
    EXPECT_FALSE(b.detected);
    a.state = HW_DEVICE_RUNNING;
    c.state = HW_DEVICE_RUNNING;
    host_frame();
    hw_suspend(&c);
    EXPECT_EQ(c.state, HW_DEVICE_SUSPENDED);
    host_frame();
    hw_revive(&c);
    host_frame();
    EXPECT_EQ(a.frames, 3u);
    EXPECT_EQ(b.frames, 0u);
    // "c" missed the one frame in which it was suspended; "a" ran in all three.
    EXPECT_EQ(c.frames, 2u);

    EXPECT_EQ(hw_device_remove(&a), 0u);
    // The last entry fills the gap. Had the others moved down by one, "b" would be at index 0.
    EXPECT_EQ(hw_device_get(0), &c);
    EXPECT_EQ(hw_device_count(), 2u);
    // A device that is no longer in the table gives the count, 2, where a removed one gives its
    // former index.
    EXPECT_EQ(hw_device_remove(&a), 2u);
    // The devices live on the stack, so the table must let go of them before the test returns.
    hw_device_remove(&b);
    hw_device_remove(&c);
}

}  // namespace
