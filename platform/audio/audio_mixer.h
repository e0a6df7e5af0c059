// audio mixer core: the voices of the buffers and the mixing of them into output frames
#pragma once
#include "platform/audio/audio.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace plat::audio_detail {

// Frames shared by a buffer and its duplicates; freed with the last of them.
struct sample_store_t {
    std::atomic<int> refs{1};
    int16_t* frames = nullptr;  // interleaved 16-bit samples
    uint32_t bytes = 0;
};

// The mixer's state of one buffer. Every field is read and written under the mixer's lock.
struct voice_t {
    sample_store_t* store = nullptr;
    audio_format_t format;
    uint32_t frames = 0;    // frames in the ring
    uint32_t flags = 0;
    uint64_t position = 0;  // read position in frames, 32.32 fixed point
    uint32_t frequency = 0; // playback rate in Hz
    int32_t volume = 0;     // hundredths of a decibel
    bool playing = false;
    bool looping = false;
    audio_source_t source;          // 3D settings in force
    audio_source_t pending_source;  // 3D settings waiting for the commit
    bool source_pending = false;
    float gain_left = 1, gain_right = 1;  // volume, distance and panning together
};

// Gain of a volume in hundredths of a decibel; audio_volume_min is silence.
float volume_gain(int32_t volume);
// Attenuation of a 3D source by distance: full up to the minimum distance, then the inverse of
// the distance raised to the rolloff factor, held from the maximum distance on.
float distance_gain(const audio_listener_t& listener, const audio_source_t& source);
// Left and right gains for the direction of the source in the listener's space: the side facing
// away from the source is attenuated, a centred source keeps both at 1.
void pan_gains(const audio_listener_t& listener, const audio_source_t& source, float* left, float* right);

// The mixer of one device. `lock` is the device's only lock: the output thread holds it while
// mixing, every call on the device or its buffers holds it while touching shared state.
struct mixer_t {
    std::mutex lock;
    audio_format_t format;
    audio_listener_t listener;
    audio_listener_t pending_listener;
    bool listener_pending = false;
    std::vector<voice_t*> voices;

    // Recomputes the output gains of one voice from its volume and 3D settings.
    void update_gains(voice_t& voice) const;
    // Applies the pending listener and 3D settings and recomputes every gain.
    void commit();
    // Mixes `frames` frames in the output format into `out` and advances the playing voices.
    // The caller holds the lock.
    void mix(void* out, uint32_t frames);

private:
    static constexpr uint32_t chunk_frames = 512;
    float accum_[chunk_frames * 2];
    void mix_voice(voice_t& voice, float* accum, uint32_t frames);
};

}  // namespace plat::audio_detail
