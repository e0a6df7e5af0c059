// model items: a free-standing model of the world's model definitions on one node, with its look, rotation, scale, hookups and segment
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"
#include "game/models/ptr_map.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class model_geom_u;
class model_hookup_u;
class model_template_u;
struct model_def_t;

// The record of a model item after the type id and the base record.
constexpr uint32_t MODEL_ITEM_RECORD_SIZE = 85;

// A map item that owns the hookups its model's locators name (flares, particle sets,
// overlays): they are made while its segment is built and updated and drawn with it.
class model_hookup_item_u : public kdop_item_u {
    MV_UNIT_ABSTRACT_CLASS_CORE(model_hookup_item_u, kdop_item_u)
public:
    // The abstract class cannot be copied: cloning it stops the program.
    unit_base_t* clone() const override;
    void destroy() override;
    void update() override;
    void draw_extras() override;

    // The hookups of the model's locators: the unit each locator names is cloned and
    // attached at the locator's placement through the matrix, the item's state map its
    // source. Locators that name no live unit are passed over. The old hookups go first.
    void create_hookups(const model_template_u* model, const mat4& matrix);
    // The hookup the locator names, cloned and attached at the placement with the state
    // map and appended to the hookups; a locator naming no live hookup unit is passed
    // over. False (reported) only when the hookups cannot grow.
    bool add_locator_hookup(const model_geom_u* geometry, uint32_t locator, const placement_t& placement);

    owner_array_t<> hookups;
    // The state the hookups read, keyed by hookup class.
    ptr_map_t hookup_state;
};

// A model of the world's model table on one node: turned by yaw, pitch and roll (degrees),
// scaled per axis, built into a segment of the world's pool by the model builder.
class model_item_u : public model_hookup_item_u {
    MV_UNIT_CLASS_CORE(model_item_u, model_hookup_item_u)
public:
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_model; }
    string get_type_name() const override { return "Model"; }
    uint32_t get_tree_index() const override { return 0; }
    // The view class when one is set (minus 1), else the model definition's distance.
    uint32_t get_view_distance() const override;
    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    void link_nodes(node_item_u* a, node_item_u* b) override;
    segment_t* get_segment() const override { return segment; }
    void draw_preview() override;
    // The next (or previous) model definition.
    void cycle_variant(bool forward) override;
    // The editor's model dialog; without the map editor nothing is edited and 0 is answered.
    int32_t edit_properties(uint32_t mode) override;
    void rotate(const vec3& delta, node_item_u* node) override;
    void update_bounds() override;
    void update_visibility(bool over_budget) override;
    void build_segment(segment_t* segment) override;
    void create_segment() override;
    void release_segment() override;
    void draw_extras() override;
    void on_segment_active(bool active) override;
    float get_shade_factor(const vec3& position) const override;
    void copy_settings_from(kdop_item_u* item) override;

    // The model definition (null outside the table).
    const model_def_t* definition_record() const;
    // Whether a model index outside the table is reported for the first time (and marks it).
    bool report_model_once() const
    {
        const bool first = !model_reported;
        model_reported = true;
        return first;
    }

    uint32_t model_index = 0;
    uint32_t look_index = 0;
    ref_ptr_t<node_item_u> node;
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
    vec3 scale{1.0f, 1.0f, 1.0f};
    // The pool segment while it exists; the pool owns it.
    segment_t* segment = nullptr;
    mutable bool model_reported = false;

private:
    // The node's direction from the angles.
    void turn_node();
};

model_item_u* as_model_item(kdop_item_u* item);

}  // namespace morva
