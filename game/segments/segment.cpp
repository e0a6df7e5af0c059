// segments: the life of a segment, its piece arrays, drawing, activation, the ageing of its collision and the release of its geometry
#include "game/segments/segment.h"

#include <cstring>

#include "game/management/base_ctrl.h"
#include "game/physics/physics_shape.h"
#include "game/segments/segment_cache.h"
#include "game/segments/segment_lru.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// Each piece array starts on the alignment of its elements.
size_t align_up(size_t offset, size_t alignment)
{
    // Integer division rounds up to a multiple: offset 12 with alignment 8 gives 19 / 8 * 8 = 16,
    // and 16 stays 16. The alignment must not be zero.
    return (offset + alignment - 1) / alignment * alignment;
}

// The offsets of the piece arrays of a block, in their order.
struct piece_layout_t {
    size_t index_counts, index_data, sphere_centres, sphere_radii, vertex_counts, vertex_data, protos, outline, end;

    // With 8-byte pointers, 3 pieces and no outline, the index counts end at 12, so the index
    // pointers start at 16. The centres follow at 40, radii at 76, vertex counts at 88, vertex
    // pointers at 104 after 4 bytes of padding, and protos at 128; the end is 152.
    piece_layout_t(uint32_t n, uint32_t outline_vertices)
    {
        // The outline takes one vertex pointer behind those of the pieces, but no index, sphere or
        // proto entry.
        const uint32_t vertex_entries = n + (outline_vertices ? 1 : 0);
        index_counts = 0;
        index_data = align_up(index_counts + sizeof(uint32_t) * n, alignof(uint16_t*));
        sphere_centres = align_up(index_data + sizeof(uint16_t*) * n, alignof(vec3));
        sphere_radii = align_up(sphere_centres + sizeof(vec3) * n, alignof(float));
        vertex_counts = align_up(sphere_radii + sizeof(float) * n, alignof(uint32_t));
        vertex_data = align_up(vertex_counts + sizeof(uint32_t) * n, alignof(segment_vertex_t*));
        protos = align_up(vertex_data + sizeof(segment_vertex_t*) * vertex_entries, alignof(r_proto_t*));
        outline = align_up(protos + sizeof(r_proto_t*) * n, alignof(segment_vertex_t));
        end = outline + sizeof(segment_vertex_t) * outline_vertices;
    }
};

// The item's index in the world's item array, -1 without a world or an item.
int32_t item_index_of(const kdop_item_u* item)
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->get_item_index(item) : -1;
}

}  // namespace

segment_t::segment_t(bool register_use)
{
    if (!register_use)
        return;
    lru_node = segment_lru_join(this);
    // Running out of room is not fatal: the segment exists with a null node, just like one that
    // never asked to be registered.
    if (!lru_node)
        error("[segment] No room in the segment use order: the segment is not registered.");
}

segment_t::~segment_t()
{
    // Runs first because it still needs the active flag and the vegetation list to take the
    // sprites out of the render batches; both the list and the owner are cleared further down.
    release_geometry();
    collision_shapes.clear();
    flags &= ~uint32_t(SEG_COLLISION);
    // An owner that is being destroyed (or is gone) is not called back.
    if (kdop_item_u* item = owner.get())
        item->release_segment();
    segment_lru_leave(lru_node);
    lru_node = nullptr;
    vegetation.clear();
    shadow_tiles.clear();
    owner.clear();
}

size_t segment_t::piece_arrays_size(uint32_t piece_count, uint32_t outline_vertices)
{
    // Uses the same layout as layout_pieces, so the size a builder reserves and the offsets
    // written later cannot drift apart.
    return piece_layout_t(piece_count, outline_vertices).end;
}

size_t segment_t::layout_pieces(void* block, uint32_t count, uint32_t outline_vertices)
{
    // A block that is already held is laid out again in place; releasing it here would free the
    // memory that is about to be written.
    if (geometry_block && geometry_block != block)
        release_geometry();
    const piece_layout_t layout(count, outline_vertices);
    uint8_t* base = static_cast<uint8_t*>(block);
    // The zeroes matter beyond the counts: draw and release_geometry skip null protos, so a piece
    // whose proto was not made does no harm to either.
    memset(base, 0, layout.end);
    geometry_block = block;
    piece_count = count;
    index_counts = reinterpret_cast<uint32_t*>(base + layout.index_counts);
    index_data = reinterpret_cast<uint16_t**>(base + layout.index_data);
    sphere_centres = reinterpret_cast<vec3*>(base + layout.sphere_centres);
    sphere_radii = reinterpret_cast<float*>(base + layout.sphere_radii);
    vertex_counts = reinterpret_cast<uint32_t*>(base + layout.vertex_counts);
    vertex_data = reinterpret_cast<segment_vertex_t**>(base + layout.vertex_data);
    protos = reinterpret_cast<r_proto_t**>(base + layout.protos);
    m_outline_count = outline_vertices;
    // The slot behind the last piece, which get_outline reads as vertex_data[piece_count].
    if (outline_vertices)
        vertex_data[count] = reinterpret_cast<segment_vertex_t*>(base + layout.outline);
    return layout.end;
}

