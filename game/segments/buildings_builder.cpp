// buildings segment builder: the parts of a row's buildings chosen, bent between the cross-sections of the row's curve into one piece per material, with hookups and building effects
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/node_item.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/segments/buildings_build.h"
#include "game/segments/buildings_build_internal.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_binder.h"
#include "mvcore/math/rotations.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// The part names of the three levels: base, top, accessory (the empty name: none).
const char* const LEVEL_PARTS[3][5] = {
    {"base0", "base1", "base2", "base3", nullptr},
    {"top0", "top1", "top2", "top3", nullptr},
    {"", "acc0", "acc1", "acc2", "acc3"},
};

// The plain packet set.
constexpr uint32_t KIND_PLAIN = 0;

// Null or the empty name stands for no part. The level is not checked, so it must be below 3; the
// number comes from map data and is.
const char* level_part(uint32_t level, uint32_t number)
{
    return number < 5 ? LEVEL_PARTS[level][number] : nullptr;
}

// The parts of every record: level by level for normal rows, the start, centre and end
// parts of the first model for alternate rows.
void choose_parts(buildings_build_context_t& context, buildings_item_u& item)
{
    // Alternate rows take all their parts from the first record's model, whatever the other slots
    // name; place_record relies on the same choice.
    if (context.row) {
        for (uint32_t i = 0; i < context.records.count(); ++i)
            context.add_part(context.records[i], context.first_model(), context.row_part(i, false), 0, false);
        return;
    }
    // The first record's definition decides the number of levels for the whole row. Levels form
    // the outer loop, so the base parts of all buildings are added before any top part, which also
    // sets the first-use order of the materials.
    const uint32_t levels = item.level_count(context.records[0].definition);
    for (uint32_t level = 0; level < levels; ++level)
        for (uint32_t i = 0; i < context.records.count(); ++i) {
            building_record_t& record = context.records[i];
            // A map without part choices for a slot reads them as 0.
            const uint32_t choices = i < item.part_choices.count() ? item.part_choices[i] : 0;
            // One byte per level: choices 0x020103 give 3 for the base ("base3"), 1 for the top
            // ("top1") and 2 for the accessory ("acc1", since accessory 0 is the empty name).
            const char* name = level_part(level, (choices >> (8 * level)) & 0xFF);
            // The looks sit one byte higher than the choices: slot 0x00050200 gives look 2 to
            // level 0 and look 5 to level 1.
            const int look = int((record.slot >> (8 * (level + 1))) & 0xFF);
            context.add_part(record, building_def_model(*record.def), name, look, true);
        }
}

