// sound buffers: binding a file, format and readiness, silence, channel registration
#include "drivers/sndcommon/sound_buffer.h"

#include <cstring>

#include "drivers/sndcommon/ogg_streamer.h"
#include "drivers/sndcommon/sound_channel.h"
#include "drivers/sndcommon/sound_report.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/collections/list_links.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva::sound {

namespace {
// The buffer's channels, linked through their prev and next.
using channel_links = list_links::chain_t<&channel_t::prev, &channel_t::next>;
}  // namespace

buffer_t::~buffer_t()
{
    delete streamer;
    streamer = nullptr;
}

void buffer_t::update(const listener_t& listener)
{
    // The next link is read after the update, so a channel must not be unlinked or destroyed
    // during its own update.
    for (channel_t* channel = channels_first; channel; channel = channel->next)
        channel->update(listener);
}

bool buffer_t::bind(const string& name, uint32_t bind_flags)
{
    (void)bind_flags;
    // A file that failed before is looked for quietly: the open would only repeat its report.
    if (reports_muted() && !fs_file_exists(name, FS_REALM_UFS))
        return false;
    auto_ptr_t<file_t> file = fs_open(name, FS_REALM_UFS);
    if (!file)
        return false;
    // Must be set before init_metadata, which aborts on any other raw format.
    raw_format = RAW_FORMAT_OGG;
    if (!init_metadata(file.get()))
        return false;
    total_bytes = format.byte_length;
    decoded_bytes = 0;
    // The file was only lent to init_metadata; release hands it to the streamer, which deletes it.
    // The old streamer is deleted after the new one exists, so a bind that failed above leaves it
    // in place.
    streamer_t* created = new streamer_t(file.release());
    delete streamer;
    streamer = created;
    file_name = name;
    return true;
}

bool buffer_t::init_metadata(file_t* file)
{
    if (raw_format != RAW_FORMAT_OGG)
        V_ABORT("[sound::buffer_t] invalid raw_format specified");
    return ogg_read_format(file, &format);
}

bool buffer_t::is_data_ready(uint64_t position) const
{
    // Near the end there is no further quarter second to wait for, so a fully decoded file is
    // ready at any position. Otherwise, with stereo 16-bit data at 44100 Hz, position 100000 needs
    // 144100 decoded bytes.
    if (decoded_bytes >= total_bytes)
        return true;
    return decoded_bytes >= position + quarter_second_bytes();
}

void buffer_t::generate_silence(void* destination, uint32_t bytes) const
{
    if (format.sample_format != SAMPLE_PCM16)
        V_ABORT("[snd] Unable to generate unknown silence data");
    memset(destination, format.bits_per_sample == 8 ? 0x80 : 0, bytes);
}

void buffer_t::register_channel(channel_t* channel)
{
    channel_links::link_before(channels_first, channels_last, nullptr, channel);
    ++channel_count;
}

void buffer_t::unregister_channel(channel_t* channel)
{
    // The count drops only when the channel was really unlinked, so it stays equal to the length
    // of the list.
    if (channel_links::unlink(channels_first, channels_last, channel))
        --channel_count;
}

uint32_t buffer_t::stream_data(void* destination, uint32_t bytes)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t decoded = 0;
    // First pass through the file. With 1000 bytes in total, 800 decoded and 500 wanted, it
    // supplies 200; a looping stream takes the other 300 from the start, while any other gets
    // silence and 200 is returned.
    if (decoded_bytes < total_bytes && streamer) {
        uint64_t remaining = total_bytes - decoded_bytes;
        decoded = remaining < bytes ? static_cast<uint32_t>(remaining) : bytes;
        streamer->request_data(out, decoded_bytes, decoded);
        streamer->finish();
        decoded_bytes += decoded;
        if (streamer->has_failed())
            decoded_bytes = total_bytes;
    }
    // A looping stream goes on from the start of its file once all of it was decoded.
    bool looping = (flags & SOUND_STREAMED) && (flags & SOUND_LOOP);
    // A file shorter than the request goes round several times. The test of total_bytes guards the
    // modulo below, and the test for failure ends the loop once the stream cannot be decoded.
    while (looping && decoded < bytes && total_bytes > 0 && streamer && !streamer->has_failed()) {
        uint64_t left = total_bytes - loop_position;
        uint32_t n = left < bytes - decoded ? static_cast<uint32_t>(left) : bytes - decoded;
        streamer->request_data(out + decoded, loop_position, n);
        streamer->finish();
        decoded += n;
        // The wrap keeps loop_position below total_bytes, so left is never 0 and each round makes
        // progress. decoded_bytes stays at the total, so the buffer counts as fully decoded during
        // later passes.
        loop_position = (loop_position + n) % total_bytes;
    }
    if (decoded < bytes)
        generate_silence(out + decoded, bytes - decoded);
    return decoded;
}

}  // namespace morva::sound
