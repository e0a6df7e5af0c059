// page places: the map items of the places where the notebook's pages stand (a company's depot, a hotel)
#include "game/economy/pages/page_places.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/company_item.h"
#include "game/management/item/kdop_link.h"
#include "game/economy/economy.h"
#include "game/economy/vehicle_pound.h"
#include "game/ui/menus/notebook_base.h"
#include "game/management/item/node_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/registrable_item.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Finds the map items and storages of the places where the truck stands, by asking the current
// world for the item registered under a place type. An item counts only while it is alive, and its
// descriptor is checked before it is cast to a more special type. Without a world or a fitting
// item the lookups give false or null. A company place is written out only once it is known to
// name a company, so on failure the caller's value stays as it was.
bool find_company_place(company_place_t* out)
{
    base_ctrl_u* world = base_ctrl_current();
    registrable_item_u* item = world ? world->find_registered_item(PLACE_TYPE_COMPANY) : nullptr;
    if (!item || !item->is_alive())
        return false;
    company_place_t place;
    place.item = item;
    if (unit_system_t::inherits_from(item->get_descriptor(), &company_item_u::unit_descriptor)) {
        const company_item_u* company = static_cast<const company_item_u*>(item);
        place.company = company->company;
        place.city = company->city_token;
    }
    if (!place.company) {
        // An item of the company type that names no company: said once.
        static bool reported = false;
        // The flag lasts for the whole run, so repeated lookups at such an item fail quietly after
        // the first warning.
        if (!reported)
            warning("[notebook] The depot item at the truck names no company: no jobs are offered there.");
        reported = true;
        return false;
    }
    *out = place;
    return true;
}

// Checks no descriptor, unlike the parking lookup, so a caller that needs a special type must test
// for it before casting.
registrable_item_u* find_services_place()
{
    base_ctrl_u* world = base_ctrl_current();
    registrable_item_u* item = world ? world->find_registered_item(PLACE_TYPE_SERVICES) : nullptr;
    return item && item->is_alive() ? item : nullptr;
}

parking_item_u* find_parking_place()
{
    base_ctrl_u* world = base_ctrl_current();
    registrable_item_u* item = world ? world->find_registered_item(PLACE_TYPE_PARKING) : nullptr;
    if (!item || !item->is_alive() || !unit_system_t::inherits_from(item->get_descriptor(), &parking_item_u::unit_descriptor))
        return nullptr;
    return static_cast<parking_item_u*>(item);
}

// A parking item decides the answer alone: its linked storage is returned even when null, and the
// headquarters are not tried then.
vehicle_pound_u* find_storage_place()
{
    // The career's storages carry no unit names; each finds its place through its map link,
    // so the place's own link leads back to it.
    if (parking_item_u* parking = find_parking_place())
        return parking->linked_storage();
    base_ctrl_u* world = base_ctrl_current();
    registrable_item_u* item = world ? world->find_registered_item(PLACE_TYPE_HQ) : nullptr;
    if (!item || !item->is_alive() || !unit_system_t::inherits_from(item->get_descriptor(), &hq_item_u::unit_descriptor))
        return nullptr;
    const kdop_link_u* link = static_cast<hq_item_u*>(item)->link.get();
    economy_u* economy = ui::notebook_base_hdl_u::get_economy();
    // The link is tested in the loop condition because a storage without a link would otherwise
    // match headquarters without one.
    for (unsigned i = 0; link && economy && i < economy->vehicle_pounds.count(); ++i) {
        vehicle_pound_u* storage = economy->vehicle_pounds.get(i);
        if (storage && storage->is_alive() && storage->get_link() == link)
            return storage;
    }
    return nullptr;
}

// Gives the position and heading of one of the item's nodes, leaving out untouched on failure. The
// index counts from 0, so an item with two nodes refuses 2.
bool place_node_placement(const kdop_item_u* item, uint32_t index, placement_t* out)
{
    if (!item || index >= item->get_node_count())
        return false;
    vec3 position, direction;
    // The item's own placement goes first; the node's position and direction serve only when it
    // has none to give.
    if (!item->get_placement(index, &position, &direction)) {
        const node_item_u* node = item->get_node(index);
        if (!node)
            return false;
        position = node->position;
        direction = node->unit_direction();
    }
    out->position = position;
    out->orientation = quat_t(1.0f, 0.0f, 0.0f, 0.0f);
    out->orientation.set_cartes(direction);
    return true;
}

}  // namespace morva