// Piece bounds while the row is placed.
struct piece_box_t {
    // Starts inverted, so the first vertex added sets both corners.
    vec3 low{1e8f, 1e8f, 1e8f};
    vec3 high{-1e8f, -1e8f, -1e8f};
    void add(const vec3& p)
    {
        low = vec3(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
        high = vec3(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
    }
};

// Appends the record's pieces between the sections and adds its locators' hookups.
void place_record(segment_t& segment, buildings_item_u& item, const buildings_build_context_t& context,
                  const building_record_t& record, const building_section_t& from, const building_section_t& to,
                  array_dyn_t<piece_box_t>& boxes)
{
    // The piece indices in an alternate row's records belong to the first record's model, so
    // geometry and weights must come from that definition too. With the record's own definition
    // they would index another model.
    const building_def_t& def = context.row ? *context.records[0].def : *record.def;
    const model_template_u* model = building_def_model(def);
    const model_geom_u* geometry = model ? model->get_geom() : nullptr;
    if (!geometry)
        return;
    quat_t q;
    // One rotation, taken from the section at the building's far end, serves all its normals and
    // locators. Only positions are bent vertex by vertex.
    q.set_cartes(to.tangent * -1.0f);
    mat4 r;
    q.get_matrix(&r);
    const bool follow = context.row;
    for (const building_piece_use_t& use : record.pieces) {
        const uint32_t piece = use.piece;
        const uint32_t count = model->get_vertex_count(piece);
        const uint32_t index_count = model->get_index_count(piece);
        // The vertices already in the target piece. Several buildings share a piece, so this one
        // writes behind them and its indices are shifted by the same number.
        const uint32_t base = segment.vertex_counts[use.target];
        segment_vertex_t* out = segment.vertex_data[use.target] + base;
        const vec3* positions = model->get_positions(piece);
        const vec3* normals = model->get_normals(piece);
        const vec2* uvs = model->get_uvs(piece);
        const uint32_t* colours = model->get_colours(piece);
        const float* weights = building_def_piece_weights(def, piece);
        // The rotated normals go straight into the interleaved vertices, hence the two strides.
        // The loop below fills in the other fields and writes a normal only when the model has
        // none.
        if (normals && count)
            fptr_mult_normal_matrix_fast(&out[0].normal, normals, &r, count, sizeof(segment_vertex_t), sizeof(vec3));
        for (uint32_t v = 0; v < count; ++v) {
            const vec3 p = positions ? positions[v] : vec3(0.0f, 0.0f, 0.0f);
            // Weight 0 lies on the section before the building and 1 on the one after it.
            // Neighbours share that section, so snapped ends meet without a gap.
            out[v].position = building_point(from, to, p, weights ? weights[v] : 0.0f, follow);
            if (!normals)
                out[v].normal = vec3(0.0f, 1.0f, 0.0f);
            out[v].colour = colours ? colours[v] : 0xFFFFFFFFu;
            out[v].uv = uvs ? uvs[v] : vec2(0.0f, 0.0f);
            boxes[use.target].add(out[v].position);
        }
        uint16_t* indices = segment.index_data[use.target] + segment.index_counts[use.target];
        const uint16_t* source = model->get_indices(piece);
        for (uint32_t k = 0; k < index_count; ++k)
            indices[k] = uint16_t((source ? source[k] : 0) + base);
        // The counts move on only after the copy, as the write positions above are read from them.
        segment.vertex_counts[use.target] += count;
        segment.index_counts[use.target] += index_count;
    }
    const float* locator_weights = building_def_locator_weights(def);
    for (uint32_t part : record.parts) {
        uint32_t count = 0, first = 0;
        if (!geometry->get_part_locators(part, &count, &first))
            continue;
        // Only locators of the parts chosen for this building get a hookup; those of the model's
        // unused variants are passed over.
        for (uint32_t locator = first; locator < first + count; ++locator) {
            float values[8];
            if (!geometry->get_locator_placement(locator, values))
                continue;
            const float w = locator_weights ? locator_weights[locator] : 0.0f;
            const vec3 at = building_point(from, to, vec3(values[0], values[1], values[2]), w, follow);
            // The locator's own rotation is applied first, then the building's, so a hookup turns
            // with the row.
            item.add_hookup(model, locator, placement_t(at, q * quat_t(values[4], values[5], values[6], values[7])));
        }
    }
}

// The block of the context's pieces laid out in the segment, every piece empty.
bool allocate_pieces(segment_t& segment, const buildings_build_context_t& context, uint32_t item_index)
{
    const uint32_t n = context.materials.count();
    // One block holds the piece arrays, then all vertices, then all indices. The totals must be
    // final, so the parts are chosen before this is called.
    const size_t bytes = segment_t::piece_arrays_size(n, 0) + sizeof(segment_vertex_t) * size_t(context.total_vertices) +
                         sizeof(uint16_t) * size_t(context.total_indices);
    void* block = mem_sys_alloc ? mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[game] No memory for the %zu bytes of the segment of buildings item %u.", bytes, item_index);
        return false;
    }
    // layout_pieces sets the segment's array pointers into the block and returns the bytes they
    // take, which is where the vertices begin.
    uint8_t* base = static_cast<uint8_t*>(block) + segment.layout_pieces(block, n, 0);
    segment_vertex_t* vertices = reinterpret_cast<segment_vertex_t*>(base);
    uint16_t* indices = reinterpret_cast<uint16_t*>(base + sizeof(segment_vertex_t) * size_t(context.total_vertices));
    for (uint32_t i = 0; i < n; ++i) {
        segment.vertex_data[i] = vertices;
        segment.index_data[i] = indices;
        // Counts start at 0 because place_record appends by them; they reach material_vertices and
        // material_indices once the row is placed.
        segment.vertex_counts[i] = 0;
        segment.index_counts[i] = 0;
        segment.protos[i] = segment_make_proto(&segment, i, context.materials[i].get(), KIND_PLAIN);
        // Each piece gets exactly its counted room: with 100 and 40 vertices the second piece
        // starts at vertex 100, so placing more than was counted would run into the next piece.
        vertices += context.material_vertices[i];
        indices += context.material_indices[i];
    }
    return true;
}

}  // namespace

// The steps build on each other: prepare fills the records, choose_parts the pieces and totals,
// allocate_pieces the room for them, and the walk writes into it. Type and owner are set before
// the first check on the row, so they stand even when false is returned.
bool buildings_build_segment(segment_t* segment, buildings_item_u* item, bool temporary)
{
    if (!segment || !item)
        return false;
    segment->type = SEGMENT_BUILDINGS;
    if (!temporary)
        segment->owner = item;
    if (item->length < BUILDINGS_MIN_LENGTH)
        return false;
    buildings_build_context_t context;
    if (!context.prepare(*item))
        return false;
    choose_parts(context, *item);
    if (!context.ok) {
        error("[game] No memory for the parts of buildings item %u.", item->get_item_index());
        return false;
    }
    if (!allocate_pieces(*segment, context, item->get_item_index()))
        return false;
    array_dyn_t<piece_box_t> boxes;
    if (!boxes.resize(context.materials.count()))
        return false;
    for (piece_box_t& box : boxes)
        box = piece_box_t();
    // place_record adds hookups anew for each building, so those of an earlier build must go first
    // or they would double. A build that fails before this point keeps the old ones.
    item->hookups.clear();
    const node_item_u* a = item->nodes[0].get();
    const node_item_u* b = item->nodes[1].get();
    // Without both end nodes the centre is left as it was.
    if (a && b)
        segment->centre = (a->position + b->position) * 0.5f;
    buildings_walk(*item, context, [&](uint32_t k, const building_section_t& from, const building_section_t& to) {
        place_record(*segment, *item, context, context.records[k], from, to, boxes);
    });
    for (uint32_t i = 0; i < context.materials.count(); ++i) {
        // The sphere encloses the box: its centre is the box's middle and its radius half the
        // diagonal, so a box of 6 by 8 by 0 gives 5.
        segment->sphere_centres[i] = (boxes[i].low + boxes[i].high) * 0.5f;
        segment->sphere_radii[i] = (boxes[i].high - boxes[i].low).length() * 0.5f;
    }
    base_ctrl_u* world = base_ctrl_current();
    // The effects are off only when a world exists and its lamps are on; without a world they are
    // set on.
    segment->set_building_effects(!(world && world->lamps_on));
    // Registered last, so the cache gets the item only after its segment is complete. A temporary
    // build leaves the cache alone.
    if (!temporary && world && world->segment_cache)
        world->segment_cache->add_item(item);
    return true;
}

}  // namespace morva
