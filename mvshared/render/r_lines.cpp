// immediate lines drawn on the default buffer through a render context, and PNG saving through the core writer
#include "mvshared/render/r_lines.h"

#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/image/png_writer.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_matrix.h"

namespace morva {

namespace {

// Primitive kinds of draw.
constexpr uint32_t LINES = 3;
constexpr uint32_t LINE_STRIP = 4;

// Moves the points on the CPU when a matrix is given, since no matrix is set on the context, then
// binds position and colour and draws without shaders or indices.
void draw_lines(r_context_t* context, const vec_t<float, 3>* points, unsigned count, unsigned colour,
                const mat_sq_t<float, 4>* matrix, uint32_t primitive)
{
    if (!context || !points || count == 0)
        return;
    vec_t<float, 3>* moved = nullptr;
    if (matrix) {
        moved = new (std::nothrow) vec_t<float, 3>[count];
        // Out of memory: nothing is drawn and the context state is still untouched.
        if (!moved)
            return;
        fptr_mult_point_matrix(moved, points, matrix, count, sizeof(vec_t<float, 3>), sizeof(vec_t<float, 3>));
        // From here on the copy is drawn; the caller's array is never written.
        points = moved;
    }
    context->prepare_state();
    context->depth_func(R_CMP_LEQUAL);
    context->depth_mask(true);
    context->blend_func(R_BLEND_SRC_ALPHA, R_BLEND_ONE_MINUS_SRC_ALPHA);
    context->fog(nullptr);
    context->commit_state();
    context->vertex_shader(nullptr);

    // On the default buffer the stream data are plain addresses.
    r_buffer_t* defaults = gfx_get_default_buffer ? gfx_get_default_buffer() : nullptr;
    // Zeroed first, because entries that are not filled have to be zero.
    r_vertex_streams_t streams{};
    streams.streams[0].data = reinterpret_cast<uintptr_t>(points);
    streams.streams[0].format = packet_float3;
    streams.streams[0].buffer = defaults;
    // The address of this function's own parameter, so it is valid only until the return. The
    // constant format lets this one word colour all count vertices.
    streams.streams[3].data = reinterpret_cast<uintptr_t>(&colour);
    streams.streams[3].format = packet_ubyte4_const;
    streams.streams[3].buffer = defaults;
    streams.vertex_count = count;
    streams.stream_count = R_STREAMS_BY_FIBRE;
    context->vertex_stream(&streams);
    context->index_stream(nullptr);
    context->fragment_shader(nullptr);
    context->draw(primitive);
    // The streams still hold the addresses of the copy and of the colour, so they are unbound
    // before the copy is deleted and the parameter goes away.
    context->vertex_stream(nullptr);
    delete[] moved;
}

}  // namespace

void gfx_line_strip(r_context_t* context, const vec_t<float, 3>* points, unsigned count, unsigned colour,
                    const mat_sq_t<float, 4>* matrix)
{
    draw_lines(context, points, count, colour, matrix, LINE_STRIP);
}

void gfx_line_strip(r_context_t* context, const vec_t<float, 3>* points, unsigned count, unsigned colour)
{
    draw_lines(context, points, count, colour, gfx_world_matrix(), LINE_STRIP);
}

void gfx_line_plain(r_context_t* context, const vec_t<float, 3>& from, const vec_t<float, 3>& to, unsigned colour)
{
    const vec_t<float, 3> points[2] = {from, to};
    draw_lines(context, points, 2, colour, gfx_world_matrix(), LINES);
}

void gfx_lines_plain(r_context_t* context, const vec_t<float, 3>* points, unsigned count, unsigned colour)
{
    draw_lines(context, points, count, colour, gfx_world_matrix(), LINES);
}

bool png_save(file_t* file, const hbmp_t* image)
{
    return png_simple_save(file, image);
}

}  // namespace morva
