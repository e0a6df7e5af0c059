// terrain strip helpers shared by the road and prefab builders: noise amplitude and look-up, the vegetation quad's band clip and the darkening under vegetation
#include "game/segments/terrain_strip.h"

#include <cmath>

#include "game/management/item/road_item.h"
#include "game/management/scatter_pattern.h"
#include "game/management/world_noise.h"
#include "game/segments/segment.h"

namespace morva {

namespace {

constexpr float DARKEN = 0.86f;

// The noise table's index of a coordinate: its nearest whole metre modulo 256. Floats from
// 2^31 on are whole multiples of 256 (index 0), as is what is no number.
uint32_t noise_index(float v)
{
    if (!(std::fabs(v) < 2147483648.0f))
        return 0;
    return uint32_t(int64_t(std::nearbyint(v))) & 0xFF;
}

}  // namespace

float terrain_noise_amplitude(uint32_t code)
{
    return code == 0 ? 1.5f : code == 1 ? 0.85f : 0.0f;
}

float terrain_road_noise(uint32_t flags, bool right)
{
    return terrain_noise_amplitude(right ? (flags & ROAD_NOISE_RIGHT) >> 2 : flags & ROAD_NOISE_LEFT);
}

float terrain_noise_at(const vec3& p)
{
    if (!world_noise_a)
        return 0.0f;
    return world_noise_a[noise_index(p.x) * WORLD_NOISE_SIDE + noise_index(p.z)];
}

void terrain_vegetation_points(scatter_query_t& query, vec3 c0, vec3 c1, vec3 c2, vec3 c3, const float d[4],
                               float from, float to, float spacing)
{
    // A quad without width across (d2 = d0) keeps its corners: the fractions would divide
    // by zero.
    if (d[0] < from && d[2] > d[0])
        c0 = c0 + (c2 - c0) * ((from - d[0]) / (d[2] - d[0]));
    if (d[1] < from && d[3] > d[1])
        c1 = c1 + (c3 - c1) * ((from - d[1]) / (d[3] - d[1]));
    if (to < d[2] && d[2] > d[0])
        c2 = c0 + (c2 - c0) * ((to - d[0]) / (d[2] - d[0]));
    if (to < d[3] && d[3] > d[1])
        c3 = c1 + (c3 - c1) * ((to - d[1]) / (d[3] - d[1]));
    query.corners[0] = c0;
    query.corners[1] = c1;
    query.corners[2] = c2;
    query.corners[3] = c3;
    query.cell_size = spacing > 0.0f ? spacing : 1.0f;
    polygon_clip_to_grid(&query);
}

void terrain_darken(segment_vertex_t& vertex)
{
    const uint32_t red = vertex.colour & 0xFF;
    const uint32_t grey = uint32_t(std::nearbyint(float(red) / 255.0f * DARKEN * 255.0f)) & 0xFF;
    vertex.colour = (vertex.colour & 0xFF000000u) | grey | grey << 8 | grey << 16;
}

}  // namespace morva
