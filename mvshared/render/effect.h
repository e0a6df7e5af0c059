// effects and effect passes: the units that draw a material, one pass unit per pass of the suitable technique
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/units/unit_declare.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/rfx.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class effect_pass_u;
class r_proto_t;
class r_queue_t;

// The engine's unit system, in which effect and pass units are created (the default
// unit system while the host offers none).
unit_system_t* effect_engine_usystem();

// Where one uniform takes its values: the kind word handed to the driver, the index of
// a parameter packet in the proto's array (or -1) and a byte offset into that packet
// (with -1, the address of the values).
struct effect_param_data_t {
    uint32_t kind;
    int32_t packet;
    uintptr_t offset;
};

// The base of every effect. A derived effect chooses the render queue its protos go to
// and creates the pass unit for each pass class name of its description.
class effect_u : public unit_t {
    MV_UNIT_ABSTRACT_CLASS_CORE(effect_u, unit_t)
public:
    // Releases the description and the passes.
    void destroy() override;
    // Effects are made by their derived classes: cloning the abstract class is a
    // programming error.
    unit_base_t* clone() const override;
    // A new pass unit for a pass class name, or null when this effect has none of it.
    virtual effect_pass_u* pass_for_class(const string& class_name) = 0;

    // The .rfx path the description was read from.
    const char* get_rfx_name() const;
    // The first technique, in file order, written for path; null when none is.
    static const rfx_technique_t* get_acceptable_technique(const rfx_t* rfx, const r_context_t* context,
                                                           gfx_path_t path);
    // A unit of that pass class in the engine's unit system, referring to this effect; not
    // yet one of the passes. Null when it cannot be made.
    effect_pass_u* create_pass_unit(const unit_descriptor_t& descriptor);
    // Holds the description (counted through its item), releasing the old one.
    void set_rfx(rfx_u* rfx);
    rfx_u* get_rfx() const { return m_rfx.get(); }
    // Builds one pass unit per pass of the technique for path. False when there is no
    // such technique or a pass fails; the passes built before a failure stay.
    bool init_passes(r_context_t* context, gfx_path_t path);
    // Destroys every pass.
    void clear_passes();

    const owner_array_t<effect_pass_u>& get_passes() const { return m_passes; }
    r_queue_t* get_queue() const { return m_queue; }
    void set_queue(r_queue_t* queue) { m_queue = queue; }
    uint32_t get_flags() const { return m_flags; }

protected:
    owner_array_t<effect_pass_u> m_passes;
    r_queue_t* m_queue = nullptr;  // null: the effect draws nothing through queues
    uint32_t m_flags = 0;
    resource_tie_t<rfx_u> m_rfx;
};

// The base of every effect pass: it binds a render state, a texture state and the two
// shaders, and feeds them from the proto being drawn. A derived pass binds its vertex
// attributes, uniforms and samplers in init.
class effect_pass_u : public unit_t {
    MV_UNIT_CLASS_CORE(effect_pass_u, unit_t)
public:
    struct attribute_binding_t {
        int32_t location;
        uint32_t fibre;
    };
    struct uniform_binding_t {
        int32_t location;
        uint32_t kind;
        int32_t packet;
        uintptr_t offset;
    };
    struct sampler_binding_t {
        int32_t location;
        int32_t binding;
    };

    void destroy() override;

    virtual void render_state_parametrize(r_context_t* context, r_proto_t* proto);
    virtual void texture_state_parametrize(r_context_t* context, r_proto_t* proto);
    virtual void vertex_state_parametrize(r_context_t* context, r_proto_t* proto);
    virtual void fragment_state_parametrize(r_context_t* context, r_proto_t* proto);
    virtual void pre_parametrize(r_context_t* context, r_proto_t* proto);
    // Binds the pass's attributes, uniforms and samplers; true in the base.
    virtual bool init(r_context_t* context);

    // Obtains (loading) the four resources the pass record names; a name that cannot be
    // loaded leaves its field empty. True.
    bool setup_from_rfx(const rfx_pass_t& pass);
    // Bind a vertex-shader attribute to a fibre, and uniforms of either shader; false
    // (nothing added) when the shader has no such name.
    bool vertex_attribute(r_context_t* context, const string& name, unsigned fibre);
    bool vertex_uniform(r_context_t* context, const string& name, const effect_param_data_t& data);
    bool fragment_uniform(r_context_t* context, const string& name, const effect_param_data_t& data);
    // Binds a fragment-shader sampler to the texture-state binding of the same name.
    bool texture_sampler(r_context_t* context, const string& name);

    void render_state_set(r_context_t* context, r_proto_t* proto);
    void vertex_state_set(r_context_t* context, r_proto_t* proto);
    void fragment_state_set(r_context_t* context, r_proto_t* proto);
    void texture_state_set(r_context_t* context, r_proto_t* proto);
    // The proto's vertex and index streams as the attribute bindings ask for them.
    void bind_streams(r_context_t* context, r_proto_t* proto);

    void set_effect(effect_u* effect) { m_effect.set(effect); }
    effect_u* get_effect() const { return static_cast<effect_u*>(m_effect.get()); }
    c_item_t* get_render_state() const { return m_render_state.get(); }
    c_item_t* get_texture_state() const { return m_texture_state.get(); }
    c_item_t* get_vertex_shader() const { return m_vertex_shader.get(); }
    c_item_t* get_fragment_shader() const { return m_fragment_shader.get(); }
    const array_t<attribute_binding_t>& get_attributes() const { return m_attributes; }
    const array_t<uniform_binding_t>& get_vertex_uniforms() const { return m_vertex_uniforms; }
    const array_t<uniform_binding_t>& get_fragment_uniforms() const { return m_fragment_uniforms; }
    const array_t<sampler_binding_t>& get_samplers() const { return m_samplers; }

protected:
    ref_ptr_t<effect_u> m_effect;
    c_item_ptr_t m_render_state;
    c_item_ptr_t m_texture_state;
    c_item_ptr_t m_vertex_shader;
    c_item_ptr_t m_fragment_shader;
    array_dyn_t<attribute_binding_t> m_attributes;
    array_dyn_t<uniform_binding_t> m_vertex_uniforms;
    array_dyn_t<uniform_binding_t> m_fragment_uniforms;
    array_dyn_t<sampler_binding_t> m_samplers;

private:
    void set_uniforms(r_context_t* context, r_proto_t* proto, c_item_t* shader, const array_t<uniform_binding_t>& list);
};

}  // namespace morva
