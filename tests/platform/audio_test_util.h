// audio test helpers: a headless device and buffers filled through lock and unlock
#pragma once
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace audio_test {

using plat::audio_result_t;

// Writes `samples` (interleaved) into the buffer from offset 0.
inline void fill(plat::audio_buffer_t* buffer, const std::vector<int16_t>& samples)
{
    void *p1, *p2;
    uint32_t n1, n2;
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    ASSERT_EQ(buffer->lock(0, bytes, &p1, &n1, &p2, &n2), audio_result_t::ok);
    ASSERT_EQ(n1, bytes);
    memcpy(p1, samples.data(), bytes);
    ASSERT_EQ(buffer->unlock(p1, n1, p2, n2), audio_result_t::ok);
}

// Samples 0..frames-1 of a mono buffer given by a function of the frame index.
inline std::vector<int16_t> samples(uint32_t frames, const std::function<int16_t(uint32_t)>& f)
{
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = f(i);
    return s;
}

// A headless device mixing 16-bit frames at `rate` with `channels` channels.
class headless : public ::testing::Test {
protected:
    void open(uint32_t rate = 44100, uint16_t channels = 2)
    {
        if (device)
            device->release();
        plat::audio_format_t f;
        f.rate = rate;
        f.channels = channels;
        ASSERT_EQ(plat::audio_open_headless(f, &device), audio_result_t::ok);
    }
    void SetUp() override { open(); }
    void TearDown() override
    {
        for (auto* b : buffers)
            b->release();
        if (device)
            device->release();
    }

    // A filled buffer of 16-bit frames; released by the fixture.
    plat::audio_buffer_t* make(const std::vector<int16_t>& s, uint16_t channels = 1, uint32_t rate = 44100,
                               uint32_t flags = 0)
    {
        plat::audio_format_t f;
        f.rate = rate;
        f.channels = channels;
        plat::audio_buffer_t* b = nullptr;
        EXPECT_EQ(device->create_buffer(f, static_cast<uint32_t>(s.size() * 2), flags, &b), audio_result_t::ok);
        if (b) {
            buffers.push_back(b);
            fill(b, s);
        }
        return b;
    }

    std::vector<int16_t> mix(uint32_t frames)
    {
        std::vector<int16_t> out(frames * device->primary_format().channels);
        EXPECT_EQ(device->mix(out.data(), frames), audio_result_t::ok);
        return out;
    }

    uint32_t play_cursor(plat::audio_buffer_t* b)
    {
        uint32_t play = 0, write = 0;
        EXPECT_EQ(b->get_cursors(&play, &write), audio_result_t::ok);
        return play;
    }

    plat::audio_device_t* device = nullptr;
    std::vector<plat::audio_buffer_t*> buffers;
};

}  // namespace audio_test
