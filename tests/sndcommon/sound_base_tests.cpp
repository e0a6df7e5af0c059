// sound driver bases: the buffer cache, gain and distance models, data readiness and Ogg Vorbis streaming
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/sndcommon/ogg_streamer.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "tests/sndcommon/sound_fixture.h"

using namespace morva;
using namespace morva::sound;

namespace {

// Opens a streamer on a file of the union.
streamer_t* open_streamer(const char* path)
{
    // The streamer receives the file through release(), and the caller must delete the streamer. A
    // path that cannot be opened gives null.
    auto_ptr_t<file_t> file = fs_open(string(path), FS_REALM_UFS);
    return file ? new streamer_t(file.release()) : nullptr;
}

// Calls finish() before the bytes are looked at. The 0xEE fill makes bytes the streamer left
// unwritten differ from the expected sound.
std::vector<uint8_t> decode(streamer_t* streamer, uint64_t position, uint32_t bytes)
{
    std::vector<uint8_t> out(bytes, 0xEE);
    streamer->request_data(out.data(), position, bytes);
    streamer->finish();
    return out;
}

}  // namespace

TEST_F(sound_test_t, format_record_follows_the_stream)
{
    // The expected sizes follow from 16-bit samples: align is 2 * channels and bytes is frames *
    // align, so 88200 * 4 = 352800 and 1000 * 2 = 2000.
    struct case_t {
        unsigned channels, rate, frames, align, bytes;
    } cases[] = {{2, 44100, 88200, 4, 352800}, {1, 22050, 1000, 2, 2000}};
    for (const case_t& c : cases) {
        write_bytes("f.ogg", ogg_tone(c.channels, c.rate, c.frames));
        // Bound directly, without a device, so the cache plays no part and owner stays null.
        rec_buffer_t buffer(0);
        ASSERT_TRUE(buffer.bind("/f.ogg", 0));
        EXPECT_EQ(buffer.format.sample_format, SAMPLE_PCM16);
        EXPECT_EQ(buffer.format.channels, c.channels);
        EXPECT_EQ(buffer.format.sample_rate, c.rate);
        EXPECT_EQ(buffer.format.block_align, c.align);
        EXPECT_EQ(buffer.format.sample_count, c.frames);
        EXPECT_EQ(buffer.total_bytes, c.bytes);
        // Binding reads the format only; no sound is decoded yet.
        EXPECT_EQ(buffer.decoded_bytes, 0u);
    }
}

// Two plain channels on one file must share a buffer, while a different 3D or loop flag gives a
// separate one. Streamed channels get one each, since every stream has its own read position and
// ring.
TEST_F(sound_test_t, buffer_cache_keys_on_name_3d_and_loop_and_never_shares_streams)
{
    write_bytes("a.ogg", ogg_tone(1, 8000, 4000));
    channel_t* first = m_device->open_channel("/a.ogg", 0);
    channel_t* second = m_device->open_channel("/a.ogg", 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->buffer, second->buffer);
    EXPECT_EQ(first->buffer->use_count, 2u);
    EXPECT_EQ(m_device->buffer_count(), 1u);

    channel_t* positional = m_device->open_channel("/a.ogg", SOUND_3D);
    channel_t* looping = m_device->open_channel("/a.ogg", SOUND_LOOP);
    channel_t* stream1 = m_device->open_channel("/a.ogg", SOUND_STREAMED);
    channel_t* stream2 = m_device->open_channel("/a.ogg", SOUND_STREAMED);
    ASSERT_TRUE(positional && looping && stream1 && stream2);
    EXPECT_NE(positional->buffer, first->buffer);
    EXPECT_NE(looping->buffer, first->buffer);
    EXPECT_NE(looping->buffer, positional->buffer);
    EXPECT_NE(stream1->buffer, stream2->buffer);
    // One shared, one 3D, one looping and two streamed buffers make 5.
    EXPECT_EQ(m_device->buffer_count(), 5u);

    // The shared buffer still has a user, so the count of buffers stays at 5; a buffer goes only
    // with its last channel.
    m_device->close_channel(first);
    EXPECT_EQ(second->buffer->use_count, 1u);
    EXPECT_EQ(m_device->buffer_count(), 5u);
    for (channel_t* c : {second, positional, looping, stream1, stream2})
        m_device->close_channel(c);
    EXPECT_EQ(m_device->buffer_count(), 0u);
}

