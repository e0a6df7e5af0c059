// vehicle definitions: the definition classes' attribute tables, destruction and cargo resolution
#include "game/vehicle/vehicle_data.h"

#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "game/scene/camera.h"
#include "game/vehicle/interior_data.h"
#include "game/vehicle/sound_data.h"
#include "mvcore/messages.h"
#include "mvcore/strings/token.h"

namespace morva {

namespace {

// Holds the attribute tables of the vehicle definition classes, the release of what a definition
// holds, and the step that turns a trailer's cargo tokens into unit references. The constants here
// are the domains the tables point to: they name the unit class a resource or reference field is
// meant for, since the fields themselves are untyped pointers. Set-up from the model's locators
// works on the same fields. Cargo resolution finds units by name, so the cargo units must exist
// before it runs.
const unit_attr_t<UA_RESOURCE> model_domain = {{&model_desc_u::unit_descriptor, 0}};
const unit_attr_t<UA_RESOURCE> collision_domain = {{&model_coll_u::unit_descriptor, 0}};
const unit_attr_t<UA_RESOURCE> animation_domain = {{&model_anim_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> chasis_domain = {{&chasis_data_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> sound_group_domain = {{&sound_group_data_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> camera_domain = {{&base_camera::unit_descriptor, 0}};
const unit_attr_t<UA_REF> interior_domain = {{&interior_data_u::unit_descriptor, 0}};

// The name a trailer's cargo token stands for.
constexpr const char* CARGO_UNIT_PREFIX = "cargo.permanent.";

}  // namespace

// A table lists just the fields its own class adds; inherited ones stand in the parent's table.
// Fields that set-up computes, such as `rwheel_positions` and `wheel_radius`, are attributes too,
// while the trailer's `hook` and `m_cargos` are in no table and need handling by hand.
MV_UNIT_DEFINE(chasis_data_u,
               MV_ATTR(cdrag, UA_REAL, nullptr),
               MV_ATTR(ccr, UA_REAL, nullptr),
               MV_ATTR(frontal_area, UA_REAL, nullptr),
               MV_ATTR(cfm, UA_REAL, nullptr),
               MV_ATTR(erp, UA_REAL, nullptr),
               MV_ATTR(uplift, UA_REAL, nullptr))

MV_UNIT_DEFINE(transmission_visual_data_u,
               MV_ATTR(ratios, UA_TEXT_ARRAY, nullptr))

MV_UNIT_DEFINE(base_vehicle_data_u,
               MV_ATTR(price, UA_UINT, nullptr),
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(preview, UA_TEXT, nullptr),
               MV_ATTR(model, UA_RESOURCE, &model_domain),
               MV_ATTR(lod, UA_RESOURCE, &model_domain),
               MV_ATTR(collision, UA_RESOURCE, &collision_domain),
               MV_ATTR(rwheel_model, UA_RESOURCE, &model_domain),
               MV_ATTR(wheel_mass, UA_REAL, nullptr),
               MV_ATTR(rwheel_positions, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(wheel_radius, UA_REAL, nullptr),
               MV_ATTR(thook_position, UA_VEC3, nullptr),
               MV_ATTR(game_points, UA_REAL, nullptr))

MV_UNIT_DEFINE(driveable_vehicle_data_u,
               MV_ATTR(fwheel_model, UA_RESOURCE, &model_domain),
               MV_ATTR(animated_model, UA_RESOURCE, &model_domain),
               MV_ATTR(wiper_model, UA_RESOURCE, &model_domain),
               MV_ATTR(interior_hood_model, UA_RESOURCE, &model_domain),
               MV_ATTR(exterior_wiper_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(chasis_data, UA_REF, &chasis_domain),
               MV_ATTR(sdata_int, UA_REF, &sound_group_domain),
               MV_ATTR(sdata_ext, UA_REF, &sound_group_domain),
               MV_ATTR(fwheel_positions, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(vehicle_class, UA_UINT, nullptr),
               MV_ATTR(driver_pos, UA_VEC3, nullptr),
               MV_ATTR(interior_mirror_left, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(interior_mirror_right, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(behind_camera, UA_REF, &camera_domain),
               MV_ATTR(interior_camera, UA_REF, &camera_domain),
               MV_ATTR(bumper_camera, UA_REF, &camera_domain),
               MV_ATTR(top_camera, UA_REF, &camera_domain),
               MV_ATTR(tv_camera, UA_REF, &camera_domain),
               MV_ATTR(interior_data, UA_REF, &interior_domain),
               MV_ATTR(sleeper, UA_BOOL, nullptr))

MV_UNIT_DEFINE(traffic_vehicle_data_u,
               MV_ATTR(fwheel_model, UA_RESOURCE, &model_domain),
               MV_ATTR(allowed_count, UA_UINT, nullptr),
               MV_ATTR(speed, UA_REAL, nullptr),
               MV_ATTR(speed_class, UA_UINT, nullptr),
               MV_ATTR(attachable, UA_BOOL, nullptr))

MV_UNIT_DEFINE(trailer_vehicle_data_u,
               MV_ATTR(mass, UA_REAL, nullptr),
               MV_ATTR(empty_variant, UA_TOKEN, nullptr),
               MV_ATTR(skins, UA_TOKEN_ARRAY, nullptr),
               MV_ATTR(suitable_cargos, UA_TOKEN_ARRAY, nullptr),
               MV_ATTR(shop, UA_BOOL, nullptr))

void base_vehicle_data_u::destroy()
{
    rwheel_positions.clear();
    // Inside this method `unit_descriptor` is the one of base_vehicle_data_u, even when a derived
    // destroy made the call, so a derived class has to pass its own descriptor for its own
    // attributes first.
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

void trailer_vehicle_data_u::destroy()
{
    // No attribute entry covers the resolved cargo references, so the next call cannot reach them
    // and they are dropped here.
    m_cargos.clear();
    _destroy_attributes(unit_descriptor);
    // The base comes last: it clears the shared fields and ends in unit_t::destroy, after which no
    // attribute of this class should be touched.
    base_vehicle_data_u::destroy();
}

// Builds a unit name from each token and looks it up, so a token for "apples" leads to
// "cargo.permanent.apples". Slots keep the index of their token: a failed lookup leaves its slot
// in place instead of closing the gap, and a token listed twice fills two slots with the same
// unit.
void trailer_vehicle_data_u::resolve_cargos()
{
    const unsigned count = suitable_cargos.count();
    if (!m_cargos.resize(count)) {
        // Without this return the loop would index slots that the list may not have.
        error("[trailer_vehicle_data_u] No room for the %u cargos of the trailer %s.", count, name.c_str());
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        string_dyn_t<> cargo_name;
        // Created anew on each pass because the append below changes it; kept outside the loop, it
        // would pile one cargo name onto the next.
        string_dyn_t<> unit_name(CARGO_UNIT_PREFIX);
        token_to_string(&cargo_name, suitable_cargos[i]);
        unit_name.append(cargo_name);
        unit_t* cargo = unit_system_t::find_unit(unit_name);
        // The null test has to stand before is_alive, and the slot is set only for a live unit. A
        // refused set falls through to the same message as a failed lookup.
        if (cargo && cargo->is_alive() && m_cargos[i].set(cargo))
            continue;
        // Prints the bare cargo name without the prefix, then goes on, so one unknown cargo does
        // not keep later ones from being resolved.
        error("[trailer_vehicle_data_u] Unable to find cargo %s...", cargo_name.c_str());
    }
}

}  // namespace morva
