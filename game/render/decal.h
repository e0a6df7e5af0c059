// decals: the projected pieces of geometry that signs and traffic lights light the road with, drawn with one colour
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/vec_names.h"

namespace morva {

class r_proto_t;

// One decal: the triangles cut out of the map's geometry below a box, with texture
// coordinates from their place in the box, drawn through its own proto in one colour
// (red in the low byte) that its owner changes every frame. The projector makes them; an
// owner draws, fades and deletes the ones it holds. Deleting a decal lets its proto go.
struct decal_t {
    decal_t() = default;
    ~decal_t();
    decal_t(const decal_t&) = delete;
    decal_t& operator=(const decal_t&) = delete;

    r_proto_t* proto = nullptr;  // counted
    array_dyn_t<vec3> positions;
    array_dyn_t<vec2> uvs;
    array_dyn_t<uint16_t> indices;
    uint32_t colour = 0xFFFFFFFFu;
};

}  // namespace morva
