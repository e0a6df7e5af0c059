// render records of the host: the buffer list with its default buffer, and the proto and packet pools
#pragma once

namespace morva {

// Live records handed out by gfx_alloc_buffer, gfx_alloc_packet and gfx_alloc_proto and
// not yet freed; the default buffer is not counted.
struct gfx_record_counts_t {
    int buffers = 0;
    int packets = 0;
    int protos = 0;
};
gfx_record_counts_t gfx_record_counts();

}  // namespace morva
