// service points: gas, service, scales, dealer, hotel, customs and photo points on one node, with their prompts, checks and fees
#pragma once
#include <cstdint>

#include "game/management/item/registrable_item.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

// The kinds of service point, in the order the editor lists them.
enum service_kind_t : uint32_t {
    SERVICE_GAS = 0,
    SERVICE_STATION = 1,
    SERVICE_UNUSED = 2,
    SERVICE_SCALES = 3,
    SERVICE_DEALER = 4,
    SERVICE_HOTEL = 5,
    SERVICE_CUSTOMS = 6,
    SERVICE_PHOTO = 7,
};

// The record of a service point after the type id and the base record: kind and node index.
constexpr uint32_t SERVICES_ITEM_RECORD_SIZE = 8;
// Squared distances: arrival tests run within 300 m, arrival is within 5 m, weighing in
// motion within 160 m, a check is left behind past 350 m.
constexpr float SERVICE_ACTIVE_RADIUS_SQ = 90000.0f;
constexpr float SERVICE_ARRIVAL_RADIUS_SQ = 25.0f;
constexpr float SERVICE_WEIGH_RADIUS_SQ = 25600.0f;
constexpr float SERVICE_ABANDON_RADIUS_SQ = 122500.0f;
// A weigh or customs check takes this long, in seconds.
constexpr float SERVICE_CHECK_SECONDS = 3.0f;
// A missed check: this offence by this amount.
constexpr uint32_t SERVICE_CHECK_OFFENCE = 6;
constexpr uint32_t SERVICE_CHECK_OFFENCE_AMOUNT = 100;
// The colour of the service points' lines in the career's event log.
constexpr uint32_t SERVICE_LOG_COLOUR = 0xFF727272u;

// The marker and paint of a kind (kinds past 7 take the last entry).
struct service_kind_look_t {
    const char* model;
    const char* animation;
    uint32_t paint;
};
const service_kind_look_t& service_kind_look(uint32_t kind);
// The fuel price per litre of the gas station with that item index: one draw of the
// item-index-seeded generator, 2.60 to 3.49, truncated to cents.
float service_fuel_price(uint32_t item_index);

// A service point of a kind on one node, with a turning marker of the kind. A truck that
// stands at a gas station, service station, dealer or hotel gets the kind's prompt or hint
// and registers the point until it drives off; scales stations (for a truck with a trailer)
// and customs checks register within 300 m and run a 3 s check while the truck stands at
// them, charge an overweight fee and report an offence when the truck passes by unchecked.
class services_item_u : public registrable_item_u {
    MV_UNIT_CLASS_CORE(services_item_u, registrable_item_u)
public:
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_services; }
    string get_type_name() const override { return "Services"; }
    uint32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    void link_nodes(node_item_u* a, node_item_u* b) override;
    // -1 with a non-zero mode; else the editor's "Misc Item Properties" dialog and its answer
    // (0 where no item dialogs are offered).
    int32_t edit_properties(uint32_t mode) override;
    void update_bounds() override;
    void update() override;
    void update_visibility(bool over_budget) override;
    void release_segment() override;
    void draw_extras() override;
    // From another service point: the kind and the flags.
    void copy_settings_from(kdop_item_u* item) override;
    // Placement 0: the node's position and direction.
    bool get_placement(uint32_t index, vec3* position, vec3* direction) const override;
    bool tick() override;

    // A restored save's check state; the point registers (once).
    void set_check_state(bool done);
    bool is_registered() const { return registered != 0; }
    // Whether the point runs a check (scales or customs).
    bool is_check_point() const { return service_kind == SERVICE_SCALES || service_kind == SERVICE_CUSTOMS; }

    uint32_t service_kind = SERVICE_GAS;
    ref_ptr_t<node_item_u> node;
    bool check_done = false;
    bool marker_hidden = false;
    float check_timer = 0.0f;

private:
    void set_up_marker();
    bool tick_check(float d, float speed);
    // Whether the trailer is over weight; the fee is logged and withdrawn when it is.
    bool overweight_test(uint32_t* fee);
};

services_item_u* as_services_item(kdop_item_u* item);
// Every registered service point of the current world has its check done.
void mark_checks_done();

}  // namespace morva
