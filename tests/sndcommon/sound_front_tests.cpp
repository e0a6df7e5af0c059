// the host's sound front end: devices, volumes, the listener, tags, sound units and their requests
#include <gtest/gtest.h>

#include <cstdlib>

#include "drivers/sndcommon/sound_report.h"
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/mm_process.h"
#include "morvane/snd_host.h"
#include "morvane/sound_unit.h"
#include "mvcore/math/placement.h"
#include "mvshared/cvar/cvar.h"
#include "tests/sndcommon/sound_fixture.h"

using namespace morva;

namespace {

// Drives the sound front end against a recording device and reads back what it did from unit
// flags, channels and the device's counters. One fixture sets up the host without choosing a
// device; the one derived from it selects the recording device and writes an effect file. A test
// asks for a sound by flag on a unit, and the request takes effect in a later frame, which updates
// the front end and the device before playing time passes. Units, devices and listener are shared
// state, so tests release what they make before the front end is torn down.
cvar_t* cvar(const char* name)
{
    return cvar_get(name);
}

void place_listener(float x)
{
    placement_t placement(vec3(x, 0, 0), quat_t(1, 0, 0, 0));
    snd_listener(&placement, nullptr);
}

}  // namespace

// The host's sound front end set up with the recording device inserted, none selected,
// and the host's "mm" process on a small pool for the engine's unit system.
class sound_host_t : public sound_test_t {
protected:
    void SetUp() override
    {
        sound_test_t::SetUp();
        // The pool is 4u << 20, or 4194304 bytes, taken with malloc and marked as heap memory for
        // the process that receives it. The process is added before snd_setup because sound units
        // live in the engine's unit system.
        mm_pool_memory_t memory;
        memory.size = 4u << 20;
        memory.memory = malloc(memory.size);
        memory.from_heap = true;
        process_add(new mm_proc_t(memory), nullptr);
        snd_setup();
        // Setting the name selects nothing yet. Selection waits for snd_init_devices, so a test
        // can still put another name here first.
        s_device.set("rec");
    }
    void TearDown() override
    {
        // Devices go down first, while the front end they serve still exists; garbage is collected
        // after the teardown so that units let go by it are included.
        snd_shutdown_devices();
        snd_teardown();
        unit_system_t::clean_garbage();
        sound_test_t::TearDown();
    }
    // One frame of sound: the host's update, then the device's per-frame work, then the
    // given time of playing.
    void frame(double seconds = 1.0 / 60.0)
    {
        // A call with 0 seconds still runs both updates, so a channel can be opened without any of
        // its sound being played.
        snd_update_state();
        hw_device_frame();
        m_device->advance(seconds);
    }
};

// The same with the recording device selected and a short effect file.
class sound_front_t : public sound_host_t {
protected:
    void SetUp() override
    {
        sound_host_t::SetUp();
        write_bytes("fx.ogg", ogg_tone(1, 8000, 8000));
        // A failed ASSERT in SetUp keeps the test body from running, so the tests below can rely
        // on a selected device.
        ASSERT_TRUE(snd_init_devices());
    }
    void TearDown() override
    {
        // Units are released while the front end is still up; the base TearDown then closes it.
        for (sound_u* unit : m_units)
            unit->release_owned();
        sound_host_t::TearDown();
    }
    // A unit owned by the test, asked to play.
    sound_u* requested(uint32_t flags, int32_t tag = -1, const char* file = "/fx.ogg")
    {
        sound_u* unit = _snd_create(file, flags, tag);
        EXPECT_NE(unit, nullptr);
        // The added reference keeps the pointer usable for the checks after the sound has ended or
        // its device has gone.
        unit->add_ref();
        unit->flags |= SOUND_REQUESTED;
        m_units.push_back(unit);
        return unit;
    }
    // TearDown releases what is listed here, so a test must not call release_owned on these units
    // itself.
    std::vector<sound_u*> m_units;
};

