// economy services: cities and routes, the job reward, random drivers, accessory choice and new and used vehicles
#pragma once
#include <cstdint>

#include "mvcore/strings/token.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class cargo_permanent_u;
class city_data_u;
class economy_u;
class economy_world_t;
class vehicle_accessory_u;
class vehicle_u;

// Route units per whole kilometre between two cities, and ticks per game hour.
constexpr uint32_t ROUTE_UNITS_PER_KM = 36;
constexpr uint32_t TICKS_PER_HOUR = 1800;

// The city unit "city." + name (or the token's text), or null.
city_data_u* find_city_by_name(const char* name);
city_data_u* find_city_by_token(token_t token);

// The whole kilometres between the map items of two cities (by token or by name), 0 when
// the world does not know either position.
uint32_t city_distance(const economy_world_t* world, token_t a, token_t b);
uint32_t city_distance(const economy_world_t* world, const char* a, const char* b);
// city_distance × 36, limited to u32.
uint32_t city_route_length(const economy_world_t* world, token_t a, token_t b);
uint32_t city_route_length(const economy_world_t* world, const char* a, const char* b);
// (route / speed, integer division) × 1,800: the trip's ticks at speed route units per
// game hour; 0 for a speed of 0.
uint32_t city_travel_ticks(const economy_world_t* world, token_t a, token_t b, uint32_t speed);
uint32_t city_travel_ticks(const economy_world_t* world, const char* a, const char* b, uint32_t speed);
// trunc(route × the cargo's price coefficient × 18), in double, limited to u32; 0 without a cargo.
uint32_t job_reward(uint32_t route, const cargo_permanent_u* cargo);

// Appends (counted links) every template of the class, or derived from it, that suits the
// vehicle token ("all" or the token); add-ons of type 3 only when allowed.
void collect_suitable_accessories(ref_array_t<vehicle_accessory_u>* list, const ref_array_t<vehicle_accessory_u>& templates,
                                  token_t vehicle, const unit_descriptor_t& type, bool allow_type3);
// A clone of a random suitable template (type 3 add-ons left out), or null.
owner_ptr_ret_t<vehicle_accessory_u> pick_random_accessory(const ref_array_t<vehicle_accessory_u>& templates,
                                                          token_t vehicle, const unit_descriptor_t& type);
// A clone of the first suitable template, or null.
owner_ptr_ret_t<vehicle_accessory_u> pick_first_accessory(const ref_array_t<vehicle_accessory_u>& templates,
                                                         token_t vehicle, const unit_descriptor_t& type);
// Whether the add-on fits the vehicle: false for anything but an add-on; true for types
// other than 3; type 3 only when its part is one of the parts of the vehicle's model.
bool addon_fits(const vehicle_u* vehicle, const vehicle_accessory_u* accessory);

// A new vehicle of the definition with the first suitable engine, transmission, brakes,
// wheels and hood, the looks "default" and a full tank. Null without a definition.
owner_ptr_ret_t<vehicle_u> create_new_vehicle(unit_base_t* definition, const ref_array_t<vehicle_accessory_u>& templates);
// A used truck: random suitable parts (engine, transmission, brakes, wheels, hood, add-on),
// each complex part worn min(1, wear + up to 0.1), a random look of the model, 60 % fuel,
// 80,000 to 179,999 km and a colour of traffic's table.
owner_ptr_ret_t<vehicle_u> create_used_truck(unit_base_t* definition, float wear,
                                             const ref_array_t<vehicle_accessory_u>& templates,
                                             const economy_world_t* world);
// Red, green, blue and alpha (0 to 1) packed into a colour word, red in the lowest byte:
// each channel the nearest integer of c × 255, kept within 0 to 255.
uint32_t pack_colour(const float rgba[4]);

}  // namespace morva
