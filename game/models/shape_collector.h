// shape collector: what a model collision description hands its shapes to, one call per shape
#pragma once
#include <cstdint>

#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"

namespace morva {

// Receives the shapes of a collision description in chain order. Every operation gets the
// shape's physics material number and the shape record's user value (which the physics
// shape keeps as its second user value) and answers whether it took the shape. The
// geometry is read out of the loaded file into values; a mesh's vertex and index arrays
// (a triangle list of 16-bit indices) are valid only for the call.
class shape_collector_t {
public:
    virtual ~shape_collector_t() = default;

    virtual bool add_box(uint32_t material, uint32_t user, const vec3& position, const quat_t& orientation,
                         const vec3& size) = 0;
    virtual bool add_capsule(uint32_t material, uint32_t user, const vec3& position, const quat_t& orientation,
                             float radius, float length) = 0;
    virtual bool add_sphere(uint32_t material, uint32_t user, const vec3& position, float radius) = 0;
    // The plane's four values as the file keeps them: the normal, then the distance.
    virtual bool add_plane(uint32_t material, uint32_t user, const float (&plane)[4]) = 0;
    // vertices holds vertex_count points of three floats, indices index_count indices.
    virtual bool add_mesh(uint32_t material, uint32_t user, uint32_t vertex_count, uint32_t index_count,
                          const vec3* vertices, const uint16_t* indices) = 0;
};

}  // namespace morva
