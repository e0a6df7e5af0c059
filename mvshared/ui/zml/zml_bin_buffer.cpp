// compiled text buffers: the texts of many widgets turned into vertex batches drawn again every frame
#include "mvshared/ui/zml/zml_bin_buffer.h"

#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/font/font.h"

namespace morva {

namespace {

// Compiles laid-out text into triangles that can be drawn again without a new layout. precache()
// notes the buffers and counts what they need, build() writes batches and vertices into one memory
// block and fills the object's own queue, and copy() repeats that queue into another one. Packets
// refer to the block by address, so the queue is flushed before the block is rewritten or freed.
// clear() drops the requests and counts, which otherwise add up from one precache() to the next.
constexpr size_t HEADER = 16;  // the batch count, padded
// Position, texture coordinates and colour: with 4-byte floats, 8 + 8 + 4 = 20 bytes.
constexpr size_t VERTEX_BYTES = 2 * sizeof(float) + 2 * sizeof(float) + sizeof(uint32_t);

// Shared by all these buffers: reserve() adds the growth of a block and the destructor takes its
// size off again.
size_t held_bytes = 0;

// A packet over a run of a batch: producer words are the batch, the run's first vertex
// and its vertex count.
zml_batch_t* batch_of(r_packet_t* packet) { return reinterpret_cast<zml_batch_t*>(packet->producer[0]); }

// Stores the address in the caller's scratch word and returns that word. Positions and texture
// coordinates take two floats per vertex, so a run from vertex 600 starts at float 1200; colours
// take one word each.
uintptr_t* run_positions(uintptr_t* scratch, r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(batch_of(packet)->positions + 2 * packet->producer[1]);
    return scratch;
}

uintptr_t* run_texcoords(uintptr_t* scratch, r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(batch_of(packet)->texcoords + 2 * packet->producer[1]);
    return scratch;
}

uintptr_t* run_colors(uintptr_t* scratch, r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(batch_of(packet)->colors + packet->producer[1]);
    return scratch;
}

uint32_t run_count(r_packet_t* packet) { return uint32_t(packet->producer[2]); }

r_packet_layout_t make_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float2, run_positions};
    layout.fibres[3] = {&packet_ubyte4, run_colors};
    layout.fibres[8] = {&packet_float2, run_texcoords};
    layout.count = run_count;
    return layout;
}

// Packets keep a pointer to this layout after build() returns, so it has to outlive them.
const r_packet_layout_t run_layout = make_layout();

// The material of a batch: the image material of the name, or the font's material of
// that type; null when there is none.
c_item_t* batch_material(const char* name, int type)
{
    if (!name)
        return nullptr;
    c_item_t* item = mm_obtain(MM_LOAD, string(name), nullptr, 0);
    if (!item)
        return nullptr;
    // Type -1 asks for the named item itself, which must be a material; 0 and above pick a
    // material of the named font. Other negative types give null.
    if (type == -1)
        return item->hw_kind2 == MATERIAL_CONTENT_TYPE ? item : nullptr;
    font_t* font = font_of(item);
    return font && type >= 0 ? font->material(unsigned(type)) : nullptr;
}

}  // namespace

zml_bin_buffer_t::zml_bin_buffer_t()
{
    m_queue = gfx_queue_alloc();
}

zml_bin_buffer_t::~zml_bin_buffer_t()
{
    // The queue goes before the packets its records use, and the block they point into is freed
    // after both.
    gfx_queue_free(m_queue);  // flushes it first
    for (r_packet_t* packet : m_packets)
        packet->release();
    if (m_block && mem_sys_free)
        mem_sys_free(m_block);
    held_bytes -= m_size;
}

size_t zml_bin_buffer_t::total_bytes()
{
    return held_bytes;
}

const zml_batch_t* zml_bin_buffer_t::get_batch(uint32_t index) const
{
    return index < m_batches ? reinterpret_cast<const zml_batch_t*>(m_block + HEADER) + index : nullptr;
}

