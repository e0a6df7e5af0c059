// model and prefab collision: static triangle meshes from a model item's "coll" and "wcoll" parts, and from a prefab's "coll" part, terrain and walls
#include "game/management/base_ctrl.h"
#include "game/management/item/model_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/models/model_template.h"
#include "game/physics/physics_scene.h"
#include "game/segments/collision_mesh.h"
#include "game/segments/model_build.h"
#include "game/segments/model_build_internal.h"
#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "game/segments/segment_material.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

constexpr uint32_t GROUP_MODEL = 12;
constexpr uint32_t GROUP_WALL = 9;
constexpr uint32_t GROUP_PREFAB_MODEL = 14;

// A mesh being collected in heap memory (the model decides its size).
struct mesh_t : collision_mesh_t {
    // The piece's positions through m and its triangles (a, b, c) as (a, c, b).
    void model_piece(const model_template_u& model, uint32_t piece, const mat4& m)
    {
        const uint32_t count = model.get_vertex_count(piece);
        const vec3* positions = model.get_positions(piece);
        const uint16_t* source = model.get_indices(piece);
        if (!count || !positions || !source)
            return;
        const uint32_t base = vertices.count();
        if (!vertices.resize(base + count)) {
            ok = false;
            return;
        }
        fptr_mult_point_matrix_fast(&vertices[base], positions, &m, count, sizeof(vec3), sizeof(vec3));
        const uint32_t index_count = model.get_index_count(piece);
        for (uint32_t k = 0; k + 2 < index_count; k += 3)
            triangle(base + source[k], base + source[k + 2], base + source[k + 1]);
    }
};

// A triangle mesh of the world's physics scene owned by the segment; a shape the scene
// cannot make is left out with a message.
void add_mesh(segment_t& segment, physics_scene_t& scene, mesh_t& mesh, uint32_t group, kdop_item_u& item)
{
    add_collision_mesh(segment, scene, mesh, group, item, "map item");
}

physics_scene_t* scene_or_report()
{
    base_ctrl_u* world = base_ctrl_current();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (!scene)
        error("[game] Static collision needs the world's physics scene, which is not there.");
    return scene;
}

}  // namespace

bool build_model_collision(segment_t* segment, model_item_u* item)
{
    if (!segment || !item)
        return false;
    owner_ptr_t<model_template_u> model(model_item_template(item, nullptr));
    if (!model || !model->is_alive())
        return false;
    physics_scene_t* scene = scene_or_report();
    if (!scene)
        return false;
    mat4 m, normal_matrix;
    model_item_matrices(item, &m, &normal_matrix);
    for (const char* part : {"coll", "wcoll"}) {
        uint32_t count, first;
        if (!template_part(model.get(), part, &count, &first))
            continue;
        for (uint32_t i = 0; i < count; ++i) {
            mesh_t mesh;
            mesh.model_piece(*model.get(), first + i, m);
            add_mesh(*segment, *scene, mesh, GROUP_MODEL, *item);
        }
    }
    segment->flags |= SEG_COLLISION;
    return true;
}

bool segment_t::build_prefab_collision(prefab_item_u* prefab)
{
    if (!prefab)
        return false;
    owner_ptr_t<model_template_u> model(prefab_template(prefab));
    uint32_t count, first;
    if (!model || !model->is_alive() || !template_part(model.get(), "coll", &count, &first))
        return false;
    physics_scene_t* scene = scene_or_report();
    const prefab_desc_u* desc = prefab->descriptor();
    if (!scene || !desc)
        return false;
    mat4 placement;
    prefab_get_placement(prefab, &placement);
    for (uint32_t i = 0; i < count; ++i) {
        mesh_t mesh;
        mesh.model_piece(*model.get(), first + i, placement);
        add_mesh(*this, *scene, mesh, GROUP_PREFAB_MODEL, *prefab);
    }

    // The terrain pieces are the segment's last N pieces.
    const uint32_t n = prefab->get_node_count();
    for (uint32_t k = 0; k < n && k < piece_count; ++k) {
        const uint32_t piece = piece_count - n + k;
        const segment_vertex_t* v = vertex_data[piece];
        const uint16_t* source = index_data[piece];
        if (!v || !source || !index_counts[piece])
            continue;
        mesh_t mesh;
        mesh.ok = mesh.vertices.resize(vertex_counts[piece]);
        for (uint32_t i = 0; mesh.ok && i < vertex_counts[piece]; ++i)
            mesh.vertices[i] = v[i].position;
        for (uint32_t i = 0; i + 2 < index_counts[piece]; i += 3)
            mesh.triangle(source[i], source[i + 2], source[i + 1]);
        const proto_material_t record(protos[piece]);
        add_mesh(*this, *scene, mesh, material_collision_group(record.get()), *prefab);
    }

    // The walls: each terrain node's 2T outline vertices as a strip, all in one mesh.
    mesh_t walls;
    const segment_vertex_t* outline = get_outline();
    uint32_t at = 0;
    for (uint32_t k = 0; k < n && outline; ++k) {
        const uint32_t d = prefab->descriptor_node(k);
        const uint32_t t = desc->node_terrain_count(d);
        if (!t || !prefab->quad_count(d))
            continue;
        if (at + 2 * t > get_outline_count())
            break;
        collision_mesh_wall(walls, outline + at, t, false);
        at += 2 * t;
    }
    add_mesh(*this, *scene, walls, GROUP_WALL, *prefab);
    flags |= SEG_COLLISION;
    return true;
}

}  // namespace morva
