// named item links: small named units through which other parts of the game find a map item by name
#pragma once
#include "game/management/item/kdop_item.h"

namespace morva {

// A named unit pointing to one map item, so that the economy and the controller can find
// the item with the unit system's name lookup: "kdop_link." with the company and city
// tokens for a company, "kdop_link.hq." with the city for a headquarters,
// "kdop_link.parking." with its token for a parking. The creating item owns the link.
// No unit attributes; never written to unit files.
class kdop_link_u : public unit_t {
    MV_UNIT_CLASS_CORE(kdop_link_u, unit_t)
public:
    // Lets go of the item, then the unit's part (and so its name).
    void destroy() override;

    ref_ptr_t<kdop_item_u> item;
};

// Reports a link the map lacks: an error naming it, or only a verbose note while the current
// controller plays a map on which the career's places are optional.
void report_missing_link(const char* area, const string& name);

}  // namespace morva
