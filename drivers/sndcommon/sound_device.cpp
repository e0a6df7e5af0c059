// sound devices: the buffer cache, opening and closing channels, the per-frame buffer update
#include "drivers/sndcommon/sound_device.h"

#include "drivers/sndcommon/sound_buffer.h"
#include "drivers/sndcommon/sound_channel.h"
#include "mvcore/collections/list_links.h"

namespace morva::sound {

namespace {

// The bits that make two buffers of one file different.
constexpr uint32_t BUFFER_KEY_FLAGS = SOUND_3D | SOUND_LOOP;

// The device's open buffers, linked through their device_prev and device_next.
using buffer_links = list_links::chain_t<&buffer_t::device_prev, &buffer_t::device_next>;

}  // namespace

device_t::device_t()
{
    kind = HW_DEVICE_SOUND;
}

bool device_t::init()
{
    return true;
}

void device_t::shutdown()
{
    hw_device_t::shutdown();
}

void device_t::handler()
{
    on_tick();
}

bool device_t::restart()
{
    shutdown();
    return init();
}

void device_t::on_tick()
{
    for (buffer_t* buffer = m_buffers; buffer; buffer = buffer->device_next)
        buffer->update(listener);
}

channel_t* device_t::open_channel(const string& name, uint32_t flags)
{
    buffer_t* buffer = nullptr;
    if (!(flags & SOUND_STREAMED)) {
        for (buffer_t* b = m_buffers; b; b = b->device_next) {
            if (!(b->flags & SOUND_STREAMED) && (b->flags & BUFFER_KEY_FLAGS) == (flags & BUFFER_KEY_FLAGS) &&
                b->get_file_name() == name) {
                buffer = b;
                break;
            }
        }
    }
    if (!buffer) {
        buffer = create_buffer(name, flags);
        if (!buffer)
            return nullptr;
    }
    ++buffer->use_count;
    channel_t* channel = buffer->create_channel(flags);
    if (!channel) {
        // The use taken for the failed channel is given back, so the buffer cannot leak.
        if (--buffer->use_count == 0)
            destroy_buffer(buffer);
    }
    return channel;
}

void device_t::close_channel(channel_t* channel)
{
    if (!channel)
        return;
    buffer_t* buffer = channel->buffer;
    if (!buffer) {
        delete channel;
        return;
    }
    buffer->destroy_channel(channel);
    if (buffer->use_count > 0 && --buffer->use_count == 0)
        destroy_buffer(buffer);
}

void device_t::set_listener(const listener_t& source)
{
    listener = source;
    apply_listener();
}

void device_t::link_buffer(buffer_t* buffer)
{
    buffer_links::push_front(m_buffers, buffer);
    ++m_buffer_count;
}

void device_t::unlink_buffer(buffer_t* buffer)
{
    if (buffer_links::unlink_head(m_buffers, buffer))
        --m_buffer_count;
}

}  // namespace morva::sound
