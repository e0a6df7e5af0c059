// particle drawing: the generators' protos and streams, and writing the particles as camera-facing sprites each frame
#include <algorithm>
#include <cmath>

#include "game/management/render_batch.h"
#include "game/scene/particle_gen.h"
#include "host_api/host_api_binder.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// The most vertices one proto holds: its indices are 16-bit.
constexpr uint32_t PARTICLE_PROTO_VERTICES = 65535;
// Bytes a vertex takes (position 12, colour 4, texture coordinates 8).
constexpr size_t PARTICLE_VERTEX_BYTES = 24;

particle_proto_t* record_of(r_packet_t* packet)
{
    return reinterpret_cast<particle_proto_t*>(packet->producer[0]);
}

template <class T>
uintptr_t* word(uintptr_t* scratch, const T* stream)
{
    *scratch = reinterpret_cast<uintptr_t>(stream);
    return scratch;
}

uintptr_t* positions_of(uintptr_t* s, r_packet_t* p) { return word(s, record_of(p)->positions); }
uintptr_t* colours_of(uintptr_t* s, r_packet_t* p) { return word(s, record_of(p)->colours); }
uintptr_t* uvs_of(uintptr_t* s, r_packet_t* p) { return word(s, record_of(p)->uvs); }
uintptr_t* indices_of(uintptr_t* s, r_packet_t* p) { return word(s, record_of(p)->indices); }
uint32_t vertex_count_of(r_packet_t* p) { return record_of(p)->vertex_count; }
uint32_t index_count_of(r_packet_t* p) { return record_of(p)->index_count; }

r_packet_layout_t make_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, positions_of};
    layout.fibres[2] = {&packet_float3_const, packet_up_normal};
    layout.fibres[3] = {&packet_ubyte4, colours_of};
    layout.fibres[8] = {&packet_float2, uvs_of};
    layout.count = vertex_count_of;
    return layout;
}

const r_packet_layout_t particle_layout = make_layout();
const r_index_layout_t particle_index_layout = {&packet_ushort1, indices_of, index_count_of};

// A proto over the record's streams with the material; false (reported) when the host has
// none left.
bool make_proto(particle_proto_t* record, c_item_t* material)
{
    record->proto = render_layout_proto(&particle_layout, &particle_index_layout, reinterpret_cast<uintptr_t>(record),
                                        material);
    if (!record->proto)
        error("[game] Out of render protos or packets for particles.");
    return record->proto != nullptr;
}

// The streams of the record in one block of host memory.
bool make_streams(particle_proto_t* record, uint32_t vertices, uint32_t indices)
{
    const size_t bytes = PARTICLE_VERTEX_BYTES * vertices + 2 * size_t(indices);
    uint8_t* block = static_cast<uint8_t*>(mem_sys_alloc ? mem_sys_alloc(bytes ? bytes : 1) : nullptr);
    if (!block) {
        error("[game] No memory for %u particle vertices.", vertices);
        return false;
    }
    record->block = block;
    record->positions = reinterpret_cast<vec3*>(block);
    record->colours = reinterpret_cast<uint32_t*>(block + 12 * size_t(vertices));
    record->uvs = reinterpret_cast<vec2*>(block + 16 * size_t(vertices));
    record->indices = reinterpret_cast<uint16_t*>(block + 24 * size_t(vertices));
    record->vertex_capacity = vertices;
    record->index_capacity = indices;
    return true;
}

}  // namespace

void particle_gen::free_buffers()
{
    for (unsigned i = 0; i < m_proto_count; ++i) {
        if (m_protos[i].proto)
            m_protos[i].proto->release();
        if (m_protos[i].block)
            mem_sys_free(m_protos[i].block);
    }
    delete[] m_protos;
    m_protos = nullptr;
    m_proto_count = 0;
    m_sprites_per_proto = 0;
}

