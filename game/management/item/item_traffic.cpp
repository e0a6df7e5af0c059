// item traffic: an AI vehicle moved over the curves of road and prefab items, handed from curve to curve without recursion
#include "game/management/item/item_traffic.h"

#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/traffic/traffic.h"
#include "mvcore/messages.h"

namespace morva {

void item_advance_vehicle(kdop_item_u* item, traffic_vehicle_t* v, float dt)
{
    const base_ctrl_u* world = base_ctrl_current();
    const uint32_t limit = (world ? world->items.count() : 0) + 1;
    bool rejoined = false;
    float rest = dt;
    uint32_t handed = 0;
    for (;;) {
        kdop_item_u* next = nullptr;
        if (road_item_u* road = as_road(item))
            next = road->advance_along_lane(v, &rest, &rejoined);
        else if (prefab_item_u* prefab = as_prefab(item))
            next = prefab->advance_along_curve(v, &rest);
        if (!next)
            break;
        if (++handed > limit) {
            error("[Traffic] An AI vehicle was handed on %u times in one move, past the world's %u items (curves or "
                  "roads without length?): it is removed.",
                  handed - 1, limit - 1);
            v->removal = true;
            break;
        }
        if (!std::isfinite(rest) || rest < 0.0f)
            rest = 0.0f;
        item = next;
    }
    // The lane change that ended on the way is over once the vehicle has driven on.
    if (rejoined)
        if (traffic_u* traffic = world ? world->get_traffic() : nullptr)
            traffic->drop_pending_vehicle(v);
}

}  // namespace morva
