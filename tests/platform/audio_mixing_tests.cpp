// audio mixing: volume, looping and one-shot play, cursors, resampling, duplicates and locking
#include "audio_test_util.h"

#include <cmath>

using namespace audio_test;
using plat::audio_result_t;

namespace {

using mixing = headless;

// One period is 44100 / 1000 = 44.1 samples, so the tone doesn't line up with whole samples. The
// peak of 16000 stays well inside the 16-bit range.
int16_t sine_1khz(uint32_t i)
{
    return static_cast<int16_t>(lrint(16000.0 * sin(2.0 * M_PI * 1000.0 * i / 44100.0)));
}

// Each sample identifies its own index: sample 0 is 1, sample 20 is 201, sample 99 is 991. No
// value is 0, so silence can't be mistaken for a sample. The largest index used here, 999, gives
// 9991 and fits in 16 bits.
int16_t ramp(uint32_t i) { return static_cast<int16_t>(i * 10 + 1); }

// Volume is in hundredths of a decibel, so -602 scales by 10^(-602/2000), about 0.5. The tolerance
// of 1 absorbs rounding of both the gain and the sample.
TEST_F(mixing, mono_tone_at_minus_602_mixes_at_half_amplitude_on_both_sides)
{
    auto tone = samples(44100, sine_1khz);
    auto* b = make(tone);
    ASSERT_EQ(b->set_volume(-602), audio_result_t::ok);
    EXPECT_EQ(b->volume(), -602);
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    auto out = mix(441);
    // Output is interleaved stereo: frame i has its left side at i * 2 and its right side at i * 2
    // + 1. A mono buffer must reach both equally.
    for (uint32_t i = 0; i < 441; ++i) {
        ASSERT_NEAR(out[i * 2], tone[i] / 2.0, 1.0) << i;
        ASSERT_NEAR(out[i * 2 + 1], tone[i] / 2.0, 1.0) << i;
    }
    // Cursors count bytes of the buffer, not frames: 441 mono 16-bit frames are 882 bytes.
    EXPECT_EQ(play_cursor(b), 441u * 2);
}

TEST_F(mixing, volume_limits_are_silence_and_full_level)
{
    // With a constant level and looping, the result depends only on volume and not on where the
    // cursor stands.
    auto* b = make(std::vector<int16_t>(64, 12000));
    ASSERT_EQ(b->play(true), audio_result_t::ok);
    EXPECT_EQ(mix(4)[0], 12000);
    ASSERT_EQ(b->set_volume(-10000), audio_result_t::ok);
    EXPECT_EQ(mix(4)[0], 0);
    // Both ends of the range -10000 to 0 are inclusive. A refused value must leave the earlier
    // setting in place, which the last check confirms.
    EXPECT_EQ(b->set_volume(1), audio_result_t::invalid_param);
    EXPECT_EQ(b->set_volume(-10001), audio_result_t::invalid_param);
    EXPECT_EQ(b->volume(), -10000);
}

TEST_F(mixing, looping_buffer_wraps_its_play_cursor)
{
    auto s = samples(100, ramp);
    auto* b = make(s);
    ASSERT_EQ(b->play(true), audio_result_t::ok);
    EXPECT_EQ(b->status(), plat::audio_status_playing | plat::audio_status_looping);
    // 150 frames from a 100-frame buffer cross the end once: output frame 100 is sample 0 again,
    // and the cursor ends at frame 50, byte 100.
    auto out = mix(150);
    EXPECT_EQ(out[99 * 2], s[99]);
    EXPECT_EQ(out[100 * 2], s[0]);
    EXPECT_EQ(out[149 * 2], s[49]);
    EXPECT_EQ(play_cursor(b), 50u * 2);
    EXPECT_EQ(b->status(), plat::audio_status_playing | plat::audio_status_looping);
}

TEST_F(mixing, one_shot_buffer_stops_at_its_end_and_rewinds)
{
    auto s = samples(100, ramp);
    auto* b = make(s);
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    EXPECT_EQ(b->status(), plat::audio_status_playing);
    // The request runs 50 frames past the end, and those frames must be silent rather than
    // repeated or left unset.
    auto out = mix(150);
    EXPECT_EQ(out[99 * 2], s[99]);
    for (uint32_t i = 100; i < 150; ++i)
        ASSERT_EQ(out[i * 2], 0) << i;
    EXPECT_EQ(b->status(), 0u);
    // Reaching the end puts the cursor back at 0, unlike stop(), which leaves it where it was.
    EXPECT_EQ(play_cursor(b), 0u);
    // Played again, it starts over.
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    EXPECT_EQ(mix(1)[0], s[0]);
}

TEST_F(mixing, stop_keeps_the_cursor_and_play_resumes_there)
{
    auto s = samples(100, ramp);
    auto* b = make(s);
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    mix(30);
    ASSERT_EQ(b->stop(), audio_result_t::ok);
    EXPECT_EQ(b->status(), 0u);
    // Mixing while stopped gives silence and must not move the cursor, so playback later resumes
    // at sample 30, value 301.
    EXPECT_EQ(mix(10)[0], 0);
    EXPECT_EQ(play_cursor(b), 30u * 2);
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    EXPECT_EQ(mix(1)[0], s[30]);
}

TEST_F(mixing, set_cursor_moves_to_a_whole_frame_inside_the_buffer)
{
    auto s = samples(100, ramp);
    auto* b = make(s);
    // A mono frame is 2 bytes, so byte 41 rounds down to byte 40, the start of frame 20.
    ASSERT_EQ(b->set_cursor(41), audio_result_t::ok);  // inside frame 20
    EXPECT_EQ(play_cursor(b), 40u);
    // The buffer is 200 bytes long, so 199 is the last valid offset and its own size is already
    // out of range.
    EXPECT_EQ(b->set_cursor(200), audio_result_t::invalid_param);
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    EXPECT_EQ(mix(1)[0], s[20]);
}

TEST_F(mixing, stereo_buffer_keeps_its_sides_and_folds_into_mono_output)
{
    std::vector<int16_t> s = {1000, -3000, 1000, -3000};
    auto* b = make(s, 2);
    ASSERT_EQ(b->play(true), audio_result_t::ok);
    auto out = mix(2);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -3000);

