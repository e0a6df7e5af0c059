// immediate drawing: the eight vertex layouts over cache records and gfx_cache_data
#include <cstring>

#include "host_api/gfx_cache_data.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_immediate.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

using namespace morva;

namespace {

// Fibres the effects bind.
constexpr unsigned FIBRE_POSITION = 0;
constexpr unsigned FIBRE_NORMAL = 2;
constexpr unsigned FIBRE_COLOR = 3;
constexpr unsigned FIBRE_TEXCOORD = 8;

// gfx_record_proto stores the record's address as an integer in producer[0]; the fibre and count
// functions here depend on it.
uintptr_t* record_of(r_packet_t* packet) { return reinterpret_cast<uintptr_t*>(packet->producer[0]); }

// One function is made for each header word. It returns the address of the word, not the array
// address stored in it, so the reader has one more pointer to follow. The first parameter is there
// only to fit the signature the fibres call.
template <unsigned WORD>
uintptr_t* record_word(uintptr_t*, r_packet_t* packet)
{
    return record_of(packet) + WORD;
}

// The header keeps its counts in pointer-sized words; gfx_cache_data fills them from non-negative
// int counts, so the narrowing loses nothing.
uint32_t vertex_count(r_packet_t* packet) { return static_cast<uint32_t>(record_of(packet)[GFX_RECORD_VERTEX_COUNT]); }
uint32_t index_count(r_packet_t* packet) { return static_cast<uint32_t>(record_of(packet)[GFX_RECORD_INDEX_COUNT]); }

constexpr r_packet_fibre_t position_fibre = {&packet_float3, record_word<GFX_RECORD_POSITIONS>};
constexpr r_packet_fibre_t normal_fibre = {&packet_float3, record_word<GFX_RECORD_NORMALS>};
constexpr r_packet_fibre_t color_fibre = {&packet_ubyte4, record_word<GFX_RECORD_COLORS>};
// Reads the same header word as color_fibre; only the format differs, taking the single colour
// there for all the vertices instead of stepping through an array.
constexpr r_packet_fibre_t one_color_fibre = {&packet_ubyte4_const, record_word<GFX_RECORD_COLORS>};
constexpr r_packet_fibre_t texcoord_fibre = {&packet_float2, record_word<GFX_RECORD_TEXCOORDS>};
constexpr r_packet_fibre_t none = {nullptr, nullptr};

constexpr r_packet_layout_t make_layout(r_packet_fibre_t normal, r_packet_fibre_t color, r_packet_fibre_t texcoord)
{
    // Fibres not set here stay null. Positions are bound in each layout, which is why the record
    // needs a positions address even when the caller gives none.
    r_packet_layout_t layout = {};
    layout.fibres[FIBRE_POSITION] = position_fibre;
    layout.fibres[FIBRE_NORMAL] = normal;
    layout.fibres[FIBRE_COLOR] = color;
    layout.fibres[FIBRE_TEXCOORD] = texcoord;
    layout.count = vertex_count;
    return layout;
}

// The number in each remark is the index from gfx_layout_index, not the place in this array;
// by_index translates between them.
const r_packet_layout_t layouts[] = {
    make_layout(none, none, none),                              // 0: positions
    make_layout(none, none, texcoord_fibre),                    // 1: + texture coordinates
    make_layout(none, color_fibre, texcoord_fibre),             // 3: + colours, texture coordinates
    make_layout(none, one_color_fibre, none),                   // 4: + one colour
    make_layout(none, one_color_fibre, texcoord_fibre),         // 5: + one colour, texture coordinates
    make_layout(normal_fibre, none, texcoord_fibre),            // 7: + normals, texture coordinates
    make_layout(normal_fibre, color_fibre, texcoord_fibre),     // 9: + normals, colours, texture coordinates
    make_layout(normal_fibre, one_color_fibre, texcoord_fibre), // 11: + normals, one colour, texture coordinates
};
// The gaps are the combinations with no layout: 2 is colours without texture coordinates, and 6, 8
// and 10 are the normals variants without them. A new layout needs its entry here at the index
// gfx_layout_index computes.
const r_packet_layout_t* const by_index[GFX_LAYOUTS] = {
    &layouts[0], &layouts[1], nullptr, &layouts[2], &layouts[3], &layouts[4],
    nullptr,     &layouts[5], nullptr, &layouts[6], nullptr,     &layouts[7],
};

// Indices are 16 bits wide, matching the two bytes an index that gfx_cache_data copies.
const r_index_layout_t index_layout = {&packet_ushort1, record_word<GFX_RECORD_INDICES>, index_count};

}  // namespace

