// buildings items: a row of building models along the curve between two nodes, laid out from a building scheme with a seeded generator
#pragma once
#include <cstdint>

#include "game/management/item/model_item.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/rotations.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class model_template_u;
struct building_def_t;

// The item flag that leaves out the accessory level ("No Acc").
constexpr uint32_t BUILDINGS_NO_ACC = 0x1;
// The record of a buildings item after the type id and the base record, without its
// slots and part choices.
constexpr uint32_t BUILDINGS_ITEM_RECORD_SIZE = 93;

// A row of buildings between nodes 0 and 1, with rear handle nodes 2 and 3. The row's
// buildings (slots: byte 0 the definition, bytes 1 to 3 the looks of levels 0 to 2) and
// their part choices (byte L the part of level L) are chosen by layout from the scheme
// with the item's seed, so the same item always shows the same row; the map keeps them.
class buildings_item_u : public model_hookup_item_u {
    MV_UNIT_CLASS_CORE(buildings_item_u, model_hookup_item_u)
public:
    // Gives the segment back, lets go of the nodes and the hookups.
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_buildings; }
    string get_type_name() const override { return "Buildings"; }
    uint32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override { return 4; }
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // Ends at a and b, rear handle nodes beside them, a fresh seed and the row laid out.
    void link_nodes(node_item_u* a, node_item_u* b) override;
    segment_t* get_segment() const override { return segment; }
    // The editor's "Buildings Edge Properties" dialog; without the map editor nothing is
    // edited and 0 is answered.
    int32_t edit_properties(uint32_t mode) override;
    // The length measured again (the row laid out anew when it changed by more than
    // 1 cm) and the bounds from freshly built geometry.
    void update_bounds() override;
    void update_visibility(bool over_budget) override;
    void build_segment(segment_t* segment) override;
    void create_segment() override;
    void release_segment() override;
    // Scheme, first building and look, seed, flags and view class of another row.
    void copy_settings_from(kdop_item_u* item) override;

    // Chooses the row's buildings, looks and part choices and the stretch factor.
    void layout();
    // The levels of the row when the definition is the scheme's first: 1 for a
    // single-level building, else 3, or 2 without accessories.
    uint32_t level_count(uint32_t definition) const;
    // The hookup a building's locator names, cloned and attached at the placement with
    // the item's state map; a locator naming no live hookup unit is passed over.
    void add_hookup(const model_template_u* model, uint32_t locator, const placement_t& placement);
    // What the editor's dialog does when it ends with OK: the next update_bounds lays
    // the row out anew.
    void properties_accepted() { length = 0.0f; }

    uint32_t scheme = 0;
    ref_ptr_t<node_item_u> nodes[4];
    float length = 0.0f;
    int32_t first_building = -1;
    int32_t first_look = 0;
    uint32_t seed = 0;
    array_dyn_t<uint32_t> slots;
    array_dyn_t<uint32_t> part_choices;
    float stretch = 1.0f;
    // The pool segment while it exists; the pool owns it.
    segment_t* segment = nullptr;
    // A fault of the row (bad scheme, a definition that cannot grow the row, a slot naming
    // no definition) is reported once per item.
    bool row_reported = false;
    bool build_reported = false;

    // Whether the node's item on that side (forward or backward) is another live row of
    // the same scheme.
    bool same_scheme_neighbour(const node_item_u* node, bool forward) const;

private:
    // Reports a fault of the row the first time; false always.
    bool report_row(const char* what, int64_t value);
};

buildings_item_u* as_buildings_item(kdop_item_u* item);

}  // namespace morva
