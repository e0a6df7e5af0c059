// vehicle definition set-up: required models checked, wheel, hook and driver positions read from the model's locators
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Locators numbered 0 to 5 are looked for on each axle side; further numbers are ignored.
constexpr int WHEEL_LOCATOR_COUNT = 6;

// Where a trailer hooks on when the body model has no "hook_t" locator.
const vec3 DEFAULT_HOOK_POSITION(0.0f, 1.0f, 5.0f);

const unit_attribute_t* own_attribute(const unit_attribute_t* table, const char* name)
{
    // The type is tested before the name is compared, so the UA_END entry stops the walk without
    // its name being read.
    for (; table->type != UA_END; ++table)
        if (strcmp(table->name, name) == 0)
            return table;
    return nullptr;
}

// The model descriptor a resource attribute holds, when it holds a live one.
model_desc_u* model_of(unit_base_t* resource)
{
    // The order matters: null, then alive, and only then is the descriptor asked for. The
    // inheritance test is what makes the static_cast below valid.
    if (!resource || !resource->is_alive() ||
        !unit_system_t::inherits_from(resource->get_descriptor(), &model_desc_u::unit_descriptor))
        return nullptr;
    return static_cast<model_desc_u*>(resource);
}

// Appends the positions of the locators <prefix>0 .. <prefix>5 that the template has.
// False when the list cannot grow.
bool append_wheel_locators(array_dyn_t<vec3>& positions, const model_template_u* model_template, const char* prefix)
{
    // Gaps in the numbering are skipped: locators 0, 2 and 3 give three positions in a row.
    // Entries already in the list stay in front and count in the callers' checks.
    for (int i = 0; i < WHEEL_LOCATOR_COUNT; ++i) {
        // The longest name built here is "wheel_r_5", 9 characters and the terminator, so 16
        // leaves room; a longer prefix must still fit.
        char locator[16];
        snprintf(locator, sizeof locator, "%s%d", prefix, i);
        vec3 position;
        // A missing locator is no failure, as the append is then not tried; only a refused append
        // ends the search, and positions added before it stay.
        if (find_locator_position(&position, model_template, locator) && !positions.append(position))
            return false;
    }
    return true;
}

}  // namespace

owner_ptr_ret_t<model_template_u> vehicle_model_template(unit_base_t* resource)
{
    model_desc_u* descriptor = model_of(resource);
    return descriptor ? descriptor->create_template() : nullptr;
}

bool find_locator_position(vec3* out, const model_template_u* model_template, const char* locator_name)
{
    const model_geom_u* geometry = model_template ? model_template->get_geom() : nullptr;
    if (!geometry)
        return false;
    // A negative index means not found, so it is tested before the cast to unsigned. `out` is
    // written only after both lookups succeed, which lets callers load a default first.
    const int locator = geometry->find_locator(locator_name);
    float placement[8];
    if (locator < 0 || !geometry->get_locator_placement(unsigned(locator), placement))
        return false;
    *out = vec3(placement[0], placement[1], placement[2]);
    return true;
}

void base_vehicle_data_u::release_models()
{
    // The fields are found by name in the base class's table, because a derived table does not
    // list them. Renaming one of these attributes without changing this list would skip it
    // silently and leave its model in place.
    for (const char* field : {"model", "collision", "rwheel_model"})
        if (const unit_attribute_t* attr = own_attribute(base_vehicle_data_u::unit_attributes, field))
            set_value(attr, nullptr);
}

owner_ptr_ret_t<model_template_u> base_vehicle_data_u::make_body_template() const
{
    return vehicle_model_template(model);
}

void base_vehicle_data_u::setup()
{
    // Only the first missing model is reported, in the order body, rear wheel, collision. Each
    // text is used as a format string and must keep exactly one %s for the name.
    const char* missing = !model ? "No base model found: %s"
                          : !rwheel_model ? "No rwheel model found: %s"
                          : !collision ? "No collision found: %s"
                                       : nullptr;
    if (missing) {
        error(missing, name.c_str());
        release_models();
        return;
    }
    // A virtual call: for a truck or trailer it enters the derived override, which itself runs the
    // base step.
    read_model_locators();
}

