// effects: the description they are built from and the building of their passes
#include "mvshared/render/effect.h"

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Turns an effect description into live passes. set_rfx stores the description, then init_passes
// picks the technique for a path and asks the derived class, through pass_for_class, for one unit
// per pass record. create_pass_unit is the helper that makes such a unit and links it back to its
// effect. Units come from the host's engine unit system, or from the default one when the host
// gives none.
MV_UNIT_DEFINE_ABSTRACT(effect_u)

namespace {

// The engine's unit system, in which effect and pass units are created.
unit_system_t* engine_usystem()
{
    unit_system_t* system = get_engine_usystem ? get_engine_usystem() : nullptr;
    return system ? system : unit_system_t::get_default();
}

}  // namespace

unit_system_t* effect_engine_usystem()
{
    return engine_usystem();
}

void effect_u::destroy()
{
    m_rfx.clear();
    clear_passes();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

unit_base_t* effect_u::clone() const
{
    V_ABORT("Can not clone instance of abstract class effect_u.");
    return nullptr;
}

const char* effect_u::get_rfx_name() const
{
    c_item_t* item = m_rfx.get_item();
    return item ? item->get_name() : "";
}

const rfx_technique_t* effect_u::get_acceptable_technique(const rfx_t* rfx, const r_context_t*, gfx_path_t path)
{
    if (!rfx)
        return nullptr;
    // The path must match exactly and the first match wins; the context plays no part in the
    // choice.
    for (const rfx_technique_t& technique : rfx->techniques)
        if (technique.path == path)
            return &technique;
    return nullptr;
}

effect_pass_u* effect_u::create_pass_unit(const unit_descriptor_t& descriptor)
{
    // A descriptor without a create function or outside the effect_pass_u family is turned down
    // here, which is what makes the cast below valid.
    unit_system_t* system = engine_usystem();
    if (!system || !descriptor.create || !unit_system_t::inherits_from(&descriptor, &effect_pass_u::unit_descriptor))
        return nullptr;
    effect_pass_u* pass = static_cast<effect_pass_u*>(system->create_unit(descriptor));
    if (pass)
        pass->set_effect(this);
    return pass;
}

void effect_u::set_rfx(rfx_u* rfx)
{
    m_rfx = resource_tie_t<rfx_u>(rfx);
}

bool effect_u::init_passes(r_context_t* context, gfx_path_t path)
{
    rfx_u* rfx = m_rfx.get();
    const rfx_technique_t* technique = get_acceptable_technique(rfx ? &rfx->get_rfx() : nullptr, context, path);
    if (!technique)
        return false;
    // A technique was found, so rfx cannot be null here. The flags are taken before the passes are
    // built and stay set if one fails.
    m_flags = rfx->get_rfx().flags;
    for (unsigned index = 0; index < technique->passes.count(); ++index) {
        const rfx_pass_t& record = technique->passes[index];
        owner_ptr_t<effect_pass_u> pass;
        effect_pass_u* made = pass_for_class(record.class_name);
        // When the local owner does not accept the unit, nobody owns it, so it is destroyed here
        // and the empty pointer is reported below.
        if (made && !pass.set(made))
            unit_base_t::destroy_unowned(made);
        if (!pass) {
            error("[r_effect] failed to create pass unit!");
            return false;
        }
        // The resources must be obtained before init, because a derived init looks up its
        // attributes, uniforms and samplers in those shaders.
        if (!pass->setup_from_rfx(record)) {
            error("[r_effect] init from rfx failed for: %s, pass: %u", record.class_name.c_str(), index);
            return false;
        }
        if (!pass->init(context)) {
            error("[r_effect] init failed for: %s, pass: %u", record.class_name.c_str(), index);
            return false;
        }
        const unsigned at = m_passes.count();
        if (!m_passes.resize(at + 1))
            return false;
        // The pass joins the array only after setup and init have both succeeded, so m_passes
        // receives no half-prepared pass.
        m_passes[at].set(pass.release());
    }
    return true;
}

void effect_u::clear_passes()
{
    m_passes.clear();
}

}  // namespace morva
