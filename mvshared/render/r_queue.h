// render queues: protos collected during a frame and drawn pass by pass through their materials' effects
#pragma once
#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvshared/render/r_context.h"

namespace morva {

class r_proto_t;

// Protos in insertion order, each holding one count taken by the queue and carrying the
// queued flag. The queue never reorders them.
class r_queue_t {
public:
    r_queue_t() {}
    // Flushes and frees the storage.
    ~r_queue_t();
    r_queue_t(const r_queue_t&) = delete;
    r_queue_t& operator=(const r_queue_t&) = delete;

    array_dyn_t<r_proto_t*>& get_array() { return m_protos; }
    // Counts the proto, marks it queued and appends it; the proto is not examined.
    void append(r_proto_t* proto);
    // Draws every proto in queue order.
    void render(r_context_t* context);
    // Clears each proto's queued flag and drops the queue's count; the queue is empty.
    void flush();

private:
    array_dyn_t<r_proto_t*> m_protos;
};

r_queue_t* gfx_queue_alloc();
// Null is ignored.
void gfx_queue_free(r_queue_t* queue);
array_dyn_t<r_proto_t*>& gfx_queue_get_array(r_queue_t* queue);
void gfx_queue_insert(r_queue_t* queue, r_proto_t* proto);
// Checks the proto (material data, parameter packets, a live effect with a queue) and
// appends it to its effect's queue. Refusals are reported once per proto; a proto whose
// effect has neither a queue nor passes is dropped silently.
void gfx_queue_proto(r_proto_t* proto);
void gfx_queue_render(r_context_t* context, r_queue_t* queue);
void gfx_queue_flush(r_queue_t* queue);

// Take and drop data uses of the proto's packet items (vertex packets 0 and 1, then the
// index packet) around drawing it.
void shd_lock_proto(r_proto_t* proto);
void shd_unlock_proto(r_proto_t* proto);

// The description of a shader path ("<unknown path>" for values outside 1 to 22) and
// what the path leaves to the fixed-function pipeline.
const char* shd_path_description(gfx_path_t path);
bool shd_uses_fixed_vertex_processing(gfx_path_t path);
bool shd_uses_fixed_fog_processing(gfx_path_t path);
bool shd_uses_fixed_path_texture_enables(gfx_path_t path);

}  // namespace morva