void base_vehicle_data_u::read_model_locators()
{
    owner_ptr_t<model_template_u> body(make_body_template());
    if (!body) {
        release_models();
        return;
    }
    if (!append_wheel_locators(rwheel_positions, body.get(), "wheel_r_")) {
        release_models();
        error("No room for the rear wheels of model %s.", name.c_str());
        return;
    }
    const size_t rear = rwheel_positions.count();
    // Four locators pass both checks, one fails here and three fail the odd test below.
    if (rear < 2) {
        release_models();
        error("Not enough (%zu) rear wheels in model %s.", rear, name.c_str());
        return;
    }
    if (rear % 2 != 0) {
        release_models();
        error("Odd number (%zu) of rear wheels in model %s.", rear, name.c_str());
        return;
    }
    // The model decides the hook point; a value from the file never survives.
    vec3 hook = DEFAULT_HOOK_POSITION;
    // The result can be ignored: without the locator, `hook` keeps the default.
    find_locator_position(&hook, body.get(), "hook_t");
    thook_position = hook;

    owner_ptr_t<model_template_u> wheel(vehicle_model_template(rwheel_model));
    vec3 bb;
    // The z of "bb" is taken as the radius, so z = 0.5 gives 0.5; zero, negative, infinite and NaN
    // values are refused.
    if (find_locator_position(&bb, wheel.get(), "bb") && std::isfinite(bb.z) && bb.z > 0.0f) {
        wheel_radius = bb.z;
        return;
    }
    release_models();
    // Looked up again only to choose the message: a locator with z = 0 is reported with its value,
    // an absent one as missing.
    if (wheel && find_locator_position(&bb, wheel.get(), "bb"))
        error("The bb bone of the wheel of %s gives the radius %g; a wheel needs one above 0.", name.c_str(),
              double(bb.z));
    else
        error("Missing bb bone in wheel. Model: %s.", name.c_str());
}

void driveable_vehicle_data_u::setup()
{
    base_vehicle_data_u::setup();
    // Tested even when the base set-up failed, so one definition can report two problems.
    if (!fwheel_model) {
        release_models();
        error("Unable to load front wheel model for vehicle: %s", name.c_str());
    }
}

void driveable_vehicle_data_u::read_model_locators()
{
    base_vehicle_data_u::read_model_locators();
    // The base step returns nothing; an emptied `model` is the sign that it failed, and the front
    // wheels are then not read.
    if (!model)
        return;
    owner_ptr_t<model_template_u> body(make_body_template());
    if (!body) {
        release_models();
        return;
    }
    // Without the locator `driver_pos` keeps the value it had, for instance one given as an
    // attribute.
    find_locator_position(&driver_pos, body.get(), "driver");
    if (!append_wheel_locators(fwheel_positions, body.get(), "wheel_f_")) {
        release_models();
        error("No room for the front wheels of model %s.", name.c_str());
        return;
    }
    const size_t front = fwheel_positions.count();
    // The same rule as for the rear wheels; failing it empties the models even though the base
    // step succeeded.
    if (front < 2) {
        release_models();
        error("Not enough (%zu) front wheels in model %s.", front, name.c_str());
    } else if (front % 2 != 0) {
        release_models();
        error("Odd number (%zu) of front wheels in model %s.", front, name.c_str());
    }
}

void trailer_vehicle_data_u::read_model_locators()
{
    // Made before the base step, which may drop the body model.
    owner_ptr_t<model_template_u> body(make_body_template());
    base_vehicle_data_u::read_model_locators();
    // An empty `body` also ends here, since the lookup returns false without a template. The hook
    // is looked for even after a failed base step, so both problems can be reported.
    if (!find_locator_position(&hook, body.get(), "hook")) {
        release_models();
        error("Missing hook locator in model %s.", name.c_str());
    }
}

}  // namespace morva
