// model segment builder: a model item's "vis" part scaled, turned and moved into one segment, with its hookups and building effects
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/segments/model_build.h"
#include "game/segments/model_build_internal.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_binder.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Flagged models draw with the plain packet set (and stay out of projected textures).
constexpr uint32_t KIND_FLAGGED = 0;
// The packet kind given to models whose table entry has no flags set.
constexpr uint32_t KIND_MODEL = 1;

}  // namespace

// The table entry is handed back even when the template fails, so a caller can tell an unknown
// model index from a model that cannot be made.
owner_ptr_ret_t<model_template_u> model_item_template(const model_item_u* item, const model_def_t** record)
{
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    const model_def_t* def = server ? server->get_model_def(item->model_index) : nullptr;
    if (record)
        *record = def;
    model_desc_u* desc = def ? def->model.get() : nullptr;
    if (!desc)
        return nullptr;
    return desc->create_template(int(item->look_index), 0, false);
}

// The normal matrix leaves the scale out, so scaling an item does not change the length of its
// normals. An item without a node is placed at the origin.
void model_item_matrices(const model_item_u* item, mat4* world_matrix, mat4* normal_matrix)
{
    const node_item_u* node = item->node.get();
    const vec3 at = node ? node->position : vec3(0.0f, 0.0f, 0.0f);
    mat4 scale, rotate, translate, scaled;
    fptr_matrix_set_scale(&scale, item->scale);
    fptr_matrix_set_rotate(&rotate, ypr_t(item->yaw, item->pitch, item->roll));
    fptr_matrix_set_translate(&translate, at);
    // Scale first, then the rotation, then the translation.
    fptr_mult_matrix_matrix_no(&scaled, &scale, &rotate);
    // With scale 2 and a node at x = 10, a vertex at x = 1 lands at 1 * 2 + 10 = 12. Translating
    // before scaling would put it at 22.
    fptr_mult_matrix_matrix_no(world_matrix, &scaled, &translate);
    fptr_mult_matrix_matrix_no(normal_matrix, &rotate, &translate);
}

// Both counts are zeroed first, so they hold 0 when the model or the part is missing.
bool template_part(const model_template_u* model, const char* name, uint32_t* count, uint32_t* first)
{
    *count = *first = 0;
    const model_geom_u* geometry = model ? model->get_geom() : nullptr;
    const int part = geometry ? geometry->find_part_by_name(name) : -1;
    return part >= 0 && geometry->get_part_pieces(unsigned(part), count, first);
}

