// audio output: the sound card that pulls mixed frames from a mixer on its own thread
#pragma once
#include "platform/audio/audio_mixer.h"

namespace plat::audio_detail {

struct output_t;

// Opens the default output device in the mixer's format and starts pulling frames from it.
audio_result_t output_open(mixer_t* mixer, output_t** out);
// Stops pulling (waiting for a pull in progress) and closes the device.
void output_close(output_t* output);
audio_result_t output_list_devices(void (*fn)(const char*, const char*, void*), void* user);

// Records the audio system's explanation of a failure for audio_failure_detail.
void set_failure_detail(const char* text);

}  // namespace plat::audio_detail