    open(44100, 1);
    // Clearing the list only forgets the pointers, so the buffer has to be released by hand.
    buffers.clear();  // the old device's buffers keep it alive until released
    b->release();
    auto* m = make(s, 2);
    ASSERT_EQ(m->play(true), audio_result_t::ok);
    // Mono output averages the two sides: (1000 - 3000) / 2 = -1000.
    EXPECT_EQ(mix(1)[0], -1000);
}

TEST_F(mixing, doubled_frequency_plays_the_samples_twice_as_fast)
{
    auto s = samples(1000, ramp);
    auto* b = make(s);
    ASSERT_EQ(b->set_frequency(88200), audio_result_t::ok);
    EXPECT_EQ(b->frequency(), 88200u);
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    // The step is 88200 / 44100 = 2 source frames per output frame, so 100 output frames use 200
    // source frames, or 400 bytes.
    auto out = mix(100);
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(out[i * 2], s[i * 2]) << i;
    EXPECT_EQ(play_cursor(b), 200u * 2);
}

TEST_F(mixing, halved_frequency_interpolates_between_samples)
{
    auto s = samples(1000, ramp);
    auto* b = make(s, 1, 22050);  // 22050 Hz frames on a 44100 Hz output
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    auto out = mix(100);
    // The step is half a source frame. Even output frames land on a sample and odd ones midway
    // between two: samples 1 and 11 give 6. The factor 4 is two output frames per source frame
    // times two sides.
    for (uint32_t i = 0; i < 50; ++i) {
        ASSERT_EQ(out[i * 4], s[i]) << i;
        ASSERT_NEAR(out[i * 4 + 2], (s[i] + s[i + 1]) / 2.0, 0.5) << i;
    }
    EXPECT_EQ(play_cursor(b), 50u * 2);
}

TEST_F(mixing, frequency_limits_and_the_buffers_own_rate)
{
    auto* b = make(samples(16, ramp), 1, 22050);
    EXPECT_EQ(b->frequency(), 22050u);
    EXPECT_EQ(b->set_frequency(99), audio_result_t::invalid_param);
    EXPECT_EQ(b->set_frequency(200001), audio_result_t::invalid_param);
    EXPECT_EQ(b->set_frequency(100), audio_result_t::ok);
    EXPECT_EQ(b->set_frequency(200000), audio_result_t::ok);
    // Zero is not a rate but a request to return to the rate the buffer was created with, so it is
    // exempt from the lower limit of 100.
    EXPECT_EQ(b->set_frequency(0), audio_result_t::ok);
    EXPECT_EQ(b->frequency(), 22050u);
}

