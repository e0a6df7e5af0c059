// audio output through SDL2: the device's callback thread pulls mixed frames under the mixer's lock
#include "platform/audio/audio_output.h"

#include <SDL.h>

#include <cstdio>
#include <new>
#include <type_traits>

namespace plat::audio_detail {

struct output_t {
    SDL_AudioDeviceID id = 0;
    mixer_t* mixer = nullptr;
};

namespace {

char failure_detail[256];

// The audio system's format record, as its device-opening call takes it.
template <typename F>
struct wanted_format;
template <typename R, typename A, typename B, typename C, typename... Rest>
struct wanted_format<R (*)(A, B, C, Rest...)> {
    using type = std::remove_cv_t<std::remove_pointer_t<C>>;
};
using sdl_format_t = wanted_format<decltype(&SDL_OpenAudioDevice)>::type;

void pull_frames(void* user, Uint8* stream, int len)
{
    mixer_t* mixer = static_cast<output_t*>(user)->mixer;
    std::lock_guard<std::mutex> hold(mixer->lock);
    mixer->mix(stream, static_cast<uint32_t>(len) / mixer->format.block_align());
}

// The audio system counts its users, so every open and listing starts and stops it in pairs.
bool start_audio()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        return true;
    set_failure_detail(SDL_GetError());
    return false;
}

// A period of about 20 ms, a power of two as some drivers want.
Uint16 period_frames(uint32_t rate)
{
    uint32_t want = rate / 50, frames = 64;
    while (frames < want && frames < 8192)
        frames *= 2;
    return static_cast<Uint16>(frames);
}

}  // namespace

void set_failure_detail(const char* text)
{
    snprintf(failure_detail, sizeof failure_detail, "%s", text ? text : "");
}

audio_result_t output_open(mixer_t* mixer, output_t** out)
{
    *out = nullptr;
    output_t* output = new (std::nothrow) output_t;
    if (!output)
        return audio_result_t::out_of_memory;
    output->mixer = mixer;
    if (!start_audio()) {
        delete output;
        return audio_result_t::no_device;
    }
    sdl_format_t want{}, have{};
    want.freq = static_cast<int>(mixer->format.rate);
    want.format = mixer->format.bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = static_cast<Uint8>(mixer->format.channels);
    want.samples = period_frames(mixer->format.rate);
    want.callback = pull_frames;
    want.userdata = output;
    // No changes allowed: the audio system converts whatever the card needs from our format.
    output->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (output->id == 0) {
        set_failure_detail(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        delete output;
        return audio_result_t::no_device;
    }
    SDL_PauseAudioDevice(output->id, 0);
    *out = output;
    return audio_result_t::ok;
}

void output_close(output_t* output)
{
    if (!output)
        return;
    SDL_CloseAudioDevice(output->id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete output;
}

audio_result_t output_list_devices(void (*fn)(const char*, const char*, void*), void* user)
{
    if (!start_audio())
        return audio_result_t::no_device;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver)
        driver = "";
    int count = SDL_GetNumAudioDevices(0);
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name) {
            fn(name, driver, user);
            ++listed;
        }
    }
    // Some drivers cannot enumerate; their default output is still there.
    if (listed == 0)
        fn("Default output device", driver, user);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return audio_result_t::ok;
}

}  // namespace plat::audio_detail

namespace plat {

const char* audio_failure_detail()
{
    return audio_detail::failure_detail;
}

}  // namespace plat
