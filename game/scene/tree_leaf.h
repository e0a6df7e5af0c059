// tree leaf hookups: the leaf sprites a tree model carries at its locators
#pragma once
#include <cstdint>

#include "game/models/model_hookup.h"
#include "game/models/model_template.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// A leaf locator that names its leaf model and draws nothing itself.
class tree_leaf_base_u : public model_hookup_u {
    MV_UNIT_CLASS(tree_leaf_base_u, model_hookup_u)
public:
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    void set_state(ptr_map_t*) override {}
    void update() override {}
    void draw() override {}
    placement_node_t* get_placement_node() override { return &node; }

    ref_ptr_t<model_template_u> model;
    // The colour handed to the leaf renderer (0: the model's own colours).
    uint32_t parameter = 0;
    placement_node_t node;
};

// Leaves drawn by the world's camera-facing leaf renderer at the hookup's placement.
class tree_leaf_u : public tree_leaf_base_u {
    MV_UNIT_CLASS(tree_leaf_u, tree_leaf_base_u)
public:
    void draw() override;
};

}  // namespace morva
