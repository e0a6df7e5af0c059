// page places: the map items of the places where the notebook's pages stand (a company's depot, a hotel)
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"
#include "mvcore/strings/token.h"

namespace morva {

class kdop_item_u;
class parking_item_u;
class registrable_item_u;
class vehicle_pound_u;

// Map item types the pages look for among the controller's registered items.
constexpr uint32_t PLACE_TYPE_COMPANY = 5;
constexpr uint32_t PLACE_TYPE_SERVICES = 6;
constexpr uint32_t PLACE_TYPE_PARKING = 13;
constexpr uint32_t PLACE_TYPE_HQ = 15;

// The depot the truck stands at: its registered map item and the company and city it names.
struct company_place_t {
    kdop_item_u* item = nullptr;
    token_t company = 0;
    token_t city = 0;
};

// The company item the current game controller has registered last, with its company and
// city tokens; false without one, or for an item that names no company (said once).
bool find_company_place(company_place_t* out);
// The services item registered last, or null.
registrable_item_u* find_services_place();
// The storage of the place the truck stands at: the one linked to the registered parking
// item when there is a live one, else the one linked to the registered headquarters item;
// null when neither is there or no live storage is linked to it.
vehicle_pound_u* find_storage_place();
// The registered parking item when it is alive, or null.
parking_item_u* find_parking_place();
// The placement of a map node of the item: its position, turned to its direction. False
// for an index the item has no node for.
bool place_node_placement(const kdop_item_u* item, uint32_t index, placement_t* out);

}  // namespace morva
