// interior definitions: the attribute table and the value ranges computed after loading
#include "game/vehicle/interior_data.h"

#include "game/models/model_anim.h"
#include "game/models/model_desc.h"

namespace morva {

namespace {

// Describes to the unit system which attributes an interior definition has, and derives the value
// ranges once a definition is loaded. The table ties each attribute name to a member of the class
// and, for resources, to the unit class the reference must belong to. Loading fills the members,
// then _call_post_load lets the base class finish and calls compute_ranges, which writes the
// ranges array from the min and max members. The array is derived data: it is right only after
// that call, and goes stale if a min or max is changed later.
const unit_attr_t<UA_RESOURCE> model_domain = {{&model_desc_u::unit_descriptor, 0}};
// One domain serves the gauge, loop and button animations alike, so a change here affects every
// animation attribute in the table.
const unit_attr_t<UA_RESOURCE> animation_domain = {{&model_anim_u::unit_descriptor, 0}};

}  // namespace

// Two members are left out of the table on purpose of their role: loop_1_anim, which stays null
// unless code sets it, and ranges, which is computed. A new min and max pair needs its two entries
// here, its members in the class, an index in interior_range_t and a line in compute_ranges.
MV_UNIT_DEFINE(interior_data_u,
               MV_ATTR(model, UA_RESOURCE, &model_domain),
               MV_ATTR(animated_model, UA_RESOURCE, &model_domain),
               MV_ATTR(variant, UA_TOKEN, nullptr),
               MV_ATTR(look, UA_TOKEN, nullptr),
               MV_ATTR(wheel_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(wiper_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(blinker_right_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(oil_psi_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(water_temp_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(battery_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(pyrometer_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(tachometer_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(speedometer_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(air_psi_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(fuel_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(generic_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(clock_big_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(clock_small_anim, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_left_blinker, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_right_blinker, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_water_temp, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_lights, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_high_beam_lights, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_low_air_psi, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_battery_warning, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_low_fuel, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_jakebrake, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_parking_brake, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_abs, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_bbw, UA_RESOURCE, &animation_domain),
               MV_ATTR(button_avi, UA_RESOURCE, &animation_domain),
               MV_ATTR(glass, UA_TEXT, nullptr),
               MV_ATTR(left_wiper_bone, UA_TEXT, nullptr),
               MV_ATTR(right_wiper_bone, UA_TEXT, nullptr),
               MV_ATTR(left_pane_data, UA_VEC3, nullptr),
               MV_ATTR(right_pane_data, UA_VEC3, nullptr),
               MV_ATTR(wiper_angle_limits, UA_VEC2, nullptr),
               MV_ATTR(glass_angle, UA_REAL, nullptr),
               MV_ATTR(wheel_anim_min, UA_REAL, nullptr),
               MV_ATTR(wheel_anim_max, UA_REAL, nullptr),
               MV_ATTR(wiper_anim_min, UA_REAL, nullptr),
               MV_ATTR(wiper_anim_max, UA_REAL, nullptr),
               MV_ATTR(oil_psi_anim_min, UA_REAL, nullptr),
               MV_ATTR(oil_psi_anim_max, UA_REAL, nullptr),
               MV_ATTR(water_temp_anim_min, UA_REAL, nullptr),
               MV_ATTR(water_temp_anim_max, UA_REAL, nullptr),
               MV_ATTR(battery_anim_min, UA_REAL, nullptr),
               MV_ATTR(battery_anim_max, UA_REAL, nullptr),
               MV_ATTR(pyrometer_anim_min, UA_REAL, nullptr),
               MV_ATTR(pyrometer_anim_max, UA_REAL, nullptr),
               MV_ATTR(tachometer_anim_min, UA_REAL, nullptr),
               MV_ATTR(tachometer_anim_max, UA_REAL, nullptr),
               MV_ATTR(speedometer_anim_min, UA_REAL, nullptr),
               MV_ATTR(speedometer_anim_max, UA_REAL, nullptr),
               MV_ATTR(air_psi_anim_min, UA_REAL, nullptr),
               MV_ATTR(air_psi_anim_max, UA_REAL, nullptr),
               MV_ATTR(fuel_anim_min, UA_REAL, nullptr),
               MV_ATTR(fuel_anim_max, UA_REAL, nullptr),
               MV_ATTR(generic_anim_min, UA_REAL, nullptr),
               MV_ATTR(generic_anim_max, UA_REAL, nullptr),
               MV_ATTR(clock_big_anim_min, UA_REAL, nullptr),
               MV_ATTR(clock_big_anim_max, UA_REAL, nullptr),
               MV_ATTR(clock_small_anim_min, UA_REAL, nullptr),
               MV_ATTR(clock_small_anim_max, UA_REAL, nullptr))

bool interior_data_u::_call_post_load()
{
    // When the base step fails the ranges are not computed and the failure is passed on, so they
    // keep their initial zeros on a first load.
    if (!unit_t::_call_post_load())
        return false;
    // This has to come after loading has filled the min and max members, since the ranges are
    // plain copies of their differences.
    compute_ranges();
    return true;
}

// Can be called again at any time: each entry is overwritten from the current members and nothing
// is accumulated.
void interior_data_u::compute_ranges()
{
    // The difference is signed and is not checked. A pair of 20 and 120 gives 100, a reversed pair
    // of 1 and 0 gives -1, and an equal pair gives 0, which code dividing by a range must allow
    // for.
    ranges[INTERIOR_RANGE_WHEEL] = wheel_anim_max - wheel_anim_min;
    ranges[INTERIOR_RANGE_WIPER] = wiper_anim_max - wiper_anim_min;
    ranges[INTERIOR_RANGE_OIL_PSI] = oil_psi_anim_max - oil_psi_anim_min;
    ranges[INTERIOR_RANGE_WATER_TEMP] = water_temp_anim_max - water_temp_anim_min;
    ranges[INTERIOR_RANGE_BATTERY] = battery_anim_max - battery_anim_min;
    ranges[INTERIOR_RANGE_PYROMETER] = pyrometer_anim_max - pyrometer_anim_min;
    ranges[INTERIOR_RANGE_TACHOMETER] = tachometer_anim_max - tachometer_anim_min;
    ranges[INTERIOR_RANGE_SPEEDOMETER] = speedometer_anim_max - speedometer_anim_min;
    ranges[INTERIOR_RANGE_AIR_PSI] = air_psi_anim_max - air_psi_anim_min;
    ranges[INTERIOR_RANGE_FUEL] = fuel_anim_max - fuel_anim_min;
    ranges[INTERIOR_RANGE_GENERIC] = generic_anim_max - generic_anim_min;
    // With the class defaults the big clock spans 60 - 0 = 60 and the small one 12 - 0 = 12, while
    // the other pairs span 1.
    ranges[INTERIOR_RANGE_CLOCK_BIG] = clock_big_anim_max - clock_big_anim_min;
    ranges[INTERIOR_RANGE_CLOCK_SMALL] = clock_small_anim_max - clock_small_anim_min;
}

}  // namespace morva