namespace morva {

// Null has two causes, an index out of range and a combination without a layout; callers have to
// test for it.
const r_packet_layout_t* gfx_vertex_layout(unsigned index) { return index < GFX_LAYOUTS ? by_index[index] : nullptr; }

const r_index_layout_t* gfx_index_layout() { return &index_layout; }

unsigned gfx_layout_index(uint32_t flags)
{
    const unsigned t = (flags & GFX_CACHE_TEXCOORDS) ? 1 : 0;
    const unsigned n = (flags & GFX_CACHE_NORMALS) ? 3 : 0;
    // Colours for each vertex win when both colour flags are set. Normals, colours and texture
    // coordinates give 1 + 2 * (3 + 1) = 9; normals, one colour and texture coordinates give 1 + 2
    // * (3 + 2) = 11, the highest result.
    const unsigned c = (flags & GFX_CACHE_COLORS) ? 1 : (flags & GFX_CACHE_ONE_COLOR) ? 2 : 0;
    return t + 2 * (n + c);
}

r_proto_t* gfx_record_proto(uintptr_t* record, const r_packet_layout_t* layout, bool indexed, c_item_t* material,
                            uint32_t primitive, uint32_t proto_flags)
{
    // The packets and the proto refer to the record without copying it, so they can be drawn only
    // while its cache memory stands: a gfx_cache_sweep or a pop below it gives that memory up.
    r_packet_t* vertices = gfx_alloc_packet();
    if (!vertices)
        return nullptr;
    vertices->vertex_layout = layout;
    vertices->producer[0] = reinterpret_cast<uintptr_t>(record);
    r_packet_t* indices = nullptr;
    if (indexed) {
        indices = gfx_alloc_packet();
        if (!indices) {
            // Nothing else holds the vertex packet yet, so it must be released here or it would be
            // lost.
            vertices->release();
            return nullptr;
        }
        indices->index_layout = &index_layout;
        // Both packets share one record: the vertex side reads the array and vertex words, the
        // index side the index words.
        indices->producer[0] = reinterpret_cast<uintptr_t>(record);
    }
    r_proto_t* proto = gfx_alloc_proto();
    // When there is no proto the releases below still run, so the packets are given up, and the
    // caller gets null.
    if (proto) {
        proto->set_vpacket(0, vertices);
        proto->set_ipacket(indices);
        proto->set_material(material);
        proto->primitive = primitive;
        proto->flags = proto_flags;
        // The array is shared by the protos drawn this way, not owned by this one; the call also
        // brings the 2D camera's projection up to date with the current viewport.
        proto->params = ui_get_parameter_packet_array();
    }
    // The proto holds the packets now.
    vertices->release();
    if (indices)
        indices->release();
    return proto;
}

}  // namespace morva

