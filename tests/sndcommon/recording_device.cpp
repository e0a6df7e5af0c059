// test sound driver: buffers in memory, channels whose cursors move by simulated time, every call recorded
#include "tests/sndcommon/recording_device.h"

using namespace morva;
using namespace morva::sound;

// The base bind comes first because the size below is computed from format, which is only used
// once that call has succeeded.
bool rec_buffer_t::bind(const string& name, uint32_t bind_flags)
{
    if (!buffer_t::bind(name, bind_flags))
        return false;
    // Streamed 8000 Hz mono 16-bit sound gets a ring of 2 * 8000 = 16000 bytes. The zero fill
    // makes parts not yet decoded play as silence.
    driver_length = (flags & SOUND_STREAMED) ? format.block_align * format.sample_rate : format.byte_length;
    data.assign(driver_length, 0);
    return true;
}

void rec_buffer_t::update(const listener_t& listener)
{
    uint32_t align = format.block_align;
    if (refill && driver_length > 0) {
        // A position that reached the end goes back to 0 in the ring; in a whole-length buffer it
        // stays there, which leaves no space and ends the decoding.
        if (flags & SOUND_STREAMED)
            write_position %= driver_length;
        uint32_t space = 0;
        // Behind the play cursor one block stays free, so that filling the gap does not make both
        // positions equal; equal positions take the other branch, which counts up to the buffer's
        // end. With write 4000, play 8000 and align 2 the space is 3998.
        if (write_position < play_cursor)
            space = write_position + align >= play_cursor ? 0 : play_cursor - align - write_position;
        else
            space = driver_length - write_position;
        uint32_t chunk = space < quarter_second_bytes() ? space : quarter_second_bytes();
        if (chunk > 0) {
            stream_data(data.data() + write_position, chunk);
            write_position += chunk;
        }
    }
    buffer_t::update(listener);
}

channel_t* rec_buffer_t::create_channel(uint32_t channel_flags)
{
    rec_channel_t* channel = new rec_channel_t(channel_flags);
    if (!channel->bind(this)) {
        delete channel;
        return nullptr;
    }
    register_channel(channel);
    return channel;
}

// What the channel heard is saved before the delete, so a test can still compare it after closing.
// A buffer made without a device has no owner and saves nothing.
void rec_buffer_t::destroy_channel(channel_t* channel)
{
    unregister_channel(channel);
    if (owner)
        owner->closed_heard = static_cast<rec_channel_t*>(channel)->heard;
    delete channel;
}

// Passes the cursor to the buffer, whose update measures the free part of the ring by it.
void rec_channel_t::update(const listener_t& listener)
{
    if (playback_wanted && (buffer->flags & SOUND_STREAMED))
        static_cast<rec_buffer_t*>(buffer)->play_cursor = cursor;
    channel_t::update(listener);
}

// A streamed channel's cursor wraps and never clears playing, so the base class judges its end.
// Otherwise playing must have ended by itself: stop() clears started too, so a stopped channel
// does not count as finished.
bool rec_channel_t::is_finished()
{
    if (flags & SOUND_LOOP)
        return false;
    if (buffer->flags & SOUND_STREAMED)
        return stream_played_out();
    return started && !playing;
}

// Resumes at the place stop() saved.
bool rec_channel_t::play()
{
    cursor = saved_cursor;
    playing = true;
    started = true;
    ++plays;
    return true;
}

void rec_channel_t::stop()
{
    playing = false;
    saved_cursor = cursor;
    started = false;
    ++stops;
}

void rec_channel_t::apply_attributes(const listener_t& listener)
{
    float gain = attributes.volume;
    if (flags & SOUND_3D)
        gain *= distance_volume_factor(listener);
    // A gain of 0.5 is stored as -602; a frequency factor of 1.5 on 22050 Hz sound gives 33075.
    volume = linear_gain_to_millibells(gain);
    frequency = static_cast<uint32_t>(attributes.frequency_factor * static_cast<float>(buffer->format.sample_rate));
    ++applies;
}

void rec_channel_t::advance(double seconds)
{
    if (!playing)
        return;
    rec_buffer_t* source = static_cast<rec_buffer_t*>(buffer);
    uint32_t align = source->format.block_align;
    bool wraps = (flags & SOUND_LOOP) || (source->flags & SOUND_STREAMED);
    // Rounded to the nearest frame: 0.1 s at 22050 Hz is 2205 frames.
    uint64_t frames = static_cast<uint64_t>(seconds * source->format.sample_rate + 0.5);
    for (uint64_t i = 0; i < frames; ++i) {
        heard.insert(heard.end(), source->data.begin() + cursor, source->data.begin() + cursor + align);
        cursor += align;
        if (cursor >= source->driver_length) {
            // Sound that does not wrap stops here with started still set, which is what
            // is_finished looks for; the rest of the time is dropped.
            cursor = 0;
            if (!wraps) {
                playing = false;
                return;
            }
        }
    }
}

rec_device_t::rec_device_t(const char* device_name)
{
    name = device_name;
}

// Attempts are counted before the forced failure, so inits includes failed ones.
bool rec_device_t::init()
{
    ++inits;
    if (fail_init)
        return false;
    device_t::init();
    state = HW_DEVICE_RUNNING;
    return true;
}

void rec_device_t::shutdown()
{
    ++shutdowns;
    device_t::shutdown();
}

bool rec_device_t::restart()
{
    ++restarts;
    return device_t::restart();
}

buffer_t* rec_device_t::create_buffer(const string& name, uint32_t flags)
{
    rec_buffer_t* buffer = new rec_buffer_t(flags);
    buffer->owner = this;
    // Only a bound buffer is linked, so a file that cannot be opened leaves the device's list
    // unchanged.
    if (!buffer->bind(name, flags)) {
        delete buffer;
        return nullptr;
    }
    link_buffer(buffer);
    return buffer;
}

void rec_device_t::destroy_buffer(buffer_t* buffer)
{
    unlink_buffer(buffer);
    delete buffer;
}

// Moves cursors only; decoding happens in the buffers' update. A step longer than a second without
// an update between hears the same ring bytes again.
void rec_device_t::advance(double seconds)
{
    for (buffer_t* b = first_buffer(); b; b = b->device_next)
        for (channel_t* c = b->channels_first; c; c = c->next)
            static_cast<rec_channel_t*>(c)->advance(seconds);
}

rec_channel_t* rec_device_t::any_channel() const
{
    for (buffer_t* b = first_buffer(); b; b = b->device_next)
        if (b->channels_first)
            return static_cast<rec_channel_t*>(b->channels_first);
    return nullptr;
}
