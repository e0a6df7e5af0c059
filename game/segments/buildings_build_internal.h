// buildings builder's shared steps: the build context of one row, its records and parts, and the walk along the row's cross-sections
#pragma once
#include <cmath>
#include <cstdint>

#include "game/management/item/buildings_item.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/vec_names.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class material_u;
class model_template_u;
struct building_def_t;

// A segment piece never passes this many vertices (16-bit indices).
constexpr uint32_t BUILDINGS_PIECE_VERTICES = 65535;

// A model piece of a record and the segment piece it goes to.
struct building_piece_use_t {
    uint32_t piece = 0;
    uint32_t target = 0;
};

// One building of the row: its definition, slot word, the parts chosen (model part
// indices) and their pieces.
struct building_record_t {
    uint32_t definition = 0;
    uint32_t slot = 0;
    building_def_t* def = nullptr;
    array_dyn_t<uint32_t> parts;
    array_dyn_t<building_piece_use_t> pieces;
};

// What one build of a row needs: the segment pieces (a material each, in first-use
// order, a further piece of a material where one would pass 65,535 vertices), their
// totals, the records and the caps.
struct buildings_build_context_t {
    array_dyn_t<resource_tie_t<material_u>> materials;
    array_dyn_t<uint32_t> material_vertices;
    array_dyn_t<uint32_t> material_indices;
    array_dyn_t<building_record_t> records;
    float stretch = 1.0f;
    uint32_t total_vertices = 0;
    uint32_t total_indices = 0;
    bool start_cap = true;
    bool end_cap = true;
    bool row = false;  // the first record's definition is an alternate building
    bool ok = true;    // false when memory ran out

    // The records of the item's slots with prepared definitions and the caps; false
    // (reported once per item) for a slot that names no definition or a row without any.
    bool prepare(buildings_item_u& item);
    // Adds the named part of the record's own model (of the first record's model for
    // alternate parts): the part index and every piece with its material (in the look
    // when use_look). A part the model lacks adds nothing.
    void add_part(building_record_t& record, const model_template_u* model, const char* name, int look,
                  bool use_look);
    // The part name of the record for an alternate row: its start, centre or end part
    // (or the collision parts).
    const char* row_part(uint32_t record, bool collision) const;
    // The first record's template, which alternate rows take their parts from.
    const model_template_u* first_model() const;
};

// A cross-section of the row's curve: position, tangent and side vector.
struct building_section_t {
    vec3 p;
    vec3 tangent;
    vec3 side;
};

// Walks the row: for every record, the cross-sections before and after it (the last one
// at the curve's end); places the rear nodes beside the first and last sections.
template <class F>
void buildings_walk(buildings_item_u& item, const buildings_build_context_t& context, F&& place);

// Where a model point (x, y) of weight w lies between two sections: x and z between the
// sections' sides, y at the first section's height plus y, or between both (follow).
vec3 building_point(const building_section_t& from, const building_section_t& to, const vec3& model, float w,
                    bool follow);

// The section of the item's curve at t.
building_section_t building_section(const buildings_item_u& item, float t);
// The width the row advances by for record k.
float building_step(const buildings_build_context_t& context, uint32_t k);
// Places a rear node at the section, depth behind it, facing the side (or away).
void building_place_rear(buildings_item_u& item, uint32_t node, const building_section_t& at, float depth);

template <class F>
void buildings_walk(buildings_item_u& item, const buildings_build_context_t& context, F&& place)
{
    const uint32_t count = context.records.count();
    const float length = item.length;
    float d = 0.0f;
    building_section_t previous{};
    for (uint32_t k = 0; k <= count; ++k) {
        // A stretch that carries the buildings past the row's length (a row laid out for other
        // building widths) leaves them at the curve's end, never on the curve beyond it.
        const building_section_t here = building_section(item, k == count ? 1.0f : std::fmin(d / length, 1.0f));
        if (k == 0 && count)
            building_place_rear(item, 2, here, context.records[0].def->depth);
        if (k >= 1) {
            place(k - 1, previous, here);
            if (k == count)
                building_place_rear(item, 3, here, context.records[count - 1].def->depth);
        }
        if (k < count) {
            previous = here;
            d += building_step(context, k) * context.stretch;
        }
    }
}

}  // namespace morva
