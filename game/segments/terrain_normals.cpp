// terrain grid normals and lighting colours: smooth normals of a side's terrain grid, the packed lighting grey and the four-float blend
#include <cmath>

#include "game/segments/model_build.h"
#include "game/segments/segment.h"

namespace morva {

namespace {

// Normals shorter than this are taken as straight up.
constexpr float MIN_NORMAL_LENGTH = 0.01f;

// Crosses the slope along the column, a, with the slope along the row, b. The factor order decides
// which way the normal points: for a = (0, 0, 2) and b = (2, 0, 0), a x b is (0, 4, 0) and ends as
// straight up, while b x a points down.
vec3 grid_normal(uint32_t rows, uint32_t quads, const segment_vertex_t* grid, bool flip, uint32_t r, uint32_t c)
{
    const uint32_t n = quads + 1;
    auto at = [&](uint32_t row, uint32_t column) { return grid[row * n + column].position; };
    vec3 a(0.0f, 0.0f, 0.0f);
    if (rows) {
        // The end rows have one neighbour and difference over one quad, inner rows over two; the
        // differing lengths cancel when the normal is scaled.
        if (r == 0)
            a = at(1, c) - at(0, c);
        else if (r == rows)
            a = at(rows, c) - at(rows - 1, c);
        else
            a = at(r + 1, c) - at(r - 1, c);
    }
    vec3 b(0.0f, 0.0f, 0.0f);
    if (quads) {
        if (c == 0) {
            b = at(r, 1) - at(r, 0);
            b.y = 0.0f;
        } else if (c == quads) {
            b = at(r, quads) - at(r, quads - 1);
            b.y = 0.0f;
        } else {
            b = at(r, c + 1) - at(r, c - 1);
        }
    }
    vec3 normal = flip ? a.cross(b) : b.cross(a);
    const float length = normal.length();
    // The negated test also catches a NaN length. A grid without rows or quads ends here too,
    // because a or b stayed zero.
    if (!(length > MIN_NORMAL_LENGTH))
        return vec3(0.0f, 1.0f, 0.0f);
    return normal * (1.0f / length);
}

uint32_t grey_of(const segment_t* segment, const vec3& point)
{
    const float light = segment ? segment->vertex_light(point) : 1.0f;
    // In the default rounding mode a light of 0.5 gives 127.5 and rounds to the even 128.
    const float scaled = std::nearbyint(light * 255.0f);
    return scaled <= 0.0f ? 0u : scaled >= 255.0f ? 255u : uint32_t(scaled);
}

}  // namespace

void grid_normals_inner(uint32_t rows, uint32_t quads, segment_vertex_t* grid, bool flip, const vec3* first_column)
{
    if (!grid)
        return;
    const uint32_t n = quads + 1;
    // first_column is indexed by grid row, so it must reach entry rows - 1; entry 0 is not read.
    for (uint32_t r = 1; r < rows; ++r)
        for (uint32_t c = 0; c <= quads; ++c)
            grid[r * n + c].normal =
                c == 0 && first_column ? first_column[r] : grid_normal(rows, quads, grid, flip, r, c);
}

void grid_normals_border(uint32_t rows, uint32_t quads, segment_vertex_t* grid, bool flip)
{
    if (!grid)
        return;
    const uint32_t n = quads + 1;
    for (uint32_t r : {0u, rows})
        for (uint32_t c = 0; c <= quads; ++c)
            grid[r * n + c].normal = grid_normal(rows, quads, grid, flip, r, c);
}

uint32_t light_grey_rgb(const segment_t* segment, const vec3& point)
{
    const uint32_t g = grey_of(segment, point);
    return g | g << 8 | g << 16;
}

uint32_t light_grey_rgba(const segment_t* segment, const vec3& point)
{
    const uint32_t g = grey_of(segment, point);
    return g | g << 8 | g << 16 | g << 24;
}

void lerp_vec4(float* out, const float* a, const float* b, float t)
{
    // t is not clamped, so values outside 0 to 1 extrapolate.
    for (unsigned i = 0; i < 4; ++i)
        out[i] = (1.0f - t) * a[i] + t * b[i];
}

}  // namespace morva
