// the sound driver on the headless mixer: volumes, loops, frequency, 3D placement, duplicates, streaming
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/dsdrv/dsdrv_device.h"
#include "drivers/sndcommon/snd_common.h"
#include "host_api/host_api_binder.h"
#include "host_api/host_api_exports.h"
#include "mvshared/bindery/bindery.h"
#include "tests/morvane/host_test_support.h"
#include "tests/sndcommon/ogg_encode.h"
#include "tests/test_paths.h"

// Checks the sound driver in two ways: in process, by mixing its output into memory, and by
// spawning the host program and reading its log and raw sound output. In process, start() opens a
// channel and asks it to play, frame() runs the device's own work and then mixes, and the tests
// judge the gathered samples, the play cursors or the log messages. frame(0) applies pending
// changes without moving time. A setting is therefore made first, then a frame is run, then the
// result is measured.
extern char** environ;

using namespace morva;
using namespace morva::sound;

namespace {

constexpr unsigned RATE = 44100;

// The phase decides between adding and removing the same four cvars. SetUp registers them before
// the device is made and TearDown unregisters them after it is deleted, so they exist for its
// whole life.
void bind_module_cvars(bindery_phase_t phase)
{
    bindery_t bindery(phase);
    bindery.update_cvar(dsdrv_reverse_stereo);
    bindery.update_cvar(dsdrv_mix_rate);
    bindery.update_cvar(dsdrv_mix_depth);
    bindery.update_cvar(dsdrv_mix_channels);
}

// Root-mean-square level of each side, in units of 16-bit samples.
struct levels_t {
    double left = 0;
    double right = 0;
};

}  // namespace

class dsdrv_test_t : public host_test_t {
protected:
    void SetUp() override
    {
        host_test_t::SetUp();
        void* host = ::dll_handle(nullptr);
        snd_common_init(host);
        host_api_bind_cmd(host);
        host_api_bind_snd(host);
        host_api_bind_hw(host);
        host_api_bind_process(host);
        bind_module_cvars(BINDERY_REGISTER);
        m_device = new dsdrv_device_t(nullptr, true);
        ASSERT_TRUE(m_device->init());
        // Time moves only when a test asks this device to mix, which is why cursors can be
        // compared exactly.
        m_audio = m_device->get_audio();
        m_device->set_listener(listener_t());
        // One second of a mono 1 kHz tone. Its samples are 16-bit, so a cursor in bytes is the
        // frame count times 2.
        write_bytes("tone.ogg", ogg_tone(1, RATE, RATE, 1000.0f));
    }
    void TearDown() override
    {
        // Channels belong to the device and are closed before it is deleted; the list holds those
        // a test left open.
        for (channel_t* channel : m_channels)
            m_device->close_channel(channel);
        delete m_device;
        bind_module_cvars(BINDERY_UNREGISTER);
        host_test_t::TearDown();
    }

    void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        write_file(name, std::string(bytes.begin(), bytes.end()));
    }
    // A channel asked to play with the given attributes; it starts at the next frame.
    dsdrv_channel_t* start(const char* file, uint32_t flags, float volume = 1.0f, float x = 0, float z = 0)
    {
        channel_t* channel = m_device->open_channel(file, flags);
        // EXPECT and an explicit return are used because a gtest ASSERT needs a function returning
        // void.
        EXPECT_NE(channel, nullptr);
        if (!channel)
            return nullptr;
        attributes_t a;
        a.volume = volume;
        a.position[0] = x;
        a.position[2] = z;
        channel->update_attributes(a);
        channel->enable_playback(true);
        m_channels.push_back(channel);
        return static_cast<dsdrv_channel_t*>(channel);
    }
    void close(dsdrv_channel_t* channel)
    {
        // Taken off the list first so that TearDown does not close it a second time. The channel
        // must be on the list, since erase() needs an iterator that was found.
        m_channels.erase(std::find(m_channels.begin(), m_channels.end(), channel));
        m_device->close_channel(channel);
    }
    // One frame of the device, then frames of mixed output appended to m_mixed.
    void frame(uint32_t frames)
    {
        // The handler passes channel settings on, and the commit makes the deferred 3D ones count;
        // both come before mixing so that the new samples already use them.
        m_device->handler();
        m_device->commit_deferred();
        if (frames == 0)
            return;
        size_t at = m_mixed.size();
        // Each frame is two interleaved samples, left then right. Growing the vector keeps the
        // earlier output, so m_mixed holds the whole run.
        m_mixed.resize(at + frames * 2);
        ASSERT_EQ(m_audio->mix(m_mixed.data() + at, frames), plat::audio_result_t::ok);
    }
    // Root-mean-square levels of the last frames of the mixed output.
    levels_t levels(uint32_t frames) const
    {
        levels_t l;
        // At least this many frames must have been mixed, or the unsigned subtraction wraps.
        size_t first = m_mixed.size() - frames * 2;
        for (size_t i = first; i < m_mixed.size(); i += 2) {
            l.left += double(m_mixed[i]) * m_mixed[i];
            l.right += double(m_mixed[i + 1]) * m_mixed[i + 1];
        }
        // One sample per side and frame, so the sum of squares is divided by frames and not by the
        // sample count.
        l.left = std::sqrt(l.left / frames);
        l.right = std::sqrt(l.right / frames);
        return l;
    }
    // The level of a 1 kHz tone played alone with the given flags, volume and place.
    levels_t level_of(uint32_t flags, float volume, float x = 0, float z = 0)
    {
        dsdrv_channel_t* channel = start("/tone.ogg", flags, volume, x, z);
        frame(0);
        // 4410 frames are a tenth of a second, or 100 full periods of the 1 kHz tone, so the level
        // does not depend on the phase it starts at.
        frame(4410);
        levels_t l = levels(4410);
        // Closing the channel here keeps it out of the next measurement.
        close(channel);
        return l;
    }

    dsdrv_device_t* m_device = nullptr;
    plat::audio_device_t* m_audio = nullptr;
    std::vector<channel_t*> m_channels;
    std::vector<int16_t> m_mixed;
};