// The expected values are 2000 * log10(gain), held within -10000..0: 0.5 gives about -602 and
// 0.0001 gives -8000. Gains above 1 are cut to 0, and zero or negative ones, which have no
// logarithm, give the lowest value.
TEST(sound_channel, gain_converts_to_hundredths_of_a_decibel)
{
    struct case_t {
        float gain;
        int millibels;
    } cases[] = {{1.0f, 0}, {0.5f, -602}, {0.0001f, -8000}, {0.00001f, -10000},
                 {2.0f, 0}, {0.0f, -10000}, {-1.0f, -10000}};
    for (const case_t& c : cases)
        EXPECT_EQ(channel_t::linear_gain_to_millibells(c.gain), c.millibels) << c.gain;
}

// The expected factors fit a straight fall to 0 at max, beginning at start or at min, whichever is
// farther. For 75000 that is (100000 - 75000) / (100000 - 50000) = 0.5. In the fourth case start
// is -35, below min, so the fall runs from 10 to 20 and distance 15 gives 0.5.
TEST(sound_channel, distance_model_starts_the_fall_between_min_and_max)
{
    struct case_t {
        float min, max, rolloff, distance, start, factor;
    } cases[] = {
        {1, 100000, 1, 30000, 50000, 1.0f},
        {1, 100000, 1, 75000, 50000, 0.5f},
        {1, 100000, 1, 150000, 50000, 0.0f},
        {10, 20, 0.1f, 15, -35, 0.5f},
        // Rolloff 0: no attenuation at any distance.
        {1, 100000, 0, 75000, 100000, 1.0f},
        {10, 20, 0, 20, 20, 1.0f},
    };
    for (const case_t& c : cases) {
        // Stubs for the driver's part of a channel; the two distance functions under test need
        // only the attributes and the listener.
        struct probe_t : channel_t {
            probe_t() : channel_t(SOUND_3D) {}
            void set_cursor(uint32_t) override {}
            uint32_t get_cursor() override { return 0; }
            bool is_playing() override { return false; }
            bool is_finished() override { return false; }
            bool play() override { return true; }
            void stop() override {}
            void apply_attributes(const listener_t&) override {}
        } channel;
        listener_t listener;
        listener.rolloff_factor = c.rolloff;
        channel.attributes.min_distance = c.min;
        channel.attributes.max_distance = c.max;
        // Only one coordinate is set, so with the listener left at its default place this is the
        // whole distance.
        channel.attributes.position[0] = c.distance;
        EXPECT_FLOAT_EQ(channel.distance_volume_start(listener), c.start) << c.min << " " << c.rolloff;
        EXPECT_NEAR(channel.distance_volume_factor(listener), c.factor, 1e-6) << c.distance << " " << c.rolloff;
    }
}

TEST_F(sound_test_t, channel_waits_for_a_quarter_second_of_decoded_data)
{
    write_bytes("w.ogg", ogg_tone(1, 8000, 16000));
    channel_t* channel = m_device->open_channel("/w.ogg", SOUND_STREAMED);
    ASSERT_NE(channel, nullptr);
    rec_buffer_t* buffer = static_cast<rec_buffer_t*>(channel->buffer);
    // Keeps the buffer's own update from decoding during handler(), so only the bytes streamed by
    // hand below count.
    buffer->refill = false;
    // This only asks for playback; the channel starts in a later handler() call, once enough data
    // is there.
    channel->enable_playback(true);
    // 4000 bytes are a quarter second of 8000 Hz mono.
    buffer->stream_data(buffer->data.data(), 3998);
    // 3998 bytes are one 2-byte frame short of the limit, so the channel must still wait. The next
    // 2 bytes reach exactly 4000, which must be enough.
    m_device->handler();
    EXPECT_FALSE(static_cast<rec_channel_t*>(channel)->playing);
    buffer->stream_data(buffer->data.data() + 3998, 2);
    m_device->handler();
    EXPECT_TRUE(static_cast<rec_channel_t*>(channel)->playing);
    m_device->close_channel(channel);
}

