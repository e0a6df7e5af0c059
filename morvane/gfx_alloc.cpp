// render records of the host: the buffer list with its default buffer across device changes, and the proto and packet pools
#include "morvane/gfx_alloc.h"

#include <cstring>
#include <new>

#include "drivers/gfxcommon/r_device.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/collections/block_pool.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_buffer.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

using namespace morva;

namespace {

constexpr unsigned RECORDS_PER_PAGE = 256;

// The buffer list is circular around a sentinel; the default buffer is in it from the
// graphics set-up (or the first use) to the teardown. The rendering device, when there is
// one, holds the driver-side part of every buffer in the list.
struct gfx_records_t {
    gfx_records_t()
    {
        protos.set_pars(sizeof(r_proto_t), RECORDS_PER_PAGE);
        packets.set_pars(sizeof(r_packet_t), RECORDS_PER_PAGE);
        // The default buffer is zeroed before add_default, which takes a null next to mean that it
        // is not in the list. The sentinel linked to itself is the empty list.
        memset(static_cast<void*>(&sentinel), 0, sizeof(sentinel));
        sentinel.next = sentinel.prev = &sentinel;
        memset(static_cast<void*>(&default_buffer), 0, sizeof(default_buffer));
        default_buffer.flags = R_BUFFER_KIND_MASK;
        add_default();
    }

    void append(r_buffer_t* buffer)
    {
        // In an empty list sentinel.prev is the sentinel itself, so the same four assignments
        // serve the first buffer and later ones without a special case.
        buffer->prev = sentinel.prev;
        buffer->next = &sentinel;
        sentinel.prev->next = buffer;
        sentinel.prev = buffer;
    }

    static void unlink(r_buffer_t* buffer)
    {
        buffer->prev->next = buffer->next;
        buffer->next->prev = buffer->prev;
        // The null links matter for the default buffer: add_default and gfx_buffers_teardown tell
        // by next whether it is in the list.
        buffer->next = buffer->prev = nullptr;
    }

    void add_default()
    {
        // Makes repeated calls harmless: a buffer already linked is neither appended twice nor
        // given a new count.
        if (default_buffer.next)
            return;
        default_buffer.ref_count = 1;
        append(&default_buffer);
    }

    r_buffer_t sentinel;
    r_buffer_t default_buffer;
    bmem_manager_t protos;
    bmem_manager_t packets;
    gfx_record_counts_t counts;
};

gfx_records_t& records()
{
    // Built on the first call, so users do not depend on the order in which static objects are
    // constructed. It must stay at one address, since the list links point into it.
    static gfx_records_t state;
    return state;
}

}  // namespace

namespace morva {

gfx_record_counts_t gfx_record_counts()
{
    // A copy, so the caller holds a snapshot that later allocations do not change.
    return records().counts;
}

void gfx_buffers_startup()
{
    // The first call of records() already adds the default buffer; this matters after a teardown,
    // when it has to be linked again.
    records().add_default();
}

void gfx_buffers_teardown()
{
    r_buffer_t* buffer = &records().default_buffer;
    if (!buffer->next)
        return;
    // The driver's part goes before the buffer is unlinked. Only the default buffer leaves here;
    // buffers still held by others remain in the list.
    if (r_device_t* device = gfx_rendering_device())
        device->buffer_destroy(buffer);
    gfx_records_t::unlink(buffer);
    buffer->ref_count = 0;
}

// A walk starts here, follows next and stops at gfx_buffer_list_end, which is the sentinel and not
// a real buffer. When the list is empty both return the same pointer.
r_buffer_t* gfx_buffer_list_first() { return records().sentinel.next; }

r_buffer_t* gfx_buffer_list_end() { return &records().sentinel; }

}  // namespace morva

r_buffer_t* gfx_alloc_buffer(uint32_t size, uint32_t flags)
{
    // Zeroed memory, so the fields not set below, ref_count among them, start at 0.
    r_buffer_t* buffer = static_cast<r_buffer_t*>(mem_sys_calloc(sizeof(r_buffer_t)));
    if (!buffer) {
        error("[gfx] no memory for a render buffer of %u bytes", size);
        return nullptr;
    }
    buffer->size = size;
    buffer->flags = flags;
    records().append(buffer);
    ++records().counts.buffers;
    // Without a rendering device the buffer is only listed, with no driver part made here.
    if (r_device_t* device = gfx_rendering_device())
        device->buffer_create(buffer);
    return buffer;
}

// The default buffer lives as long as the host; freeing it is ignored.
void gfx_free_buffer(r_buffer_t* buffer)
{
    if (!buffer || buffer == &records().default_buffer)
        return;
    // The driver's part is destroyed while the record is still whole and linked; its memory is
    // released last.
    if (r_device_t* device = gfx_rendering_device())
        device->buffer_destroy(buffer);
    gfx_records_t::unlink(buffer);
    --records().counts.buffers;
    mem_sys_free(buffer);
}

r_buffer_t* gfx_get_default_buffer()
{
    return &records().default_buffer;
}

r_proto_t* gfx_alloc_proto()
{
    void* record = records().protos.alloc();
    if (!record) {
        error("[gfx] no memory for a render proto");
        return nullptr;
    }
    // A block from the pool may hold an earlier proto's bytes, so it is cleared; the count of 1 is
    // the caller's reference.
    memset(record, 0, sizeof(r_proto_t));
    r_proto_t* proto = static_cast<r_proto_t*>(record);
    proto->ref_count = 1;
    ++records().counts.protos;
    return proto;
}

void gfx_free_proto(r_proto_t* proto)
{
    if (!proto)
        return;
    // The proto lets go of its contents before its block returns to the pool, where the next
    // allocation may reuse it.
    proto->free();
    --records().counts.protos;
    records().protos.free(proto);
}

r_packet_t* gfx_alloc_packet()
{
    void* record = records().packets.alloc();
    if (!record) {
        error("[gfx] no memory for a render packet");
        return nullptr;
    }
    ++records().counts.packets;
    // The pool deals in raw blocks, so the packet is constructed in place here and gfx_free_packet
    // calls its destructor by hand.
    return new (record) r_packet_t();
}

void gfx_free_packet(r_packet_t* packet)
{
    if (!packet)
        return;
    packet->free();
    packet->~r_packet_t();
    --records().counts.packets;
    records().packets.free(packet);
}
