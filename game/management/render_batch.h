// render batches: a render proto with vertex and index streams in one block of host memory, filled anew each frame
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/math/vec_names.h"

namespace morva {

class c_item_t;
class r_proto_t;
struct r_packet_layout_t;
struct r_index_layout_t;

// Many small objects of one material drawn as one proto. The proto's vertex packet reads
// positions, a second vector, texture coordinates and colours from the batch's streams,
// its index packet the 16-bit indices; both count what the frame wrote so far.
struct render_batch_t {
    r_proto_t* proto;
    void* block;  // host memory holding every stream
    uint32_t vertex_capacity;
    uint32_t index_capacity;
    vec3* positions;
    vec3* second;  // the second vertex attribute
    float* texcoords;  // two per vertex
    uint32_t* colours;  // alpha in the top byte
    uint16_t* indices;
    uint32_t user_count;
    uint32_t vertex_count;
    uint32_t index_count;
    size_t block_size;
};

// Bytes of the block for the capacities: positions at 0, the second attribute at 12 v,
// texture coordinates at 24 v, colours at 32 v and indices at 36 v.
constexpr size_t render_batch_bytes(uint32_t vertices, uint32_t indices)
{
    return (18 * size_t(vertices) + size_t(indices)) * 2;
}

// A proto of the material whose vertex and index packets read through the layouts, their
// producer word 0 the given word. Null when the host has no proto or packet left.
r_proto_t* render_layout_proto(const r_packet_layout_t* vertex_layout, const r_index_layout_t* index_layout,
                               uintptr_t producer, c_item_t* material);
// Sets a batch up: its fields cleared (the streams wait for render_batch_prepare), a
// proto with the material, a vertex packet (attribute 0 and 2 three floats, attribute 3
// four bytes, attribute 8 two floats) and an index packet over the batch. Returns the
// batch; its proto stays null when the host has no proto or packet left (reported).
render_batch_t* render_proto_batch_init(render_batch_t* batch, c_item_t* material);
// Makes the block hold the capacities and sets both counts to 0. A block that is large
// enough stays, with its streams while both capacities fit their layout and laid out
// anew otherwise; a smaller block is replaced by a larger one. False (reported) when host memory runs
// out: the batch is then left without streams and draws nothing.
bool render_batch_prepare(render_batch_t* batch);
// Frees the block and drops the batch's proto.
void render_batch_release(render_batch_t* batch);

}  // namespace morva
