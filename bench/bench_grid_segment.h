// bench support: a synthetic segment of eight flat vertex grids, one material per piece, built straight into a segment's piece arrays
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/segments/segment.h"
#include "host_api/host_api_exports.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva_bench {

// Each piece is a grid of 6 x 8 vertices (35 quads), one material per piece number.
constexpr unsigned GRID_PIECES = 8;
constexpr unsigned GRID_X = 6, GRID_Z = 8;
constexpr unsigned GRID_VERTICES = GRID_X * GRID_Z;
constexpr unsigned GRID_INDICES = (GRID_X - 1) * (GRID_Z - 1) * 6;

// Eight flat grids of 1 m cells side by side from the origin, all vertices first, then all
// indices; piece p is drawn with materials[p].
inline void build_grid_segment(morva::segment_t* segment, const morva::vec3& origin,
                               const std::vector<morva::resource_tie_t<morva::material_u>>& materials)
{
    using namespace morva;
    const size_t arrays = segment_t::piece_arrays_size(GRID_PIECES, 0);
    const size_t size =
        arrays + GRID_PIECES * (GRID_VERTICES * sizeof(segment_vertex_t) + GRID_INDICES * sizeof(uint16_t));
    void* block = ::mem_sys_alloc(size);
    uint8_t* at = static_cast<uint8_t*>(block) + segment->layout_pieces(block, GRID_PIECES, 0);
    uint16_t* indices = reinterpret_cast<uint16_t*>(at + GRID_PIECES * GRID_VERTICES * sizeof(segment_vertex_t));
    for (unsigned p = 0; p < GRID_PIECES; ++p) {
        segment_vertex_t* vertices = reinterpret_cast<segment_vertex_t*>(at) + p * GRID_VERTICES;
        const vec3 corner = origin + vec3(float(p % 2) * float(GRID_X), 0.0f, -float(p / 2) * float(GRID_Z));
        for (unsigned z = 0; z < GRID_Z; ++z)
            for (unsigned x = 0; x < GRID_X; ++x) {
                segment_vertex_t& v = vertices[z * GRID_X + x];
                v.position = corner + vec3(float(x), 0.0f, -float(z));
                v.normal = vec3(0.0f, 1.0f, 0.0f);
                v.colour = 0xFFFFFFFFu;
                v.uv = vec2(float(x), float(z));
            }
        uint16_t* run = indices + p * GRID_INDICES;
        unsigned k = 0;
        for (unsigned z = 0; z + 1 < GRID_Z; ++z)
            for (unsigned x = 0; x + 1 < GRID_X; ++x) {
                const uint16_t a = uint16_t(z * GRID_X + x), b = uint16_t(a + 1), c = uint16_t(a + GRID_X),
                               d = uint16_t(c + 1);
                for (uint16_t i : {a, c, b, b, c, d})
                    run[k++] = i;
            }
        segment->vertex_counts[p] = GRID_VERTICES;
        segment->index_counts[p] = GRID_INDICES;
        segment->vertex_data[p] = vertices;
        segment->index_data[p] = run;
        segment->sphere_centres[p] = corner + vec3(float(GRID_X) * 0.5f, 0.0f, -float(GRID_Z) * 0.5f);
        segment->sphere_radii[p] = 5.0f;
        segment->protos[p] = segment_make_proto(segment, p, materials[p].get(), 0);
    }
}

}  // namespace morva_bench
