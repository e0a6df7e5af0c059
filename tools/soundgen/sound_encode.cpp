// soundgen: mono samples encoded as an Ogg Vorbis file with the library's encoder
#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "tools/soundgen/sound_source.h"

namespace morva::soundgen {

namespace {

// Variable bit rate quality, -0.1 to 1.
constexpr float ENCODER_QUALITY = 0.4f;
// Frames handed to the encoder at a time.
constexpr uint32_t BLOCK_FRAMES = 1024;

// The page points into memory owned by the stream, so its header and body are copied out before
// the next call on that stream.
void write_page(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Takes every block the encoder has ready through analysis and bitrate management into packets,
// and writes out the pages they fill. A partly filled page stays in the stream for a later call.
void drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<uint8_t>& out)
{
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        // No packet is asked for here, since the bitrate calls below deliver the packets.
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page))
                write_page(out, page);
        }
    }
}

}  // namespace

// Appends to `out` without clearing it.
bool encode_ogg(const std::vector<float>& samples, uint32_t serial, std::vector<uint8_t>& out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, SAMPLE_RATE, ENCODER_QUALITY) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    // The mask keeps the serial non-negative as an int: 0x80000001 becomes 1.
    ogg_stream_init(&stream, int(serial & 0x7FFFFFFF));

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    // A Vorbis stream must open with these three headers in this order.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    // Flushing forces out the partly filled page, because the audio has to start on a fresh one.
    while (ogg_stream_flush(&stream, &page))
        write_page(out, page);

    // 2500 samples go in as 1024, 1024 and 452.
    for (size_t done = 0; done < samples.size(); done += BLOCK_FRAMES) {
        const size_t n = std::min<size_t>(BLOCK_FRAMES, samples.size() - done);
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        for (size_t i = 0; i < n; ++i)
            buffer[0][i] = samples[done + i];
        vorbis_analysis_wrote(&dsp, int(n));
        drain(dsp, block, stream, out);
    }
    // Writing zero frames marks the end of the input; the encoder then releases its last blocks
    // and flags the final packet.
    vorbis_analysis_wrote(&dsp, 0);
    drain(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page))
        write_page(out, page);

    // Cleared in reverse order of setup: the block refers to the encoder state, and that state to
    // the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

}  // namespace morva::soundgen
