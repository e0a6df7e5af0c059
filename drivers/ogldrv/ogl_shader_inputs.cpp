// OpenGL driver: vertex streams by shader input: the bound vertex shader's input table maps each stream's usage index to attribute slots
#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "mvcore/messages.h"

namespace morva {

const r_param_info_t* ogl_vertex_inputs(ogldrv_context_t& context)
{
    ogldrv_program_u* unit = ogl_program_unit(context.shaders.vertex.get());
    return unit ? &unit->params : nullptr;
}

bool ogl_feed_inputs(const r_param_info_t& inputs, const r_vertex_streams_t& set, const r_vertex_stream_t** fed)
{
    uint32_t count = set.stream_count < R_VERTEX_STREAMS ? set.stream_count : R_VERTEX_STREAMS;
    for (uint32_t i = 0; i < count; ++i) {
        const r_vertex_stream_t& stream = set.streams[i];
        // Only a parameter bound to vertex attributes routes a stream.
        if (stream.location >= inputs.entries.count() || inputs.entries[stream.location].kind != R_BIND_ATTRIBUTE) {
            error("[ogldrv] vertex_stream: stream %u has no vertex input at usage index %u", i, stream.location);
            return false;
        }
        for (const r_param_binding_t& binding : inputs.entries[stream.location].bindings)
            if (binding.index >= 0 && uint32_t(binding.index) < OGL_SLOTS)
                fed[binding.index] = &stream;
    }
    return true;
}

}  // namespace morva