TEST_F(dsdrv_test_t, volume_of_minus_602_mixes_at_half_amplitude)
{
    levels_t full = level_of(0, 1.0f);
    levels_t half = level_of(0, 0.5f);
    // Guards the ratios below: two silent runs would have no meaningful quotient.
    ASSERT_GT(full.left, 1000.0);
    // Volumes are in hundredths of a decibel, and -6.02 dB is a factor of 0.501, hence half the
    // amplitude.
    EXPECT_NEAR(half.left / full.left, 0.5, 0.01);
    EXPECT_NEAR(half.right / full.right, 0.5, 0.01);
}

TEST_F(dsdrv_test_t, looping_buffer_wraps_its_play_cursor)
{
    write_bytes("short.ogg", ogg_tone(1, RATE, 4410));
    dsdrv_channel_t* channel = start("/short.ogg", SOUND_LOOP);
    frame(0);
    // The file has 4410 frames, so this mixes two full passes and 1000 frames of a third. The
    // cursor must stand at 1000 frames, or 2000 bytes.
    frame(4410 * 2 + 1000);
    EXPECT_TRUE(channel->is_playing());
    EXPECT_FALSE(channel->is_finished());
    EXPECT_EQ(channel->get_cursor(), 1000u * 2);
}

TEST_F(dsdrv_test_t, doubled_frequency_plays_twice_as_fast_and_the_top_is_clamped)
{
    channel_t* channel = m_device->open_channel("/tone.ogg", 0);
    ASSERT_NE(channel, nullptr);
    m_channels.push_back(channel);
    attributes_t a;
    a.frequency_factor = 2.0f;
    channel->update_attributes(a);
    channel->enable_playback(true);
    frame(0);
    frame(1000);
    // At factor 2 the 1000 mixed frames use up 2000 frames of the file, which is 4000 bytes.
    EXPECT_EQ(channel->get_cursor(), 2000u * 2);

    // The factor times the file's 44100 Hz asks for 250000 Hz; the driver limits it to 200000 and
    // logs the value that was asked for.
    a.frequency_factor = 250000.0f / RATE;
    channel->update_attributes(a);
    frame(0);
    EXPECT_EQ(static_cast<dsdrv_channel_t*>(channel)->duplicate->frequency(), 200000u);
    EXPECT_TRUE(m_messages.has("[dsdrv] set_freqency - value above maximum (250000.0) (/tone.ogg)", message_t::WARNING));
}

TEST_F(dsdrv_test_t, positional_sound_pans_and_falls_with_distance)
{
    // x is to the listener's right; ahead is -z.
    levels_t right = level_of(SOUND_3D, 1.0f, 5.0f, 0.0f);
    EXPECT_GT(right.right, 2.0 * right.left);
    // Both places are straight ahead, so only distance differs: going from 1 to 2 halves the level
    // on each side.
    levels_t near = level_of(SOUND_3D, 1.0f, 0.0f, -1.0f);
    levels_t far = level_of(SOUND_3D, 1.0f, 0.0f, -2.0f);
    EXPECT_NEAR(far.left / near.left, 0.5, 0.01);
    EXPECT_NEAR(far.right / near.right, 0.5, 0.01);
}

