// buildings builder's context: the records of a row's slots, the parts chosen with their materials and pieces, and the row's cross-sections
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/segments/buildings_build.h"
#include "game/segments/buildings_build_internal.h"
#include "mvcore/math/curves.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Resolves an item's slots into building records, gathers the pieces and materials of the parts
// chosen for them, and supplies the geometry that bends those parts along the curve between the
// item's two nodes. prepare must succeed first, because the part and step helpers read the
// records, the row flag and the caps it sets. add_part then fills the records' piece lists along
// with shared per-material totals. The section and point functions keep no state and turn a curve
// parameter and a model vertex into a world position.
const char* const ROW_PARTS[2][3] = {{"start", "center", "end"}, {"startcol", "centercol", "endcol"}};

}  // namespace

// Fills one record per slot, all or nothing: one unusable building clears the records and fails
// the whole row. An item without slots, or a missing resource server, fails without a message.
bool buildings_build_context_t::prepare(buildings_item_u& item)
{
    records.clear();
    start_cap = end_cap = true;
    row = false;
    base_ctrl_u* world = base_ctrl_current();
    resource_server_u* server = world ? world->resource_server.get() : nullptr;
    if (!server || item.slots.count() == 0)
        return false;
    if (!records.resize(item.slots.count())) {
        error("[game] No memory for the %u buildings of buildings item %u.", item.slots.count(),
              item.get_item_index());
        return false;
    }
    for (uint32_t i = 0; i < item.slots.count(); ++i) {
        building_record_t& record = records[i];
        // Only the low eight bits name the building, so slot value 0x0305 names building 5. The
        // whole value stays in the record's slot.
        record.definition = item.slots[i] & 0xFF;
        record.slot = item.slots[i];
        record.def = server->get_building_def(record.definition);
        // A definition may not have its model yet, so it is prepared here on first use and tested
        // again below.
        if (record.def && !building_def_model(*record.def))
            building_def_prepare(*record.def);
        if (!record.def || !building_def_model(*record.def)) {
            // The flag lives on the item, so repeated builds of the same broken row report it
            // once.
            if (!item.build_reported)
                error("[game] Buildings item %u: slot %u names building %u, which has no usable model; the row is "
                      "not built.",
                      item.get_item_index(), i, record.definition);
            item.build_reported = true;
            records.clear();
            return false;
        }
    }
    // The first building decides for the whole item whether it is a row.
    row = records[0].def->alternate;
    if (row) {
        // An end is capped only where no neighbour of the same scheme continues the row. Items
        // that are not rows keep both caps.
        start_cap = !item.same_scheme_neighbour(item.nodes[0].get(), false);
        end_cap = !item.same_scheme_neighbour(item.nodes[1].get(), true);
    }
    stretch = item.stretch;
    return true;
}

const model_template_u* buildings_build_context_t::first_model() const
{
    return records.count() ? building_def_model(*records[0].def) : nullptr;
}

// Needs at least one record. With four records and only the start capped, the parts are start,
// center, center, center. A single record with both ends capped takes the start part, because that
// test comes first.
const char* buildings_build_context_t::row_part(uint32_t record, bool collision) const
{
    const uint32_t last = records.count() - 1;
    unsigned which = 1;
    if (record == 0 && start_cap)
        which = 0;
    else if (record == last && end_cap)
        which = 2;
    return ROW_PARTS[collision ? 1 : 0][which];
}