r_proto_t* gfx_cache_data(gfx_cache_data_t const* data)
{
    if (!data)
        return nullptr;
    const uint32_t flags = data->flags;
    const bool indexed = (flags & GFX_CACHE_INDICES) != 0;
    // An indexed draw without indices has nothing to show, so it ends quietly, before the checks
    // that report an error.
    if (indexed && data->index_count == 0)
        return nullptr;
    const r_packet_layout_t* layout = gfx_vertex_layout(gfx_layout_index(flags));
    // Negative counts must be stopped before the casts below, where -1 would become an enormous
    // size. A null layout means an unsupported mix of flags: normals alone give index 6, which is
    // a gap.
    if (!layout || data->vertex_count < 0 || data->index_count < 0 || data->extra_count < 0) {
        error("[r_cache] immediate data with flags 0x%x and %d vertices cannot be drawn", flags,
              data->vertex_count);
        return nullptr;
    }
    const bool extras = (flags & GFX_CACHE_EXTRAS) != 0;
    const size_t vertices = static_cast<size_t>(data->vertex_count);
    // A count whose flag is missing is taken as 0, so that it adds nothing to the size and no
    // array is expected for it.
    const size_t index_total = indexed ? static_cast<size_t>(data->index_count) : 0;
    const size_t extra_total = extras ? static_cast<size_t>(data->extra_count) : 0;

    uintptr_t* record;
    // In place, only the header comes from the cache. The record points at the caller's own
    // arrays, which must stay valid and unchanged until the proto has been drawn.
    if (flags & GFX_CACHE_IN_PLACE) {
        record = static_cast<uintptr_t*>(gfx_cache_alloc_aligned(GFX_RECORD_HEADER));
        if (!record)
            return nullptr;
        // Cache memory is not cleared when reused; zeroing leaves null in the words of arrays the
        // flags do not name.
        memset(record, 0, GFX_RECORD_HEADER);
        if (flags & GFX_CACHE_POSITIONS)
            record[GFX_RECORD_POSITIONS] = reinterpret_cast<uintptr_t>(data->positions);
        if (flags & GFX_CACHE_NORMALS)
            record[GFX_RECORD_NORMALS] = reinterpret_cast<uintptr_t>(data->normals);
        if (flags & (GFX_CACHE_COLORS | GFX_CACHE_ONE_COLOR))
            record[GFX_RECORD_COLORS] = reinterpret_cast<uintptr_t>(data->colors);
        if (flags & GFX_CACHE_TEXCOORDS)
            record[GFX_RECORD_TEXCOORDS] = reinterpret_cast<uintptr_t>(data->texcoords);
        if (indexed)
            record[GFX_RECORD_INDICES] = reinterpret_cast<uintptr_t>(data->indices);
        record[GFX_RECORD_INDEX_COUNT] = index_total;
        if (extras) {
            record[GFX_RECORD_EXTRAS] = reinterpret_cast<uintptr_t>(data->extras);
            record[GFX_RECORD_EXTRA_COUNT] = extra_total;
        }
    } else {
        // Every array the flags name must be there to be copied.
        const bool missing = ((flags & GFX_CACHE_POSITIONS) && !data->positions) ||
                             ((flags & GFX_CACHE_NORMALS) && !data->normals) ||
                             ((flags & (GFX_CACHE_COLORS | GFX_CACHE_ONE_COLOR)) && !data->colors) ||
                             ((flags & GFX_CACHE_TEXCOORDS) && !data->texcoords) || (indexed && !data->indices) ||
                             (extras && extra_total && !data->extras);
        // Checked before allocating, so a refused call uses no cache space. Extras may be null
        // when their count is 0.
        if (missing) {
            error("[r_cache] immediate data with flags 0x%x lack an array they name", flags);
            return nullptr;
        }
        // Counts four-byte units for each vertex, a packed colour being one. Room for positions is
        // included even without their flag, to match the first place call below.
        const size_t floats = 3 + ((flags & GFX_CACHE_NORMALS) ? 3 : 0) + ((flags & GFX_CACHE_COLORS) ? 1 : 0) +
                              ((flags & GFX_CACHE_TEXCOORDS) ? 2 : 0);
        // Four vertices with colours and texture coordinates take 4 * 4 * (3 + 1 + 2) = 96 bytes
        // after the header, and six indices add 12. This sum must cover all that the place calls
        // consume, since they do no bounds checks.
        const size_t bytes = GFX_RECORD_HEADER + vertices * 4 * floats + index_total * 2 +
                             ((flags & GFX_CACHE_ONE_COLOR) ? 4 : 0) + extra_total * GFX_CACHE_EXTRA_SIZE;
        record = static_cast<uintptr_t*>(gfx_cache_alloc_aligned(bytes));
        if (!record)
            return nullptr;
        memset(record, 0, GFX_RECORD_HEADER);
        uint8_t* at = reinterpret_cast<uint8_t*>(record) + GFX_RECORD_HEADER;
        // Stores the current address in the header word, copies the data if there is any, and
        // moves on by the full size even without a source, so reserved space is skipped too.
        auto place = [&](unsigned word, const void* source, size_t size) {
            record[word] = reinterpret_cast<uintptr_t>(at);
            if (source && size)
                memcpy(at, source, size);
            at += size;
        };
        // Without the positions flag the space is reserved but not written: the word points at
        // whatever the cache held there.
        place(GFX_RECORD_POSITIONS, (flags & GFX_CACHE_POSITIONS) ? data->positions : nullptr, vertices * 12);
        if (flags & GFX_CACHE_NORMALS)
            place(GFX_RECORD_NORMALS, data->normals, vertices * 12);
        // The same order of preference as gfx_layout_index, so that the data stored agrees with
        // the layout chosen: an array for a colour a vertex, otherwise just four bytes.
        if (flags & GFX_CACHE_COLORS)
            place(GFX_RECORD_COLORS, data->colors, vertices * 4);
        else if (flags & GFX_CACHE_ONE_COLOR)
            place(GFX_RECORD_COLORS, data->colors, 4);
        if (flags & GFX_CACHE_TEXCOORDS)
            place(GFX_RECORD_TEXCOORDS, data->texcoords, vertices * 8);
        if (extras) {
            place(GFX_RECORD_EXTRAS, data->extras, extra_total * GFX_CACHE_EXTRA_SIZE);
            record[GFX_RECORD_EXTRA_COUNT] = extra_total;
        }
        // Indices go last because they are two bytes each: three of them take 6 bytes, which would
        // put a following float array off its four-byte boundary.
        if (indexed)
            place(GFX_RECORD_INDICES, data->indices, index_total * 2);
        record[GFX_RECORD_INDEX_COUNT] = index_total;
    }
    // Set for both paths, since the vertex packet reads its count from here whether the arrays
    // were copied or not.
    record[GFX_RECORD_VERTEX_COUNT] = vertices;
    return gfx_record_proto(record, layout, indexed, data->material, data->primitive, data->proto_flags);
}