TEST_F(dsdrv_test_t, deferred_3d_settings_wait_for_the_commit)
{
    dsdrv_channel_t* channel = start("/tone.ogg", SOUND_3D, 1.0f, 5.0f, 0.0f);
    frame(0);
    frame(2205);
    attributes_t a;
    // The source jumps from 5 on the right to 5 on the left.
    a.position[0] = -5.0f;
    channel->update_attributes(a);
    // update() is called directly in place of frame(), so the new position is handed over but not
    // yet committed.
    channel->update(m_device->get_listener());
    std::vector<int16_t> out(2205 * 2);
    // Mixing through m_audio also skips the commit. The samples are added to m_mixed by hand so
    // that levels() can measure them.
    ASSERT_EQ(m_audio->mix(out.data(), 2205), plat::audio_result_t::ok);
    m_mixed.insert(m_mixed.end(), out.begin(), out.end());
    levels_t before = levels(2205);
    // Still louder on the right: the uncommitted position has not been heard.
    EXPECT_GT(before.right, 2.0 * before.left);
    // frame() commits before it mixes, so these samples come from the left.
    frame(2205);
    levels_t after = levels(2205);
    EXPECT_GT(after.left, 2.0 * after.right);
}

TEST_F(dsdrv_test_t, duplicates_keep_their_own_cursor_and_volume)
{
    dsdrv_channel_t* first = start("/tone.ogg", 0, 1.0f);
    frame(0);
    frame(1000);
    dsdrv_channel_t* second = start("/tone.ogg", 0, 0.5f);
    frame(0);
    frame(500);
    // Both channels share one decoded buffer, while cursor and volume sit in each channel's
    // duplicate.
    EXPECT_EQ(first->buffer, second->buffer);
    // The first channel ran through both mixes, 1000 + 500 frames; the second only through the
    // last 500.
    EXPECT_EQ(first->get_cursor(), 1500u * 2);
    EXPECT_EQ(second->get_cursor(), 500u * 2);
    EXPECT_EQ(first->duplicate->volume(), 0);
    EXPECT_EQ(second->duplicate->volume(), -602);
}

TEST_F(dsdrv_test_t, stereo_3d_sound_is_refused)
{
    write_bytes("stereo.ogg", ogg_tone(2, RATE, 4410));
    EXPECT_EQ(m_device->open_channel("/stereo.ogg", SOUND_3D), nullptr);
    EXPECT_TRUE(m_messages.has("[dsdrv] Error creating sound buffer - stereo 3D sounds not supported (/stereo.ogg)."));
    // A refused open must not leave its buffer behind in the device.
    EXPECT_EQ(m_device->buffer_count(), 0u);
}

TEST_F(dsdrv_test_t, streamed_buffer_is_a_one_second_ring_refilled_a_quarter_second_at_a_time)
{
    // Three seconds long, so the one-second ring cannot hold the whole file and refilling matters.
    write_bytes("slow.ogg", ogg_tone(1, 22050, 22050 * 3));
    dsdrv_channel_t* channel = start("/slow.ogg", SOUND_STREAMED);
    dsdrv_buffer_t* buffer = static_cast<dsdrv_buffer_t*>(channel->buffer);
    // One second of mono 16-bit sound at 22050 Hz is 22050 * 2 = 44100 bytes.
    EXPECT_EQ(buffer->driver_length, 44100u);
    frame(0);
    // A quarter second is 11025 bytes; the refill keeps to whole sample frames.
    EXPECT_EQ(buffer->write_position, 11024u);
    // Nothing has wrapped yet, so the bytes decoded in total equal the position in the ring.
    EXPECT_EQ(buffer->decoded_bytes, 11024u);
}

TEST_F(dsdrv_test_t, streamed_file_plays_to_its_last_sample_then_finishes)
{
    // One and a half seconds, 66150 frames, so the end of the file falls partway through the
    // ring's second pass.
    const unsigned frames = RATE * 3 / 2;
    write_bytes("stream.ogg", ogg_tone(1, RATE, frames));
    dsdrv_channel_t* channel = start("/stream.ogg", SOUND_STREAMED);
    unsigned mixed = 0;
    // The limit of four seconds ends the loop if the stream never reports its end.
    while (channel->get_playback_state() && mixed < RATE * 4) {
        // 735 frames are a sixtieth of a second at 44100 Hz; each step also gives the device a
        // chance to refill the ring.
        frame(735);
        mixed += 735;
    }
    EXPECT_FALSE(channel->get_playback_state());
    EXPECT_FALSE(channel->is_playing());
    // The tone sounds for the whole file: its last quarter second is there too.
    unsigned audible = 0;
    for (size_t i = 0; i < m_mixed.size(); i += 2)
        if (std::abs(m_mixed[i]) > 100)
            ++audible;
    // A sine passes near zero twice a period and those samples stay under the threshold, so nine
    // tenths of the frames are asked for and not all.
    EXPECT_GT(audible, frames * 9 / 10);
    unsigned last = 0;
    for (size_t i = 0; i < m_mixed.size(); i += 2)
        if (std::abs(m_mixed[i]) > 100)
            last = static_cast<unsigned>(i / 2);
    // The last loud sample may lie at most 2205 frames, a twentieth of a second, before the end; a
    // lost final refill would show here.
    EXPECT_GT(last, frames - RATE / 20);
}

