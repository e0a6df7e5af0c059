// sound devices: the hardware device a driver plays through, its open buffers and the listener
#pragma once
#include <cstdint>

#include "drivers/sndcommon/sound_types.h"
#include "mvcore/strings/string.h"
#include "mvshared/hw/hw_device.h"

namespace morva::sound {

class buffer_t;
class channel_t;

// A sound device of the host's device table (kind: sound). The base keeps the listener
// and the open buffers, shares one buffer among the channels of the same file and
// updates every buffer once a frame; a driver supplies the hardware.
class device_t : public hw_device_t {
public:
    device_t();
    ~device_t() override {}
    // The base has nothing to bring up.
    bool init() override;
    void shutdown() override;
    // Once a frame: on_tick.
    void handler() override;
    // shutdown, then init.
    virtual bool restart();
    // Updates every open buffer with the listener.
    virtual void on_tick();
    virtual const char* name_text() = 0;
    virtual const char* description_text() = 0;
    // Applies the 3D changes made since the last commit.
    virtual void commit_deferred() = 0;
    // Sends the listener to the hardware.
    virtual void apply_listener() = 0;
    // A bound driver buffer, linked into the open buffers; null on failure.
    virtual buffer_t* create_buffer(const string& name, uint32_t flags) = 0;
    // Unlinks and destroys the buffer.
    virtual void destroy_buffer(buffer_t* buffer) = 0;

    // A channel on the file's buffer. A buffer is shared by files opened with the same
    // name and the same 3D and loop bits, never for streamed sounds (each stream keeps
    // its own decoding position). Null when the file or the driver fails.
    channel_t* open_channel(const string& name, uint32_t flags);
    // Destroys the channel; the buffer goes when its last channel does.
    void close_channel(channel_t* channel);
    // Copies the listener and sends it to the hardware.
    void set_listener(const listener_t& source);
    const listener_t& get_listener() const { return listener; }

    // The open buffers, for drivers: link in create_buffer, unlink in destroy_buffer.
    void link_buffer(buffer_t* buffer);
    void unlink_buffer(buffer_t* buffer);
    buffer_t* first_buffer() const { return m_buffers; }
    uint32_t buffer_count() const { return m_buffer_count; }

    listener_t listener;

private:
    buffer_t* m_buffers = nullptr;
    uint32_t m_buffer_count = 0;
};

}  // namespace morva::sound
