// registrable items: the map items that join the controller's registered list and are ticked every frame
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"

namespace morva {

// Base of the items that take part in the game's logic when the player's truck comes
// near (companies, headquarters, parkings, service points, movers). An item registers
// itself with the controller in its update when its trigger holds; the controller then
// ticks it every frame, after the updates, until the tick answers false. Abstract, no
// unit attributes.
class registrable_item_u : public kdop_item_u {
    MV_UNIT_ABSTRACT_CLASS_CORE(registrable_item_u, kdop_item_u)
public:
    unit_base_t* clone() const override;
    // Lets go of the marker and its light, then the item's part.
    void destroy() override;

    // One step of the item's logic; false ends its registration. False here.
    virtual bool tick();

    // Whether the item is in the controller's registered list.
    uint8_t registered = 0;
    // The marker model and its light packet that show the place on the map join here
    // with the model objects.
};

}  // namespace morva
