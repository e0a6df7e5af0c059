// registrable items: the map items that join the controller's registered list and are ticked every frame
#include "game/management/item/registrable_item.h"

#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE_ABSTRACT(registrable_item_u)

unit_base_t* registrable_item_u::clone() const
{
    V_ABORT("Can not clone instance of abstract class registrable_item_u.");
    return nullptr;
}

void registrable_item_u::destroy()
{
    // The marker and its light are released here, each through its own destroy.
    kdop_item_u::destroy();
}

bool registrable_item_u::tick()
{
    return false;
}

}  // namespace morva
