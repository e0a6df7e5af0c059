// road stamp: a stamp template drawn in a terrain material onto quads of a road's terrain grid, saved inside the road's record
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class file_t;
class road_item_u;

// The stamp record inside a road record: shader, template, step, lateral (four 32-bit
// fields, little-endian).
constexpr uint32_t STAMP_RECORD_SIZE = 16;
// The colour of the editor's stamp outline.
constexpr uint32_t STAMP_OUTLINE_COLOUR = 0xFF2010FFu;

// A stamp of a road: the template (index into the stamp definitions) drawn with the
// shader (a terrain material index) over the quads around quad `lateral` across the road
// (1..Q0 right, -1..-Q1 left, 0 none yet) at curve step `step`. An anonymous unit without
// attributes, saved only inside its road's record.
class stamp_item_u : public unit_base_t {
    MV_UNIT_CLASS_NAMES(stamp_item_u, unit_base_t)
    static unit_base_t* create_instance(unit_system_t* system) { return new (std::nothrow) stamp_item_u(system); }
    static void destroy_instance(unit_base_t* unit, unit_system_t*) { delete unit; }
    // A copy holds the same four fields.
    unit_base_t* clone() const override;
    MV_UNIT_CLASS_DESCRIPTOR(stamp_item_u, unit_base_t)
    MV_UNIT_DESTROY(unit_base_t)
public:
    // The record; the AND of the four writes or reads.
    bool save(file_t& file) const;
    bool load(file_t& file);
    void copy_from(const stamp_item_u& other);
    // The editor's outline of the grid quad the stamp covers on its road's segment: four
    // debug lines through the quad's corners raised 0.2 m; nothing without geometry or
    // when the stamp names no quad of the grid. Answers whether it drew.
    bool draw_quad(const road_item_u& road) const;
    // The four corners of that quad (v, v + n, v + n + 1, v + 1), raised 0.2 m; false when
    // there is none.
    bool quad_corners(const road_item_u& road, vec3 corners[4]) const;

    int32_t template_index = -1;
    int32_t shader = -1;
    uint32_t step = 0;
    int32_t lateral = 0;
    // Run-time: the terrain piece the stamp draws into, set by the road's terrain builder.
    uint32_t piece = 0;
};

// The stamp behind a unit: non-null only for a unit of the stamp class.
stamp_item_u* as_stamp(unit_base_t* unit);

}  // namespace morva
