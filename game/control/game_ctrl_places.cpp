// game controller places: the map's cities and check points as the career asks for them
#include "game/control/game_ctrl.h"
#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/services_item.h"

namespace morva {

bool game_ctrl_u::get_city_position(token_t city, vec3* out) const
{
    if (!city)
        return false;
    for (unsigned i = 0; i < items.count(); ++i) {
        const city_item_u* item = as_city_item(items.get(i));
        const node_item_u* node = item ? item->node.get() : nullptr;
        token_t token = 0;
        if (!node || !unit_to_token(&token, item->city.get()) || token != city)
            continue;
        *out = node->position;
        return true;
    }
    return false;
}

void game_ctrl_u::collect_check_points(array_dyn_t<uint32_t>* indices, array_dyn_t<bool>* states) const
{
    for (unsigned i = 0; i < registered_items.count(); ++i) {
        services_item_u* point = as_services_item(registered_items.get(i));
        if (!point || !point->is_check_point())
            continue;
        const int32_t index = get_item_index(point);
        if (index < 0)
            continue;
        indices->append(uint32_t(index));
        states->append(point->check_done);
    }
}

void game_ctrl_u::set_check_state(uint32_t item_index, bool state)
{
    if (item_index >= items.count())
        return;
    services_item_u* point = as_services_item(items.get(item_index));
    if (point && point->is_check_point())
        point->set_check_state(state);
}

}  // namespace morva