TEST_F(mixing, duplicate_shares_samples_but_keeps_its_own_cursor_and_volume)
{
    auto s = samples(100, ramp);
    auto* original = make(s);
    ASSERT_EQ(original->set_volume(-1000), audio_result_t::ok);
    plat::audio_buffer_t* copy = nullptr;
    ASSERT_EQ(device->duplicate_buffer(original, &copy), audio_result_t::ok);
    buffers.push_back(copy);
    EXPECT_EQ(copy->volume(), -1000);  // starts with the original's settings
    EXPECT_EQ(copy->status(), 0u);

    ASSERT_EQ(original->set_volume(0), audio_result_t::ok);
    ASSERT_EQ(copy->set_volume(-602), audio_result_t::ok);
    ASSERT_EQ(original->play(false), audio_result_t::ok);
    // Only the original is playing, so its cursor moves to byte 100 while the duplicate's stays at
    // 0.
    mix(50);
    ASSERT_EQ(original->stop(), audio_result_t::ok);
    EXPECT_EQ(play_cursor(original), 50u * 2);
    EXPECT_EQ(play_cursor(copy), 0u);

    // Samples written through the original are heard through the duplicate.
    fill(original, std::vector<int16_t>{8000, 8000});
    ASSERT_EQ(copy->play(false), audio_result_t::ok);
    auto out = mix(3);
    EXPECT_NEAR(out[0], 4000, 1);
    // Only the first two samples were overwritten. Frame 2 still holds 21, heard at half level as
    // about 10.5.
    EXPECT_NEAR(out[4], s[2] / 2.0, 1);
    EXPECT_EQ(original->volume(), 0);
    EXPECT_EQ(play_cursor(copy), 3u * 2);
    EXPECT_EQ(play_cursor(original), 50u * 2);
}

TEST_F(mixing, duplicate_outlives_its_original)
{
    auto s = samples(100, ramp);
    auto* original = make(s);
    plat::audio_buffer_t* copy = nullptr;
    ASSERT_EQ(device->duplicate_buffer(original, &copy), audio_result_t::ok);
    // The original leaves the list before its release, so the list never holds a released pointer.
    // The shared samples must survive as long as the duplicate does.
    buffers.pop_back();
    original->release();
    buffers.push_back(copy);
    ASSERT_EQ(copy->play(false), audio_result_t::ok);
    EXPECT_EQ(mix(4)[6], s[3]);
}

TEST_F(mixing, lock_across_the_wrap_gives_two_regions)
{
    auto* b = make(std::vector<int16_t>(100, 0));
    void *p1, *p2;
    uint32_t n1, n2;
    // The buffer is 200 bytes, so 80 bytes from offset 160 split into 40 up to the end and 40 from
    // the start, 20 samples each.
    ASSERT_EQ(b->lock(160, 80, &p1, &n1, &p2, &n2), audio_result_t::ok);
    EXPECT_EQ(n1, 40u);
    EXPECT_EQ(n2, 40u);
    ASSERT_NE(p2, nullptr);
    std::vector<int16_t> tail(20, 111), head(20, 222);
    memcpy(p1, tail.data(), n1);
    memcpy(p2, head.data(), n2);
    // Nothing reaches the mixer before unlock.
    ASSERT_EQ(b->play(true), audio_result_t::ok);
    // Frame 0 already has 222 written through p2, yet the mixer must still play the old 0 until
    // unlock.
    EXPECT_EQ(mix(1)[0], 0);
    ASSERT_EQ(b->stop(), audio_result_t::ok);
    ASSERT_EQ(b->unlock(p1, n1, p2, n2), audio_result_t::ok);

    // A lock that fits without wrapping returns one region and sets the second to null and 0.
    ASSERT_EQ(b->lock(0, 200, &p1, &n1, &p2, &n2), audio_result_t::ok);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    const int16_t* all = static_cast<const int16_t*>(p1);
    EXPECT_EQ(all[0], 222);
    EXPECT_EQ(all[19], 222);
    EXPECT_EQ(all[20], 0);
    EXPECT_EQ(all[79], 0);
    EXPECT_EQ(all[80], 111);
    EXPECT_EQ(all[99], 111);
    ASSERT_EQ(b->unlock(p1, 0, nullptr, 0), audio_result_t::ok);
}

