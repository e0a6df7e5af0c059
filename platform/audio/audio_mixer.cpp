// audio mixer core: resampling, gains and the summing of playing voices into output frames
#include "platform/audio/audio_mixer.h"

#include <cmath>
#include <cstring>

namespace plat::audio_detail {

// Turns the playing voices into output frames. Gains are worked out ahead, when a setting changes,
// and stored in each voice; mixing only multiplies by them. Mixing goes in chunks: each playing
// voice is resampled and added to a shared float accumulator, then the sum is clamped and
// converted to 8 or 16 bits. The voices, their positions and the accumulator are shared state, so
// callers must hold the mixer's lock.
float volume_gain(int32_t volume)
{
    if (volume <= audio_volume_min)
        return 0.0f;
    if (volume >= audio_volume_max)
        return 1.0f;
    // 2000 hundredths of a decibel are a factor of ten: -2000 gives 0.1 and -600 about 0.5.
    return powf(10.0f, static_cast<float>(volume) / 2000.0f);
}

void mixer_t::update_gains(voice_t& voice) const
{
    float gain = volume_gain(voice.volume);
    float left = 1.0f, right = 1.0f;
    if (voice.flags & audio_buffer_3d) {
        gain *= distance_gain(listener, voice.source);
        // A mono output keeps both sides at 1, so a 3D voice gets only its distance attenuation.
        if (format.channels == 2)
            pan_gains(listener, voice.source, &left, &right);
    }
    voice.gain_left = gain * left;
    voice.gain_right = gain * right;
}

void mixer_t::commit()
{
    if (listener_pending) {
        listener = pending_listener;
        listener_pending = false;
    }
    for (voice_t* voice : voices) {
        if (voice->source_pending) {
            voice->source = voice->pending_source;
            voice->source_pending = false;
        }
        // Runs for voices without a pending source too, since the listener may have changed.
        update_gains(*voice);
    }
}

void mixer_t::mix_voice(voice_t& voice, float* accum, uint32_t frames)
{
    const int16_t* samples = voice.store->frames;
    const bool stereo_in = voice.format.channels == 2;
    const bool stereo_out = format.channels == 2;
    // Source frames per output frame in 32.32 fixed point: 22050 Hz into 44100 Hz gives 0.5, so
    // each source frame spans two output frames.
    const uint64_t step = (static_cast<uint64_t>(voice.frequency) << 32) / format.rate;
    const uint64_t end = static_cast<uint64_t>(voice.frames) << 32;
    const float to_fraction = 1.0f / 4294967296.0f;
    const float gl = voice.gain_left, gr = voice.gain_right;

    for (uint32_t i = 0; i < frames; ++i) {
        // Stays in range because the position is below end on entry and is brought back below it
        // after each step.
        uint32_t index = static_cast<uint32_t>(voice.position >> 32);
        float fraction = static_cast<float>(voice.position & 0xFFFFFFFFu) * to_fraction;
        uint32_t next = index + 1;
        bool has_next = true;
        if (next >= voice.frames) {
            next = 0;
            has_next = voice.looping;  // past the end of a one-shot buffer lies silence
        }
        float left, right;
        if (stereo_in) {
            float a = samples[index * 2], b = has_next ? samples[next * 2] : 0.0f;
            // Linear interpolation: between 100 and 200 at fraction 0.25 the result is 125.
            left = a + (b - a) * fraction;
            a = samples[index * 2 + 1];
            b = has_next ? samples[next * 2 + 1] : 0.0f;
            right = a + (b - a) * fraction;
        } else {
            float a = samples[index], b = has_next ? samples[next] : 0.0f;
            left = right = a + (b - a) * fraction;
        }
        if (stereo_out) {
            accum[i * 2] += left * gl;
            accum[i * 2 + 1] += right * gr;
        } else {
            // The left gain is enough, because without panning both gains are equal.
            accum[i] += (stereo_in ? (left + right) * 0.5f : left) * gl;
        }

        voice.position += step;
        if (voice.position >= end) {
            if (voice.looping) {
                // The remainder keeps the overshoot, so the loop stays in time: in a 4-frame ring,
                // 3.5 plus a step of 2 gives 1.5. It also covers a step longer than the ring.
                voice.position %= end;
            } else {
                // A one-shot buffer stops at its end and rewinds, so playing it again starts over.
                voice.playing = false;
                voice.position = 0;
                // The rest of the chunk gets nothing from this voice.
                return;
            }
        }
    }
}

void mixer_t::mix(void* out, uint32_t frames)
{
    const uint32_t channels = format.channels;
    uint8_t* dest = static_cast<uint8_t*>(out);
    while (frames) {
        uint32_t n = frames < chunk_frames ? frames : chunk_frames;
        memset(accum_, 0, sizeof(float) * n * channels);
        for (voice_t* voice : voices)
            if (voice->playing)
                mix_voice(*voice, accum_, n);
        for (uint32_t i = 0; i < n * channels; ++i) {
            float v = accum_[i];
            // Only the sum is clamped, so loud voices can cancel each other out before the limit
            // applies.
            v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
            int32_t s = static_cast<int32_t>(lrintf(v));
            // 16-bit samples go through memcpy, as dest may be unaligned. 8-bit output is unsigned
            // around 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
            if (format.bits == 16) {
                int16_t s16 = static_cast<int16_t>(s);
                memcpy(dest, &s16, 2);
                dest += 2;
            } else {
                *dest++ = static_cast<uint8_t>((s >> 8) + 128);
            }
        }
        frames -= n;
    }
}

}  // namespace plat::audio_detail