// Compares the streamer with a straight decoding of the same file. Positions are bytes of decoded
// sound: 40000 is frame 10000 at 4 bytes a frame.
TEST_F(sound_test_t, streamer_decodes_at_any_position_and_rewinds_past_the_end)
{
    std::vector<uint8_t> file = ogg_tone(2, 22050, 22050);
    write_bytes("s.ogg", file);
    std::vector<uint8_t> reference = ogg_decode_all(file);
    // The end position stored in the file trims the last block, so the decoded length matches the
    // encoded frames exactly.
    ASSERT_EQ(reference.size(), 22050u * 4);
    streamer_t* streamer = open_streamer("/s.ogg");
    ASSERT_TRUE(streamer && streamer->has_stream());

    // A position away from the decoder's is reached by sample, not by compressed offset.
    std::vector<uint8_t> middle = decode(streamer, 40000, 8000);
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), reference.begin() + 40000));

    // A request that reaches past the end goes on from the start.
    uint64_t start = reference.size() - 1000;
    // Starts at 88200 - 1000 = 87200: the first 1000 bytes are the end of the sound, the other
    // 2000 its beginning.
    std::vector<uint8_t> wrapped = decode(streamer, start, 3000);
    EXPECT_TRUE(std::equal(wrapped.begin(), wrapped.begin() + 1000, reference.begin() + start));
    EXPECT_TRUE(std::equal(wrapped.begin() + 1000, wrapped.end(), reference.begin()));
    EXPECT_EQ(m_messages.count_of("[ogg] Unexpected EOF encountered, rewinding the file to the beginning."), 1u);
    // The position counts from the start again after the rewind, hence 2000 and not 90200.
    EXPECT_EQ(streamer->get_decoded_position(), 2000u);
    EXPECT_FALSE(streamer->has_failed());
    delete streamer;
}

// A file that is no sound and a file that does not exist both give a null channel, and neither may
// leave a half-made buffer on the device.
TEST_F(sound_test_t, file_that_is_not_ogg_gives_no_buffer)
{
    write_file("text.ogg", "this is plain text, not a sound");
    EXPECT_EQ(m_device->open_channel("/text.ogg", 0), nullptr);
    EXPECT_TRUE(m_messages.has("[ogg] File format not recognised."));
    EXPECT_EQ(m_device->open_channel("/missing.ogg", 0), nullptr);
    EXPECT_EQ(m_device->buffer_count(), 0u);
}

TEST_F(sound_test_t, stream_whose_second_of_data_passes_32_bits_is_refused)
{
    // A valid stream whose header claims about 4.3 GHz: one second of it needs 16 GB.
    std::vector<uint8_t> file = ogg_tone(2, 44100, 4410);
    // The helper renews the page checksum as well, so the file is refused for its rate and not as
    // a damaged page. 4294967280 * 4 bytes is 17179869120, more than a 32-bit size can hold.
    ASSERT_TRUE(ogg_set_rate(&file, 0xFFFFFFF0u));
    write_bytes("fast.ogg", file);
    EXPECT_EQ(m_device->open_channel("/fast.ogg", SOUND_STREAMED), nullptr);
    EXPECT_TRUE(m_messages.has("[ogg] Unsupported stream"));
    EXPECT_EQ(m_device->buffer_count(), 0u);
}

// Damage in the middle must not stop the buffer from becoming fully decoded: the error is reported
// a single time and later requests still advance.
TEST_F(sound_test_t, damaged_stream_is_reported_once_and_ends_in_silence)
{
    std::vector<uint8_t> file = ogg_tone(1, 22050, 22050 * 4);
    // Damage the audio pages past the headers.
    for (size_t i = file.size() / 2; i < file.size() / 2 + 64; ++i)
        file[i] ^= 0x5A;
    write_bytes("d.ogg", file);
    channel_t* channel = m_device->open_channel("/d.ogg", 0);
    ASSERT_NE(channel, nullptr);
    buffer_t* buffer = channel->buffer;
    std::vector<uint8_t> out(buffer->total_bytes, 0xEE);
    uint32_t decoded = 0;
    // 11025 bytes are a quarter second of 22050 Hz mono, so the 176400 bytes need 16 full calls.
    // The limit of 64 ends the test if decoding never completes.
    for (unsigned i = 0; i < 64 && !buffer->is_fully_decoded(); ++i)
        decoded += buffer->stream_data(out.data() + decoded, 11025);
    EXPECT_TRUE(buffer->is_fully_decoded());
    EXPECT_EQ(m_messages.count_of("[ogg] Unexpected return value while decoding stream. Refusing to continue."), 1u);
    // Nothing left undefined: the damaged rest reads as silence.
    EXPECT_EQ(std::count(out.begin(), out.begin() + decoded, 0xEE), 0);
    EXPECT_EQ(out[decoded - 1], 0);
    m_device->close_channel(channel);
}