void segment_t::draw(bool force)
{
    // The extra proto belongs to no piece and has no bounding sphere, so it is queued without a
    // visibility test, and for cached segments too.
    if (extra_proto)
        gfx_queue_proto(extra_proto);
    // The pieces of a cached segment are already merged into the world's segment cache, so they
    // are queued here only when forced.
    if (force || !(flags & SEG_CACHED)) {
        if (!protos) {
            error("Empty segment ! (edge %d)", item_index_of(owner.get()));
            return;
        }
        for (uint32_t i = 0; i < piece_count; ++i)
            if (protos[i] && gfx_sphere_visible(sphere_centres[i], sphere_radii[i], nullptr))
                gfx_queue_proto(protos[i]);
    }
    if (kdop_item_u* item = owner.get())
        item->draw_extras();
}

void segment_t::set_active(bool active)
{
    // Repeated calls with the same state stop here, so the vegetation is added to the batches once
    // per showing and removed once per hiding.
    if (((flags & SEG_ACTIVE) != 0) == active)
        return;
    if (active)
        flags |= SEG_ACTIVE;
    else
        flags &= ~uint32_t(SEG_ACTIVE);
    // The flag has changed by now, so an owner that looks at the segment during the call sees the
    // new state.
    kdop_item_u* item = owner.get();
    if (item)
        item->on_segment_active(active);
    // The vegetation sprites join the world's render batches while the segment is shown.
    base_ctrl_u* world = base_ctrl_current();
    // The batches receive a pointer into the vegetation array, and hiding passes the array again,
    // so its contents should stay the same while the segment is shown.
    if (world && !vegetation.is_empty()) {
        if (active)
            world->add_segment_batches(vegetation.begin(), vegetation.count());
        else
            world->remove_segment_batches(vegetation.begin(), vegetation.count());
    }
    if (flags & SEG_CACHED) {
        if (world && world->segment_cache && item)
            world->segment_cache->mark_active_changed(item);
    }
}

void segment_t::touch(uint64_t now)
{
    if (!(flags & SEG_COLLISION))
        return;
    // The first test guards the unsigned subtraction, which would wrap to a huge age if last_use
    // were later than now. With last_use at 1000000, the shapes survive at 2500000 and are dropped
    // at 2500001.
    if (now > last_use && now - last_use > SEGMENT_COLLISION_LIFE_USEC) {
        collision_shapes.clear();
        flags &= ~uint32_t(SEG_COLLISION);
        return;
    }
    move_to_front();
}

// Only refreshes the time that touch measures against; it neither builds shapes nor sets the
// collision flag.
void segment_t::mark_used(uint64_t now)
{
    last_use = now;
    move_to_front();
}

void segment_t::move_to_front()
{
    segment_lru_move_to_front(lru_node);
}

// Can be called again on an emptied segment: the block and extra proto are null by then, so
// neither is freed twice. The flags, the owner and the vegetation list are left as they are.
void segment_t::release_geometry()
{
    if (base_ctrl_u* world = base_ctrl_current())
        world->segment_destroyed(this);
    shadow_tiles.clear();
    // An active segment's vegetation sprites leave the world's render batches with it.
    if (base_ctrl_u* world = base_ctrl_current(); world && (flags & SEG_ACTIVE) && !vegetation.is_empty())
        world->remove_segment_batches(vegetation.begin(), vegetation.count());
    if (geometry_block) {
        // The proto array itself lies in the block, and the protos read vertices and indices from
        // it, so they have to be released before the block is freed.
        for (uint32_t i = 0; i < piece_count; ++i)
            if (protos[i])
                segment_release_proto(protos[i]);
        if (mem_sys_free)
            mem_sys_free(geometry_block);
        geometry_block = nullptr;
    }
    // A builder's extra proto goes with the geometry, also when no block was laid out.
    if (extra_proto)
        segment_release_proto(extra_proto);
    extra_proto = nullptr;
    forget_pieces();
}

// These pointers aim into the block that was just freed. With protos null, draw reports an empty
// segment instead of reading old memory, and a zero outline count makes get_outline answer null.
void segment_t::forget_pieces()
{
    piece_count = 0;
    index_counts = vertex_counts = nullptr;
    index_data = nullptr;
    vertex_data = nullptr;
    sphere_centres = nullptr;
    sphere_radii = nullptr;
    protos = nullptr;
    m_outline_count = 0;
    terrain_run_count = 0;
}

}  // namespace morva
