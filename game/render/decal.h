// decals: the projected pieces of geometry that signs and traffic lights light the road with, drawn with one colour
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"

namespace morva {

class material_u;
class r_proto_t;
class triangle_heap_t;
template <typename T>
class array_t;
class parameter_packet_u;

// One run of a decal's vertices and indices with its own proto. Indices count from the
// run's first vertex, so a run holds at most 65,535 vertices.
struct decal_piece_t {
    r_proto_t* proto = nullptr;  // counted
    uint32_t first_vertex = 0;
    uint32_t vertex_count = 0;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};

// One decal: the triangles cut out of the map's geometry below a box, with texture
// coordinates from their place in the box, drawn in one colour (red in the low byte) that
// its owner changes every frame. The projector makes them; an owner gives every piece the
// same material, then draws, fades and deletes the ones it holds. Deleting a decal lets
// its protos go, and a proto still queued then reads nothing of it.
struct decal_t {
    // The most vertices one piece takes before a further piece starts.
    static constexpr uint32_t PIECE_VERTICES_MAX = 65535;

    decal_t() = default;
    ~decal_t();
    decal_t(const decal_t&) = delete;
    decal_t& operator=(const decal_t&) = delete;

    // Every piece draws with the material and the scene's packet set.
    void set_material(material_u* material);
    void set_params(array_t<parameter_packet_u*>* params);
    // Queues every piece for this frame's drawing.
    void queue() const;
    // A white debug line along every edge of every triangle.
    void debug_draw() const;

    array_dyn_t<decal_piece_t> pieces;
    array_dyn_t<vec3> positions;
    array_dyn_t<vec2> uvs;
    array_dyn_t<uint16_t> indices;
    uint32_t colour = 0xFFFFFFFFu;
};

// Projects an upright box onto the heap's triangles: the box stands at the centre with the
// half extents across (x), up (y) and along (z) it, turned only by the orientation's
// heading, while the triangles are looked up within the bounds of the box fully turned.
// Every triangle part inside the box (faces with a 0.001 m tolerance) becomes decal
// triangles, u running 0..1 across and v 0..1 along the box. A new decal with its protos,
// or null when no triangle meets the box (or memory ran out, reported). The heap's root
// tree is built first when it is missing or out of date. DECAL_WALK_ALL clips every
// triangle of the heap instead of following the tree (the same decal, for comparisons).
enum decal_walk_t { DECAL_WALK_TREE, DECAL_WALK_ALL };
decal_t* decal_project(triangle_heap_t& heap, const vec3& centre, const vec3& half_extents,
                       const quat_t& orientation, decal_walk_t walk = DECAL_WALK_TREE);

}  // namespace morva
