// compiled text buffers: the texts of many widgets turned into vertex batches drawn again every frame
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/vec.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {

class c_item_t;
class r_packet_t;
class r_queue_t;

// Vertices a render proto of a compiled buffer draws at most.
constexpr uint32_t ZML_BIN_RUN = 3000;

// One batch: the vertices of one material. A vertex is a position (2 floats), a texture
// coordinate (2 floats) and a colour.
struct zml_batch_t {
    c_item_t* material;  // not counted: the protos built over the batch count it
    uint32_t vertex_count;
    float* positions;
    float* texcoords;
    uint32_t* colors;
};

class zml_bin_buffer_t {
public:
    zml_bin_buffer_t();
    ~zml_bin_buffer_t();
    zml_bin_buffer_t(const zml_bin_buffer_t&) = delete;
    zml_bin_buffer_t& operator=(const zml_bin_buffer_t&) = delete;

    // Asks for buffer's items moved by (dx, dy) in the next build and counts the batches
    // and the visible items they need. The buffer must live until the build.
    void precache(zml_buffer_t* buffer, float dx, float dy);
    // Compiles the requests into batches, clipped to clip, and puts one render proto per
    // run of at most 3000 vertices into the own queue. False, the previous content kept,
    // when the block cannot grow.
    bool build(const ui_rect_t& clip);
    // Duplicates every proto of the own queue into queue.
    void copy(r_queue_t* queue);
    // Moves every vertex of every batch.
    void offset(const vec_t<float, 2>& by);
    // Flushes the own queue and forgets the batches, the counts and the requests.
    void clear();

    r_queue_t* get_queue() const { return m_queue; }
    uint32_t get_batch_count() const { return m_batches; }
    const zml_batch_t* get_batch(uint32_t index) const;

    // Bytes held by every compiled buffer.
    static size_t total_bytes();

private:
    struct request_t {
        zml_buffer_t* buffer;
        float dx, dy;
    };

    bool reserve(size_t size);
    r_packet_t* take_packet(unsigned index);

    uint8_t* m_block = nullptr;
    size_t m_size = 0;
    uint32_t m_batches = 0;  // batches built
    array_dyn_t<r_packet_t*> m_packets;
    r_queue_t* m_queue = nullptr;
    array_dyn_t<request_t> m_requests;
    uint32_t m_counted_batches = 0;
    uint32_t m_counted_items = 0;
};

}  // namespace morva
