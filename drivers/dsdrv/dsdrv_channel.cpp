// the sound driver's channels: a duplicate of the buffer's mixer buffer with its own cursor, volume and place
#include <new>

#include "drivers/dsdrv/dsdrv_device.h"
#include "drivers/sndcommon/sound_report.h"

namespace morva {

namespace {

// Limits in hertz to which apply_attributes() holds the playback rate.
constexpr float FREQUENCY_MIN = 100.0f;
constexpr float FREQUENCY_MAX = 200000.0f;

// The cast is unchecked. It holds because create_channel() binds channels to a dsdrv_buffer_t;
// binding one to another kind of buffer would break it.
dsdrv_buffer_t* owner(sound::buffer_t* buffer)
{
    return static_cast<dsdrv_buffer_t*>(buffer);
}

const char* file_of(const sound::channel_t* channel)
{
    return channel->buffer ? channel->buffer->get_file_name().c_str() : "";
}

// The z axis is turned round for the mixer, so (1, 2, 3) becomes (1, 2, -3). Positions and
// velocities must both pass through here to agree.
plat::audio_vector_t mixer_vector(const float* v)
{
    plat::audio_vector_t out;
    out.x = v[0];
    out.y = v[1];
    out.z = -v[2];
    return out;
}

}  // namespace

dsdrv_channel_t::dsdrv_channel_t(uint32_t channel_flags, plat::audio_device_t* mixer)
    : sound::channel_t(channel_flags), audio(mixer)
{
}

dsdrv_channel_t::~dsdrv_channel_t()
{
    // duplicate is null when bind() failed to make it; otherwise it is stopped before it is
    // released.
    if (duplicate) {
        duplicate->stop();
        duplicate->release();
    }
}

bool dsdrv_channel_t::bind(sound::buffer_t* source)
{
    if (!sound::channel_t::bind(source))
        return false;
    plat::audio_result_t result = audio->duplicate_buffer(owner(source)->samples, &duplicate);
    if (result != plat::audio_result_t::ok) {
        // Cleared so that the destructor, which runs when create_channel() drops the channel, does
        // not release it.
        duplicate = nullptr;
        sound::report_error("[dsdrv] Error duplicating sound buffer! (%s) [%s].", file_of(this),
                            plat::audio_result_text(result));
        return false;
    }
    if ((source->flags & sound::SOUND_3D) && !(duplicate->flags() & plat::audio_buffer_3d)) {
        sound::report_error("[dsdrv] Error getting 3D sound buffer interface (%s) [%s].", file_of(this),
                            plat::audio_result_text(plat::audio_result_t::no_3d));
        return false;
    }
    return true;
}

void dsdrv_channel_t::set_cursor(uint32_t position)
{
    plat::audio_result_t result = duplicate->set_cursor(position);
    if (result != plat::audio_result_t::ok)
        sound::report_error("[dsdrv] Failed setting current play cursor : %u (%s) [%s].", position, file_of(this),
                            plat::audio_result_text(result));
}

uint32_t dsdrv_channel_t::get_cursor()
{
    // On failure the result is 0, the start of the buffer, which a caller cannot tell from a real
    // position.
    uint32_t play = 0;
    uint32_t write = 0;
    plat::audio_result_t result = duplicate->get_cursors(&play, &write);
    if (result != plat::audio_result_t::ok) {
        sound::report_error("[dsdrv] Failed getting current play cursor (%s) [%s].", file_of(this),
                            plat::audio_result_text(result));
        return 0;
    }
    return play;
}

void dsdrv_channel_t::update(const sound::listener_t& listener)
{
    // The buffer's update() measures its free space against this cursor, so a playing stream must
    // report it before more data can be written behind it.
    if (playback_wanted && (buffer->flags & sound::SOUND_STREAMED))
        owner(buffer)->play_cursor = get_cursor();
    sound::channel_t::update(listener);
}

bool dsdrv_channel_t::is_playing()
{
    return (duplicate->status() & plat::audio_status_playing) != 0;
}

bool dsdrv_channel_t::is_finished()
{
    if (flags & sound::SOUND_LOOP)
        return false;
    // A stream ends once its last decoded byte has been played, not once it was decoded.
    if (buffer->flags & sound::SOUND_STREAMED)
        return stream_played_out();
    // started separates a sound that ran out from one that has not begun or was stopped, since
    // play() sets it and stop() clears it. A looping channel never counts as finished.
    return started && !is_playing();
}

bool dsdrv_channel_t::play()
{
    // Playback resumes where stop() left the cursor.
    set_cursor(saved_cursor);
    // A stream always loops in the mixer, even when the sound plays once, because its short buffer
    // is refilled in a ring; is_finished() decides when it is really over.
    bool loop = (flags & sound::SOUND_LOOP) || (buffer->flags & sound::SOUND_STREAMED);
    plat::audio_result_t result = duplicate->play(loop);
    if (result != plat::audio_result_t::ok) {
        sound::report_error("[dsdrv] Error playing channel (%s) [%s].", file_of(this), plat::audio_result_text(result));
        return false;
    }
    started = true;
    return true;
}

void dsdrv_channel_t::stop()
{
    plat::audio_result_t result = duplicate->stop();
    if (result != plat::audio_result_t::ok)
        sound::report_error("[dsdrv] Error stopping channel (%s) [%s].", file_of(this), plat::audio_result_text(result));
    // The cursor is read after stopping, when it no longer moves, and kept for the next play().
    saved_cursor = get_cursor();
    started = false;
}

void dsdrv_channel_t::apply_attributes(const sound::listener_t& listener)
{
    float gain = attributes.volume;
    if (flags & sound::SOUND_3D) {
        plat::audio_source_t source;
        source.position = mixer_vector(attributes.position);
        source.velocity = mixer_vector(attributes.velocity);
        float min = attributes.min_distance;
        float max = attributes.max_distance;
        float start = distance_volume_start(listener);
        source.min_distance = min;
        // The distance is held between min and max: with 1 and 50, a start of 80 gives 50 and a
        // start of 0.5 gives 1.
        source.max_distance = start < min ? min : start > max ? max : start;
        plat::audio_result_t result = duplicate->set_source(source, true);
        if (result != plat::audio_result_t::ok)
            sound::report_error("[dsdrv] Error setting 3D attributes [%s].", plat::audio_result_text(result));
        // Only 3D channels are scaled by distance; the others keep their plain volume.
        gain *= distance_volume_factor(listener);
    }
    plat::audio_result_t result = duplicate->set_volume(linear_gain_to_millibells(gain));
    if (result != plat::audio_result_t::ok)
        sound::report_error("[dsdrv] Error setting volume (%.3f) [%s].", static_cast<double>(gain),
                            plat::audio_result_text(result));

    float hz = attributes.frequency_factor * static_cast<float>(buffer->format.sample_rate);
    float wanted = hz;
    // Written as a negated comparison so that a NaN is caught here too and becomes the maximum. A
    // factor of 2 at 44100 Hz gives 88200 and passes, while 5 gives 220500 and is cut to 200000.
    if (!(hz <= FREQUENCY_MAX)) {
        sound::report_warning("[dsdrv] set_freqency - value above maximum (%.1f) (%s)", static_cast<double>(wanted),
                              file_of(this));
        hz = FREQUENCY_MAX;
    } else if (hz < FREQUENCY_MIN) {
        sound::report_warning("[dsdrv] set_freqency - value below minimum (%.1f) (%s)", static_cast<double>(wanted),
                              file_of(this));
        hz = FREQUENCY_MIN;
    }
    // The limits are applied before the cast, so the value is positive and fits in 32 bits.
    result = duplicate->set_frequency(static_cast<uint32_t>(hz));
    if (result != plat::audio_result_t::ok)
        sound::report_error("[dsdrv] Error setting frequency (%s) [%s].", file_of(this), plat::audio_result_text(result));
}

}  // namespace morva
