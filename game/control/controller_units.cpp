// controller classes: the bindery's registration of the controllers, the editor's cameras and handlers, the map classes and the save container
#include "game/control/game_ctrl.h"
#include "game/control/menu_ctrl.h"
#include "game/control/save_container.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_hud.h"
#include "game/management/item/animated_model_item.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/cut_plane_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/node_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/no_weather_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/registrable_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/services_item.h"
#include "game/segments/segment_cache.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

// Hands the bindery the unit descriptor of each class that makes up a running world, from the
// three controllers down to the save container. It walks one table in order, then has the segment
// builders registered, and last gives the same bindery to the editor so that it can add its
// commands. It keeps no state of its own; the table is needed just for the length of the call. A
// new unit class of this group needs its include and its line in the table.
bool register_controller_units(bindery_t& bindery)
{
    // The entries point to the classes' static descriptors, which outlive this call, so the table
    // itself can be a local. The loop below takes its length from the table, so a new line needs
    // no count changed.
    const unit_descriptor_t* const classes[] = {
        &menu_ctrl_u::unit_descriptor,
        &game_ctrl_u::unit_descriptor,
        &edit_ctrl_u::unit_descriptor,
        &top_camera_u::unit_descriptor,
        &free_camera_u::unit_descriptor,
        &editor_hud_hdl_u::unit_descriptor,
        &editor_help_hdl_u::unit_descriptor,
        &segment_cache_u::unit_descriptor,
        &buildings_item_u::unit_descriptor,
        &kdop_item_u::unit_descriptor,
        &kdop_link_u::unit_descriptor,
        &model_item_u::unit_descriptor,
        &animated_model_item_u::unit_descriptor,
        &node_item_u::unit_descriptor,
        &prefab_item_u::unit_descriptor,
        &road_item_u::unit_descriptor,
        &no_weather_item_u::unit_descriptor,
        &city_item_u::unit_descriptor,
        &mover_item_u::unit_descriptor,
        &cut_plane_item_u::unit_descriptor,
        &services_item_u::unit_descriptor,
        &registrable_item_u::unit_descriptor,
        &animated_model_data_u::unit_descriptor,
        &city_data_u::unit_descriptor,
        &road_data_u::unit_descriptor,
        // The further classes of the world: the cache bases, hookups and the career's
        // places.
        &segment_cache_base_u::unit_descriptor,
        &segment_cache_cube_u::unit_descriptor,
        &model_hookup_item_u::unit_descriptor,
        &company_item_u::unit_descriptor,
        &hq_item_u::unit_descriptor,
        &parking_item_u::unit_descriptor,
        &save_container_u::unit_descriptor,
    };
    // The descriptor is passed by reference, not the table's entry, and the second argument is
    // null for each class alike.
    for (const unit_descriptor_t* descriptor : classes)
        bindery.update_unit(*descriptor, nullptr);
    // Takes no bindery, unlike the steps around it.
    register_segment_builders();
    edit_ctrl_register_commands(bindery);
    // No step above reports a result, so the caller gets true whatever happened in them.
    return true;
}

}  // namespace morva
