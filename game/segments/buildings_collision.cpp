// buildings collision: the collision parts of a row's buildings bent along its curve into one static triangle mesh
#include "game/management/base_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/models/model_template.h"
#include "game/segments/buildings_build.h"
#include "game/segments/buildings_build_internal.h"
#include "game/segments/collision_mesh.h"
#include "game/segments/segment.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Walls and fences of this scheme are walls to vehicles; other rows are models.
constexpr uint32_t WALL_SCHEME = 38;
// A building item whose scheme is 38 gives its mesh this group, and any other scheme gives
// GROUP_MODEL.
constexpr uint32_t GROUP_WALL = 9;
constexpr uint32_t GROUP_MODEL = 12;

}  // namespace

// Prepares the row's records, picks each one's collision part, then bends those parts between the
// curve sections into one mesh. False means only bad arguments or an item too short. True with the
// flag set does not promise that a shape exists, as a row that cannot be prepared also ends that
// way.
bool buildings_build_collision(segment_t* segment, buildings_item_u* item)
{
    if (!segment || !item || item->length < BUILDINGS_MIN_LENGTH)
        return false;
    buildings_build_context_t context;
    const bool prepared = context.prepare(*item);
    base_ctrl_u* world = base_ctrl_current();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (prepared) {
        for (uint32_t i = 0; i < context.records.count(); ++i) {
            building_record_t& record = context.records[i];
            // In a row every record draws on the first record's model, under a part name set by
            // its place. Otherwise each record uses the "coll" part of its own model. No look is
            // applied, since only the geometry matters here.
            if (context.row)
                context.add_part(record, context.first_model(), context.row_part(i, true), 0, false);
            else
                context.add_part(record, building_def_model(*record.def), "coll", 0, false);
        }
        collision_mesh_t mesh;
        buildings_walk(*item, context, [&](uint32_t k, const building_section_t& from, const building_section_t& to) {
            const building_record_t& record = context.records[k];
            const building_def_t& def = context.row ? *context.records[0].def : *record.def;
            const model_template_u* model = building_def_model(def);
            for (const building_piece_use_t& use : record.pieces) {
                const uint32_t count = model->get_vertex_count(use.piece);
                const vec3* positions = model->get_positions(use.piece);
                const uint16_t* source = model->get_indices(use.piece);
                // Without weights each vertex takes 0, so the piece stands wholly at its starting
                // section and does not bend.
                const float* weights = building_def_piece_weights(def, use.piece);
                if (!count || !positions || !source)
                    continue;
                // Source indices count from the piece's own first vertex, so they are shifted by
                // what the mesh already holds: after 100 vertices, source index 3 becomes 103.
                const uint32_t base = mesh.vertices.count();
                for (uint32_t v = 0; v < count; ++v)
                    mesh.vertex(building_point(from, to, positions[v], weights ? weights[v] : 0.0f, true));
                const uint32_t index_count = model->get_index_count(use.piece);
                // The last two corners are swapped, so (0, 1, 2) is stored as (0, 2, 1). One or
                // two indices left over at the end are ignored.
                for (uint32_t n = 0; n + 2 < index_count; n += 3)
                    mesh.triangle(base + source[n], base + source[n + 2], base + source[n + 1]);
            }
        });
        if (!scene && mesh.vertices.count())
            error("[game] Static collision needs the world's physics scene, which is not there.");
        else if (scene)
            add_collision_mesh(*segment, *scene, mesh, item->scheme == WALL_SCHEME ? GROUP_WALL : GROUP_MODEL, *item,
                               "buildings item");
    }
    segment->flags |= SEG_COLLISION;
    return true;
}

}  // namespace morva
