// world item removal: an item taken out of every list of the world that holds it
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/registrable_item.h"
#include "game/scene/environment.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Every entry of the list that is the item goes.
template <typename list_t, typename item_t>
void drop_from(list_t& list, const item_t* item)
{
    for (unsigned i = list.count(); i-- > 0;)
        if (list[i].raw() == item)
            list.remove(i);
}

}  // namespace

bool base_ctrl_u::remove_item(kdop_item_u* item)
{
    if (!item)
        return false;
    // The item stays alive while it leaves the lists; the item array's entry owns it.
    ref_ptr_t<kdop_item_u> keep(item);
    for (unsigned i = registered_items.count(); i-- > 0;)
        if (static_cast<kdop_item_u*>(registered_items[i].raw()) == item) {
            static_cast<registrable_item_u*>(registered_items[i].raw())->registered = 0;
            registered_items.remove(i);
        }
    drop_from(visible_cut_planes, item);
    drop_from(visible_items, item);
    drop_from(active_items, item);
    if (environment_u* env = environment.get())
        env->track_no_weather_item(item, true);
    for (unsigned i = 0; i < items.count(); ++i)
        if (items[i].raw() == item) {
            items.remove(i);
            return true;
        }
    error("Cannot find given item to remove !");
    return false;
}

}  // namespace morva
