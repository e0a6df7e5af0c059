// game controller places: the map's cities and check points as the career asks for them
#include "game/control/game_ctrl.h"
#include "game/economy/company.h"
#include "game/economy/economy.h"
#include "game/economy/vehicle_pound.h"
#include "game/management/item/company_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/kdop_link.h"
#include "mvcore/messages.h"
#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/services_item.h"

namespace morva {

namespace {

// Compares link pointers, not names, so a match means the very same link unit. Callers must rule
// out a null link first, because a null entry in a company's depot list would otherwise count as a
// match.
bool company_lists_link(const economy_u& career, const kdop_link_u* link)
{
    for (unsigned i = 0; i < career.companies.count(); ++i)
        if (const company_u* company = career.companies.get(i))
            for (unsigned k = 0; k < company->depot_links.count(); ++k)
                if (company->depot_links.get(k) == link)
                    return true;
    return false;
}

// Unlike a company with its list of depots, a pound holds a single link, so one comparison per
// pound is enough.
bool storage_links(const economy_u& career, const kdop_link_u* link)
{
    for (unsigned i = 0; i < career.vehicle_pounds.count(); ++i)
        if (const vehicle_pound_u* storage = career.vehicle_pounds.get(i); storage && storage->get_link() == link)
            return true;
    return false;
}

}  // namespace

// Checks in one direction only, from map items to the economy, and only reports: a mismatched item
// stays in place and the loop goes on, so one pass logs every mismatch. Without an economy there
// is nothing to compare with.
void game_ctrl_u::check_map_against_economy()
{
    const economy_u* career = economy.get();
    if (!career)
        return;
    for (unsigned i = 0; i < items.count(); ++i) {
        kdop_item_u* item = items.get(i);
        if (!item)
            continue;
        if (item->get_type() == KIT_company) {
            const company_item_u* company = as_company_item(item);
            const kdop_link_u* link = company ? company->link.get() : nullptr;
            // The order matters: null and dead links are ruled out before the search through all
            // companies, and fall through to the error below.
            if (link && link->is_alive() && company_lists_link(*career, link))
                continue;
            // The names stay empty when the cast to a company item gave null; the error is still
            // logged.
            string_dyn_t<> company_name, city_name;
            if (company) {
                token_to_string(&company_name, company->company);
                token_to_string(&city_name, company->city_token);
            }
            error("Company item with missing counter part in the economy! (company_name: %s) (city_name: %s)",
                  company_name.c_str(), city_name.c_str());
        } else if (item->get_type() == KIT_parking) {
            const parking_item_u* parking = as_parking_item(item);
            const kdop_link_u* link = parking ? parking->link.get() : nullptr;
            if (link && link->is_alive() && storage_links(*career, link))
                continue;
            string_dyn_t<> city_name;
            if (parking)
                token_to_string(&city_name, parking->token);
            error("Parking item with missing counter part in the economy! (item idx %d) (city_name: %s)", int(i),
                  city_name.c_str());
        }
    }
}

// The first item with both a matching city and a node decides the position. When false is
// returned, out is left as the caller had it.
bool game_ctrl_u::get_city_position(token_t city, vec3* out) const
{
    if (!city)
        return false;
    for (unsigned i = 0; i < items.count(); ++i) {
        const city_item_u* item = as_city_item(items.get(i));
        const node_item_u* node = item ? item->node.get() : nullptr;
        token_t token = 0;
        // An item without a node or a city token is passed over, so a later item of the same city
        // can still answer.
        if (!node || !unit_to_token(&token, item->city.get()) || token != city)
            continue;
        *out = node->position;
        return true;
    }
    return false;
}

// The two arrays run in parallel: entry n of states belongs to entry n of indices. Both are
// appended to without being cleared, so they should arrive empty or equally long.
void game_ctrl_u::collect_check_points(array_dyn_t<uint32_t>* indices, array_dyn_t<bool>* states) const
{
    for (unsigned i = 0; i < registered_items.count(); ++i) {
        services_item_u* point = as_services_item(registered_items.get(i));
        if (!point || !point->is_check_point())
            continue;
        const int32_t index = get_item_index(point);
        // Tested before either append, which keeps the arrays in step; cast to unsigned, -1 would
        // become 4294967295.
        if (index < 0)
            continue;
        indices->append(uint32_t(index));
        states->append(point->check_done);
    }
}

// The index counts in items, not in registered_items. One out of range, or of an item that is no
// check point, is ignored without a message: with 10 items, 9 is the last accepted.
void game_ctrl_u::set_check_state(uint32_t item_index, bool state)
{
    if (item_index >= items.count())
        return;
    services_item_u* point = as_services_item(items.get(item_index));
    if (point && point->is_check_point())
        point->set_check_state(state);
}

}  // namespace morva
