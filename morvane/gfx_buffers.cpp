// graphics front end: render buffers across device changes, and the pools of protos and packets
#include <cstring>
#include <new>

#include "drivers/gfxcommon/r_device.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/collections/block_pool.h"
#include "mvcore/collections/list.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

using namespace morva;

namespace {

constexpr unsigned RECORDS_PER_PAGE = 256;

// The circular buffer list: the sentinel links the first and the last buffer.
r_buffer_t sentinel;
// Null outside the time between gfx_buffers_startup and gfx_buffers_teardown.
r_buffer_t* default_buffer = nullptr;
// Until startup the sentinel's links are null, so the list may be walked or extended only while
// this is set.
bool buffers_ready = false;

bmem_manager_t proto_blocks;
bmem_manager_t packet_blocks;
vdatalist_t protos;
vdatalist_t packets;
bool pools_ready = false;

void ensure_pools()
{
    // Both allocation functions call this, so protos and packets can be had before the buffers are
    // started. The pools are set up once and outlast gfx_buffers_teardown.
    if (pools_ready)
        return;
    protos.init_mm(sizeof(r_proto_t), RECORDS_PER_PAGE, &proto_blocks);
    packets.init_mm(sizeof(r_packet_t), RECORDS_PER_PAGE, &packet_blocks);
    pools_ready = true;
}

r_buffer_t* new_buffer(uint32_t size, uint32_t flags, int32_t count)
{
    r_buffer_t* buffer = new (std::nothrow) r_buffer_t;
    if (!buffer)
        return nullptr;
    // Cleared as a whole first, so the fields not assigned below start at zero. The sentinel must
    // already be linked, for its prev is followed when the buffer is appended.
    memset(static_cast<void*>(buffer), 0, sizeof(*buffer));
    buffer->size = size;
    buffer->flags = flags;
    buffer->ref_count = count;
    buffer->prev = sentinel.prev;
    buffer->next = &sentinel;
    sentinel.prev->next = buffer;
    sentinel.prev = buffer;
    return buffer;
}

void delete_buffer(r_buffer_t* buffer)
{
    // The device sees the buffer while it is still linked and whole. The neighbours are joined
    // before the delete, since their addresses are read from the buffer.
    if (r_device_t* device = gfx_rendering_device())
        device->buffer_destroy(buffer);
    buffer->prev->next = buffer->next;
    buffer->next->prev = buffer->prev;
    delete buffer;
}

}  // namespace

namespace morva {

void gfx_buffers_startup()
{
    // The sentinel has to point to itself before new_buffer appends the default buffer to it.
    sentinel.next = sentinel.prev = &sentinel;
    buffers_ready = true;
    ensure_pools();
    default_buffer = new_buffer(0, R_BUFFER_KIND_MASK, 1);
}

void gfx_buffers_teardown()
{
    // Only the host's own reference is dropped here. With a count of 3 it falls to 2 and the
    // buffer stays in the list, where the loop below deletes it with the rest.
    if (default_buffer && --default_buffer->ref_count <= 0)
        delete_buffer(default_buffer);
    default_buffer = nullptr;
    // What modules left behind goes with the list.
    while (buffers_ready && sentinel.next != &sentinel)
        delete_buffer(sentinel.next);
    buffers_ready = false;
}

// Before startup this gives the end pointer rather than the sentinel's null link, so a walk from
// first to end makes no steps.
r_buffer_t* gfx_buffer_list_first() { return buffers_ready ? sentinel.next : &sentinel; }

r_buffer_t* gfx_buffer_list_end() { return &sentinel; }

}  // namespace morva

r_buffer_t* gfx_alloc_buffer(uint32_t size, uint32_t flags)
{
    if (!buffers_ready) {
        error("[gfx] Render buffers are not set up.");
        return nullptr;
    }
    // Starts with a count of 0, unlike the default buffer's 1: the caller gets no counted
    // reference.
    r_buffer_t* buffer = new_buffer(size, flags, 0);
    if (!buffer) {
        error("[gfx] Out of memory for a render buffer of %u bytes.", size);
        return nullptr;
    }
    if (r_device_t* device = gfx_rendering_device())
        device->buffer_create(buffer);
    return buffer;
}

void gfx_free_buffer(r_buffer_t* buffer)
{
    // The default buffer is left for gfx_buffers_teardown, so a module that frees it does not take
    // it from the others.
    if (!buffer || buffer == default_buffer)
        return;
    delete_buffer(buffer);
}

// Null before startup, after teardown, or when startup had no memory for it.
r_buffer_t* gfx_get_default_buffer() { return default_buffer; }

r_proto_t* gfx_alloc_proto()
{
    ensure_pools();
    vdatalist_node_t* node = protos.append();
    if (!node) {
        error("[gfx] Out of memory for a render proto.");
        return nullptr;
    }
    r_proto_t* proto = static_cast<r_proto_t*>(node->data());
    // List nodes are reused, so old contents are wiped before the caller's reference is set.
    memset(static_cast<void*>(proto), 0, sizeof(*proto));
    proto->ref_count = 1;
    return proto;
}

void gfx_free_proto(r_proto_t* proto)
{
    if (!proto)
        return;
    proto->free();
    // The node is found from the record's address, so the proto must be one that gfx_alloc_proto
    // handed out.
    protos.remove_pos(vdatalist_node_t::of_data(proto));
}

r_packet_t* gfx_alloc_packet()
{
    ensure_pools();
    vdatalist_node_t* node = packets.append();
    if (!node) {
        error("[gfx] Out of memory for a render packet.");
        return nullptr;
    }
    // The node supplies only storage: the packet is constructed in it here, and gfx_free_packet
    // destroys it explicitly before removing the node.
    return new (node->data()) r_packet_t;
}

void gfx_free_packet(r_packet_t* packet)
{
    if (!packet)
        return;
    packet->free();
    packet->~r_packet_t();
    packets.remove_pos(vdatalist_node_t::of_data(packet));
}
