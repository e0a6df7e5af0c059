// render packets: counted views of vertex or index data in a buffer, with their layouts and element formats
#pragma once
#include <cstdint>

#include "mvcore/math/vec.h"
#include "mvshared/render/r_buffer.h"

namespace morva {

class c_item_t;
class r_packet_t;

// One element format, a 32-bit word read as four bytes.
struct r_packet_format_t {
    uint8_t type;        // 1 unsigned 8-bit, 3 unsigned 16-bit, 5 unsigned 32-bit, 6 32-bit float
    uint8_t components;
    uint8_t reserved;    // zero
    uint8_t flags;       // R_PACKET_NORMALIZED, R_PACKET_CONSTANT

    bool operator==(const r_packet_format_t&) const = default;
};
static_assert(sizeof(r_packet_format_t) == 4);

enum : uint8_t {
    R_PACKET_UBYTE = 1,
    R_PACKET_USHORT = 3,
    R_PACKET_UINT = 5,
    R_PACKET_FLOAT = 6,
};
enum : uint8_t {
    R_PACKET_NORMALIZED = 0x1,  // integer elements read as fractions of their full range
    R_PACKET_CONSTANT = 0x2,    // one element serves every vertex
};

extern const r_packet_format_t packet_float1;
extern const r_packet_format_t packet_float2;
extern const r_packet_format_t packet_float3;
extern const r_packet_format_t packet_float3_const;
extern const r_packet_format_t packet_float4;
extern const r_packet_format_t packet_ushort1;
extern const r_packet_format_t packet_ubyte4;
extern const r_packet_format_t packet_ubyte4_const;

// Returns a pointer to the word that holds a fibre's data: an offset into the buffer, or
// a plain address when the buffer is the default one. The scratch word is the
// accessor's to use for a value it computes.
using r_packet_accessor_t = uintptr_t* (*)(uintptr_t* scratch, r_packet_t* packet);
using r_packet_count_t = uint32_t (*)(r_packet_t* packet);

// The accessor of a constant upward normal (0, 1, 0) for packet_float3_const: for the
// flat things (particles, weather, markers) whose effect reads a normal they do not carry.
uintptr_t* packet_up_normal(uintptr_t* scratch, r_packet_t* packet);

enum : unsigned { R_PACKET_FIBRES = 16 };

struct r_packet_fibre_t {
    const r_packet_format_t* format;  // null: the packet has no such fibre
    r_packet_accessor_t accessor;
};

// Layout of a vertex packet: its fibres, fibre 0 first, and the number of vertices.
struct r_packet_layout_t {
    r_packet_fibre_t fibres[R_PACKET_FIBRES];
    r_packet_count_t count;
};

// Layout of an index packet: its format, data and number of indices.
struct r_index_layout_t {
    const r_packet_format_t* format;
    r_packet_accessor_t accessor;
    r_packet_count_t count;
};

// A view of vertex or index data. The host allocates packets from its pool with
// gfx_alloc_packet and returns them with gfx_free_packet; a new packet points into the
// host's default buffer and holds one count.
class r_packet_t {
public:
    c_item_t* item;                          // source data, or null
    r_buffer_t* buffer;                      // counted
    const r_packet_layout_t* vertex_layout;
    const r_index_layout_t* index_layout;
    uintptr_t producer[3];                   // the producer's own words
    int32_t ref_count;

    r_packet_t();

    // Counts the new buffer before the old one is dropped, so a buffer replaced by
    // itself stays alive.
    void set_buffer(r_buffer_t* new_buffer);
    // Drops the buffer's count and clears buffer and item.
    void free();
    // gfx_free_packet(this).
    void _destroy_self();

    void add_ref() { ++ref_count; }
    // Drops one count; the last one destroys the packet through _destroy_self.
    void release();
};

// A source of packet data that counts, bounds, fetches and flushes packets. The base
// answers nothing.
class r_packet_driver_t {
public:
    virtual ~r_packet_driver_t();
    virtual uint32_t get_count(r_packet_t* packet);
    // Writes 0 to the radius and leaves the centre.
    virtual void get_bounds(r_packet_t* packet, vec_t<float, 3>* centre, float* radius);
    virtual void fetch(r_packet_t* packet);
    virtual void flush(r_packet_t* packet);
};

}  // namespace morva
