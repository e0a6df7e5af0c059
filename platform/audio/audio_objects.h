// audio objects: the device and buffer behind the engine-facing audio interfaces
#pragma once
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_output.h"

namespace plat::audio_detail {

class device_impl_t final : public audio_device_t {
public:
    explicit device_impl_t(const audio_format_t& format, bool headless);

    void release() override;
    audio_result_t set_primary_format(const audio_format_t& format) override;
    audio_format_t primary_format() const override;
    audio_result_t create_buffer(const audio_format_t& format, uint32_t bytes, uint32_t flags,
                                 audio_buffer_t** out) override;
    audio_result_t duplicate_buffer(audio_buffer_t* source, audio_buffer_t** out) override;
    audio_result_t set_listener(const audio_listener_t& listener, bool deferred) override;
    audio_listener_t listener() const override;
    audio_result_t commit_deferred() override;
    audio_result_t mix(void* out, uint32_t frames) override;

    // Starts the sound card's output; false leaves the device unusable (release it).
    audio_result_t open_output();
    // Each buffer holds the device; the last release closes the output and frees it.
    void add_ref();
    void drop_ref();

    mutable mixer_t mixer;

private:
    ~device_impl_t() override;
    audio_result_t new_buffer(sample_store_t* store, const voice_t& model, audio_buffer_t** out);

    std::atomic<int> refs_{1};
    bool headless_;
    output_t* output_ = nullptr;
};

class buffer_impl_t final : public audio_buffer_t {
public:
    buffer_impl_t(device_impl_t* device, sample_store_t* store, const voice_t& model);

    void release() override;
    uint32_t bytes() const override;
    audio_format_t format() const override;
    uint32_t flags() const override;
    audio_result_t lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                        uint32_t* bytes2) override;
    audio_result_t unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) override;
    audio_result_t play(bool loop) override;
    audio_result_t stop() override;
    uint32_t status() const override;
    audio_result_t get_cursors(uint32_t* play, uint32_t* write) const override;
    audio_result_t set_cursor(uint32_t play) override;
    audio_result_t set_volume(int32_t volume) override;
    int32_t volume() const override;
    audio_result_t set_frequency(uint32_t hz) override;
    uint32_t frequency() const override;
    audio_result_t set_source(const audio_source_t& source, bool deferred) override;
    audio_result_t get_source(audio_source_t* source) const override;

    device_impl_t* const device;
    voice_t voice;  // listed in the device's mixer while the buffer lives

private:
    ~buffer_impl_t() override;

    // The region handed out by lock: a private copy, written back on unlock so that the
    // output thread never reads bytes the caller is writing.
    uint8_t* staging_ = nullptr;
    uint32_t lock_offset_ = 0, lock_bytes1_ = 0, lock_bytes2_ = 0;
};

// Drops one use of shared frames, freeing them with the last.
void release_store(sample_store_t* store);

}  // namespace plat::audio_detail
