// interior definitions: the cabin models of a truck type, the animations of its gauges, lamps and loops, its glass file and windshield panes
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// The pairs of value ranges of an interior definition, in the order of the ranges array.
enum interior_range_t : unsigned {
    INTERIOR_RANGE_WHEEL = 0,
    INTERIOR_RANGE_WIPER = 1,
    INTERIOR_RANGE_OIL_PSI = 2,
    INTERIOR_RANGE_WATER_TEMP = 3,
    INTERIOR_RANGE_BATTERY = 4,
    INTERIOR_RANGE_PYROMETER = 5,
    INTERIOR_RANGE_TACHOMETER = 6,
    INTERIOR_RANGE_SPEEDOMETER = 7,
    INTERIOR_RANGE_AIR_PSI = 8,
    INTERIOR_RANGE_FUEL = 9,
    INTERIOR_RANGE_GENERIC = 10,
    INTERIOR_RANGE_CLOCK_BIG = 11,
    INTERIOR_RANGE_CLOCK_SMALL = 12,
    INTERIOR_RANGES = 13,
};

// The interior of a truck type (read from "/vehicle/interior/interior_storage.vkt"): a
// static cabin model and an animated one carrying the gauge needles, lamps, wipers and
// blinker, each animation's value range, the glass file and the two windshield panes
// the drops fall on. After loading, every range is its max minus its min.
class interior_data_u : public unit_t {
    MV_UNIT_CLASS(interior_data_u, unit_t)
public:
    // The base post-load, then compute_ranges.
    bool _call_post_load() override;
    // range := max - min for each of the thirteen pairs.
    void compute_ranges();

    unit_base_t* model = nullptr;
    unit_base_t* animated_model = nullptr;
    uint64_t variant = 0;
    uint64_t look = 0;
    unit_base_t* wheel_anim = nullptr;
    unit_base_t* wiper_anim = nullptr;
    unit_base_t* blinker_right_anim = nullptr;
    unit_base_t* oil_psi_anim = nullptr;
    unit_base_t* water_temp_anim = nullptr;
    unit_base_t* battery_anim = nullptr;
    unit_base_t* pyrometer_anim = nullptr;
    unit_base_t* tachometer_anim = nullptr;
    unit_base_t* speedometer_anim = nullptr;
    unit_base_t* air_psi_anim = nullptr;
    unit_base_t* fuel_anim = nullptr;
    unit_base_t* generic_anim = nullptr;
    unit_base_t* clock_big_anim = nullptr;
    unit_base_t* clock_small_anim = nullptr;
    unit_base_t* button_left_blinker = nullptr;
    unit_base_t* button_right_blinker = nullptr;
    unit_base_t* button_water_temp = nullptr;
    unit_base_t* button_lights = nullptr;
    unit_base_t* button_high_beam_lights = nullptr;
    unit_base_t* button_low_air_psi = nullptr;
    unit_base_t* button_battery_warning = nullptr;
    unit_base_t* button_low_fuel = nullptr;
    unit_base_t* button_jakebrake = nullptr;
    unit_base_t* button_parking_brake = nullptr;
    unit_base_t* button_abs = nullptr;
    unit_base_t* button_bbw = nullptr;
    unit_base_t* button_avi = nullptr;
    // Loop 1's animation, which no file sets.
    unit_base_t* loop_1_anim = nullptr;
    string_dyn_t<> glass;
    string_dyn_t<> left_wiper_bone;
    string_dyn_t<> right_wiper_bone;
    vec3 left_pane_data{0.0f, 0.0f, 0.0f};
    vec3 right_pane_data{0.0f, 0.0f, 0.0f};
    vec2 wiper_angle_limits{0.0f, 0.0f};
    float glass_angle = 0.0f;
    float wheel_anim_min = 0.0f;
    float wheel_anim_max = 1.0f;
    float wiper_anim_min = 0.0f;
    float wiper_anim_max = 1.0f;
    float oil_psi_anim_min = 0.0f;
    float oil_psi_anim_max = 1.0f;
    float water_temp_anim_min = 0.0f;
    float water_temp_anim_max = 1.0f;
    float battery_anim_min = 0.0f;
    float battery_anim_max = 1.0f;
    float pyrometer_anim_min = 0.0f;
    float pyrometer_anim_max = 1.0f;
    float tachometer_anim_min = 0.0f;
    float tachometer_anim_max = 1.0f;
    float speedometer_anim_min = 0.0f;
    float speedometer_anim_max = 1.0f;
    float air_psi_anim_min = 0.0f;
    float air_psi_anim_max = 1.0f;
    float fuel_anim_min = 0.0f;
    float fuel_anim_max = 1.0f;
    float generic_anim_min = 0.0f;
    float generic_anim_max = 1.0f;
    float clock_big_anim_min = 0.0f;
    float clock_big_anim_max = 60.0f;
    float clock_small_anim_min = 0.0f;
    float clock_small_anim_max = 12.0f;
    // max - min of each pair, by interior_range_t.
    float ranges[INTERIOR_RANGES] = {};
};

}  // namespace morva
