// Ogg Vorbis streaming: libvorbisfile over engine files, the format reader and the streamer
#include "drivers/sndcommon/ogg_streamer.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstring>
#include <new>

#include "drivers/sndcommon/sound_report.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"

namespace morva::sound {

namespace {

// The data source handed to the decoder: an engine file and its size.
struct ogg_source_t {
    file_t* file;
    uint64_t size;
};

// Follows the fread contract: the result counts whole items, and 0 means the end of the data or a
// failure. The request is first cut to what is left of the file, so reading near the end gives a
// short count instead of a failed read.
size_t source_read(void* buffer, size_t size, size_t count, void* data)
{
    ogg_source_t* source = static_cast<ogg_source_t*>(data);
    if (size == 0)
        return 0;
    uint64_t position = source->file->get_position();
    uint64_t left = position < source->size ? source->size - position : 0;
    uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (bytes > left)
        bytes = left;
    // The file's read takes a 32-bit length; the cap is rounded down to a multiple of size so that
    // no item is split.
    if (bytes > UINT32_MAX)
        bytes = UINT32_MAX - UINT32_MAX % size;
    if (bytes == 0)
        return 0;
    if (!source->file->read(buffer, static_cast<uint32_t>(bytes))) {
        report_error("[ogg] Not sure how this can be, the file reported data available, yet read failed.");
        return 0;
    }
    return static_cast<size_t>(bytes / size);
}

// The decoder takes -1 as a failed seek.
int source_seek(void* data, ogg_int64_t offset, int origin)
{
    ogg_source_t* source = static_cast<ogg_source_t*>(data);
    // The file's seek takes a 32-bit offset, so a larger one is refused rather than cut short. The
    // cast of origin relies on fs_whence_t numbering its values like SEEK_SET, SEEK_CUR and
    // SEEK_END.
    if (offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    return source->file->seek(static_cast<int32_t>(offset), static_cast<fs_whence_t>(origin)) ? 0 : -1;
}

// The streamer owns and destroys the file.
int source_close(void*)
{
    return 0;
}

long source_tell(void* data)
{
    return static_cast<long>(static_cast<ogg_source_t*>(data)->file->get_position());
}

// The order is fixed by ov_callbacks: read, seek, close, tell.
const ov_callbacks source_callbacks = {source_read, source_seek, source_close, source_tell};

}  // namespace

// The decoder keeps a pointer to source for as long as vf is open, so both live in one heap block
// that is neither moved nor copied.
struct streamer_t::stream_t {
    OggVorbis_File vf;
    ogg_source_t source;
};

bool ogg_read_format(file_t* file, format_t* out)
{
    ogg_source_t source = {file, file->size()};
    OggVorbis_File* vf = new (std::nothrow) OggVorbis_File;
    if (!vf)
        return false;
    // The decoder points at the local source from here on, so every later return has to call
    // ov_clear first. After a failed open there is nothing to clear, only the memory to free.
    if (ov_open_callbacks(&source, vf, nullptr, 0, source_callbacks) != 0) {
        report_file_error(file, "[ogg] File format not recognised.");
        delete vf;
        return false;
    }
    vorbis_info* info = ov_info(vf, -1);
    ogg_int64_t samples = ov_pcm_total(vf, -1);
    if (samples == OV_EINVAL || samples < 0 || !info) {
        report_file_error(file, "[snd] Error querying sample count [OV_EINVAL]");
        ov_clear(vf);
        delete vf;
        return false;
    }
    uint64_t channels = info->channels > 0 ? static_cast<uint64_t>(info->channels) : 0;
    // Two bytes for each 16-bit sample of each channel. A stereo stream at 44100 Hz has 176400
    // bytes in a second.
    uint64_t bytes = static_cast<uint64_t>(samples) * channels * 2;
    uint64_t second = info->rate > 0 ? static_cast<uint64_t>(info->rate) * channels * 2 : 0;
    // Lengths are 32-bit throughout the sound drivers, a streamed file's second of data included.
    if (channels == 0 || second == 0 || bytes > UINT32_MAX || second > UINT32_MAX) {
        report_file_error(file, "[ogg] Unsupported stream (%d channels, %ld Hz, %lld samples).", info->channels,
                          info->rate, static_cast<long long>(samples));
        ov_clear(vf);
        delete vf;
        return false;
    }
    out->sample_format = SAMPLE_PCM16;
    out->channels = static_cast<uint32_t>(channels);
    out->sample_rate = static_cast<uint32_t>(info->rate);
    out->bits_per_sample = 16;
    out->block_align = out->channels * 2;
    // The cast cannot lose anything: with at least one channel the byte length is twice the sample
    // count or more, and it was checked to fit 32 bits.
    out->sample_count = static_cast<uint32_t>(samples);
    out->byte_length = static_cast<uint32_t>(bytes);
    ov_clear(vf);
    delete vf;
    return true;
}

streamer_t::streamer_t(file_t* file) : m_file(file)
{
    if (!m_file)
        return;
    m_file_size = m_file->size();
    // ogg_read_format may have left the file position anywhere, and the decoder starts reading
    // from the current one.
    m_file->seek(0, FS_SEEK_SET);
    stream_t* stream = new (std::nothrow) stream_t;
    if (!stream)
        return;
    stream->source = {m_file, m_file_size};
    if (ov_open_callbacks(&stream->source, &stream->vf, nullptr, 0, source_callbacks) != 0) {
        report_file_error(m_file, "[ogg] Streamer - file not recognised.");
        delete stream;
        return;
    }
    vorbis_info* info = ov_info(&stream->vf, -1);
    m_block_align = info && info->channels > 0 ? static_cast<uint32_t>(info->channels) * 2 : 2;
    // Set only once the stream is open, so a null m_stream stands for every kind of failure above.
    // finish then answers with silence and marks the streamer failed.
    m_stream = stream;
}

streamer_t::~streamer_t()
{
    if (m_stream) {
        // The decoder is cleared before the file goes, since its callbacks use the file.
        ov_clear(&m_stream->vf);
        delete m_stream;
    }
    delete m_file;
}

// Only records the request; nothing is decoded until finish. A second call before that replaces
// the first, and destination must stay valid until then.
void streamer_t::request_data(void* destination, uint64_t position, uint32_t bytes)
{
    m_destination = static_cast<uint8_t*>(destination);
    m_position = position;
    m_count = bytes;
}

void streamer_t::cleanup_request()
{
    m_destination = nullptr;
    m_position = 0;
    m_count = 0;
}

void streamer_t::update_request(uint32_t n)
{
    m_position += n;
    m_count -= n;
    m_destination += n;
}

// Silences what is left of the request; data already decoded stays in place. It needs a non-null
// destination, which finish checks first.
void streamer_t::fail_rest()
{
    memset(m_destination, 0, m_count);
    m_failed = true;
    cleanup_request();
}

// Works in the calling thread until the request is filled or fails. Requests that follow on from
// each other need no seek, because m_decoded remembers where the decoder stands.
void streamer_t::finish()
{
    if (m_count == 0 || !m_destination) {
        cleanup_request();
        return;
    }
    if (!m_stream || m_failed) {
        fail_rest();
        return;
    }
    OggVorbis_File* vf = &m_stream->vf;
    if (m_position != m_decoded) {
        // Positions are in decoded bytes: seek by whole sample frames.
        if (ov_pcm_seek(vf, static_cast<ogg_int64_t>(m_position / m_block_align)) != 0) {
            report_error("[ogg] Seek error.");
            fail_rest();
            return;
        }
        // The seek lands on the start of a frame: with 4-byte frames, position 1002 leaves the
        // decoder at 1000.
        m_decoded = m_position - m_position % m_block_align;
    }
    bool rewound = false;
    // The decoder hands out whole sample frames only: a request ends on one.
    while (m_count >= m_block_align) {
        int bitstream = 0;
        int want = m_count > INT_MAX ? INT_MAX : static_cast<int>(m_count);
        // The arguments ask for little-endian, 2-byte, signed samples. A call usually returns less
        // than wanted, hence the loop.
        long got = ov_read(vf, reinterpret_cast<char*>(m_destination), want, 0, 2, 1, &bitstream);
        if (got == 0) {
            // Reaching the end twice without data in between: the stream holds nothing.
            if (rewound || ov_raw_seek(vf, 0) != 0) {
                report_error("[ogg] Unexpected return value while decoding stream. Refusing to continue.");
                fail_rest();
                return;
            }
            message("[ogg] Unexpected EOF encountered, rewinding the file to the beginning.");
            rewound = true;
            m_decoded = 0;
            continue;
        }
        // Negative results are decoder errors. The upper check keeps m_count, which is unsigned,
        // from wrapping below zero in update_request.
        if (got < 0 || got > want) {
            report_error("[ogg] Unexpected return value while decoding stream. Refusing to continue.");
            fail_rest();
            return;
        }
        rewound = false;
        update_request(static_cast<uint32_t>(got));
        m_decoded += static_cast<uint64_t>(got);
    }
    // Less than one frame remains, for example 2 bytes of a request for 10 with 4-byte frames; it
    // is zeroed so that no old data is heard.
    if (m_count > 0)
        memset(m_destination, 0, m_count);
    cleanup_request();
}

void streamer_t::on_tick()
{
    V_ABORT("Not implemented!");
}

}  // namespace morva::sound
