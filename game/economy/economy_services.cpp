// economy services: cities and routes, the job reward, accessory choice and new and used vehicles
#include "game/economy/economy_services.h"

#include <cmath>

#include "game/economy/company.h"
#include "game/economy/economy_world.h"
#include "game/management/item/item_data.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "game/economy/economy_units.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// Computes distances, routes, travel times and rewards for the career, and assembles new and used
// vehicles from accessory templates. The route functions build on each other: distance gives route
// length, which gives ticks, and the overloads taking names turn them into tokens first. Both
// vehicle builders create a bare vehicle of a definition, then add clones of templates that suit
// the definition's name suffix. New vehicles take the first suitable template and used ones a
// random one, so the order of the templates matters for new vehicles.
constexpr double REWARD_FACTOR = 18.0;
constexpr uint32_t ADDON_TYPE_PART = 3;  // an add-on that needs a part of the model
constexpr float USED_WEAR_SPREAD = 0.1f;
constexpr float USED_FUEL = 0.6f;
constexpr uint32_t USED_ODOMETER_BASE = 80000;
constexpr uint32_t USED_ODOMETER_SPREAD = 100000;

// Converting a double outside the range of uint32_t is undefined, so both ends are cut off before
// the cast. The negated test also sends NaN to 0.
uint32_t limit_u32(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(value);
}

// Text that can't be made into a token gives 0.
token_t token_of(const char* text)
{
    token_t token = 0;
    return string_to_token(&token, string(text)) ? token : 0;
}

// An accessory with an empty list of suitable vehicles suits none; "all" has to be listed
// explicitly.
bool suits(const vehicle_accessory_u& accessory, token_t vehicle, token_t all)
{
    for (unsigned i = 0; i < accessory.suitable_vehicles.count(); ++i)
        if (accessory.suitable_vehicles[i] == all || accessory.suitable_vehicles[i] == vehicle)
            return true;
    return false;
}

owner_ptr_ret_t<vehicle_accessory_u> clone_of(vehicle_accessory_u* accessory)
{
    return owner_ptr_ret_t<vehicle_accessory_u>(accessory ? static_cast<vehicle_accessory_u*>(accessory->clone())
                                                          : nullptr);
}

// Appends the accessory (owned by the vehicle from now on); a null one is skipped.
void fit(vehicle_u* vehicle, owner_ptr_ret_t<vehicle_accessory_u> accessory)
{
    if (!accessory.get() || !vehicle->accessories.resize(vehicle->accessories.count() + 1))
        return;
    // When the link can't be set, the slot just added is removed again, so the list keeps no empty
    // entry.
    if (!vehicle->accessories.last().set(accessory.take()))
        vehicle->accessories.resize(vehicle->accessories.count() - 1);
}

// The body model's descriptor of a vehicle, with its geometry, or null.
model_desc_u* model_of(const unit_base_t* definition)
{
    // The const_cast is needed only because the checked cast takes a mutable unit.
    const base_vehicle_data_u* data =
        economy_unit_as<base_vehicle_data_u>(const_cast<unit_base_t*>(definition));
    model_desc_u* model = data ? economy_unit_as<model_desc_u>(data->model) : nullptr;
    // Callers read looks and parts from the model, so one whose geometry can't be ensured counts
    // as no model.
    return model && model->ensure_geometry() ? model : nullptr;
}

// Both vehicle builders walk this table, so its order is the order in which parts enter a
// vehicle's accessory list.
const unit_descriptor_t* const PART_CLASSES[] = {
    &vehicle_engine_accessory_u::unit_descriptor, &vehicle_transmission_accessory_u::unit_descriptor,
    &vehicle_brakes_accessory_u::unit_descriptor, &vehicle_wheel_accessory_u::unit_descriptor,
    &vehicle_hood_accessory_u::unit_descriptor,
};

owner_ptr_ret_t<vehicle_u> new_vehicle_of(unit_base_t* definition)
{
    if (!definition)
        return owner_ptr_ret_t<vehicle_u>(nullptr);
    // The vehicle is created in the same unit system as its definition.
    vehicle_u* vehicle = static_cast<vehicle_u*>(definition->get_system()->create_unit(vehicle_u::unit_descriptor));
    if (vehicle)
        vehicle->permanent_vehicle_data.set(definition);
    return owner_ptr_ret_t<vehicle_u>(vehicle);
}

}  // namespace

city_data_u* find_city_by_name(const char* name)
{
    string_dyn_t<> unit_name;
    unit_name.printf("city.%s", name ? name : "");
    return economy_unit_as<city_data_u>(unit_system_t::find_unit(unit_name));
}