void zml_bin_buffer_t::precache(zml_buffer_t* buffer, float dx, float dy)
{
    if (!buffer)
        return;
    // Keeps the pointer, not a copy of the text, so the buffer has to live until build() has read
    // it.
    m_requests.append({buffer, dx, dy});
    buffer->set_position(0);
    int type = 0;
    bool first = true;
    while (zml_item_t* item = buffer->get()) {
        // Must stay the same rule as in build(), which sizes its batch array by this count. A
        // named item of type 0, an unnamed one of type 0 and one of type 1 give 2 batches and 3
        // items. Hidden items can start a batch but need no vertices.
        if (item->name() || first || item->type != type)
            ++m_counted_batches;
        first = false;
        type = item->type;
        if (!(item->flags & ZML_HIDDEN))
            ++m_counted_items;
    }
}

// Only ever grows the block and does not carry over its contents, as build() writes everything
// anew. The new block is obtained first, so a failure leaves the old one in place.
bool zml_bin_buffer_t::reserve(size_t size)
{
    if (size <= m_size)
        return true;
    uint8_t* block = static_cast<uint8_t*>(mem_sys_alloc ? mem_sys_alloc(size) : nullptr);
    if (!block) {
        error("<zml_bin_buffer> cannot allocate enough memory to operate [%d bytes]", int(size));
        return false;
    }
    // The protos of the old build point into the old block.
    gfx_queue_flush(m_queue);
    if (m_block && mem_sys_free)
        mem_sys_free(m_block);
    // Counts just the growth: going from 1000 to 1600 bytes adds 600.
    held_bytes += size - m_size;
    m_block = block;
    m_size = size;
    return true;
}

// Packets are kept from build to build. The index may be at most the present count, which holds
// because build() asks for 0, 1, 2 and so on.
r_packet_t* zml_bin_buffer_t::take_packet(unsigned index)
{
    if (index < m_packets.count())
        return m_packets[index];
    r_packet_t* packet = gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
    if (packet && !m_packets.append(packet)) {
        packet->release();
        packet = nullptr;
    }
    return packet;
}

