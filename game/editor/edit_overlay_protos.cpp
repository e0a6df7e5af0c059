// editor overlays: the start marker and the ground grid, their geometry and render protos, and the overlay buffers the controller keeps
#include <new>

#include "game/editor/edit_ctrl.h"
#include "game/editor/edit_overlays.h"
#include "game/scene/scene.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {

// Every six entries are the two triangles of one face of the box. Corners 0 to 3 are the bottom
// and 4 to 7 lie straight above them, the order start_marker_positions writes; changing one means
// changing the other.
const uint16_t START_MARKER_INDICES[START_MARKER_INDEX_COUNT] = {
    3, 0, 2, 2, 0, 1, 0, 4, 1, 1, 4, 5, 4, 7, 5, 5, 7, 6,
    2, 6, 3, 3, 6, 7, 1, 5, 2, 2, 5, 6, 3, 7, 0, 0, 7, 4,
};

namespace {

constexpr float MARKER_HALF_SIDE = 1.0f;
constexpr float MARKER_HEIGHT = 2.0f;
constexpr float GRID_STEP_X = 20000.0f;
constexpr float GRID_STEP_Z = 10200.0f;
// Four steps below zero on each axis, so rows of nine points centre the grid on the origin: x runs
// from -80000 to 80000 and z from -40800 to 40800.
constexpr float GRID_LOW_X = -80000.0f;
constexpr float GRID_LOW_Z = -40800.0f;
constexpr float GRID_HEIGHT = -15.0f;
// Eight steps of 0.125 make 1, so nine points a side spread the texture once over the whole grid.
constexpr float GRID_TEXTURE_STEP = 0.125f;

// The packets' producer word 0 is the overlays; a proto let go reads none.
edit_overlays_t* overlays_of(r_packet_t* packet)
{
    // The word holds the pointer as an integer. release_proto sets it to 0, which reads back as
    // null here and makes the callbacks below answer with null data or a count of 0.
    return reinterpret_cast<edit_overlays_t*>(packet->producer[0]);
}

// Puts the address of the data in the caller's scratch word and returns that word. Nothing is
// copied, so the array has to stay in place while the packet is read.
template <class value_t>
uintptr_t* give(uintptr_t* scratch, const value_t* data)
{
    *scratch = reinterpret_cast<uintptr_t>(data);
    return scratch;
}

uintptr_t* marker_positions(uintptr_t* scratch, r_packet_t* packet)
{
    edit_overlays_t* o = overlays_of(packet);
    return give(scratch, o ? o->marker : nullptr);
}
// The index table is a constant that outlives the overlays, so the packet is not asked;
// marker_index_count is what drops to 0 after a release.
uintptr_t* marker_indices(uintptr_t* scratch, r_packet_t*)
{
    return give(scratch, START_MARKER_INDICES);
}
uint32_t marker_vertex_count(r_packet_t* packet)
{
    return overlays_of(packet) ? START_MARKER_VERTICES : 0;
}
uint32_t marker_index_count(r_packet_t* packet)
{
    return overlays_of(packet) ? START_MARKER_INDEX_COUNT : 0;
}
uintptr_t* grid_positions(uintptr_t* scratch, r_packet_t* packet)
{
    edit_overlays_t* o = overlays_of(packet);
    return give(scratch, o ? o->grid_positions : nullptr);
}
uintptr_t* grid_texcoords(uintptr_t* scratch, r_packet_t* packet)
{
    edit_overlays_t* o = overlays_of(packet);
    return give(scratch, o ? o->grid_texcoords : nullptr);
}
uintptr_t* grid_indices(uintptr_t* scratch, r_packet_t* packet)
{
    edit_overlays_t* o = overlays_of(packet);
    return give(scratch, o ? o->grid_indices : nullptr);
}
uint32_t grid_vertex_count(r_packet_t* packet)
{
    return overlays_of(packet) ? GRID_VERTICES : 0;
}
uint32_t grid_index_count(r_packet_t* packet)
{
    return overlays_of(packet) ? GRID_INDEX_COUNT : 0;
}

// The overlays are unlit, but their effect reads a normal and a vertex colour: one of
// each for every vertex, straight up (packet_up_normal) and white, so the texture shows as it is.
const uint8_t OVERLAY_COLOUR[4] = {255, 255, 255, 255};
// The start marker's texture is one colour: every vertex reads its middle.
const vec2 MARKER_TEXCOORDS[START_MARKER_VERTICES] = {
    vec2(0.5f, 0.5f), vec2(0.5f, 0.5f), vec2(0.5f, 0.5f), vec2(0.5f, 0.5f),
    vec2(0.5f, 0.5f), vec2(0.5f, 0.5f), vec2(0.5f, 0.5f), vec2(0.5f, 0.5f),
};
uintptr_t* overlay_colour(uintptr_t* scratch, r_packet_t*)
{
    return give(scratch, OVERLAY_COLOUR);
}
uintptr_t* marker_texcoord(uintptr_t* scratch, r_packet_t*)
{
    return give(scratch, MARKER_TEXCOORDS);
}

r_packet_layout_t marker_layout_made()
{
    // The empty braces zero the slots that are not set below, leaving only position, normal,
    // colour and texture coordinate filled.
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, marker_positions};
    layout.fibres[2] = {&packet_float3_const, packet_up_normal};
    layout.fibres[3] = {&packet_ubyte4_const, overlay_colour};
    layout.fibres[8] = {&packet_float2, marker_texcoord};
    layout.count = marker_vertex_count;
    return layout;
}
r_packet_layout_t grid_layout_made()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, grid_positions};
    layout.fibres[2] = {&packet_float3_const, packet_up_normal};
    layout.fibres[3] = {&packet_ubyte4_const, overlay_colour};
    layout.fibres[8] = {&packet_float2, grid_texcoords};
    layout.count = grid_vertex_count;
    return layout;
}

