// shader library: registering the effect folders, the effect, pass and packet classes and the cvar of the game's effects
#include "game/scene/dry_effect.h"
#include "game/scene/effect_packets.h"
#include "game/scene/kivq_effects.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/effect_manager.h"

namespace morva {

namespace {

// These go through the bindery, which also takes them out again. The effect classes go straight to
// the engine's bank, and shaderlib_unregister_units does not touch them.
const unit_descriptor_t* const packet_classes[] = {
    &kivqpp_model_u::unit_descriptor,      &kivqpp_scene_light_u::unit_descriptor,
    &kivqpp_truck_light_u::unit_descriptor, &kivqpp_paint_u::unit_descriptor,
    &kivqpp_texcoordinate_u::unit_descriptor,
};

const unit_descriptor_t* const dry_classes[] = {
    &dry_u::unit_descriptor,
    &dry_pass_u::unit_descriptor,
    &drypp_texprojection_u::unit_descriptor,
};

// The cvar, then the packet classes, through one list for both phases.
bool bind_units(bindery_t& bindery)
{
    bool done = bindery.update_cvar(kivq_flat_factor_cvar());
    // The call stands before done in the condition, so a class that fails does not keep the later
    // ones from being handled. With the operands swapped, the first failure would skip the rest.
    for (const unit_descriptor_t* type : packet_classes)
        done = bindery.update_unit(*type, nullptr) && done;
    return done;
}

unit_bank_t* engine_bank()
{
    // The getter is itself a pointer that may be unset, so it is tested before the call.
    unit_bank_t* bank = get_engine_ubank ? get_engine_ubank() : nullptr;
    if (!bank)
        error("[shaderlib] The engine has no unit bank for the effect classes.");
    return bank;
}

}  // namespace

bool shaderlib_init()
{
    // Done before the bank is looked up, so the folder stays registered even when this returns
    // false.
    r_effect_register_directory(string("/effect/generic"));
    unit_bank_t* bank = engine_bank();
    if (!bank)
        return false;
    bool registered = true;
    for (const unit_descriptor_t* type : dry_classes)
        registered = bank->register_class(*type) && registered;
    return registered;
}

bool shaderlib_register_units()
{
    bindery_t bindery(BINDERY_REGISTER);
    bool registered = bind_units(bindery);
    r_effect_register_directory(string("/effect/kivq"));
    unit_bank_t* bank = engine_bank();
    // False here does not mean that nothing was registered: the cvar, the packet classes and the
    // folder have been handled by now, so shaderlib_unregister_units is still needed.
    if (!bank)
        return false;
    for (const unit_descriptor_t* type : kivq_effect_classes)
        registered = bank->register_class(*type) && registered;
    return registered;
}

void shaderlib_unregister_units()
{
    bindery_t bindery(BINDERY_UNREGISTER);
    bind_units(bindery);
}

}  // namespace morva