TEST_F(mixing, lock_misuse_is_refused)
{
    auto* b = make(std::vector<int16_t>(100, 0));
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(b->lock(200, 2, &p1, &n1, &p2, &n2), audio_result_t::invalid_param);
    EXPECT_EQ(b->lock(0, 202, &p1, &n1, &p2, &n2), audio_result_t::invalid_param);
    EXPECT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2), audio_result_t::invalid_param);
    // These 20 bytes run 10 past the end, so a second region is needed and the call can't succeed
    // without somewhere to return it.
    EXPECT_EQ(b->lock(190, 20, &p1, &n1, nullptr, nullptr), audio_result_t::invalid_param);
    EXPECT_EQ(b->unlock(p1, 0, nullptr, 0), audio_result_t::bad_call);

    ASSERT_EQ(b->lock(190, 20, &p1, &n1, &p2, &n2), audio_result_t::ok);
    void *q1, *q2;
    uint32_t m1, m2;
    // Only one lock may be held at a time, even when the ranges don't overlap.
    EXPECT_EQ(b->lock(0, 2, &q1, &m1, &q2, &m2), audio_result_t::bad_call);
    // Unlock must get the pointer that lock returned, and no count above the locked size. Each
    // refusal keeps the lock held, which is why the final correct call still succeeds.
    EXPECT_EQ(b->unlock(p2, n1, p2, n2), audio_result_t::invalid_param);
    EXPECT_EQ(b->unlock(p1, n1 + 2, p2, n2), audio_result_t::invalid_param);
    EXPECT_EQ(b->unlock(p1, n1, p2, n2 + 2), audio_result_t::invalid_param);
    EXPECT_EQ(b->unlock(p1, n1, p2, n2), audio_result_t::ok);
}

struct bad_buffer_t {
    const char* what;
    uint16_t channels, bits;
    uint32_t rate, bytes, flags;
};

TEST_F(mixing, buffers_of_unusable_shape_are_refused)
{
    // Rows keep the other fields acceptable so that the named fault alone causes the refusal. For
    // example, 402 bytes is 100.5 four-byte stereo frames.
    const bad_buffer_t cases[] = {
        {"stereo 3D", 2, 16, 44100, 400, plat::audio_buffer_3d},
        {"8-bit", 1, 8, 44100, 400, 0},
        {"three channels", 3, 16, 44100, 600, 0},
        {"rate below 100", 1, 16, 99, 400, 0},
        {"rate above 200000", 1, 16, 200001, 400, 0},
        {"empty", 1, 16, 44100, 0, 0},
        {"part of a frame", 2, 16, 44100, 402, 0},
        {"larger than the limit", 1, 16, 44100, 0x10000000, 0},
        {"unknown flag", 1, 16, 44100, 400, 2},
    };
    for (const auto& c : cases) {
        plat::audio_format_t f;
        f.channels = c.channels;
        f.bits = c.bits;
        f.rate = c.rate;
        // Starting from a non-null value proves that a refused call clears the output pointer
        // itself.
        plat::audio_buffer_t* b = reinterpret_cast<plat::audio_buffer_t*>(1);
        EXPECT_EQ(device->create_buffer(f, c.bytes, c.flags, &b), audio_result_t::invalid_param) << c.what;
        EXPECT_EQ(b, nullptr) << c.what;
    }
}

TEST_F(mixing, eight_bit_output_is_unsigned)
{
    plat::audio_format_t f;
    f.bits = 8;
    f.channels = 1;
    ASSERT_EQ(device->set_primary_format(f), audio_result_t::ok);
    EXPECT_EQ(device->primary_format().bits, 8);
    auto* b = make(std::vector<int16_t>{-32768, 0, 16384});
    ASSERT_EQ(b->play(false), audio_result_t::ok);
    uint8_t out[4];
    // The device is called directly because the output is now bytes. Samples map to s / 256 + 128:
    // -32768 becomes 0 and 16384 becomes 192. The fourth frame is past the end, and silence is
    // 128, not 0.
    ASSERT_EQ(device->mix(out, 4), audio_result_t::ok);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[2], 192);
    EXPECT_EQ(out[3], 128);
    f.bits = 24;
    EXPECT_EQ(device->set_primary_format(f), audio_result_t::invalid_param);
}

TEST_F(mixing, voices_sum_and_clip)
{
    auto* a = make(std::vector<int16_t>(8, 30000));
    auto* b = make(std::vector<int16_t>(8, 30000));
    ASSERT_EQ(a->play(true), audio_result_t::ok);
    ASSERT_EQ(b->play(true), audio_result_t::ok);
    // The sum of 60000 must saturate at 32767; wrapping in 16 bits would turn it negative.
    EXPECT_EQ(mix(1)[0], 32767);
    ASSERT_EQ(b->set_volume(-10000), audio_result_t::ok);
    EXPECT_EQ(mix(1)[0], 30000);
}

}  // namespace