TEST_F(sound_front_t, device_selection_by_name_and_restart)
{
    EXPECT_EQ(snd_device_current(), m_device);
    EXPECT_TRUE(m_messages.has("[snd] select device (rec)", message_t::MESSAGE));
    // The lookup ignores case: "REC" finds the device inserted as "rec".
    EXPECT_EQ(snd_eval_devicestring("REC"), m_device);
    EXPECT_EQ(snd_device_count(), 1);
    EXPECT_EQ(snd_device_get(0), m_device);
    EXPECT_EQ(snd_device_get(1), nullptr);

    // Unchanged name: the device restarts in place.
    sound_u* unit = requested(0);
    frame();
    ASSERT_NE(unit->channel, nullptr);
    EXPECT_TRUE(snd_restart());
    EXPECT_EQ(m_device->restarts, 1u);
    // The first init came from SetUp and the second from this restart. Channels and buffers do not
    // survive it, so the unit has no channel until a later frame.
    EXPECT_EQ(m_device->inits, 2u);
    EXPECT_EQ(unit->channel, nullptr);
    EXPECT_EQ(m_device->buffer_count(), 0u);

    // Another name: the device is shut down and the other one selected.
    rec_device_t other("other");
    // This device is a local object, so it must be shut down and taken out of the device list
    // before the test returns.
    hw_device_insert(&other);
    s_device.set("other");
    EXPECT_TRUE(snd_restart());
    EXPECT_EQ(snd_device_current(), &other);
    EXPECT_EQ(m_device->state, HW_DEVICE_NOT_INITIALISED);
    EXPECT_EQ(m_device->restarts, 1u);
    // The unit's request outlives the change of device, so one frame is enough to open it on the
    // new one.
    frame();
    EXPECT_NE(unit->channel, nullptr);
    snd_device_shutdown();
    EXPECT_EQ(unit->channel, nullptr);
    EXPECT_EQ(snd_device_current(), nullptr);
    hw_device_remove(&other);
}

TEST_F(sound_front_t, volumes_are_clamped_and_bad_text_is_refused)
{
    // An out-of-range number is accepted and clamped where the volume is read, while the variable
    // keeps its text "2". Text that is no number is refused and changes neither.
    EXPECT_TRUE(cvar("s_music_volume")->set("2"));
    EXPECT_FLOAT_EQ(snd_get_music_volume(), 1.0f);
    EXPECT_FALSE(cvar("s_music_volume")->set("abc"));
    EXPECT_FLOAT_EQ(snd_get_music_volume(), 1.0f);
    EXPECT_STREQ(cvar("s_music_volume")->get_text(), "2");

    // The effect volume reaches a playing effect as a gain.
    sound_u* unit = requested(0);
    frame();
    ASSERT_NE(unit->channel, nullptr);
    EXPECT_EQ(static_cast<rec_channel_t*>(unit->channel)->volume, 0);
    EXPECT_TRUE(cvar("s_sfx_volume")->set("0.5"));
    EXPECT_TRUE(cvar("s_sfx_volume")->set("-3"));
    EXPECT_FLOAT_EQ(snd_get_sfx_volume(), 0.0f);
    EXPECT_TRUE(cvar("s_sfx_volume")->set("0.5"));
    frame();
    // The device takes hundredths of a decibel: 20 * log10(0.5) is about -6.02 dB, hence -602, and
    // full volume is 0.
    EXPECT_EQ(static_cast<rec_channel_t*>(unit->channel)->volume, -602);
}

TEST_F(sound_front_t, new_units_take_the_default_distances)
{
    sound_u* unit = requested(SOUND_POSITIONAL);
    EXPECT_FLOAT_EQ(unit->attributes.min_distance, 6.0f);
    EXPECT_FLOAT_EQ(unit->attributes.max_distance, 666.0f);
    EXPECT_EQ(unit->flags & SOUND_SEND_ATTRIBUTES, SOUND_SEND_ATTRIBUTES);
    // Defaults are taken when a unit is created, so this call has to come before the second unit
    // is made.
    snd_def_mm_distances(2.0f, 50.0f);
    sound_u* later = requested(0);
    EXPECT_FLOAT_EQ(later->attributes.min_distance, 2.0f);
    EXPECT_FLOAT_EQ(later->attributes.max_distance, 50.0f);
}