// Adds the pieces of one named part to the record and assigns each to a material group. A missing
// model, name or part adds nothing and leaves ok alone. Once ok is false, later calls cannot set
// it back.
void buildings_build_context_t::add_part(building_record_t& record, const model_template_u* model, const char* name,
                                         int look, bool use_look)
{
    const model_geom_u* geometry = model ? model->get_geom() : nullptr;
    const int part = geometry && name && name[0] ? geometry->find_part_by_name(name) : -1;
    uint32_t count = 0, first = 0;
    if (part < 0 || !geometry->get_part_pieces(uint32_t(part), &count, &first))
        return;
    ok = record.parts.append(uint32_t(part)) && ok;
    for (uint32_t piece = first; piece < first + count && piece < model->get_piece_count(); ++piece) {
        resource_tie_t<material_u> material;
        if (use_look)
            model->obtain_piece_material(&material, piece, look);
        else
            material = model->get_piece_material(piece);
        const uint32_t vertices = model->get_vertex_count(piece);
        const uint32_t indices = model->get_index_count(piece);
        // The latest piece of the material, unless this would take it past 65,535 vertices.
        uint32_t target = materials.count();
        for (uint32_t m = materials.count(); m-- > 0;)
            if (materials[m].get() == material.get()) {
                // A group already holding 65,000 vertices cannot take 600 more, as 65,600 is past
                // the limit, so a new group with the same material is opened.
                if (material_vertices[m] + vertices <= BUILDINGS_PIECE_VERTICES)
                    target = m;
                // Only the latest group of a material is tried; earlier ones are not searched for
                // leftover room.
                break;
            }
        if (target == materials.count()) {
            // The three arrays run in parallel, and target indexes all of them.
            if (!materials.append(material) || !material_vertices.append(0) || !material_indices.append(0)) {
                ok = false;
                return;
            }
        }
        if (!record.pieces.append(building_piece_use_t{piece, target})) {
            ok = false;
            return;
        }
        material_vertices[target] += vertices;
        material_indices[target] += indices;
        total_vertices += vertices;
        total_indices += indices;
    }
}

// Gives position, tangent and sideways direction at t on the curve. With a node missing it falls
// back to the other node's position, or the origin, and a tangent along +z.
building_section_t building_section(const buildings_item_u& item, float t)
{
    building_section_t out{};
    const node_item_u* a = item.nodes[0].get();
    const node_item_u* b = item.nodes[1].get();
    if (!a || !b) {
        out.p = a ? a->position : b ? b->position : vec3(0.0f, 0.0f, 0.0f);
        out.tangent = vec3(0.0f, 0.0f, 1.0f);
    } else {
        // Each end direction is scaled to a third of the item's length, so an item of length 30
        // uses end vectors of length 10 with unit directions.
        const float third = item.length / 3.0f;
        smooth_curve(a->position, a->unit_direction() * third, b->position, b->unit_direction() * third, t, &out.p,
                     &out.tangent);
    }
    // Crossing with the up axis leaves no vertical part, so side stays level on slopes. A tangent
    // of (0, 0, 1) gives (-1, 0, 0), which is also the fallback for a vertical tangent, where the
    // cross product has no length to divide by.
    vec3 side = out.tangent.cross(vec3(0.0f, 1.0f, 0.0f));
    const float size = side.length();
    out.side = size > 0.0f ? side * (1.0f / size) : vec3(-1.0f, 0.0f, 0.0f);
    return out;
}

// The length record k takes up along the curve. With four records and only the start capped,
// record 0 takes width and the other three take center_length.
float building_step(const buildings_build_context_t& context, uint32_t k)
{
    const building_def_t& def = *context.records[k].def;
    if (!context.row)
        return def.width;
    const uint32_t last = context.records.count() - 1;
    const bool centre = (k == 0 && !context.start_cap) || (k == last && !context.end_cap) || (k > 0 && k < last);
    return centre ? def.center_length : def.width;
}

// Moves the node to the given depth against side and turns it along side, or the opposite way when
// bit 0 of its flags is set.
void building_place_rear(buildings_item_u& item, uint32_t index, const building_section_t& at, float depth)
{
    node_item_u* node = item.nodes[index].get();
    if (!node)
        return;
    node->position = at.p - at.side * depth;
    node->direction = (node->flags & 0x1) ? at.side * -1.0f : at.side;
}

// Places a model vertex: x runs against side, w blends from one section to the other, and the
// model's z is not read.
vec3 building_point(const building_section_t& from, const building_section_t& to, const vec3& model, float w,
                    bool follow)
{
    const vec3 a = from.p - from.side * model.x;
    const vec3 b = to.p - to.side * model.x;
    vec3 out = a * (1.0f - w) + b * w;
    // With section heights 10 and 14, model height 2 and w 0.25, following gives 0.75 * 12 + 0.25
    // * 16 = 13. Without it the vertex stays level with the first section, at 12.
    out.y = follow ? (1.0f - w) * (a.y + model.y) + w * (b.y + model.y) : a.y + model.y;
    return out;
}

}  // namespace morva
