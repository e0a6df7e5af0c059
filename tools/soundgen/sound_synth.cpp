// soundgen: the waveforms, the swept pitch, the noise filter and the envelope of a listed sound
#include <algorithm>
#include <cmath>

#include "tools/soundgen/sound_source.h"

namespace morva::soundgen {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// The small generator of the noise: the same path gives the same noise.
class noise_t {
public:
    explicit noise_t(uint32_t seed) : m_state(seed ? seed : 1u) {}
    // Uniform in -1 .. 1.
    double next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return double(m_state) / 2147483647.5 - 1.0;
    }

private:
    uint32_t m_state;
};

double wave_value(wave_t wave, double phase)
{
    switch (wave) {
    case wave_t::sine:
        return std::sin(TWO_PI * phase);
    case wave_t::square:
        return phase < 0.5 ? 1.0 : -1.0;
    case wave_t::saw:
        return 2.0 * phase - 1.0;
    case wave_t::triangle:
        return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case wave_t::noise:
        break;
    }
    return 0.0;
}

// The pitch at frame i of n: from the pitch to the sweep, linearly.
double pitch_at(const sound_t& sound, uint32_t i, uint32_t n)
{
    const double t = n > 1 ? double(i) / double(n - 1) : 0.0;
    return sound.pitch + (sound.sweep - sound.pitch) * t;
}

// Low-passed white noise scaled to a peak of 1. A looped sound runs the filter over the
// noise twice and keeps the second pass, so its first frame follows its last one.
void fill_noise(const sound_t& sound, std::vector<float>& out)
{
    const uint32_t n = uint32_t(out.size());
    std::vector<double> white(n);
    noise_t noise(path_hash(sound.path));
    for (double& v : white)
        v = noise.next();
    double y = 0.0;
    for (int pass = sound.loop ? 2 : 1; pass > 0; --pass)
        for (uint32_t i = 0; i < n; ++i) {
            const double alpha = 1.0 - std::exp(-TWO_PI * pitch_at(sound, i, n) / SAMPLE_RATE);
            y += alpha * (white[i] - y);
            out[i] = float(y);
        }
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f)
        for (float& v : out)
            v /= peak;
}

void fill_wave(const sound_t& sound, std::vector<float>& out)
{
    const uint32_t n = uint32_t(out.size());
    // A loop holds whole cycles, so its end meets its start.
    double loop_pitch = sound.pitch;
    if (sound.loop) {
        const double cycles = std::max(1.0, std::round(sound.pitch * n / SAMPLE_RATE));
        loop_pitch = cycles * SAMPLE_RATE / n;
    }
    double phase = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = float(wave_value(sound.wave, phase));
        phase += (sound.loop ? loop_pitch : pitch_at(sound, i, n)) / SAMPLE_RATE;
        phase -= std::floor(phase);
    }
}

// The envelope's level at time t of a sound of the given length.
double envelope_at(const sound_t& sound, double t)
{
    double level;
    if (t < sound.attack)
        level = t / sound.attack;
    else if (t < sound.attack + sound.decay)
        level = 1.0 - (1.0 - sound.sustain) * (t - sound.attack) / sound.decay;
    else
        level = sound.sustain;
    const double left = sound.length - t;
    if (left < sound.release)
        level *= std::max(0.0, left / sound.release);
    return level;
}

}  // namespace

std::vector<float> synthesize(const sound_t& sound)
{
    std::vector<float> out(frame_count(sound));
    if (sound.wave == wave_t::noise)
        fill_noise(sound, out);
    else
        fill_wave(sound, out);
    for (uint32_t i = 0; i < out.size(); ++i)
        out[i] = float(out[i] * sound.volume * envelope_at(sound, double(i) / SAMPLE_RATE));
    return out;
}

}  // namespace morva::soundgen
