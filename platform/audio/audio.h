// platform audio: a software mixer of 16-bit PCM buffers with 3D placement, played through the sound card or mixed into memory
#pragma once
#include <cstdint>

namespace plat {

// Outcome of every audio call; audio_result_text names it for messages.
enum class audio_result_t {
    ok,
    no_device,      // no audio output could be opened (no sound card, no usable driver)
    invalid_param,  // a value outside its range, a bad format or size
    bad_call,       // the call does not fit the object's state (locking twice, mixing a live device ...)
    no_3d,          // a 3D call on a buffer made without 3D
    out_of_memory,
};

// A short fixed name of the result, such as "AUDIO_E_INVALIDPARAM".
const char* audio_result_text(audio_result_t result);
// The audio system's own explanation of the last failure to list or open a device (may be empty).
const char* audio_failure_detail();

// PCM format: samples are signed 16-bit (or unsigned 8-bit for the output only), interleaved.
struct audio_format_t {
    uint32_t rate = 44100;    // frames per second
    uint16_t channels = 2;    // 1 or 2
    uint16_t bits = 16;       // bits per sample
    uint32_t block_align() const { return channels * (bits / 8u); }
};

// Frequency limits of a buffer (Hz); 0 given to set_frequency means the buffer's own rate.
constexpr uint32_t audio_frequency_min = 100;
constexpr uint32_t audio_frequency_max = 200000;
// Volume limits in hundredths of a decibel: 0 is the recorded level, -10000 silence.
constexpr int32_t audio_volume_min = -10000;
constexpr int32_t audio_volume_max = 0;

// Creation flags of a buffer.
constexpr uint32_t audio_buffer_3d = 1;  // placed in space by 3D settings (mono buffers only)

// Status bits of a buffer.
constexpr uint32_t audio_status_playing = 1;
constexpr uint32_t audio_status_looping = 4;

struct audio_vector_t {
    float x = 0, y = 0, z = 0;
};

// Where the player hears from, in a left-handed space (x right, y up, z ahead by default).
struct audio_listener_t {
    audio_vector_t position;
    audio_vector_t velocity;
    audio_vector_t front{0, 0, 1};
    audio_vector_t top{0, 1, 0};
    float distance_factor = 1;  // metres per world unit (kept for the caller; the mixer does no Doppler)
    float rolloff_factor = 1;   // 0 turns distance attenuation off, 2 doubles it in decibels
    float doppler_factor = 1;   // kept for the caller; the mixer does no Doppler
};

// The 3D settings of one buffer.
struct audio_source_t {
    audio_vector_t position;
    audio_vector_t velocity;
    float min_distance = 1;         // full volume up to this distance
    float max_distance = 1000000000.0f;  // no further attenuation past this distance
};

// One secondary buffer: a ring of PCM frames with its own cursor, volume, frequency and
// 3D settings. Duplicates share the frames and keep all of the rest apart.
class audio_buffer_t {
public:
    // Drops this buffer; the frames live on while a duplicate still uses them.
    virtual void release() = 0;

    virtual uint32_t bytes() const = 0;
    virtual audio_format_t format() const = 0;
    virtual uint32_t flags() const = 0;

    // Hands out the region of `bytes` bytes at `offset` for writing. A region that passes the
    // ring's end comes back as two parts (the second starting at offset 0); `*part2` is null and
    // `*bytes2` 0 when it fits in one. The parts hold the buffer's current frames. Nothing
    // written reaches the mixer before unlock, which takes the same pointers and the counts
    // written (at most the counts locked). One lock at a time per buffer.
    virtual audio_result_t lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                                void** part2, uint32_t* bytes2) = 0;
    virtual audio_result_t unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) = 0;

    // Starts playing from the play cursor; a looping buffer wraps at its end, another stops
    // there and rewinds to the start. Playing a playing buffer only changes its looping.
    virtual audio_result_t play(bool loop) = 0;
    // Stops playing and keeps the play cursor where it is.
    virtual audio_result_t stop() = 0;
    virtual uint32_t status() const = 0;

    // Play cursor: byte offset of the next frame the mixer reads. Write cursor: the first byte
    // that is safe to change; the mixer has read everything before the play cursor, so it is
    // the play cursor too.
    virtual audio_result_t get_cursors(uint32_t* play, uint32_t* write) const = 0;
    // Moves the play cursor (rounded down to a whole frame); the offset must lie in the buffer.
    virtual audio_result_t set_cursor(uint32_t play) = 0;

    // Volume in hundredths of a decibel, audio_volume_min..audio_volume_max (-602 is half amplitude).
    virtual audio_result_t set_volume(int32_t volume) = 0;
    virtual int32_t volume() const = 0;
    // Playback rate in frames per second (audio_frequency_min..max, or 0 for the buffer's own).
    virtual audio_result_t set_frequency(uint32_t hz) = 0;
    virtual uint32_t frequency() const = 0;

    // 3D settings; deferred ones wait for the device's commit_deferred.
    virtual audio_result_t set_source(const audio_source_t& source, bool deferred) = 0;
    virtual audio_result_t get_source(audio_source_t* source) const = 0;

protected:
    virtual ~audio_buffer_t() = default;
};

// An output device with its mixer. It lives until it and all of its buffers are released.
class audio_device_t {
public:
    virtual void release() = 0;

    // The output format; changing it on a sound card reopens the output.
    virtual audio_result_t set_primary_format(const audio_format_t& format) = 0;
    virtual audio_format_t primary_format() const = 0;

    // A new silent, stopped buffer of `bytes` bytes (a whole number of frames) of 16-bit mono
    // or stereo frames at volume 0 and the format's rate. 3D buffers must be mono.
    virtual audio_result_t create_buffer(const audio_format_t& format, uint32_t bytes, uint32_t flags,
                                         audio_buffer_t** out) = 0;
    // A buffer sharing the frames of `source`, starting stopped at cursor 0 with a copy of its
    // volume, frequency and 3D settings.
    virtual audio_result_t duplicate_buffer(audio_buffer_t* source, audio_buffer_t** out) = 0;

    virtual audio_result_t set_listener(const audio_listener_t& listener, bool deferred) = 0;
    virtual audio_listener_t listener() const = 0;
    // Applies every deferred listener and buffer 3D setting at once.
    virtual audio_result_t commit_deferred() = 0;

    // Headless devices only: mixes `frames` frames in the primary format into `out` and advances
    // every playing buffer, just as the sound card's pull would.
    virtual audio_result_t mix(void* out, uint32_t frames) = 0;

protected:
    virtual ~audio_device_t() = default;
};

// Lists the output devices of the audio system, each with its description and the name of
// the audio system's driver; fails with no_device when the audio system cannot start.
audio_result_t audio_list_devices(void (*fn)(const char* description, const char* module, void* user),
                                  void* user);
// Opens the default output device, pulling mixed frames on the audio system's own thread.
// The output starts at 44100 Hz, 16-bit stereo. Fails with no_device on machines without sound.
audio_result_t audio_open_device(audio_device_t** out);
// A device with no output at all: frames are mixed only when mix() asks.
audio_result_t audio_open_headless(const audio_format_t& format, audio_device_t** out);

}  // namespace plat
