// model templates: a model bound to its descriptor and geometry with the materials of one look
#pragma once
#include <cstdint>

#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_hookup.h"
#include "mvcore/collections/arrays/array.h"
#include "mvshared/render/material.h"

namespace morva {

// The lower end of the model classes: the descriptor and geometry, the materials of the
// current look and, for every piece, the addresses of its vertex arrays in the loaded
// geometry with its counts and box. Segment builders read pieces and materials from a
// template; instances and objects derive from it (and may point a piece's arrays at their
// own copies). A set-up template keeps one data use of each file for its life.
class model_template_u : public model_hookup_u {
    MV_UNIT_CLASS_NAMES(model_template_u, model_hookup_u)
public:
    static unit_base_t* create_instance(unit_system_t* system) { return new (std::nothrow) model_template_u(system); }
    static void destroy_instance(unit_base_t* unit, unit_system_t*) { delete unit; }
    unit_base_t* clone() const override;
    const unit_descriptor_t* get_descriptor() const override { return &unit_descriptor; }

    // Frees the per-piece arrays and boxes, gives back the data uses, releases the
    // attributes, then the hookup's part.
    void destroy() override;
    // After the base: rebinds the descriptor and geometry and rebuilds the template; a
    // look or variant its descriptor no longer lists becomes look or variant 0.
    bool _call_post_load() override;

    // A template is no hookup: each of these only reports.
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    void set_state(ptr_map_t* state_source) override;
    void update() override;
    void draw() override;
    placement_node_t* get_placement_node() override;

    // Holds the descriptor and geometry, and fills the per-piece arrays and boxes from the
    // geometry. False when either is missing.
    virtual bool setup(model_desc_u* descriptor, model_geom_u* geometry, bool rigid);
    // Obtains the material of every slot in the look (relative paths against the folder)
    // and stores the look's name; an index out of range leaves no materials and no name.
    virtual void set_look(int look, const string& folder);
    // Stores the variant's name.
    virtual void set_variant(int variant);

    // Takes over the data uses a descriptor took for this template.
    void take_data_hold(model_data_hold_t& hold) { m_hold.take_from(hold); }

    model_desc_u* get_desc() const;
    model_geom_u* get_geom() const;
    uint32_t get_piece_count() const { return m_piece_count; }
    uint32_t get_part_count() const { return m_part_count; }
    uint32_t get_material_count() const { return m_materials.count(); }
    // The material of a slot of the current look (empty when it could not be had).
    resource_tie_t<material_u> get_material(unsigned slot) const;
    // The material of the piece's slot in the current look.
    resource_tie_t<material_u> get_piece_material(unsigned piece) const;
    // The material the piece would have in another look, without changing the template.
    bool obtain_piece_material(resource_tie_t<material_u>* out, unsigned piece, int look) const;

    // Per piece, null or 0 for an unknown piece.
    const vec3* get_positions(unsigned piece) const { return piece < m_piece_count ? m_positions[piece] : nullptr; }
    const vec3* get_normals(unsigned piece) const { return piece < m_piece_count ? m_normals[piece] : nullptr; }
    const vec4* get_tangents(unsigned piece) const { return piece < m_tangents.count() ? m_tangents[piece] : nullptr; }
    const vec2* get_uvs(unsigned piece) const { return piece < m_piece_count ? m_uvs[piece] : nullptr; }
    const uint32_t* get_colours(unsigned piece) const { return piece < m_piece_count ? m_colours[piece] : nullptr; }
    const uint32_t* get_colours2(unsigned piece) const { return piece < m_colours2.count() ? m_colours2[piece] : nullptr; }
    const uint16_t* get_indices(unsigned piece) const { return piece < m_piece_count ? m_indices[piece] : nullptr; }
    uint32_t get_vertex_count(unsigned piece) const { return piece < m_piece_count ? m_vertex_counts[piece] : 0; }
    uint32_t get_index_count(unsigned piece) const { return piece < m_piece_count ? m_index_counts[piece] : 0; }
    bool has_tangents(unsigned piece) const { return get_tangents(piece) != nullptr; }
    bool has_colours2(unsigned piece) const { return get_colours2(piece) != nullptr; }
    const aabox_t* get_piece_box(unsigned piece) const { return piece < m_boxes.count() ? &m_boxes[piece] : nullptr; }

    // Attributes: the descriptor and geometry (resource ties, one count on each item),
    // the names of the current look and variant, and whether skinning is off.
    unit_base_t* model_desc = nullptr;
    unit_base_t* model_geom = nullptr;
    token_t look = 0;
    token_t variant = 0;
    bool rigid = false;

protected:
    // The copy of the hookup part and the attributes, then its own data uses and rebuild.
    bool _clone_to(model_template_u* target) const;
    // Rebinds descriptor and geometry (with new data uses) and sets up, look and variant
    // again from the stored names. A template without descriptor stays empty.
    bool rebuild();
    // Resolves a slot's path in a look against the folder and obtains its material.
    bool obtain_slot_material(resource_tie_t<material_u>* out, int look, unsigned slot, const string& folder) const;
    void clear_pieces();

    array_dyn_t<resource_tie_t<material_u>> m_materials;
    array_dyn_t<const vec3*> m_positions;
    array_dyn_t<const vec3*> m_normals;
    array_dyn_t<const vec4*> m_tangents;  // empty unless some piece has tangents
    array_dyn_t<const vec2*> m_uvs;
    array_dyn_t<const uint32_t*> m_colours;
    array_dyn_t<const uint32_t*> m_colours2;  // empty unless some piece has second colours
    array_dyn_t<const uint16_t*> m_indices;
    array_dyn_t<uint32_t> m_vertex_counts;
    array_dyn_t<uint32_t> m_index_counts;
    uint32_t m_piece_count = 0;
    uint32_t m_part_count = 0;
    array_dyn_t<aabox_t> m_boxes;
    model_data_hold_t m_hold;
};

// Registers the model unit classes with the bank of the default unit system; false
// (reported) without a default system.
bool register_model_units();

}  // namespace morva
