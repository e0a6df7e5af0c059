// the sound driver: its device, buffers and channels on the platform's software mixer
#pragma once
#include <cstdint>

#include "drivers/sndcommon/sound_buffer.h"
#include "drivers/sndcommon/sound_channel.h"
#include "drivers/sndcommon/sound_device.h"
#include "platform/audio/audio.h"

namespace morva {

class vprocess_t;
class cvar_t;

// The module's four cvars; on init the host's s_ variables of the same roles are linked
// to them.
extern cvar_t dsdrv_reverse_stereo;
extern cvar_t dsdrv_mix_rate;
extern cvar_t dsdrv_mix_depth;
extern cvar_t dsdrv_mix_channels;

// The one sound device of the driver, "dsdrv". It plays through the sound card, or
// mixes into memory only when made headless (for tests).
class dsdrv_device_t : public sound::device_t {
public:
    // guard: the module's guard process, held while the device is initialised (may be null).
    explicit dsdrv_device_t(vprocess_t* guard, bool headless = false);
    ~dsdrv_device_t() override;

    bool detect() override;
    bool init() override;
    void shutdown() override;
    const char* name_text() override { return "DirectSound3D System"; }
    const char* description_text() override { return "DirectSound hardware"; }
    void commit_deferred() override;
    void apply_listener() override;
    sound::buffer_t* create_buffer(const string& name, uint32_t flags) override;
    void destroy_buffer(sound::buffer_t* buffer) override;

    // The mixer while initialised, else null.
    plat::audio_device_t* get_audio() const { return m_audio; }

private:
    plat::audio_result_t open_audio(plat::audio_device_t** out) const;

    vprocess_t* m_guard;
    bool m_headless;
    bool m_holding = false;
    bool m_linked = false;
    plat::audio_device_t* m_audio = nullptr;
};

// A sound file in a mixer buffer: a one-second ring for streamed files, the whole file
// otherwise, filled a quarter second per frame.
class dsdrv_buffer_t : public sound::buffer_t {
public:
    dsdrv_buffer_t(uint32_t buffer_flags, plat::audio_device_t* audio);
    ~dsdrv_buffer_t() override;
    bool bind(const string& name, uint32_t bind_flags) override;
    void update(const sound::listener_t& listener) override;
    sound::channel_t* create_channel(uint32_t channel_flags) override;
    void destroy_channel(sound::channel_t* channel) override;

    plat::audio_device_t* audio;
    plat::audio_buffer_t* samples = nullptr;
    uint32_t play_cursor = 0;     // as the streamed channels last reported it
    uint32_t write_position = 0;  // where the next refill goes
};

// One playback: a duplicate of the buffer's mixer buffer with its own cursor and volume.
class dsdrv_channel_t : public sound::channel_t {
public:
    dsdrv_channel_t(uint32_t channel_flags, plat::audio_device_t* audio);
    ~dsdrv_channel_t() override;
    bool bind(sound::buffer_t* source) override;
    void set_cursor(uint32_t position) override;
    uint32_t get_cursor() override;
    void update(const sound::listener_t& listener) override;
    bool is_playing() override;
    bool is_finished() override;
    bool play() override;
    void stop() override;
    void apply_attributes(const sound::listener_t& listener) override;

    plat::audio_device_t* audio;
    plat::audio_buffer_t* duplicate = nullptr;
    bool started = false;
};

}  // namespace morva
