// world-object classes: the unit classes of the things a world places besides its map items
#include "game/management/world_object_units.h"

#include "game/management/driver_data.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

bool register_world_object_units(bindery_t& bindery)
{
    // In the group's order: the traffic-light timer, the sign, sign overlay, traffic-light
    // and stamp items, the flares and tree leaves, the vehicle and model particles and the
    // projected texture, the save container come before the driver names, and the three
    // voice-over classes after them, each as its class is built.
    return bindery.update_unit(driver_data_u::unit_descriptor, nullptr);
}

}  // namespace morva
