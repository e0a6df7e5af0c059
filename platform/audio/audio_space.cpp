// audio 3D placement: attenuation by distance and panning by direction in the listener's space
#include "platform/audio/audio_mixer.h"

#include <cmath>

namespace plat::audio_detail {

namespace {

audio_vector_t sub(const audio_vector_t& a, const audio_vector_t& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const audio_vector_t& a, const audio_vector_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const audio_vector_t& a) { return sqrtf(dot(a, a)); }

audio_vector_t cross(const audio_vector_t& a, const audio_vector_t& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Below this length a vector has no usable direction.
constexpr float tiny = 1e-6f;

}  // namespace

float distance_gain(const audio_listener_t& listener, const audio_source_t& source)
{
    const float rolloff = listener.rolloff_factor;
    if (rolloff <= 0.0f)
        return 1.0f;
    const float min_d = source.min_distance;
    const float max_d = source.max_distance > min_d ? source.max_distance : min_d;
    float d = length(sub(source.position, listener.position));
    d = d < min_d ? min_d : (d > max_d ? max_d : d);
    return powf(min_d / d, rolloff);
}

void pan_gains(const audio_listener_t& listener, const audio_source_t& source, float* left, float* right)
{
    *left = *right = 1.0f;
    audio_vector_t to_source = sub(source.position, listener.position);
    float distance = length(to_source);
    // In a left-handed space (x right, y up, z ahead) the right hand is top x front.
    audio_vector_t side = cross(listener.top, listener.front);
    float side_length = length(side);
    if (distance < tiny || side_length < tiny)
        return;  // a source at the listener, or a listener with no orientation, stays centred
    float pan = dot(to_source, side) / (distance * side_length);
    pan = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    if (pan > 0.0f)
        *left = 1.0f - pan;
    else
        *right = 1.0f + pan;
}

}  // namespace plat::audio_detail
