// model duplicates: a hookup that draws the pieces of another model object at its own placement
#pragma once
#include "game/models/model_hookup.h"
#include "game/models/model_object.h"
#include "mvcore/collections/arrays/array.h"
#include "mvshared/render/parameter_packet.h"

namespace morva {

class r_proto_t;

// Draws the visible parts of a source object with protos of its own, placed by its own
// node. Only drawing and its node are supported: attaching, state and update report, and
// so does cloning. The game does not register the class, so no unit file makes one, and
// nothing in the game gives a duplicate its source and protos yet.
class model_duplicate_u : public model_hookup_u {
    MV_UNIT_CLASS_NAMES(model_duplicate_u, model_hookup_u)
public:
    static unit_base_t* create_instance(unit_system_t* system) { return new (std::nothrow) model_duplicate_u(system); }
    static void destroy_instance(unit_base_t* unit, unit_system_t*) { delete unit; }
    const unit_descriptor_t* get_descriptor() const override { return &unit_descriptor; }
    // Drops the protos, the source, the packet array and the model packet.
    void destroy() override;
    // Not supported: reported, null.
    unit_base_t* clone() const override;

    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    void set_state(ptr_map_t* state_source) override;
    void update() override;
    void draw() override;
    placement_node_t* get_placement_node() override { return &m_node; }

protected:
    array_dyn_t<parameter_packet_u*> m_params;  // the duplicate's own packet array
    owner_ptr_t<pp_model_u> m_model_packet;
    matrix_node_t m_node;
    array_dyn_t<r_proto_t*> m_protos;             // counted, one per piece of the source
    ref_ptr_t<model_object_u> m_source;           // the object whose pieces are drawn
};

}  // namespace morva
