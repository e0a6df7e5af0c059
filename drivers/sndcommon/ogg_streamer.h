// Ogg Vorbis streaming: the format of a sound file and the streamer that decodes it on request
#pragma once
#include <cstdint>

#include "drivers/sndcommon/sound_types.h"
#include "mvcore/worklet/worklet.h"

namespace morva {
class file_t;
}

namespace morva::sound {

// Reads channels, rate and length of the Ogg Vorbis file into the format record
// (16-bit signed PCM); the file stays open. False, reported through the file's error
// report, for a file that is no Ogg Vorbis stream or whose length cannot be read.
bool ogg_read_format(file_t* file, format_t* out);

// Decodes one sound file into a driver's sample buffer, a request at a time. It owns
// the file it decodes. A request that reaches past the end of the stream rewinds it
// and goes on from the start. A stream that cannot be decoded further (damaged data,
// no stream at all) is reported once; that request and every later one are filled
// with silence, and has_failed() tells the buffer to end the sound.
class streamer_t : public worklet_t {
public:
    // Takes over the file, rewinds it and opens the stream; a file that is no stream is
    // reported and leaves the streamer without one.
    explicit streamer_t(file_t* file);
    ~streamer_t() override;

    // Decodes the whole pending request at once, then clears it.
    void finish() override;
    // Streamers are not ticked.
    void on_tick() override;

    // Records a request: bytes of decoded data from position, written to destination.
    void request_data(void* destination, uint64_t position, uint32_t bytes);
    void cleanup_request();
    // Advances the request by n bytes.
    void update_request(uint32_t n);

    bool has_stream() const { return m_stream != nullptr; }
    bool has_failed() const { return m_failed; }
    uint64_t get_decoded_position() const { return m_decoded; }

private:
    void fail_rest();

    file_t* m_file;
    uint64_t m_file_size = 0;
    struct stream_t;
    stream_t* m_stream = nullptr;
    uint32_t m_block_align = 0;
    uint8_t* m_destination = nullptr;
    uint64_t m_position = 0;
    uint32_t m_count = 0;
    uint64_t m_decoded = 0;
    bool m_failed = false;
};

}  // namespace morva::sound
