// fleet pages: what the truck, trailer and trailer dealer pages share (placeholder texts, the map of a vehicle, cargo names)
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "mvcore/strings/string.h"
#include "mvcore/strings/token.h"
// The definition name of a vehicle comes with the company page, which names vehicles too.
#include "game/economy/pages/company_page.h"

namespace morva {

class trailer_vehicle_data_u;
class vehicle_u;

namespace ui {

class list_u;
class map_pins_u;
class notebook_base_hdl_u;
struct page_context_t;

// The translated key with each placeholder replaced in turn by its value.
void translate_all(mstring_t* out, const char* key, std::initializer_list<std::pair<const char*, const char*>> pairs);
// The display name of the city with the token; "" for none.
const char* city_display_name_of(token_t token);

// The vehicle's place on the page's small map: nothing for the player's own (`own`); the
// route of the contract driver using it, with the marker at the driven fraction; the city of
// the storage holding it. The view `no_position_id` shows when no place can be given.
void show_vehicle_on_map(notebook_base_hdl_u* page, map_pins_u* pins, vehicle_u* vehicle, bool own,
                         uint32_t no_position_id);

// Hands the vehicle to the notebook's pick record: refused with the `transported_key`
// while it is on its way, with "@@ui_err_assigned_to_you@@" when it is the player's own
// (`own`), or with `company_assigned_key` (naming the company) when a company uses it; a
// vehicle handed over leaves its storage. The refusal's text goes into `refusal`, which
// stays empty when the vehicle was handed over.
void pick_fleet_vehicle(page_context_t& record, mstring_t* refusal, vehicle_u* vehicle, bool own,
                        const char* transported_key, const char* company_assigned_key);

// The names of the cargos the trailer definition can carry into the list, in the list's
// order (case aside); tokens whose cargo unit does not exist are left out.
void fill_cargo_names(list_u* list, const trailer_vehicle_data_u* definition);

// The world's trailer definitions and their number; null past the end or for another class.
uint32_t world_trailer_count();
trailer_vehicle_data_u* world_trailer(uint32_t index);

}  // namespace ui
}  // namespace morva
