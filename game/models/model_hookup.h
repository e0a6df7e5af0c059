// model hookups: the abstract interface of everything that hangs on a model's locator
#pragma once
#include "mvcore/math/placement.h"
#include "mvcore/math/placement_node.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// The owner's data map that hookups read their state from, keyed by hookup class; the map
// itself belongs to the map items that own models.
class ptr_map_t;

// Flares, particle sets, tree leaves, sign overlays, duplicates and the model classes
// derive from this. A hookup is attached under a parent hookup's placement node at a
// locator, takes its state from its owner, is updated every frame and drawn while the
// part of its locator is visible.
class model_hookup_u : public unit_t {
    MV_UNIT_ABSTRACT_CLASS(model_hookup_u, unit_t)
public:
    // The abstract class cannot be cloned: reported, null.
    unit_base_t* clone() const override;

    // Places the hookup under the parent's placement node (no parent: the owner places
    // it) at the locator's placement in the parent's space, and takes over the state.
    virtual void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) = 0;
    // Looks up the entry stored under the hookup's own class in the owner's data map.
    virtual void set_state(ptr_map_t* state_source) = 0;
    virtual void update() = 0;
    // Queues the hookup for rendering.
    virtual void draw() = 0;
    // The node further objects are attached to, or null.
    virtual placement_node_t* get_placement_node() = 0;
};

// The common attach of hookups that own a placement node: under the parent's node when
// there is a parent, at the placement.
void hookup_node_attach(placement_node_t* node, model_hookup_u* parent, const placement_t& placement);

}  // namespace morva