city_data_u* find_city_by_token(token_t token)
{
    string_dyn_t<> text;
    token_to_string(&text, token);
    return find_city_by_name(text.c_str());
}

uint32_t city_distance(const economy_world_t* world, token_t a, token_t b)
{
    vec3 pa, pb;
    if (!world || !world->get_city_position(a, &pa) || !world->get_city_position(b, &pb))
        return 0;
    const double dx = double(pa.x) - pb.x, dy = double(pa.y) - pb.y, dz = double(pa.z) - pb.z;
    // Metres become whole kilometres, rounded down: offsets of 3,000 and 4,500 m give about 5,408
    // m, so 5. Cities less than a kilometre apart therefore give 0, just like an unknown position.
    return limit_u32(std::trunc(std::sqrt(dx * dx + dy * dy + dz * dz) * 0.001));
}

uint32_t city_distance(const economy_world_t* world, const char* a, const char* b)
{
    return city_distance(world, token_of(a), token_of(b));
}

uint32_t city_route_length(const economy_world_t* world, token_t a, token_t b)
{
    // 250 km give 9,000 route units. The product is formed in double, so it can't wrap before it
    // is limited.
    return limit_u32(double(city_distance(world, a, b)) * ROUTE_UNITS_PER_KM);
}

uint32_t city_route_length(const economy_world_t* world, const char* a, const char* b)
{
    return city_route_length(world, token_of(a), token_of(b));
}

uint32_t city_travel_ticks(const economy_world_t* world, token_t a, token_t b, uint32_t speed)
{
    if (speed == 0)
        return 0;
    // The division drops the remainder before the multiplication: 9,000 units at speed 2,000 make
    // 4 hours, so 7,200 ticks. A route shorter than the speed takes 0 ticks.
    return limit_u32(double(city_route_length(world, a, b) / speed) * TICKS_PER_HOUR);
}

uint32_t city_travel_ticks(const economy_world_t* world, const char* a, const char* b, uint32_t speed)
{
    return city_travel_ticks(world, token_of(a), token_of(b), speed);
}

uint32_t job_reward(uint32_t route, const cargo_permanent_u* cargo)
{
    if (!cargo)
        return 0;
    // A route of 9,000 with a coefficient of 1.5 pays 243,000. A negative coefficient ends at 0
    // through the limit.
    return limit_u32(std::trunc(double(route) * double(cargo->price_coef) * REWARD_FACTOR));
}

// --- accessories -------------------------------------------------------------

void collect_suitable_accessories(ref_array_t<vehicle_accessory_u>* list, const ref_array_t<vehicle_accessory_u>& templates,
                                  token_t vehicle, const unit_descriptor_t& type, bool allow_type3)
{
    const token_t all = token_of("all");
    for (unsigned i = 0; i < templates.count(); ++i) {
        vehicle_accessory_u* accessory = templates.get(i);
        // The class test comes first; passing a base class as the type lets its derived
        // accessories through as well.
        if (!accessory || !unit_system_t::inherits_from(accessory->get_descriptor(), &type))
            continue;
        if (!suits(*accessory, vehicle, all))
            continue;
        const vehicle_addon_accessory_u* addon = economy_unit_as<vehicle_addon_accessory_u>(accessory);
        // Only add-ons are subject to this test. Whether such a part exists on the vehicle's model
        // is not checked here; addon_fits does that.
        if (addon && addon->addon_type == ADDON_TYPE_PART && !allow_type3)
            continue;
        append_link(*list, accessory);
    }
}

owner_ptr_ret_t<vehicle_accessory_u> pick_random_accessory(const ref_array_t<vehicle_accessory_u>& templates,
                                                          token_t vehicle, const unit_descriptor_t& type)
{
    ref_array_t<vehicle_accessory_u> suitable;
    collect_suitable_accessories(&suitable, templates, vehicle, type, false);
    // An empty list must leave here, since a random pick over 0 entries still answers index 0.
    if (suitable.count() == 0)
        return owner_ptr_ret_t<vehicle_accessory_u>(nullptr);
    // The vehicle gets its own clone, so wear written to it later does not reach the shared
    // template.
    return clone_of(suitable.get(v_rand_u(suitable.count())));
}

owner_ptr_ret_t<vehicle_accessory_u> pick_first_accessory(const ref_array_t<vehicle_accessory_u>& templates,
                                                         token_t vehicle, const unit_descriptor_t& type)
{
    ref_array_t<vehicle_accessory_u> suitable;
    collect_suitable_accessories(&suitable, templates, vehicle, type, false);
    return clone_of(suitable.count() ? suitable.get(0) : nullptr);
}

