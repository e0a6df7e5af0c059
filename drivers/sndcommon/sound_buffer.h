// sound buffers: the sample data of one sound file, shared by the channels that play it
#pragma once
#include <cstdint>

#include "drivers/sndcommon/sound_types.h"
#include "mvcore/strings/string.h"

namespace morva {
class file_t;
}

namespace morva::sound {

class channel_t;
class streamer_t;

// The decoded data of one sound file in a driver's sample buffer. The base opens and
// describes the file, keeps the streamer that decodes it and the list of channels made
// on it; a driver creates its sample buffer in bind and its channels.
class buffer_t {
public:
    explicit buffer_t(uint32_t buffer_flags) : flags(buffer_flags) {}
    // Destroys the streamer (and with it the file).
    virtual ~buffer_t();
    // A driver channel, bound and registered; null on failure.
    virtual channel_t* create_channel(uint32_t channel_flags) = 0;
    // Unregisters and destroys the channel.
    virtual void destroy_channel(channel_t* channel) = 0;
    // Once a frame: every channel's update (drivers refill their sample buffer first).
    virtual void update(const listener_t& listener);
    // Opens the file in the union file system, reads its format and hands it to a new
    // streamer. False when the file cannot be opened or is no sound file.
    virtual bool bind(const string& name, uint32_t bind_flags);

    // Reads the format record of the open file for the raw format; false (reported) for
    // a file the format's decoder does not recognise.
    bool init_metadata(file_t* file);
    const string& get_file_name() const { return file_name; }
    // True when the whole file is decoded or a quarter second past position is.
    bool is_data_ready(uint64_t position) const;
    // Fills bytes with the silence of the sample format.
    void generate_silence(void* destination, uint32_t bytes) const;
    void register_channel(channel_t* channel);
    void unregister_channel(channel_t* channel);

    // Decodes the next min(bytes, undecoded) bytes of the file into destination and
    // fills the rest with silence; returns the bytes decoded. A looping stream goes on
    // decoding from the start of its file instead of the silence. A stream that cannot
    // be decoded any further counts as fully decoded, so its sound ends.
    uint32_t stream_data(void* destination, uint32_t bytes);
    bool is_fully_decoded() const { return decoded_bytes >= total_bytes; }
    // A quarter second of the file's data in bytes.
    uint32_t quarter_second_bytes() const { return format.block_align * format.sample_rate / 4; }

    channel_t* channels_first = nullptr;
    channel_t* channels_last = nullptr;
    uint32_t channel_count = 0;
    uint32_t raw_format = RAW_FORMAT_NONE;
    uint32_t driver_length = 0;  // bytes of the driver's sample buffer
    uint32_t flags;
    string_dyn_t<> file_name;
    format_t format;
    uint64_t total_bytes = 0;
    uint64_t decoded_bytes = 0;
    uint64_t loop_position = 0;  // where a looping stream's next pass has got to
    streamer_t* streamer = nullptr;  // owned
    uint32_t use_count = 0;          // kept by the device
    buffer_t* device_prev = nullptr; // the device's open buffers
    buffer_t* device_next = nullptr;

    buffer_t(const buffer_t&) = delete;
    buffer_t& operator=(const buffer_t&) = delete;
};

}  // namespace morva::sound