TEST_F(sound_front_t, positional_sound_is_heard_only_within_its_maximum_distance)
{
    // The unit keeps the default maximum of 666, so 700 is out of reach and 600 within it. Being
    // persistent lets the request wait for the listener to come closer.
    sound_u* unit = requested(SOUND_POSITIONAL | SOUND_PERSISTENT);
    place_listener(700);
    frame();
    EXPECT_EQ(unit->channel, nullptr);
    EXPECT_EQ(unit->flags & SOUND_PLAYING, 0u);
    place_listener(600);
    frame();
    EXPECT_NE(unit->channel, nullptr);
    EXPECT_EQ(unit->flags & SOUND_PLAYING, SOUND_PLAYING);
}

TEST_F(sound_front_t, disabled_effects_drop_requests_unless_persistent)
{
    // The switch governs effects but not music. A plain request is dropped for good, so turning
    // effects on again brings back the persistent unit alone.
    cvar("s_sfx_enabled")->set("0");
    sound_u* plain = requested(0);
    sound_u* persistent = requested(SOUND_PERSISTENT);
    sound_u* music = requested(SOUND_MUSIC);
    frame();
    EXPECT_EQ(plain->flags & SOUND_REQUESTED, 0u);
    EXPECT_EQ(persistent->flags & SOUND_REQUESTED, SOUND_REQUESTED);
    EXPECT_EQ(persistent->channel, nullptr);
    EXPECT_NE(music->channel, nullptr);
    cvar("s_sfx_enabled")->set("1");
    frame();
    EXPECT_EQ(plain->channel, nullptr);
    EXPECT_NE(persistent->channel, nullptr);
}

TEST_F(sound_front_t, current_tag_mutes_other_tags_but_not_tag_minus_one)
{
    sound_u* five = requested(0, 5);
    sound_u* three = requested(0, 3);
    sound_u* any = requested(0, -1);
    EXPECT_EQ(five->flags & SOUND_TAG_MUTED, SOUND_TAG_MUTED);  // the current tag is -1 at first
    // Mute flags change at once, without a frame. A unit is muted when its tag is neither -1 nor
    // the current one, so tag 5 becomes audible and tag 3 stays muted.
    snd_set_current_tag(5);
    EXPECT_EQ(five->flags & SOUND_TAG_MUTED, 0u);
    EXPECT_EQ(three->flags & SOUND_TAG_MUTED, SOUND_TAG_MUTED);
    EXPECT_EQ(any->flags & SOUND_TAG_MUTED, 0u);
    frame();
    EXPECT_NE(five->channel, nullptr);
    EXPECT_EQ(three->channel, nullptr);
    EXPECT_NE(any->channel, nullptr);
    // A unit made now under another tag starts muted.
    sound_u* later = requested(0, 7);
    EXPECT_EQ(later->flags & SOUND_TAG_MUTED, SOUND_TAG_MUTED);
}

TEST_F(sound_front_t, one_shot_is_dropped_after_it_ends)
{
    sound_u* unit = _snd_create_oneshot("/fx.ogg", SOUND_REQUESTED, -1);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->flags & SOUND_RELEASED, SOUND_RELEASED);
    ASSERT_TRUE(unit->add_ref());  // the test watches it without owning it
    frame();
    ASSERT_NE(unit->channel, nullptr);
    // The loop gives up after 120 steps of 0.05, six seconds of playing, so a unit that fails to
    // end cannot hang the test.
    for (int i = 0; i < 120 && unit->is_alive(); ++i)
        frame(0.05);
    EXPECT_FALSE(unit->is_alive());
    EXPECT_EQ(snd_state().released_first, nullptr);
    EXPECT_EQ(snd_state().units_first, nullptr);
    EXPECT_EQ(m_device->buffer_count(), 0u);
    // This must be the last use of the unit: it is not in m_units, and the test's reference is
    // what kept it readable.
    unit->release_ref();
}

