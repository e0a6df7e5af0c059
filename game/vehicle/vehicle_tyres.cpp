// tyre model: the magic formula, its coefficients from a tyre set and the wheel load, the force limits and the surface grip
#include <cmath>

#include "game/vehicle/physics_vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// The entries of a tyre set the model reads: a[0] to a[6].
constexpr unsigned TYRE_COEFFICIENTS = 7;

}  // namespace

// The sine keeps the result within ±D, and x = 0 gives 0. Near 0 the slope is B × C × D, while C
// and E shape the curve around and beyond its peak. The drivetrain passes slip in percent, so x
// runs from -100 to 100 there.
float pacejka_magic_formula(float x, float B, float C, float D, float E)
{
    const float bx = B * x;
    return D * std::sin(C * std::atan(bx - E * (bx - std::atan(bx))));
}

// A set that is returned has at least seven entries, so tyre_coefficients can read a[0] to a[6]
// without checking. Missing tyres, a missing set, a unit of another class and a short set all give
// null.
const pacejka_data_u* physics_vehicle_u::tyre_set(bool lateral) const
{
    const vehicle_wheel_accessory_u* tyres = wheels.get();
    if (!tyres)
        return nullptr;
    unit_base_t* set = lateral ? tyres->pacejka_lateral.get() : tyres->pacejka_longitudinal.get();
    if (!set || !unit_system_t::inherits_from(set->get_descriptor(), &pacejka_data_u::unit_descriptor))
        return nullptr;
    const pacejka_data_u* data = static_cast<const pacejka_data_u*>(set);
    return data->a.count() >= TYRE_COEFFICIENTS ? data : nullptr;
}

// fz is the wheel load in thousands, as the drivetrain passes load × 0.001. The wheel index is not
// checked and must be valid. Besides the coefficients, the call stores the wheel's force limit,
// which the caller uses afterwards.
bool physics_vehicle_u::tyre_coefficients(bool lateral, unsigned wheel, float fz, float* B, float* C, float* D,
                                          float* E)
{
    float& limit = lateral ? lateral_limit[wheel] : longitudinal_limit[wheel];
    const pacejka_data_u* set = tyre_set(lateral);
    if (!set) {
        // Without a usable set the tyre gives no force and has no limit.
        limit = 0.0f;
        *B = *C = *D = *E = 0.0f;
        return false;
    }
    const array_dyn_t<float>& a = set->a;
    *C = a[4];
    *D = a[0] * fz + a[1];
    // 0.0024525 is 0.25 × 9.81 × 0.001, a quarter of the vehicle's weight in thousands;
    // compute_wheel_forces multiplies the limit by 1000 again.
    limit = *D * mass * 0.0024525f;
    *E = a[5] * fz + a[6];
    // Both values are divisors in the formula for B, so a zero in either must end here.
    const float cd = *C * *D;
    if (cd == 0.0f || a[3] == 0.0f) {
        // This runs per wheel and step, so the flag keeps the log from filling up. Both directions
        // share it: only the first degenerate set is reported.
        if (!m_reported_degenerate) {
            m_reported_degenerate = true;
            string_dyn_t<> set_name;
            set->get_name(&set_name);
            warning("[phys] The tyre set '%s' of the vehicle '%s' gives C x D = %g and a[3] = %g: that force is 0.",
                    set_name.c_str(), definition ? definition->name.c_str() : "", double(cd), double(a[3]));
        }
        *B = 0.0f;
        return false;
    }
    *B = a[2] * std::sin(2.0f * std::atan(fz / a[3])) / cd;
    return true;
}

// Every wheel gets the same share, so the index is unused. The load is 0 only when both rear
// wheels, 2 and 3, are off the ground. A mass of 8000 with a wheel mass of 50 gives 2050 × 9.81 =
// 20110.5.
float physics_vehicle_u::get_wheel_load(unsigned) const
{
    if (!wheel_contact[2] && !wheel_contact[3])
        return 0.0f;
    const float wheel_mass = definition ? definition->wheel_mass : 0.0f;
    return (mass * 0.25f + wheel_mass) * 9.81f;
}

void physics_vehicle_u::update_surface_factors()
{
    switch (surface_group) {
    case 15:
        surface_grip = 0.8f;
        surface_rear_grip = 0.7f;
        break;
    case 16:
    case 18:
    case 19:
        surface_grip = 0.8f;
        surface_rear_grip = 0.8f;
        break;
    case 17:
        surface_grip = 0.8f;
        surface_rear_grip = 0.6f;
        break;
    // Any other group restores full grip, so a reduced factor does not outlast the surface that
    // caused it.
    default:
        surface_grip = 1.0f;
        surface_rear_grip = 1.0f;
        break;
    }
}

}  // namespace morva
