// sound channels: one playback of a buffer with its own attributes, state machine and distance model
#pragma once
#include <cstdint>

#include "drivers/sndcommon/sound_types.h"

namespace morva::sound {

class buffer_t;

// One playback of a buffer. The base keeps the attributes and runs the playback state
// machine each frame; a driver supplies the cursor, playing and the hardware settings.
class channel_t {
public:
    explicit channel_t(uint32_t channel_flags) : flags(channel_flags) {}

    // Stores the buffer; drivers extend it with their own objects.
    virtual bool bind(buffer_t* source);
    // The play cursor: a byte offset into the driver's sample buffer.
    virtual void set_cursor(uint32_t position) = 0;
    virtual uint32_t get_cursor() = 0;
    // The playback state machine, once a frame: a finished channel stops and gives up its
    // wish to play; a wanted one applies changed attributes and plays once a quarter
    // second of data past its saved cursor has been decoded (stopping while it has not);
    // an unwanted one stops.
    virtual void update(const listener_t& listener);
    virtual ~channel_t() {}
    virtual bool is_playing() = 0;
    virtual bool is_finished() = 0;
    virtual bool play() = 0;
    virtual void stop() = 0;
    // Sends volume, frequency and 3D attributes to the hardware.
    virtual void apply_attributes(const listener_t& listener) = 0;

    void enable_playback(bool on) { playback_wanted = on; }
    bool get_playback_state() const { return playback_wanted; }
    // Copies the attributes with the buffer's frequency and volume factors applied and
    // marks them to be sent.
    void update_attributes(const attributes_t& source);

    // Distance at which the volume starts to fall: (min + max - min / rolloff) / 2. A
    // rolloff factor of 0 means no attenuation, so the fall starts at the maximum.
    float distance_volume_start(const listener_t& listener) const;
    // Volume factor 0..1 for the listener's distance to the channel's position.
    float distance_volume_factor(const listener_t& listener) const;
    // Linear gain to hundredths of a decibel, -10000 (silence) to 0.
    static int linear_gain_to_millibells(float gain);

    // Bytes of a streamed file played so far, counted from the cursor's movement through
    // the driver's ring each frame while playing; a streamed sound has ended once this
    // passes the decoded length of the whole file.
    uint64_t get_stream_played() const { return stream_played; }
    bool stream_played_out() const;

    channel_t* prev = nullptr;  // the buffer's channel list
    channel_t* next = nullptr;
    buffer_t* buffer = nullptr;
    uint32_t flags;
    attributes_t attributes;
    bool playback_wanted = false;
    bool attributes_changed = false;
    uint32_t saved_cursor = 0;

    channel_t(const channel_t&) = delete;
    channel_t& operator=(const channel_t&) = delete;

protected:
    // Counts the ring bytes between the last seen cursor and this one.
    void track_stream_cursor(uint32_t cursor);

    uint64_t stream_played = 0;
    uint32_t stream_cursor = 0;
};

}  // namespace morva::sound
