// test sound driver: buffers in memory, channels whose cursors move by simulated time, every call recorded
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/sndcommon/sound_buffer.h"
#include "drivers/sndcommon/sound_channel.h"
#include "drivers/sndcommon/sound_device.h"

// A buffer like a real driver's: streamed files decode into a one-second ring, others
// into a buffer of their whole length, a quarter second per frame.
class rec_buffer_t : public morva::sound::buffer_t {
public:
    using buffer_t::buffer_t;
    bool bind(const morva::string& name, uint32_t bind_flags) override;
    void update(const morva::sound::listener_t& listener) override;
    morva::sound::channel_t* create_channel(uint32_t channel_flags) override;
    void destroy_channel(morva::sound::channel_t* channel) override;

    std::vector<uint8_t> data;
    uint32_t write_position = 0;
    uint32_t play_cursor = 0;  // reported by the streamed channels
    bool refill = true;        // tests may hold the decoding back
    class rec_device_t* owner = nullptr;
};

class rec_channel_t : public morva::sound::channel_t {
public:
    using channel_t::channel_t;
    void set_cursor(uint32_t position) override { cursor = position; }
    uint32_t get_cursor() override { return cursor; }
    void update(const morva::sound::listener_t& listener) override;
    bool is_playing() override { return playing; }
    bool is_finished() override;
    bool play() override;
    void stop() override;
    void apply_attributes(const morva::sound::listener_t& listener) override;

    // Plays the given time: the heard samples are appended to heard.
    void advance(double seconds);

    uint32_t cursor = 0;
    bool playing = false;
    bool started = false;
    int volume = 0;           // hundredths of a decibel, as last applied
    uint32_t frequency = 0;   // Hz, as last applied
    unsigned plays = 0;
    unsigned stops = 0;
    unsigned applies = 0;
    std::vector<uint8_t> heard;
};

class rec_device_t : public morva::sound::device_t {
public:
    explicit rec_device_t(const char* device_name);
    bool detect() override { return true; }
    bool init() override;
    void shutdown() override;
    bool restart() override;
    const char* name_text() override { return "recording device"; }
    const char* description_text() override { return "records what it is asked to play"; }
    void commit_deferred() override { ++commits; }
    void apply_listener() override { ++listener_applies; }
    morva::sound::buffer_t* create_buffer(const morva::string& name, uint32_t flags) override;
    void destroy_buffer(morva::sound::buffer_t* buffer) override;

    // Plays the given time on every channel.
    void advance(double seconds);
    // The one channel of the first buffer that has one, or null.
    rec_channel_t* any_channel() const;

    // What the last closed channel heard.
    std::vector<uint8_t> closed_heard;
    bool fail_init = false;
    unsigned inits = 0;
    unsigned shutdowns = 0;
    unsigned restarts = 0;
    unsigned commits = 0;
    unsigned listener_applies = 0;
};
