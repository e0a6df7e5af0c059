// the sound driver's buffers: a mixer buffer per sound file, refilled from the file's streamer
#include <new>

#include "drivers/dsdrv/dsdrv_device.h"
#include "drivers/sndcommon/sound_report.h"

namespace morva {

// The mixer is borrowed: the destructor releases samples but leaves audio alone, so the device
// must outlive the buffer.
dsdrv_buffer_t::dsdrv_buffer_t(uint32_t buffer_flags, plat::audio_device_t* mixer)
    : sound::buffer_t(buffer_flags), audio(mixer)
{
}

dsdrv_buffer_t::~dsdrv_buffer_t()
{
    if (samples)
        samples->release();
}

bool dsdrv_buffer_t::bind(const string& file, uint32_t bind_flags)
{
    // The base class opens the file first, because the checks and sizes below read format.
    if (!sound::buffer_t::bind(file, bind_flags)) {
        sound::report_error("[dsdrv] Error opening sound file (%s)!", file.c_str());
        return false;
    }
    if ((flags & sound::SOUND_3D) && format.channels > 1) {
        sound::report_error("[dsdrv] Error creating sound buffer - stereo 3D sounds not supported (%s).", file.c_str());
        return false;
    }
    // A streamed file gets a mixer buffer of one second that is refilled in a ring: 4-byte blocks
    // at 44100 Hz give 176400 bytes. Any other file gets room for its whole length.
    driver_length = (flags & sound::SOUND_STREAMED) ? format.block_align * format.sample_rate : format.byte_length;
    plat::audio_format_t mixer_format;
    mixer_format.rate = format.sample_rate;
    mixer_format.channels = static_cast<uint16_t>(format.channels);
    mixer_format.bits = static_cast<uint16_t>(format.bits_per_sample);
    plat::audio_result_t result =
        audio->create_buffer(mixer_format, driver_length, (flags & sound::SOUND_3D) ? plat::audio_buffer_3d : 0, &samples);
    if (result != plat::audio_result_t::ok) {
        // Null tells the destructor and update() that there is no mixer buffer.
        samples = nullptr;
        sound::report_error("[dsdrv] Error creating sound buffer (%s) [%s].", file.c_str(),
                            plat::audio_result_text(result));
        return false;
    }
    return true;
}

void dsdrv_buffer_t::update(const sound::listener_t& listener)
{
    uint32_t align = format.block_align;
    bool streamed = (flags & sound::SOUND_STREAMED) != 0;
    if (samples && driver_length > 0 && align > 0) {
        // A stream's position wraps to 0 after reaching the end. Other sounds do not wrap: once
        // write_position equals driver_length the space is 0 and loading is over.
        if (streamed)
            write_position %= driver_length;
        uint32_t space = 0;
        // Behind the play cursor, writing stops one block short so the two positions never meet:
        // with align 4, write 1000 and play 1200 the space is 196, and at write 1196 it is 0.
        // Otherwise, equal positions included, the space runs only to the buffer's end, so the
        // locked region does not wrap.
        if (write_position < play_cursor)
            space = write_position + align >= play_cursor ? 0 : play_cursor - align - write_position;
        else
            space = driver_length - write_position;
        // At most a quarter second is decoded in one update, which bounds the work per call. The
        // chunk is then cut to whole blocks: 198 bytes with align 4 become 196.
        uint32_t quarter = quarter_second_bytes();
        uint32_t chunk = space < quarter ? space : quarter;
        chunk -= chunk % align;
        if (chunk > 0) {
            void* part1 = nullptr;
            void* part2 = nullptr;
            uint32_t bytes1 = 0;
            uint32_t bytes2 = 0;
            plat::audio_result_t result = samples->lock(write_position, chunk, &part1, &bytes1, &part2, &bytes2);
            if (result != plat::audio_result_t::ok) {
                sound::report_error("[dsdrv] Failed to lock memory region at offset %u of size %u(%s) [%s].",
                                    write_position, chunk, file_name.c_str(), plat::audio_result_text(result));
                // The base update runs on the failure paths too. write_position has not moved, so
                // the next update tries the same place again.
                sound::buffer_t::update(listener);
                return;
            }
            if (bytes1 != chunk || part2) {
                sound::report_error("[dsdrv] Locked region does not match requested size!");
                // Unlocking with 0 bytes for both parts reports that nothing was written.
                samples->unlock(part1, 0, part2, 0);
                sound::buffer_t::update(listener);
                return;
            }
            stream_data(part1, chunk);
            result = samples->unlock(part1, bytes1, part2, bytes2);
            if (result != plat::audio_result_t::ok)
                sound::report_error("[dsdrv] Failed to unlock the data buffer (%s) [%s].", file_name.c_str(),
                                    plat::audio_result_text(result));
            write_position += chunk;
        }
    }
    sound::buffer_t::update(listener);
}

sound::channel_t* dsdrv_buffer_t::create_channel(uint32_t channel_flags)
{
    dsdrv_channel_t* channel = new (std::nothrow) dsdrv_channel_t(channel_flags, audio);
    if (!channel)
        return nullptr;
    // A channel is registered only once it is bound, so one that failed can be deleted here
    // without being unregistered.
    if (!channel->bind(this)) {
        delete channel;
        return nullptr;
    }
    register_channel(channel);
    return channel;
}

void dsdrv_buffer_t::destroy_channel(sound::channel_t* channel)
{
    if (!channel)
        return;
    // Unregistering comes before the delete so that the buffer's channel list does not hold a
    // freed pointer.
    unregister_channel(channel);
    delete channel;
}

}  // namespace morva