bool particle_gen::prepare_buffers()
{
    free_buffers();
    clear_particles();
    model_template_u* sprite = model.get();
    const uint32_t vertices = sprite && sprite->is_alive() ? sprite->get_vertex_count(0) : 0;
    const uint32_t indices = vertices ? sprite->get_index_count(0) : 0;
    if (!vertices || !indices || !sprite->get_positions(0) || !sprite->get_indices(0) ||
        vertices > PARTICLE_PROTO_VERTICES || particles_max_count == 0) {
        if (sprite)
            error("[game] The particle model of a generator has no usable first piece; it draws nothing.");
        return false;
    }
    m_sprites_per_proto = PARTICLE_PROTO_VERTICES / vertices;
    const uint32_t protos = (particles_max_count - 1) / m_sprites_per_proto + 1;
    m_protos = new (std::nothrow) particle_proto_t[protos];
    if (!m_protos) {
        error("[game] No memory for the particle protos.");
        return false;
    }
    m_proto_count = protos;
    c_item_t* material = sprite->get_piece_material(0).get_item();
    for (uint32_t i = 0; i < protos; ++i) {
        const uint32_t sprites = std::min(m_sprites_per_proto, particles_max_count - i * m_sprites_per_proto);
        if (!make_streams(&m_protos[i], sprites * vertices, sprites * indices) || !make_proto(&m_protos[i], material)) {
            free_buffers();
            return false;
        }
        m_protos[i].proto->params = m_packets;
    }
    return true;
}

void particle_gen::set_packets(array_t<parameter_packet_u*>* packets)
{
    m_packets = packets;
    for (unsigned i = 0; i < m_proto_count; ++i)
        if (m_protos[i].proto)
            m_protos[i].proto->params = packets;
}

void particle_gen::draw()
{
    model_template_u* sprite = model.get();
    if (!m_proto_count || !m_protos[0].proto || !m_protos[0].proto->material || !sprite || !sprite->is_alive())
        return;
    const vec3* positions = sprite->get_positions(0);
    const vec2* uvs = sprite->get_uvs(0);
    const uint16_t* indices = sprite->get_indices(0);
    const uint32_t vertices = sprite->get_vertex_count(0);
    const uint32_t index_count = sprite->get_index_count(0);
    for (unsigned i = 0; i < m_proto_count; ++i)
        m_protos[i].vertex_count = m_protos[i].index_count = 0;
    const mat4* camera = gfx_camera_matrix();
    const mat4 view = camera ? *camera : mat4(1.0f);
    mat4 own(1.0f);
    if (relative_space)
        own = m_node.get_matrix();
    unsigned written = 0;
    for (const particle_t* p = m_head; p; p = p->next, ++written) {
        particle_proto_t& out = m_protos[std::min(written / m_sprites_per_proto, m_proto_count - 1)];
        if (out.vertex_count + vertices > out.vertex_capacity || out.index_count + index_count > out.index_capacity)
            continue;
        const vec3 at = point_rotate(relative_space ? point_rotate(p->position, own) : p->position, view);
        const float c = std::cos(p->angle), s = std::sin(p->angle);
        const uint32_t base = out.vertex_count;
        for (uint32_t v = 0; v < vertices; ++v) {
            const float x = positions[v].x * p->size.x, y = positions[v].y * p->size.y;
            out.positions[base + v] = at + vec3(c * x - s * y, s * x + c * y, positions[v].z);
            out.uvs[base + v] = uvs ? uvs[v] : vec2(0.0f, 0.0f);
            out.colours[base + v] = p->colour;
        }
        for (uint32_t k = 0; k < index_count; ++k)
            out.indices[out.index_count + k] = uint16_t(indices[k] + base);
        out.vertex_count += vertices;
        out.index_count += index_count;
    }
    for (unsigned i = 0; i < m_proto_count; ++i)
        if (m_protos[i].vertex_count)
            gfx_queue_proto(m_protos[i].proto);
}

}  // namespace morva