bool zml_bin_buffer_t::build(const ui_rect_t& clip)
{
    // Two triangles per item, so 3 items need 18 vertices. This is an upper limit, since clipped
    // items leave their share unused.
    const size_t vertices = size_t(m_counted_items) * 6;
    const size_t need = HEADER + size_t(m_counted_batches) * sizeof(zml_batch_t) + vertices * VERTEX_BYTES;
    if (!reserve(need))
        return false;
    // Needed even if the block did not move: the queued records still describe the vertices about
    // to be overwritten.
    gfx_queue_flush(m_queue);
    m_batches = 0;
    if (!m_block)
        return false;
    zml_batch_t* const batches = reinterpret_cast<zml_batch_t*>(m_block + HEADER);
    // The arrays begin after room for all counted batches, even if fewer are used. Positions,
    // texture coordinates and colours follow one another, each sized for the full vertex count.
    float* const positions = reinterpret_cast<float*>(batches + m_counted_batches);
    float* const texcoords = positions + 2 * vertices;
    uint32_t* const colors = reinterpret_cast<uint32_t*>(texcoords + 2 * vertices);
    size_t used = 0;  // vertices written
    zml_batch_t* batch = nullptr;

    for (const request_t& request : m_requests) {
        zml_buffer_t* buffer = request.buffer;
        buffer->set_position(0);
        ui_rect_t bounds;
        buffer->get_bounds(&bounds);
        bounds = {bounds.left + request.dx, bounds.right + request.dx, bounds.top + request.dy,
                  bounds.bottom + request.dy};
        // -1 leaves the whole request out and 0 has each item clipped on its own; other results go
        // in without clipping.
        const int where = bounds.classify(clip);
        if (where == -1)
            continue;
        const char* name = nullptr;
        int type = 0;
        bool first = true;
        buffer->set_position(0);
        while (zml_item_t* stored = buffer->get()) {
            // An item without a name that changes the type keeps the last name, so it uses another
            // material of the same font. The state starts afresh for each request, so no batch
            // spans two of them.
            if (stored->name() || first || stored->type != type) {
                if (stored->name())
                    name = stored->name();
                type = stored->type;
                first = false;
                if (m_batches == m_counted_batches) {
                    batch = nullptr;  // the buffer grew after precache: the rest is left out
                } else {
                    batch = batches + m_batches++;
                    batch->material = batch_material(name, type);
                    batch->vertex_count = 0;
                    batch->positions = positions + 2 * used;
                    batch->texcoords = texcoords + 2 * used;
                    batch->colors = colors + used;
                }
            }
            // A batch without a material keeps 0 vertices and so gets no packets below.
            if (!batch || !batch->material || (stored->flags & ZML_HIDDEN) || used + 6 > vertices)
                continue;
            // Moves and clips a copy, so the stored item keeps its own coordinates for another
            // build at a different offset.
            zml_item_t item = *stored;
            item.quad[0] += request.dx;
            item.quad[1] += request.dx;
            item.quad[2] += request.dy;
            item.quad[3] += request.dy;
            if (where == 0 && !zml_clip_item(&item, clip))
                continue;
            const float x0 = item.quad[0], x1 = item.quad[1], y0 = item.quad[2], y1 = item.quad[3];
            const float ul = item.tex[0], ur = item.tex[1], vt = item.tex[2], vb = item.tex[3];
            const float corners[6][4] = {{x0, y1, ul, vb}, {x0, y0, ul, vt}, {x1, y0, ur, vt},
                                         {x0, y1, ul, vb}, {x1, y0, ur, vt}, {x1, y1, ur, vb}};
            const uint32_t n = batch->vertex_count;
            for (unsigned i = 0; i < 6; ++i) {
                batch->positions[2 * (n + i)] = corners[i][0];
                batch->positions[2 * (n + i) + 1] = corners[i][1];
                batch->texcoords[2 * (n + i)] = corners[i][2];
                batch->texcoords[2 * (n + i) + 1] = corners[i][3];
                batch->colors[n + i] = item.colour;
            }
            batch->vertex_count += 6;
            used += 6;
        }
    }
    *reinterpret_cast<uint32_t*>(m_block) = m_batches;

    unsigned packets = 0;
    for (uint32_t b = 0; b < m_batches; ++b) {
        zml_batch_t* each = batches + b;
        // Splits a long batch: one with 6 vertices more than ZML_BIN_RUN gives a full run and a
        // run of 6. The limit has to be a multiple of 3, or a triangle would be cut between two
        // packets.
        for (uint32_t first_vertex = 0; first_vertex < each->vertex_count; first_vertex += ZML_BIN_RUN) {
            r_packet_t* packet = take_packet(packets);
            // Without a packet no proto is requested, so the one test below covers both failures.
            r_proto_t* proto = packet && gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
            if (!proto) {
                error("<zml_bin_buffer> cannot allocate render records");
                return false;
            }
            ++packets;
            const uint32_t left = each->vertex_count - first_vertex;
            packet->vertex_layout = &run_layout;
            packet->producer[0] = reinterpret_cast<uintptr_t>(each);
            packet->producer[1] = first_vertex;
            packet->producer[2] = left < ZML_BIN_RUN ? left : ZML_BIN_RUN;
            proto->set_vpacket(0, packet);
            proto->set_material(each->material);
            proto->primitive = R_PRIM_TRIANGLES;
            proto->params = ui_get_parameter_packet_array ? ui_get_parameter_packet_array() : nullptr;
            gfx_queue_insert(m_queue, proto);
            proto->release();
        }
    }
    return true;
}

// Makes new records but shares the packets, so no vertices are copied. The block and packets must
// stay until the target queue is done with them.
void zml_bin_buffer_t::copy(r_queue_t* queue)
{
    if (!queue || !m_queue)
        return;
    for (r_proto_t* source : m_queue->get_array()) {
        r_proto_t* proto = gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
        if (!proto)
            return;
        proto->set_vpacket(0, source->vpacket[0]);
        proto->set_material(source->material);
        proto->params = source->params;
        proto->primitive = source->primitive;
        gfx_queue_insert(queue, proto);
        proto->release();
    }
}

// Moves the built vertices in place, so calls add up: 5 and then 5 shifts by 10. The clipping done
// by build() is not repeated for the new position.
void zml_bin_buffer_t::offset(const vec_t<float, 2>& by)
{
    for (uint32_t b = 0; b < m_batches; ++b) {
        const zml_batch_t* batch = get_batch(b);
        for (uint32_t i = 0; i < batch->vertex_count; ++i) {
            batch->positions[2 * i] += by[0];
            batch->positions[2 * i + 1] += by[1];
        }
    }
}

// The block and the packets are kept, so the next build() can use them again.
void zml_bin_buffer_t::clear()
{
    gfx_queue_flush(m_queue);
    m_batches = 0;
    m_counted_batches = 0;
    m_counted_items = 0;
    m_requests.resize(0);
}

}  // namespace morva
