// test helper: Ogg Vorbis files made at test time, and a plain decoding of them to compare with
#include "tests/sndcommon/ogg_encode.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>

namespace {

// Libogg may reuse the memory behind a page on the next call for the same stream, so the bytes are
// copied out at once, header before body as they stand in a file.
void write_page(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Called after each vorbis_analysis_wrote: takes every block the encoder has ready and moves its
// packets into the stream. Only pages that pageout considers complete are written; the rest waits
// in os for a later call or for the flush in ogg_encode.
void drain(vorbis_dsp_state& vd, vorbis_block& vb, ogg_stream_state& os, std::vector<uint8_t>& out)
{
    ogg_packet op;
    ogg_page og;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        // No packet is taken here: the bitrate engine gets the block and hands its packets out
        // through vorbis_bitrate_flushpacket.
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &og))
                write_page(out, og);
        }
    }
}

struct memory_t {
    const std::vector<uint8_t>* data;
    size_t position;
};

// Follows the fread contract that vorbisfile expects: a short count near the end, 0 once the data
// is used up.
size_t mem_read(void* p, size_t size, size_t count, void* source)
{
    memory_t* m = static_cast<memory_t*>(source);
    size_t left = m->data->size() - m->position;
    size_t n = size * count < left ? size * count : left;
    memcpy(p, m->data->data() + m->position, n);
    m->position += n;
    return size ? n / size : 0;
}

}  // namespace

std::vector<uint8_t> ogg_encode(unsigned channels, unsigned rate, unsigned frames,
                                const std::function<float(unsigned, unsigned)>& sample)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, static_cast<long>(channels), static_cast<long>(rate), 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial number keeps the pages alike from run to run.
    ogg_stream_init(&os, 1234);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    // A flush, not pageout, so that the headers end their page and audio starts on a fresh one, as
    // the Vorbis mapping demands.
    while (ogg_stream_flush(&os, &og))
        write_page(out, og);

    const unsigned step = 1024;
    for (unsigned done = 0; done < frames; done += step) {
        // The last block may be short: 2500 frames go in as 1024, 1024 and 452.
        unsigned n = frames - done < step ? frames - done : step;
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (unsigned i = 0; i < n; ++i)
            for (unsigned c = 0; c < channels; ++c)
                buffer[c][i] = sample(done + i, c);
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain(vd, vb, os, out);
    }
    // Zero frames tell the encoder that the input is over; the drain after it fetches the final
    // blocks and the end-of-stream packet.
    vorbis_analysis_wrote(&vd, 0);
    drain(vd, vb, os, out);
    while (ogg_stream_flush(&os, &og))
        write_page(out, og);

    // Cleared in reverse order of set-up, vi last because vd refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> ogg_tone(unsigned channels, unsigned rate, unsigned frames, float hz)
{
    return ogg_encode(channels, rate, frames, [=](unsigned frame, unsigned) {
        return 0.5f * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(frame) / static_cast<float>(rate));
    });
}

std::vector<uint8_t> ogg_decode_all(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> out;
    memory_t source{&file, 0};
    // Without a seek callback the source is read strictly forward, and without a close callback
    // ov_clear leaves the caller's vector alone.
    ov_callbacks callbacks = {mem_read, nullptr, nullptr, nullptr};
    OggVorbis_File vf;
    if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0)
        return out;
    char chunk[4096];
    int bitstream = 0;
    long got;
    // The arguments ask for little-endian, 2-byte, signed samples. Zero is the end and a negative
    // value an error; both end the loop and keep what was decoded so far.
    while ((got = ov_read(&vf, chunk, sizeof(chunk), 0, 2, 1, &bitstream)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    ov_clear(&vf);
    return out;
}

bool ogg_set_rate(std::vector<uint8_t>* file, uint32_t rate)
{
    std::vector<uint8_t>& f = *file;
    if (f.size() < 27 || memcmp(f.data(), "OggS", 4) != 0)
        return false;
    // Byte 26 counts the entries of the segment table, which follows the 27 fixed bytes; their sum
    // is the body length. One 30-byte packet gives segments 1, header 28, body 30.
    size_t segments = f[26];
    size_t header = 27 + segments;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i)
        body += f[27 + i];
    // The identification packet: type 1, "vorbis", version (4 bytes), channels (1), rate (4).
    if (f.size() < header + body || body < 16 || f[header] != 1 || memcmp(&f[header + 1], "vorbis", 6) != 0)
        return false;
    // Offset 12 is 1 + 6 + 4 + 1, the fields before the rate, stored low byte first: 0xFFFFFFF0
    // becomes F0 FF FF FF.
    for (int i = 0; i < 4; ++i)
        f[header + 12 + i] = static_cast<uint8_t>(rate >> (8 * i));
    ogg_page page;
    // The page points into the vector itself, so the new checksum lands in the file's bytes; with
    // the old one a reader would drop the page.
    page.header = f.data();
    page.header_len = static_cast<long>(header);
    page.body = f.data() + header;
    page.body_len = static_cast<long>(body);
    ogg_page_checksum_set(&page);
    return true;
}
