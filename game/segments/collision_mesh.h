// collision meshes: triangles gathered in world positions and handed to the world's physics scene as a static shape owned by a segment
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/vec_names.h"

namespace morva {

class kdop_item_u;
class physics_scene_t;
class segment_t;
struct segment_vertex_t;

// A mesh being collected in heap memory: world positions and 32-bit triangle indices.
// A failed append clears ok and the mesh is then left out.
struct collision_mesh_t {
    array_dyn_t<vec3> vertices;
    array_dyn_t<uint32_t> indices;
    bool ok = true;

    void vertex(const vec3& p) { ok = vertices.append(p) && ok; }
    void triangle(uint32_t a, uint32_t b, uint32_t c)
    {
        ok = indices.append(a) && indices.append(b) && indices.append(c) && ok;
    }
};

// A terrain boundary wall: outline pairs (a point below the terrain's edge, then one
// above) as a strip of pair_count - 1 quads; left turns every triangle the other way.
void collision_mesh_wall(collision_mesh_t& mesh, const segment_vertex_t* pairs, uint32_t pair_count, bool left);

// A static triangle mesh of the physics scene, owned by the segment, its shape owned by
// the item and given the group and surface material 2. The positions are moved into the
// scene's local frame. An empty mesh adds nothing; one short of memory, a shape the scene
// cannot make or a slot the segment has no room for is left out and reported naming the
// item as "<what> <index>" (e.g. "road item 4").
void add_collision_mesh(segment_t& segment, physics_scene_t& scene, collision_mesh_t& mesh, uint32_t group,
                        kdop_item_u& item, const char* what);

}  // namespace morva