bool addon_fits(const vehicle_u* vehicle, const vehicle_accessory_u* accessory)
{
    const vehicle_addon_accessory_u* addon =
        economy_unit_as<vehicle_addon_accessory_u>(const_cast<vehicle_accessory_u*>(accessory));
    if (!addon)
        return false;
    if (addon->addon_type != ADDON_TYPE_PART)
        return true;
    // The model is needed only for add-ons tied to a part, so other types are accepted even
    // without a vehicle or a loaded geometry.
    model_desc_u* model = vehicle ? model_of(vehicle->permanent_vehicle_data.get()) : nullptr;
    const model_geom_u* geometry = model ? model->get_geometry() : nullptr;
    if (!geometry)
        return false;
    for (uint32_t i = 0; i < model->get_part_count(); ++i)
        if (geometry->get_part_token(i) == addon->part_name)
            return true;
    return false;
}

// --- vehicles ----------------------------------------------------------------

owner_ptr_ret_t<vehicle_u> create_new_vehicle(unit_base_t* definition, const ref_array_t<vehicle_accessory_u>& templates)
{
    owner_ptr_ret_t<vehicle_u> made = new_vehicle_of(definition);
    vehicle_u* vehicle = made.get();
    if (!vehicle)
        return made;
    // The suffix of the definition's name is the token matched against each template's suitable
    // vehicles.
    const token_t token = definition->get_name_suffix();
    // A class without a suitable template yields null, which fit skips, so the vehicle may come
    // out without that part.
    for (const unit_descriptor_t* type : PART_CLASSES)
        fit(vehicle, pick_first_accessory(templates, token, *type));
    vehicle->look = vehicle->variant = token_of("default");
    vehicle->fuel = 1.0f;
    return made;
}

owner_ptr_ret_t<vehicle_u> create_used_truck(unit_base_t* definition, float wear,
                                             const ref_array_t<vehicle_accessory_u>& templates,
                                             const economy_world_t* world)
{
    owner_ptr_ret_t<vehicle_u> made = new_vehicle_of(definition);
    vehicle_u* vehicle = made.get();
    if (!vehicle)
        return made;
    const token_t token = definition->get_name_suffix();
    for (const unit_descriptor_t* type : PART_CLASSES)
        fit(vehicle, pick_random_accessory(templates, token, *type));
    fit(vehicle, pick_random_accessory(templates, token, vehicle_addon_accessory_u::unit_descriptor));
    // Runs after all fitting, so an add-on that is a complex accessory is worn too.
    for (unsigned i = 0; i < vehicle->accessories.count(); ++i) {
        if (auto* part = economy_unit_as<vehicle_complex_accessory_u>(vehicle->accessories.get(i))) {
            // Each part draws its own extra wear. With wear 0.95 and a draw of 0.8 the sum is
            // 1.03, which is held at 1.
            const float worn = wear + v_rand() * USED_WEAR_SPREAD;
            part->wear = worn < 1.0f ? worn : 1.0f;
        }
    }
    vehicle->variant = token_of("default");
    // Without a model or looks, the look stays as the new vehicle had it, since only the variant
    // is set to "default" here.
    if (model_desc_u* model = model_of(definition); model && model->get_look_count())
        vehicle->look = model->get_look_token(int(v_rand_u(model->get_look_count())));
    vehicle->fuel = USED_FUEL;
    vehicle->odometer = USED_ODOMETER_BASE + v_rand_u(USED_ODOMETER_SPREAD);
    const unsigned colours = world ? world->traffic_colour_count() : 0;
    float rgba[4];
    // The array has no initial values, so it is packed only after the world reports that it filled
    // it.
    if (colours && world->traffic_colour(v_rand_u(colours), rgba))
        vehicle->color = pack_colour(rgba);
    return made;
}

uint32_t pack_colour(const float rgba[4])
{
    uint32_t word = 0;
    for (unsigned i = 0; i < 4; ++i) {
        // Adding 0.5 before the floor rounds to nearest: 0.5 × 255 is 127.5 and becomes 128.
        const double c = std::floor(double(rgba[i]) * 255.0 + 0.5);
        // Limits the channel before the cast, so that it can't spill into its neighbour's byte;
        // NaN becomes 0.
        const uint32_t channel = !(c > 0.0) ? 0 : c >= 255.0 ? 255 : uint32_t(c);
        // Channel i takes byte i: opaque red (1, 0, 0, 1) packs to 0xFF0000FF.
        word |= channel << (8 * i);
    }
    return word;
}

}  // namespace morva
