// sound channels: the playback state machine, attribute updates, distance model and gain conversion
#include "drivers/sndcommon/sound_channel.h"

#include <cmath>

#include "drivers/sndcommon/sound_buffer.h"

namespace morva::sound {

// Drives one playback of a buffer and turns distance and gain into hardware values. Callers set
// the wish to play and new attributes; update then compares that wish with what the driver reports
// and calls stop, apply_attributes or play. For streamed sounds it first adds the cursor's
// movement to a running byte count, which stream_played_out compares with the buffer's total
// length.
bool channel_t::bind(buffer_t* source)
{
    buffer = source;
    return true;
}

void channel_t::update(const listener_t& listener)
{
    bool playing = is_playing();
    if (playing && buffer && (buffer->flags & SOUND_STREAMED))
        track_stream_cursor(get_cursor());
    if (playback_wanted) {
        if (is_finished()) {
            stop();
            playback_wanted = false;
            return;
        }
        // Attributes go out before play is called below, so a starting channel does not begin with
        // stale settings.
        if (attributes_changed) {
            apply_attributes(listener);
            attributes_changed = false;
        }
        bool ready = buffer && buffer->is_data_ready(saved_cursor);
        if (playing && !ready)
            stop();
        else if (!playing && ready)
            play();
        return;
    }
    if (playing)
        stop();
}

void channel_t::update_attributes(const attributes_t& source)
{
    // Each call starts from a fresh copy, so the buffer's factors never compound; without a buffer
    // they are not applied.
    attributes = source;
    if (buffer) {
        attributes.frequency_factor *= buffer->format.frequency_factor;
        attributes.volume *= buffer->format.volume_factor;
    }
    attributes_changed = true;
}

float channel_t::distance_volume_start(const listener_t& listener) const
{
    float min = attributes.min_distance;
    float max = attributes.max_distance;
    if (listener.rolloff_factor == 0.0f)
        return max;
    return (min + max - min / listener.rolloff_factor) / 2.0f;
}

float channel_t::distance_volume_factor(const listener_t& listener) const
{
    if (listener.rolloff_factor == 0.0f)
        return 1.0f;
    float min = attributes.min_distance;
    float max = attributes.max_distance;
    float start = distance_volume_start(listener);
    float dx = attributes.position[0] - listener.position[0];
    float dy = attributes.position[1] - listener.position[1];
    float dz = attributes.position[2] - listener.position[2];
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > max)
        d = max;
    if (d < min)
        d = min;
    // A small rolloff puts the start below the minimum, so the fade spans min to max instead: min
    // 10, max 20, rolloff 0.5 give start 5, and distance 15 yields 0.5.
    if (start < min) {
        if (max <= min)
            return 0.0f;
        float f = (max - d) / (max - min);
        return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    }
    if (start == max)
        return 0.0f;
    if (d <= start)
        return 1.0f;
    return (max - d) / (max - start);
}

int channel_t::linear_gain_to_millibells(float gain)
{
    // Written as a negation so that NaN is caught along with zero and negative gains, before the
    // logarithm.
    if (!(gain > 0.0f))
        return -10000;
    // For example, 0.5 gives -602; the cast truncates toward zero.
    int mb = static_cast<int>(2000.0 * std::log10(static_cast<double>(gain)));
    if (mb < -10000)
        return -10000;
    if (mb > 0)
        return 0;
    return mb;
}

bool channel_t::stream_played_out() const
{
    return buffer && stream_played >= buffer->total_bytes;
}

void channel_t::track_stream_cursor(uint32_t cursor)
{
    uint32_t ring = buffer ? buffer->driver_length : 0;
    if (ring == 0 || cursor >= ring)
        return;
    // A smaller cursor means the ring wrapped: ring 1000, last 900, now 100 counts 200 bytes. Full
    // laps between two calls are invisible, so calls must come more often than that.
    uint32_t delta = cursor >= stream_cursor ? cursor - stream_cursor : ring - stream_cursor + cursor;
    stream_played += delta;
    stream_cursor = cursor;
}

}  // namespace morva::sound
