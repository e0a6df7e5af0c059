// collision meshes: a gathered triangle mesh made a static shape of the physics scene and kept by its segment
#include "game/segments/collision_mesh.h"

#include "game/management/item/kdop_item.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/segments/segment.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Every static mesh uses the scene's surface material 2.
constexpr uint32_t SURFACE_MATERIAL = 2;

}  // namespace

// Converts the gathered positions in place, so a mesh must not be passed in a second time.
void add_collision_mesh(segment_t& segment, physics_scene_t& scene, collision_mesh_t& mesh, uint32_t group,
                        kdop_item_u& item, const char* what)
{
    if (!mesh.ok) {
        error("[game] No memory for a collision mesh of %s %u: it is left out.", what, item.get_item_index());
        return;
    }
    if (mesh.indices.is_empty())
        return;
    for (vec3& v : mesh.vertices)
        v = scene.to_local(v);
    // Until the segment takes it over at the end, the shape belongs to this function, so each
    // failure from here on has to delete it.
    physics_shape_t* shape = scene.create_shape();
    if (!shape) {
        error("[game] A collision mesh of %s %u is left out: the scene made no shape.", what, item.get_item_index());
        return;
    }
    if (!shape->set_triangles(nullptr, mesh.vertices.begin(), mesh.vertices.count(), mesh.indices.begin(),
                              mesh.indices.count(), nullptr)) {
        delete shape;
        return;
    }
    shape->set_owner(&item);
    shape->set_group(group);
    shape->set_material(SURFACE_MATERIAL);
    // The new slot is made first and the shape is put into it only when that worked, so the
    // segment ends up as its single owner.
    if (!segment.collision_shapes.resize(segment.collision_shapes.count() + 1)) {
        error("[game] No room for a further collision shape of %s %u.", what, item.get_item_index());
        delete shape;
        return;
    }
    segment.collision_shapes.last().reset(shape);
}

// Appends to whatever the mesh already holds. Three pairs give six vertices and four triangles.
void collision_mesh_wall(collision_mesh_t& mesh, const segment_vertex_t* pairs, uint32_t pair_count, bool left)
{
    const uint32_t base = mesh.vertices.count();
    for (uint32_t i = 0; i < 2 * pair_count; ++i)
        mesh.vertex(pairs[i].position);
    // Written as k + 1 < pair_count so that zero pairs cannot wrap below zero; zero or one pair
    // makes no triangles.
    for (uint32_t k = 0; k + 1 < pair_count; ++k) {
        // i and i + 1 are the lower and upper points of pair k, and i + 2 and i + 3 those of the
        // next pair.
        const uint32_t i = base + 2 * k;
        if (left) {
            mesh.triangle(i, i + 2, i + 1);
            mesh.triangle(i + 2, i + 3, i + 1);
        } else {
            mesh.triangle(i, i + 1, i + 2);
            mesh.triangle(i + 2, i + 1, i + 3);
        }
    }
}

}  // namespace morva