TEST_F(sound_front_t, streamed_file_is_played_to_its_last_byte)
{
    std::vector<uint8_t> file = ogg_tone(1, 8000, 8000 * 3, 300.0f);
    write_bytes("music.ogg", file);
    std::vector<uint8_t> reference = ogg_decode_all(file);
    sound_u* unit = requested(sound::SOUND_STREAMED | SOUND_MUSIC, -1, "/music.ogg");
    // No time passes in this frame, so the channel is open before the first byte is heard. The
    // loop below allows ten seconds for a three-second file.
    frame(0);
    ASSERT_NE(unit->channel, nullptr);
    for (int i = 0; i < 600 && unit->channel; ++i)
        frame(1.0 / 60.0);
    EXPECT_EQ(unit->flags & SOUND_REQUESTED, 0u);
    EXPECT_EQ(unit->channel, nullptr);
    // Everything of the file was heard, its last second included, before the end.
    const std::vector<uint8_t>& heard = m_device->closed_heard;
    ASSERT_GE(heard.size(), reference.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), heard.begin()));
    // Trailing silence may last less than a quarter of a second: 8000 / 4 samples of 2 bytes, or
    // 4000 bytes.
    EXPECT_LT(heard.size(), reference.size() + 8000 / 4 * 2);
}

TEST_F(sound_front_t, sound_that_cannot_open_is_retried_and_reported_once)
{
    write_file("text.ogg", "not a sound at all");
    sound_u* bad = requested(0, -1, "/text.ogg");
    sound_u* missing = requested(0, -1, "/nothing.ogg");
    frame();
    // The count after the first attempt is the baseline, since one failed open may mention the
    // file more than once. The four retries must add nothing to it.
    size_t missing_reports = m_messages.count_of("nothing.ogg");
    EXPECT_GE(missing_reports, 1u);
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_EQ(m_messages.count_of("[ogg] File format not recognised."), 1u);
    EXPECT_EQ(m_messages.count_of("nothing.ogg"), missing_reports);
    EXPECT_EQ(bad->flags & SOUND_REQUESTED, SOUND_REQUESTED);
    EXPECT_EQ(bad->channel, nullptr);
    EXPECT_EQ(missing->channel, nullptr);
    // Once the file is good it opens on the next retry.
    write_bytes("nothing.ogg", ogg_tone(1, 8000, 800));
    frame();
    EXPECT_NE(missing->channel, nullptr);
    // Reports must be audible again after the quiet retries, or later errors would be lost.
    EXPECT_FALSE(sound::reports_muted());
}

TEST_F(sound_front_t, finish_reports_units_left_undestroyed)
{
    requested(0);
    sound_u* shot = _snd_create_oneshot("/fx.ogg", 0, -1);
    ASSERT_NE(shot, nullptr);
    // Two units are alive at this call, yet the message comes once and the list of released units
    // ends up empty.
    snd_finish();
    EXPECT_EQ(m_messages.count_of("undestroyed sound unit in snd_finish - BUG!"), 1u);
    EXPECT_EQ(snd_state().released_first, nullptr);
}

TEST_F(sound_host_t, host_without_a_sound_device_plays_nothing_harmlessly)
{
    // No device of this name is inserted, so selection ends with none. The calls below must all
    // cope with that, and a restart fails because the name still matches nothing.
    s_device.set("dsdrv");
    EXPECT_FALSE(snd_init_devices());
    EXPECT_TRUE(m_messages.has("[snd] select device = NULL", message_t::MESSAGE));
    EXPECT_EQ(snd_device_current(), nullptr);
    sound_u* unit = _snd_create("/none.ogg", SOUND_REQUESTED, -1);
    ASSERT_NE(unit, nullptr);
    unit->add_ref();
    snd_update_state();
    snd_enforce_attributes();
    snd_device_suspend();
    snd_device_revive();
    EXPECT_EQ(unit->channel, nullptr);
    EXPECT_FALSE(snd_restart());
    // The base fixture keeps no list of units, so the test releases its own.
    unit->release_owned();
}
