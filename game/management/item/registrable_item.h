// registrable items: the map items that join the controller's registered list and are ticked every frame
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"
#include "game/models/model_object.h"
#include "game/scene/scene_lights.h"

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

    // Sets up the marker that shows the place on the map: an object of the model (look
    // 0, variant 0) with packets of its own, its light slaved to nothing and lit in the
    // paint colour (0xAARRGGBB), and the animation started in a loop. An earlier marker
    // and light are released. A model that cannot be had leaves no marker.
    void create_marker(const string& model_path, const string& animation_path, uint32_t paint_colour);

    // Whether the item is in the controller's registered list.
    uint8_t registered = 0;
    // The marker model and the light packet of its paint colour.
    owner_ptr_t<model_object_u> marker;
    owner_ptr_t<pp_scene_light_u> marker_light;
};

// A marker object of the model, tinted by a light packet of the colour (the engine's packed
// colour, red in the low byte), its animation started in a loop; earlier ones released. A
// model that cannot be had leaves no marker.
void create_marker_object(owner_ptr_t<model_object_u>* marker, owner_ptr_t<pp_scene_light_u>* marker_light,
                          const string& model_path, const string& animation_path, uint32_t colour);

}  // namespace morva
