// named item links: small named units through which other parts of the game find a map item by name
#include "game/management/item/kdop_link.h"

namespace morva {

MV_UNIT_DEFINE(kdop_link_u)

void kdop_link_u::destroy()
{
    item.clear();
    unit_t::destroy();
}

}  // namespace morva