// The packets keep the addresses of these layouts, so they live as long as the program rather than
// inside overlay_make_proto.
const r_packet_layout_t marker_layout = marker_layout_made();
const r_packet_layout_t grid_layout = grid_layout_made();
const r_index_layout_t marker_index_layout = {&packet_ushort1, marker_indices, marker_index_count};
const r_index_layout_t grid_index_layout = {&packet_ushort1, grid_indices, grid_index_count};

// The proto stops reading the overlays, then goes.
void release_proto(r_proto_t*& proto)
{
    if (!proto)
        return;
    for (r_packet_t* packet : {proto->vpacket[0], proto->ipacket})
        if (packet)
            packet->producer[0] = 0;
    // The producer words and params are cleared before the release because another holder may keep
    // the proto alive for longer; its callbacks then no longer reach into the overlays' arrays.
    proto->params = nullptr;
    proto->release();
    // The caller's own pointer is cleared through the reference, so releasing the same proto twice
    // does nothing the second time.
    proto = nullptr;
}

}  // namespace

void start_marker_positions(const vec3& start, vec3 out[START_MARKER_VERTICES])
{
    // The corners go round the square in order, which the index table relies on. For a start at
    // (10, 5, 20), corner 0 is (9, 5, 21) and corner 4 above it is (9, 7, 21).
    const float corner_x[4] = {-MARKER_HALF_SIDE, MARKER_HALF_SIDE, MARKER_HALF_SIDE, -MARKER_HALF_SIDE};
    const float corner_z[4] = {MARKER_HALF_SIDE, MARKER_HALF_SIDE, -MARKER_HALF_SIDE, -MARKER_HALF_SIDE};
    for (unsigned i = 0; i < 4; ++i) {
        out[i] = vec3(start.x + corner_x[i], start.y, start.z + corner_z[i]);
        out[i + 4] = vec3(start.x + corner_x[i], start.y + MARKER_HEIGHT, start.z + corner_z[i]);
    }
}

void background_grid_geometry(vec3 positions[GRID_VERTICES], vec2 texcoords[GRID_VERTICES],
                              uint16_t indices[GRID_INDEX_COUNT])
{
    for (unsigned r = 0; r < GRID_SIDE; ++r)
        for (unsigned c = 0; c < GRID_SIDE; ++c) {
            // Points are stored row by row along x. With nine to a row, row 4 and column 4 give
            // index 40 and the point (0, -15, 0).
            positions[r * GRID_SIDE + c] =
                vec3(float(c) * GRID_STEP_X + GRID_LOW_X, GRID_HEIGHT, float(r) * GRID_STEP_Z + GRID_LOW_Z);
            texcoords[r * GRID_SIDE + c] = vec2(float(c) * GRID_TEXTURE_STEP, float(r) * GRID_TEXTURE_STEP);
        }
    unsigned at = 0;
    for (unsigned r = 0; r + 1 < GRID_SIDE; ++r)
        for (unsigned c = 0; c + 1 < GRID_SIDE; ++c) {
            const uint16_t b = uint16_t(r * GRID_SIDE + c);
            // The fixed 9 and 10 step to the next row and so hold only for rows of nine points;
            // another GRID_SIDE needs them changed. Row 1, column 2 gives b = 11 and the triangles
            // 11, 20 + 1, 20 and 11, 12, 21.
            const uint16_t quad[6] = {b, uint16_t(b + 10), uint16_t(b + 9), b, uint16_t(b + 1), uint16_t(b + 10)};
            for (uint16_t index : quad)
                indices[at++] = index;
        }
}

