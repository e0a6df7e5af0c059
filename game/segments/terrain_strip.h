// terrain strip helpers shared by the road and prefab builders: noise amplitude and look-up, the vegetation quad's band clip and the darkening under vegetation
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"

namespace morva {

struct scatter_query_t;
struct segment_vertex_t;

// The noise amplitude of a road side by its "Noise power" code: 1.5 (100 %), 0.85 (50 %),
// 0 (0 % and anything else).
float terrain_noise_amplitude(uint32_t code);
// The noise amplitude of the right or left side of a road's flags.
float terrain_road_noise(uint32_t flags, bool right);
// The first world noise table at a point: x and z rounded to the nearest integer (ties
// to even) and wrapped to their low 8 bits, entry X * 256 + Z; 0 without tables.
float terrain_noise_at(const vec3& p);

// The corners of a terrain quad clipped to the distance band [from, to] of a vegetation
// scheme (d0 to d3 the corners' distances from their rows' first vertices: c0 and c2 on
// the near row, c1 and c3 on the far one) put into the query with the spacing as cell
// size, and the scatter points found.
void terrain_vegetation_points(scatter_query_t& query, vec3 c0, vec3 c1, vec3 c2, vec3 c3, const float d[4],
                               float from, float to, float spacing);

// Terrain under vegetation keeps 86 % of its grey (the red channel read as the grey;
// alpha kept).
void terrain_darken(segment_vertex_t& vertex);

}  // namespace morva
