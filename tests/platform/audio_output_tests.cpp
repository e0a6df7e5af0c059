// audio output: opening the sound card through the audio system, and the clean failure without one
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using plat::audio_result_t;

namespace {

// Chooses the audio system's driver for one test and restores the environment after it.
class output : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before a test changes them, so TearDown can put back what the process started with
        // and no driver choice leaks into the next test.
        save("SDL_AUDIODRIVER");
        save("SDL_DISKAUDIOFILE");
        // A writable array, since mkdtemp replaces the six X characters in place.
        char dir[] = "/tmp/audio_output_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        scratch = dir;
    }
    void TearDown() override
    {
        // The flag in value.first keeps an unset variable apart from an empty one: the first is
        // unset again, the second is set back to an empty string.
        for (auto& [name, value] : saved) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // rmdir removes only an empty folder, so the disk driver's file goes first; in tests that
        // wrote none the failed remove is ignored.
        std::remove((scratch + "/out.raw").c_str());
        rmdir(scratch.c_str());
    }
    void save(const char* name)
    {
        const char* v = getenv(name);
        // The text is copied because a later setenv may invalidate the pointer from getenv, and
        // null becomes an empty string because std::string cannot be built from null.
        saved.push_back({name, {v != nullptr, v ? v : ""}});
    }

    // Polls `done` for up to a minute; the output thread runs at the sound card's pace, and
    // later on a busy machine.
    template <typename F>
    static bool eventually(F done)
    {
        // 6000 pauses of 10 ms make the minute; the time spent in `done` comes on top.
        for (int i = 0; i < 6000; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Returns a mono buffer of constant level that is already looping. The caller releases it;
    // null means that creation failed.
    plat::audio_buffer_t* looping_tone(plat::audio_device_t* device, int16_t level)
    {
        plat::audio_format_t f;
        f.channels = 1;
        plat::audio_buffer_t* b = nullptr;
        EXPECT_EQ(device->create_buffer(f, 4410 * 2, 0, &b), audio_result_t::ok);
        if (!b)
            return nullptr;
        void *p1, *p2;
        uint32_t n1, n2;
        EXPECT_EQ(b->lock(0, b->bytes(), &p1, &n1, &p2, &n2), audio_result_t::ok);
        // n1 counts bytes, so n1 / 2 samples are written: 8820 bytes hold 4410 samples. A lock of
        // the whole buffer from offset 0 does not wrap, so the second part needs no filling.
        for (uint32_t i = 0; i < n1 / 2; ++i)
            static_cast<int16_t*>(p1)[i] = level;
        EXPECT_EQ(b->unlock(p1, n1, p2, n2), audio_result_t::ok);
        EXPECT_EQ(b->play(true), audio_result_t::ok);
        return b;
    }

    // Variable name, then whether it was set, then its value.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved;
    std::string scratch;
};

// `user` is the vector that the test handed to audio_list_devices; the " / " joint is what the
// dummy driver test searches for.
void collect(const char* description, const char* module, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(std::string(description) + " / " + module);
}

TEST_F(output, dummy_driver_lists_opens_and_pulls_frames)
{
    // Set before the first audio call, because SDL reads the variable when its audio subsystem
    // starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::string> devices;
    ASSERT_EQ(plat::audio_list_devices(collect, &devices), audio_result_t::ok);
    ASSERT_FALSE(devices.empty());
    EXPECT_NE(devices[0].find(" / dummy"), std::string::npos) << devices[0];

    plat::audio_device_t* device = nullptr;
    ASSERT_EQ(plat::audio_open_device(&device), audio_result_t::ok);
    ASSERT_NE(device, nullptr);
    plat::audio_format_t f;
    f.rate = 22050;
    f.channels = 1;
    EXPECT_EQ(device->set_primary_format(f), audio_result_t::ok);
    EXPECT_EQ(device->primary_format().rate, 22050u);
    // The sound card pulls its own frames.
    int16_t frames[4];
    // A device with a real output refuses a caller's mix, while the headless device of the other
    // audio tests is driven by exactly that call.
    EXPECT_EQ(device->mix(frames, 2), audio_result_t::bad_call);

    plat::audio_buffer_t* b = looping_tone(device, 1000);
    ASSERT_NE(b, nullptr);
    // The output thread moves the cursor, and a looping cursor can also pass through 0, so it is
    // polled until one reading is nonzero.
    EXPECT_TRUE(eventually([&] {
        uint32_t play = 0, write = 0;
        b->get_cursors(&play, &write);
        return play != 0;
    }));
    // Released in either order, the output stays valid until the last goes.
    device->release();
    EXPECT_EQ(b->status(), plat::audio_status_playing | plat::audio_status_looping);
    b->release();
}

TEST_F(output, disk_driver_receives_the_mixed_frames)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    std::string file = scratch + "/out.raw";
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    plat::audio_device_t* device = nullptr;
    ASSERT_EQ(plat::audio_open_device(&device), audio_result_t::ok);
    plat::audio_buffer_t* b = looping_tone(device, 12345);
    ASSERT_NE(b, nullptr);
    // The output runs before the buffer starts, and longer so on a loaded machine:
    // wait until the tone shows up anywhere in what was written.
    auto tone_samples = [&] {
        size_t tone = 0, n = 0;
        // Opened anew for each poll and counted from the start, so the totals of two polls never
        // add up; a file not yet created counts as 0.
        FILE* in = fopen(file.c_str(), "rb");
        if (!in)
            return tone;
        std::vector<int16_t> samples(1 << 16);
        // fread counts whole two-byte items, so half a sample at the end of a growing file is left
        // for the next poll.
        while ((n = fread(samples.data(), 2, samples.size(), in)) > 0)
            for (size_t i = 0; i < n; ++i)
                tone += samples[i] == 12345;
        fclose(in);
        return tone;
    };
    // As many samples as the buffer holds must arrive with the exact value 12345, so a mix that
    // altered the level would never pass.
    EXPECT_TRUE(eventually([&] { return tone_samples() >= 4410; }));
    b->release();
    device->release();
}

TEST_F(output, no_usable_device_is_a_reported_failure)
{
    struct case_t {
        const char* what;
        const char* driver;
        const char* file;
    } cases[] = {
        {"no such audio driver", "no_such_audio_driver", nullptr},
        {"an output that cannot open", "disk", "/nonexistent-folder/out.raw"},
    };
    for (const auto& c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.file)
            setenv("SDL_DISKAUDIOFILE", c.file, 1);
        // Starts as a non-null value that is never dereferenced, so the null check below proves
        // that a failed open clears the pointer.
        plat::audio_device_t* device = reinterpret_cast<plat::audio_device_t*>(1);
        EXPECT_EQ(plat::audio_open_device(&device), audio_result_t::no_device) << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
        EXPECT_STRNE(plat::audio_failure_detail(), "") << c.what;
        EXPECT_STREQ(plat::audio_result_text(audio_result_t::no_device), "AUDIO_E_NODEVICE");
    }
    // The last case left the disk driver selected, so the unknown name is set again before
    // listing.
    setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
    std::vector<std::string> devices;
    EXPECT_EQ(plat::audio_list_devices(collect, &devices), audio_result_t::no_device);
    EXPECT_TRUE(devices.empty());
}

}  // namespace
