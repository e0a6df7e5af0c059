// segment files: the geometry of one map item written as "/map/<map>/<edge>.sbd" by the editor's map build
#include <cstdio>
#include <cstring>

#include "game/module/game_localisation.h"
#include "game/segments/segment.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"

namespace morva {

namespace {

// Little-endian fields gathered in memory, written to the file in one piece per run.
class sbd_bytes_t {
public:
    bool u16(uint16_t v)
    {
        // Shifting fixes the byte order whatever the host's own: 0x1234 is stored as 34 12.
        const uint8_t bytes[2] = {uint8_t(v), uint8_t(v >> 8)};
        return put(bytes, 2);
    }
    bool u32(uint32_t v)
    {
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return put(bytes, 4);
    }
    bool f32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return u32(bits);
    }
    bool vertex(const segment_vertex_t& v)
    {
        bool ok = true;
        // The call stands before "&& ok" so that each field is still attempted after an earlier
        // one failed. A vertex takes 36 bytes: six floats, the colour and two texture coordinates.
        for (float f : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z})
            ok = f32(f) && ok;
        ok = u32(v.colour) && ok;
        return f32(v.uv.x) && f32(v.uv.y) && ok;
    }
    // Writes what was gathered and starts again; false when nothing fit or the write failed.
    bool flush(file_t& file)
    {
        // An empty run succeeds without touching the file. The failure mark is reset below, so a
        // failed run shows only in this one result and the caller has to keep it.
        const bool ok = m_fits && (m_bytes.count() == 0 || file.write(m_bytes.begin(), m_bytes.count()));
        m_bytes.clear();
        m_fits = true;
        return ok;
    }

private:
    bool put(const uint8_t* bytes, unsigned size)
    {
        const unsigned at = m_bytes.count();
        if (!m_bytes.resize(at + size)) {
            // Stays set until the next flush, which then refuses to write a run with a gap in it.
            m_fits = false;
            return false;
        }
        for (unsigned i = 0; i < size; ++i)
            m_bytes[at + i] = bytes[i];
        return true;
    }

    array_dyn_t<uint8_t> m_bytes;
    bool m_fits = true;
};

}  // namespace

bool segment_t::save_sbd(const char* map_name, uint32_t edge_index) const
{
    if (!piece_count)
        return false;
    fs_whole_file_t whole;
    // The commit happens only after staging succeeded; a direct caller of stage_sbd has to commit
    // by itself.
    return stage_sbd(&whole, map_name, edge_index) && whole.commit();
}

bool segment_t::stage_sbd(fs_whole_file_t* out, const char* map_name, uint32_t edge_index) const
{
    if (!is_plain_path_component(map_name)) {
        error("[segment] The map name '%s' is not a plain file name: no segment file is written.",
              map_name ? map_name : "");
        return false;
    }
    char path[320];
    const int length = snprintf(path, sizeof path, "/map/%s/%u.sbd", map_name, edge_index);
    // snprintf returns the length it needed without the terminator, so a result of 320 is already
    // cut short; 319 characters is the longest path that fits.
    if (length < 0 || size_t(length) >= sizeof path) {
        error("[segment] The map name '%s' is too long for a segment file.", map_name);
        return false;
    }
    if (!out->open(string(path), FS_REALM_UFS))
        return false;
    file_t& file = *out->file();
    sbd_bytes_t bytes;
    // The header is the type and piece count, then two counts per piece, 8 + 8 * piece_count
    // bytes: 32 for three pieces.
    bool written = bytes.u32(type) && bytes.u32(piece_count);
    for (uint32_t i = 0; i < piece_count; ++i) {
        // A piece without a proto keeps its place in the table with both counts 0, and the data
        // loop below writes nothing for it, so later pieces keep their numbers.
        const bool drawn = protos[i] != nullptr;
        written = bytes.u32(drawn ? vertex_counts[i] : 0) && written;
        written = bytes.u32(drawn ? index_counts[i] : 0) && written;
    }
    written = bytes.flush(file) && written;
    for (uint32_t i = 0; i < piece_count; ++i) {
        if (!protos[i])
            continue;
        for (uint32_t v = 0; vertex_data[i] && v < vertex_counts[i]; ++v)
            written = bytes.vertex(vertex_data[i][v]) && written;
        for (uint32_t k = 0; index_data[i] && k < index_counts[i]; ++k)
            written = bytes.u16(index_data[i][k]) && written;
        // Flushing after each piece keeps no more than one piece's bytes gathered at a time.
        written = bytes.flush(file) && written;
    }
    if (!written) {
        fs_whole_file_failed(string(path), "could not be written whole");
        out->discard();
    }
    // The order of the test matters: after a discard, finish is not called.
    if (!written || !out->finish()) {
        error("[segment] The segment file '%s' could not be written whole.", path);
        return false;
    }
    return true;
}

}  // namespace morva