// Works in two passes: the first totals the vertices and indices so that one block can be
// allocated, the second fills that block piece by piece through moving cursors. Each failure
// returns before the block exists, so nothing has to be freed, but the segment's type, owner and
// flags may already be set by then.
bool build_model_segment(segment_t* segment, model_item_u* item, bool standalone)
{
    if (!segment || !item)
        return false;
    segment->type = SEGMENT_MODEL;
    if (!standalone)
        segment->owner = item;
    const model_def_t* record = nullptr;
    owner_ptr_t<model_template_u> model(model_item_template(item, &record));
    if (!model || !model->is_alive()) {
        // The message is for an index outside the model table; a model that is in the table but
        // cannot be made returns false without one here.
        if (!record && item->report_model_once())
            error("[game] Model item %u names model %u, which is not in the world's model table: it is not built.",
                  item->get_item_index(), item->model_index);
        return false;
    }
    uint32_t count, first;
    if (!template_part(model.get(), "vis", &count, &first)) {
        error("Part 'vis' not found in model %s", record->model->path());
        return false;
    }
    const bool flagged = record->flags != 0;
    if (flagged)
        segment->flags |= SEG_NO_PROJECTION;
    const uint32_t kind = flagged ? KIND_FLAGGED : KIND_MODEL;
    const node_item_u* node = item->node.get();
    segment->centre = node ? node->position : vec3(0.0f, 0.0f, 0.0f);

    mat4 m, normal_matrix;
    model_item_matrices(item, &m, &normal_matrix);
    // The length of the scale vector is never less than its largest component, so the spheres
    // below still enclose a piece stretched unevenly. It is generous: scale (1, 1, 1) gives about
    // 1.73, turning a radius of 2 into about 3.46.
    const float s = item->scale.length();

    // Summed in 64 bits so that many pieces together cannot wrap the totals.
    uint64_t vertices = 0, indices = 0;
    for (uint32_t i = 0; i < count; ++i) {
        vertices += model->get_vertex_count(first + i);
        indices += model->get_index_count(first + i);
    }
    // The block holds the piece arrays, then all vertices, then all indices. This size must agree
    // with the offset layout_pieces returns below, or the last indices would run past the end.
    const size_t arrays = segment_t::piece_arrays_size(count, 0);
    const size_t bytes = arrays + sizeof(segment_vertex_t) * size_t(vertices) + sizeof(uint16_t) * size_t(indices);
    // The host's allocator is a pointer that may be unset, which is treated like running out of
    // memory.
    void* block = mem_sys_alloc ? mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[game] No memory for the %zu bytes of the segment of model item %u.", bytes, item->get_item_index());
        return false;
    }
    uint8_t* base = static_cast<uint8_t*>(block) + segment->layout_pieces(block, count, 0);
    segment_vertex_t* vertex_cursor = reinterpret_cast<segment_vertex_t*>(base);
    uint16_t* index_cursor = reinterpret_cast<uint16_t*>(base + sizeof(segment_vertex_t) * size_t(vertices));
    const model_geom_u* geometry = model->get_geom();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t piece = first + i;
        const uint32_t vc = model->get_vertex_count(piece);
        const uint32_t ic = model->get_index_count(piece);
        segment->vertex_counts[i] = vc;
        segment->index_counts[i] = ic;
        // A piece without vertices or indices gets null and not the cursor, which would point at
        // the next piece's data.
        segment->vertex_data[i] = vc ? vertex_cursor : nullptr;
        segment->index_data[i] = ic ? index_cursor : nullptr;
        const resource_tie_t<material_u> material = model->get_piece_material(piece);
        segment->protos[i] = segment_make_proto(segment, i, material.get(), kind);
        copy_piece_vertices(vertex_cursor, *model.get(), piece, m, normal_matrix);
        // Indices are copied unchanged because they count from the piece's own first vertex, which
        // is where vertex_data[i] points.
        if (const uint16_t* source = model->get_indices(piece))
            for (uint32_t k = 0; k < ic; ++k)
                index_cursor[k] = source[k];
        sphere_t sphere(vec3(0.0f, 0.0f, 0.0f), 0.0f);
        geometry->get_bounding_sphere(int(piece), &sphere);
        // The sphere's centre goes through the same matrix as the vertices, so it moves with the
        // scaled and turned piece.
        fptr_mult_point_matrix_fast(&segment->sphere_centres[i], &sphere.center, &m, 1, sizeof(vec3), sizeof(vec3));
        segment->sphere_radii[i] = sphere.radius * s;
        vertex_cursor += vc;
        index_cursor += ic;
    }
    item->create_hookups(model.get(), m);
    base_ctrl_u* world = base_ctrl_current();
    // The argument is true when lamps_on is off, and also when there is no world.
    segment->set_building_effects(!(world && world->lamps_on));
    // Registration comes last, so a build that failed above never reaches the cache.
    if (!standalone && world && world->segment_cache)
        world->segment_cache->add_item(item);
    return true;
}

// Writes get_vertex_count(piece) entries, for which out must have room. Attributes the model lacks
// get defaults: position at the origin, normal straight up, white, and texture coordinates 0.
void copy_piece_vertices(segment_vertex_t* out, const model_template_u& model, uint32_t piece, const mat4& m,
                         const mat4& normal_matrix)
{
    const uint32_t count = model.get_vertex_count(piece);
    if (!count)
        return;
    const vec3* positions = model.get_positions(piece);
    const vec3* normals = model.get_normals(piece);
    const vec2* uvs = model.get_uvs(piece);
    const uint32_t* colours = model.get_colours(piece);
    constexpr unsigned STRIDE = sizeof(segment_vertex_t);
    // The source positions are tightly packed while the output advances by a whole segment vertex,
    // so the kernel fills just the position field of each entry.
    if (positions)
        fptr_mult_point_matrix_fast(&out[0].position, positions, &m, count, STRIDE, sizeof(vec3));
    if (normals)
        fptr_mult_normal_matrix_fast(&out[0].normal, normals, &normal_matrix, count, STRIDE, sizeof(vec3));
    // This runs after the kernels and writes a position or normal only where its source array was
    // missing, so transformed values are not overwritten.
    for (uint32_t v = 0; v < count; ++v) {
        if (!positions)
            out[v].position = vec3(0.0f, 0.0f, 0.0f);
        if (!normals)
            out[v].normal = vec3(0.0f, 1.0f, 0.0f);
        out[v].colour = colours ? colours[v] : 0xFFFFFFFFu;
        out[v].uv = uvs ? uvs[v] : vec2(0.0f, 0.0f);
    }
}

}  // namespace morva
