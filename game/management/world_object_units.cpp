// world-object classes: the unit classes of the things a world places besides its map items
#include "game/management/world_object_units.h"

#include "game/management/driver_data.h"
#include "game/management/item/sign_item.h"
#include "game/management/item/stamp_item.h"
#include "game/management/item/tr_light_item.h"
#include "game/management/traffic_light_timer.h"
#include "game/management/voice_overs.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/particle_set.h"
#include "game/scene/projected_texture.h"
#include "game/scene/tree_leaf.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

bool register_world_object_units(bindery_t& bindery)
{
    // In the group's order: the traffic-light timer, the sign, sign overlay, traffic-light
    // and stamp items, the flares and tree leaves, the vehicle and model particles, the
    // projected texture and the save container come before the driver names, each as its
    // class is built.
    bool handled = bindery.update_unit(traffic_light_timer_u::unit_descriptor, nullptr);
    handled = bindery.update_unit(sign_item_u::unit_descriptor, nullptr) && handled;
    handled = bindery.update_unit(sign_overlay_u::unit_descriptor, nullptr) && handled;
    handled = bindery.update_unit(tr_light_item_u::unit_descriptor, nullptr) && handled;
    handled = bindery.update_unit(stamp_item_u::unit_descriptor, nullptr) && handled;
    for (const unit_descriptor_t* descriptor : {&flare_lamp_u::unit_descriptor, &tree_leaf_u::unit_descriptor,
                                                &flare_blink_u::unit_descriptor, &flare_traffic_u::unit_descriptor,
                                                &flare_vehicle_u::unit_descriptor, &vehicle_particle_u::unit_descriptor,
                                                &model_particle_u::unit_descriptor, &projected_texture::unit_descriptor})
        handled = bindery.update_unit(*descriptor, nullptr) && handled;
    handled = bindery.update_unit(driver_data_u::unit_descriptor, nullptr) && handled;
    handled = bindery.update_unit(voice_data_u::unit_descriptor, nullptr) && handled;
    handled = bindery.update_unit(voice_table_u::unit_descriptor, nullptr) && handled;
    handled = bindery.update_unit(voice_overs_u::unit_descriptor, nullptr) && handled;
    if (bindery.phase == BINDERY_REGISTER || bindery.phase == BINDERY_UNREGISTER)
        world_objects_set_factories(bindery.phase == BINDERY_REGISTER);
    return handled;
}

}  // namespace morva