TEST_F(dsdrv_test_t, looping_stream_starts_its_file_again)
{
    write_bytes("loop.ogg", ogg_tone(1, RATE, RATE / 2));
    dsdrv_channel_t* channel = start("/loop.ogg", SOUND_STREAMED | SOUND_LOOP);
    // 120 steps of 735 frames make 88200, two seconds, so the half-second file has to be started
    // again several times.
    for (unsigned i = 0; i < 120; ++i)
        frame(735);
    EXPECT_TRUE(channel->is_playing());
    // Two seconds of a half-second file: the tone is still heard at the end.
    EXPECT_GT(levels(4410).left, 1000.0);
}

namespace {

// Runs the host program with the words after its name and extra environment; the exit
// code, or -1.
int run_host(std::vector<std::string> words, std::vector<std::string> env)
{
    std::vector<char*> argv;
    // Kept in a local because argv holds pointers into it and into words, which must stay alive
    // until the spawn.
    std::string program = test_path("MORVANE_PROGRAM");
    argv.push_back(program.data());
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // Inherited copies of these three variables are left out, so the child sees only the values
    // the caller passes, or none.
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0 && strncmp(*e, "SDL_DISKAUDIOFILE=", 18) != 0 &&
            strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            environment.push_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // Pointers are taken only after the last insert, since growing the vector could move the
    // strings.
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit code and also counts as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed search
// in the caller.
std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(dsdrv_run, host_plays_an_ogg_file_through_the_driver_into_the_disk_output)
{
    // mkdtemp() writes the chosen name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/dsdrv_run_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    // Half a second of mono sound: 11025 frames at 22050 Hz.
    std::vector<uint8_t> file = ogg_tone(1, 22050, 11025, 440.0f);
    {
        std::ofstream out(folder + "/play.ogg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::string log_path = folder + "/run.log";
    std::string output = folder + "/out.raw";
    // SDL keeps a few thread-local blocks until SDL_Quit, which no part of the engine calls
    // while other areas may still use SDL; the plug-in that brought SDL in is unloaded
    // before the leak check, so those blocks could not even be named. Leak checking of
    // the host is left to the other runs.
    int code = run_host({"-log", log_path, "-load", "lib/dsdrv", "-exec", "../tests/lib/sndmod", "-lenv",
                         "t_sound_dir=" + folder},
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output, "HOME=" + folder, "ASAN_OPTIONS=detect_leaks=0"});
    std::string log = read_all(log_path);
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("[snd] select device (dsdrv)"), std::string::npos) << log;
    EXPECT_NE(log.find("[dsdrv] Initialization OK."), std::string::npos);
    EXPECT_NE(log.find("[sndmod] sound finished"), std::string::npos);
    // The exit code alone does not prove that the sound played; none of these messages may be in
    // the log either.
    for (const char* bad : {"[dsdrv] Error", "[ogg]", "[snd] select device = NULL", "[sndmod] no ", "did not end"})
        EXPECT_EQ(log.find(bad), std::string::npos) << bad;

    // The disk output holds the tone, not silence.
    std::string raw = read_all(output);
    ASSERT_GT(raw.size(), 44100u);
    int peak = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        // Joins two bytes, low one first, and the cast restores the sign: 0x18 and 0xFC give
        // 0xFC18, which is -1000. Going through uint8_t keeps a negative char from filling the
        // upper bits.
        int sample = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
        peak = std::max(peak, std::abs(sample));
    }
    EXPECT_GT(peak, 4000);
    std::filesystem::remove_all(folder);
}

// SDL is given the name of an audio driver that does not exist, so opening the output fails. The
// host must log the error, go on with no sound device, and still shut down normally with exit code
// 0.
TEST(dsdrv_run, host_without_a_usable_sound_output_runs_on_without_sound)
{
    char pattern[] = "/tmp/dsdrv_run_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string log_path = folder + "/run.log";
    int code = run_host({"-log", log_path, "-load", "lib/dsdrv", "-exec", "../tests/lib/sndmod", "-lenv",
                         "t_sound_dir=" + folder},
                        {"SDL_AUDIODRIVER=no_such_driver", "HOME=" + folder, "ASAN_OPTIONS=detect_leaks=0"});
    std::string log = read_all(log_path);
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("[dsdrv] Error creating DirectSound ["), std::string::npos) << log;
    EXPECT_NE(log.find("[snd] select device = NULL"), std::string::npos);
    EXPECT_NE(log.find("[sys] process shutdown"), std::string::npos);
    std::filesystem::remove_all(folder);
}
