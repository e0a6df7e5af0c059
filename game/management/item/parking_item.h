// parking items: a truck lot of the map whose places show the player's stored trucks and trailers
#pragma once
#include <cstdint>

#include "game/management/item/node_list_item.h"
#include "mvcore/math/placement.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class kdop_link_u;
class physics_scene_t;
class physics_vehicle_4wheel_u;
class trailer_actor_u;
class vehicle_pound_u;
class vehicle_u;

// Within this squared distance (250 m) of the anchor the view keeps a parking registered.
constexpr float PARKING_REGISTER_RADIUS_SQ = 62500.0f;
// The stored vehicles are compared with the parked ones this often, in seconds.
constexpr float PARKING_STORAGE_CHECK_PERIOD = 5.0f;
// How far the bounds reach past the nodes.
constexpr float PARKING_BOUNDS_MARGIN = 5.0f;
// The service hint of a parking.
constexpr uint32_t PARKING_HINT_KIND = 3;
// A new parking's places.
constexpr uint32_t PARKING_NEW_PLACES = 10;

// A truck lot: node 0 is the anchor where the marker turns and the parking's hint is
// offered, every further node a place with a position and heading. Loading names the link
// "kdop_link.parking." + its token, through which the career's storage of that name finds
// it; the storage's idle vehicles stand on the places as physical vehicles (stored vehicle
// k on node k + 1). Registered while the view is within 250 m.
class parking_item_u : public node_list_registrable_t {
    MV_UNIT_CLASS_CORE(parking_item_u, node_list_registrable_t)
public:
    // The parked vehicles, the link and the nodes go, then the marker.
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_parking; }
    string get_type_name() const override { return "Parking"; }
    uint32_t get_tree_index() const override { return 1; }
    // The editor's new parking at a: the anchor, then ten places 10 m apart starting 35 m
    // to the anchor's -x side and 10 m to its -z side.
    void link_nodes(node_item_u* a, node_item_u* b) override;
    // -1 with a non-zero low byte; else the editor's "Parking Place Properties" dialog and its
    // answer (0 where no item dialogs are offered).
    int32_t edit_properties(uint32_t mode) override;
    // The k-DOP of the nodes widened by 5 m; the marker, made when missing, stands at the
    // anchor.
    void update_bounds() override;
    // Lines from the anchor to every place, and each place's heading.
    void debug_draw() override;
    // The parked vehicles keep the items around them in view and the marker turns; every
    // 5 s the storage is compared with the parked vehicles. Within 250 m of the view the
    // item registers; registered, a truck standing within 6 m of the anchor gets the
    // parking's hint.
    void update() override;
    // Outside a single delivery: asks for an update; a missing marker is made, and then the
    // parked vehicles are rebuilt unless both trucks and trailers stand there.
    void update_visibility(bool over_budget) override;
    // The marker and the parked vehicles go with the view.
    void release_segment() override;
    // The marker unless the hint shows, and the parked vehicles.
    void draw_extras() override;
    // The token of another parking item.
    void copy_settings_from(kdop_item_u* item) override;
    // The marker's place is the anchor.
    void post_load() override;
    // Node index: its position and direction, false past the list.
    bool get_placement(uint32_t index, vec3* position, vec3* direction) const override;
    // The hint goes when the truck leaves the anchor's 6 m; true while the view stays
    // within 250 m.
    bool tick() override;

    // The parked vehicles rebuilt from the linked storage's idle vehicles. Vehicles of the
    // storage past the last place stay unplaced (reported once).
    void update_parked_vehicles();
    // The career storage whose map link is this parking's link, or null.
    vehicle_pound_u* linked_storage() const;
    // Every parked vehicle released.
    void release_parked_vehicles();

    token_t token = 0;
    owner_ptr_t<kdop_link_u> link;
    placement_t placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    owner_array_t<physics_vehicle_4wheel_u> parked_trucks;
    owner_array_t<trailer_actor_u> parked_trailers;
    bool hint_shown = false;
    float storage_check_timer = 0.0f;
    // The storage held more vehicles than places once (said once).
    bool overflow_reported = false;

private:
    // Compares the idle stored vehicles with the parked ones and rebuilds on a difference.
    void check_storage();
    // One stored vehicle put on the place's placement in the scene.
    void park_vehicle(vehicle_u* vehicle, physics_scene_t* scene, const placement_t& place);
};

parking_item_u* as_parking_item(kdop_item_u* item);

}  // namespace morva
