// model objects: placed, drawable model instances with a proto per piece, parameter packets and the hookups of their locators
#pragma once
#include <cstdint>

#include "game/models/model_inst.h"
#include "mvcore/math/placement_node.h"
#include "mvshared/render/parameter_packet.h"

namespace morva {

class r_proto_t;
class pp_array_t;

// Which parameter packet array the protos of an effect class use: a small map from
// effect class descriptors to arrays, the empty descriptor being the default entry. It
// holds no counts; the arrays must outlive the lookups.
class pp_array_provider_t {
public:
    // Adds or replaces the entry of a class (null: the default entry). False without memory.
    bool set(const unit_descriptor_t* effect_class, array_t<parameter_packet_u*>* array);
    // The array stored for exactly that class (null: the default entry), or null.
    array_t<parameter_packet_u*>* find(const unit_descriptor_t* effect_class) const;

private:
    struct entry_t {
        const unit_descriptor_t* effect_class;
        array_t<parameter_packet_u*>* array;
    };
    array_dyn_t<entry_t> m_entries;
};

// The placed, drawable model of the game: an instance with a placement node, one render
// proto per piece (its vertex and index packets and the material of its slot), an owned
// parameter packet array with a model packet in entry 1 that takes the object's placement
// when it is drawn, and clones of the units its locators name as hookups. Users create
// it through a descriptor, place its node, set its packets, advance its animations, and
// each frame test its visibility and draw it.
class model_object_u : public model_inst_u {
    MV_UNIT_CLASS_NAMES(model_object_u, model_inst_u)
public:
    static unit_base_t* create_instance(unit_system_t* system) { return new (std::nothrow) model_object_u(system); }
    static void destroy_instance(unit_base_t* unit, unit_system_t*) { delete unit; }
    // The instance's copy, the attributes, then new protos and materials; the model
    // packet is cloned into a copy of the packet array. Hookups are not cloned. A source
    // with only one of model packet and packet array is reported and gives null.
    unit_base_t* clone() const override;
    const unit_descriptor_t* get_descriptor() const override { return &unit_descriptor; }

    // Releases the protos, destroys the hookups, deletes the packet array, drops the
    // model packet and empties both part lists; then the instance's part.
    void destroy() override;
    // Lists every part as visible or invisible for the file.
    bool _call_pre_save() override;
    // Applies the lists of a file over the variant's visibility and empties them; part
    // names the geometry lacks are reported.
    bool _call_post_load() override;

    // As a hookup: hangs under the parent's placement node at the placement.
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    // Not supported for objects: reported.
    void set_state(ptr_map_t* state_source) override;
    // Updates every hookup.
    void update() override;
    // Brings the skinning up to date, hands the model packet the node's absolute
    // placement and queues the protos of every visible part, then draws the hookups.
    void draw() override;
    placement_node_t* get_placement_node() override { return &m_node; }

    // The instance's setup, then one proto per piece.
    bool setup(model_desc_u* descriptor, model_geom_u* geometry, bool rigid) override;
    // The template's look, then every proto takes the material of its piece's slot.
    void set_look(int look, const string& folder) override;

    // Whether the model's bounding sphere, placed by the node, lies in the view.
    bool is_visible();
    // Draws every hookup on a visible part; with a class, only hookups of that class or
    // derived from it.
    void draw_hookups(const unit_descriptor_t* hookup_class);
    void set_hookups_state(ptr_map_t* state_source);
    // Clones, for every locator that names a live unit, that unit and attaches the clone
    // at the locator; replaces any earlier hookups.
    void create_hookups(ptr_map_t* state_source);
    // The object owns the array and the model packet from now on (the packet, when
    // given, goes into entry 1); every proto uses the array.
    void set_parameter_packets(pp_array_t* array, owner_ptr_ret_t<pp_model_u> model_packet);
    // Gives every proto its material, then the array the provider holds for its effect's
    // class (looked up the class chain, then the default entry). Without a provider
    // only the materials.
    void bind_parameter_packets(const pp_array_provider_t* provider);

    pp_array_t* get_parameter_packets() const { return m_params; }
    pp_model_u* get_model_packet() const { return m_model_packet.get(); }
    unsigned get_proto_count() const { return m_protos.count(); }
    r_proto_t* get_proto(unsigned piece) const { return piece < m_protos.count() ? m_protos[piece] : nullptr; }
    unsigned get_hookup_count() const { return m_hookups.count(); }
    model_hookup_u* get_hookup(unsigned index) const { return m_hookups.get(index); }
    uint32_t get_hookup_part(unsigned index) const { return m_hookup_parts[index]; }

    // Attributes: the names of the visible and of the hidden parts, filled before saving
    // and emptied after loading.
    array_dyn_t<token_t> visible_parts;
    array_dyn_t<token_t> invisible_parts;

protected:
    // Releases the protos and makes one per piece with its packets and material.
    bool create_protos();
    void release_protos();
    void give_materials();
    // The fix-ups of a clone made from this object; false for a partly set-up source.
    bool fix_clone(model_object_u* copy) const;

    matrix_node_t m_node;
    array_dyn_t<r_proto_t*> m_protos;
    owner_array_t<model_hookup_u> m_hookups;
    array_dyn_t<uint32_t> m_hookup_parts;
    pp_array_t* m_params = nullptr;
    owner_ptr_t<pp_model_u> m_model_packet;
};

}  // namespace morva
