// named item links: small named units through which other parts of the game find a map item by name
#include "game/management/item/kdop_link.h"

#include "game/management/base_ctrl.h"
#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE(kdop_link_u)

void kdop_link_u::destroy()
{
    item.clear();
    unit_t::destroy();
}

void report_missing_link(const char* area, const string& name)
{
    const base_ctrl_u* ctrl = base_ctrl_current();
    if (ctrl && ctrl->career_places_optional())
        verbose("[%s] The previewed map has no place '%s'.", area, name.c_str());
    else
        error("[%s] Unable to find the kdop_link (%s)", area, name.c_str());
}

}  // namespace morva
