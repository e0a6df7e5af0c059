// sound records shared by the host and the drivers: flags, the listener, channel attributes, the sample format
#pragma once
#include <cstdint>

namespace morva::sound {

// Sound flags of buffers and channels. The host's own flags share the word; the bits
// above these are ignored by the drivers.
enum : uint32_t {
    SOUND_3D = 0x1,
    SOUND_LOOP = 0x2,
    SOUND_STREAMED = 0x4,
};

// Where the player hears from: 13 floats, copied as a whole.
struct listener_t {
    float position[3] = {0, 0, 0};
    float orientation[4] = {1, 0, 0, 0};  // quaternion w, x, y, z
    float velocity[3] = {0, 0, 0};
    float distance_factor = 1.0f;
    float rolloff_factor = 1.0f;
    float doppler_factor = 1.0f;
};
static_assert(sizeof(listener_t) == 13 * sizeof(float));

// What a channel plays with: 13 floats.
struct attributes_t {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float reserved[3] = {0, 0, 0};  // kept with the rest; no driver reads them
    float volume = 1.0f;            // linear gain
    float min_distance = 1.0f;      // world units
    float max_distance = 100000.0f;
    float frequency_factor = 1.0f;  // 1 plays at the file's sample rate
};
static_assert(sizeof(attributes_t) == 13 * sizeof(float));

// Sample formats.
enum : uint32_t { SAMPLE_PCM16 = 1 };
// Raw file formats.
enum : uint32_t { RAW_FORMAT_NONE = 0, RAW_FORMAT_OGG = 1 };

// The decoded form of a sound file: nine words.
struct format_t {
    uint32_t sample_format = 0;    // SAMPLE_PCM16: signed 16-bit little-endian
    uint32_t channels = 0;
    uint32_t sample_rate = 0;      // Hz
    uint32_t bits_per_sample = 0;  // 16
    uint32_t block_align = 0;      // channels * 2 bytes
    uint32_t sample_count = 0;     // frames of the whole file
    uint32_t byte_length = 0;      // sample_count * block_align
    float volume_factor = 1.0f;
    float frequency_factor = 1.0f;
};

}  // namespace morva::sound