// Fills both geometries first, so the arrays hold usable points before any proto refers to them.
edit_overlays_t::edit_overlays_t()
{
    start_marker_positions(vec3(0.0f, 0.0f, 0.0f), marker);
    background_grid_geometry(grid_positions, grid_texcoords, grid_indices);
    // When memory runs out, nothrow leaves pins or labels null instead of throwing, so their users
    // have to test them.
    pins = new (std::nothrow) zml_buffer_t(PIN_BUFFER_SIZE);
    labels = new (std::nothrow) zml_buffer_t(LABEL_BUFFER_SIZE);
    queue = gfx_queue_alloc();
}

edit_overlays_t::~edit_overlays_t()
{
    // The protos go first, as their packets point into the arrays of this object.
    release_protos();
    delete pins;
    delete labels;
    gfx_queue_free(queue);
}

void edit_overlays_t::release_protos()
{
    release_proto(marker_proto);
    release_proto(grid_proto);
}

// Builds the marker for kind 0 and the grid for any other kind. Null comes back on every failure,
// and otherwise the caller holds a reference that release_proto later gives up. The overlays must
// outlive the proto or release it first, because the packets store their bare address.
r_proto_t* overlay_make_proto(edit_overlays_t* overlays, unsigned kind, const char* material)
{
    // The two allocators are function pointers, so they can be null themselves and are tested
    // before use.
    if (!overlays || !gfx_alloc_packet || !gfx_alloc_proto)
        return nullptr;
    resource_tie_t<material_u> look = get_material(string(material));
    if (!look) {
        error("[editor] The overlay material '%s' cannot be had: it is not drawn.", material);
        return nullptr;
    }
    r_packet_t* vertices = gfx_alloc_packet();
    // Each allocation is tried only if the one before it succeeded, so testing proto alone covers
    // all three.
    r_packet_t* indices = vertices ? gfx_alloc_packet() : nullptr;
    r_proto_t* proto = indices ? gfx_alloc_proto() : nullptr;
    if (proto) {
        vertices->vertex_layout = kind == 0 ? &marker_layout : &grid_layout;
        vertices->producer[0] = reinterpret_cast<uintptr_t>(overlays);
        indices->index_layout = kind == 0 ? &marker_index_layout : &grid_index_layout;
        indices->producer[0] = reinterpret_cast<uintptr_t>(overlays);
        proto->set_vpacket(0, vertices);
        proto->set_ipacket(indices);
        proto->set_material(look.get());
        proto->params = scene_editor_set();
        proto->flags = 0;
        proto->primitive = R_PRIM_TRIANGLES;
    } else {
        error("[editor] Out of render protos or packets: the overlay '%s' is not drawn.", material);
    }
    // The proto holds the packets now.
    if (vertices)
        vertices->release();
    // Both releases also run when no proto was made, and then they give back the packets already
    // allocated.
    if (indices)
        indices->release();
    return proto;
}

void edit_ctrl_u::create_start_marker()
{
    if (!overlays)
        return;
    // Releasing the old proto first lets this be called again without leaking it; if the new one
    // cannot be made, the pointer stays null.
    release_proto(overlays->marker_proto);
    update_start_marker();
    overlays->marker_proto = overlay_make_proto(overlays, 0, START_MARKER_MATERIAL);
}

void edit_ctrl_u::create_background_grid()
{
    if (!overlays)
        return;
    release_proto(overlays->grid_proto);
    // The geometry is written again before the new proto is given the arrays.
    background_grid_geometry(overlays->grid_positions, overlays->grid_texcoords, overlays->grid_indices);
    overlays->grid_proto = overlay_make_proto(overlays, 1, GRID_MATERIAL);
}

void edit_ctrl_u::update_start_marker()
{
    // Rewrites the array that marker_positions hands out, so an existing proto keeps pointing at
    // the current corners after the start has moved.
    if (overlays)
        start_marker_positions(start_position, overlays->marker);
}

}  // namespace morva
