// company and headquarters items: a company's depot and the player's garage in a city, with their links, markers and service hints
#pragma once
#include <cstdint>

#include "game/management/item/node_list_item.h"
#include "game/management/item/registrable_item.h"
#include "mvcore/math/placement.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class kdop_link_u;

// Within this squared distance (6 m) of its node a standing truck is at a company, a
// headquarters or a parking.
constexpr float DEPOT_RADIUS_SQ = 36.0f;
// How far the bounds of a company reach past its nodes, and a headquarters past its node.
constexpr float COMPANY_BOUNDS_MARGIN = 5.0f;
constexpr float HQ_BOUNDS_MARGIN = 15.0f;
// The service hints a company and a headquarters show.
constexpr uint32_t COMPANY_HINT_KIND = 2;
constexpr uint32_t HQ_HINT_KIND = 5;
// The generic point marker of companies, headquarters and parkings.
extern const char* const GENERIC_MARKER_MODEL;
extern const char* const GENERIC_MARKER_ANIMATION;
constexpr uint32_t GENERIC_MARKER_COLOUR = 0xFFFFFFFFu;

// A new link unit named name, pointing at the item. A link that cannot be made is reported
// with make_failure and gives null; a refused name is reported with name_failure (one %s,
// the name) and the link stays unnamed.
owner_ptr_ret_t<kdop_link_u> create_item_link(kdop_item_u* item, const string& name, const char* make_failure,
                                              const char* name_failure);

// A company's depot in a city: node 0 is where the truck reports and the marker stands,
// node 1 the unload point, further nodes are trailer spots; the editor's new company is
// node 0 and one node 10 m along +x. Loading names the link
// "kdop_link." + company + "." + city, through which the economy finds it. While the truck
// is away the generic marker turns over node 0; a truck that stops within 6 m registers the
// item and gets the company's hint until it leaves again. In a single-delivery game it does
// nothing.
class company_item_u : public node_list_registrable_t {
    MV_UNIT_CLASS_CORE(company_item_u, node_list_registrable_t)
public:
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_company; }
    string get_type_name() const override { return "Company"; }
    uint32_t get_tree_index() const override { return 1; }
    // -1 with a non-zero mode; else the editor's "Company Properties" dialog and its answer
    // (0 where no item dialogs are offered).
    int32_t edit_properties(uint32_t mode) override;
    // The k-DOP of the nodes widened by 5 m; outside a single delivery the marker, made
    // when missing, stands at node 0.
    void update_bounds() override;
    // Lines from node 0 to the unload point and to the trailer spots, and every node's
    // direction.
    void debug_draw() override;
    // The marker turns; a truck standing within 6 m of node 0 registers the item and gets
    // the company's hint.
    void update() override;
    // Outside a single delivery: asks for an update, and a missing marker is made.
    void update_visibility(bool over_budget) override;
    // The marker goes with the view.
    void release_segment() override;
    // The marker, while no truck stands at the depot.
    void draw_extras() override;
    // The company and city of another company item.
    void copy_settings_from(kdop_item_u* item) override;
    // The marker's place is node 0.
    void post_load() override;
    // Node index: its position and direction, false past the list.
    bool get_placement(uint32_t index, vec3* position, vec3* direction) const override;
    // True while the truck stays within 6 m of node 0; otherwise the hint goes and false.
    bool tick() override;

    token_t company = 0;
    token_t city_token = 0;
    owner_ptr_t<kdop_link_u> link;
    placement_t placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    uint8_t truck_here = 0;
};

// The player's garage in a city, on one node: where a restored career starts (placement 0).
// Loading names the link "kdop_link.hq." + city. Marker and registration as a company's,
// with the headquarters' hint.
class hq_item_u : public registrable_item_u {
    MV_UNIT_CLASS_CORE(hq_item_u, registrable_item_u)
public:
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_hq; }
    string get_type_name() const override { return "Headquarters"; }
    uint32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    void link_nodes(node_item_u* a, node_item_u* b) override;
    // No dialog: -1.
    int32_t edit_properties(uint32_t mode) override { (void)mode; return -1; }
    // The node turns by delta.x degrees of yaw.
    void rotate(const vec3& delta, node_item_u* node) override;
    // The node's point widened by 15 m; outside a single delivery the marker, made when
    // missing, stands at the node.
    void update_bounds() override;
    // The node's direction.
    void debug_draw() override;
    // The marker turns; a truck standing within 6 m of the node registers the item and gets
    // the headquarters' hint.
    void update() override;
    // Outside a single delivery: asks for an update, and a missing marker is made.
    void update_visibility(bool over_budget) override;
    // The marker goes with the view.
    void release_segment() override;
    // The marker, while no truck stands at the garage.
    void draw_extras() override;
    // The city of another headquarters item.
    void copy_settings_from(kdop_item_u* item) override;
    // The marker's place is the node.
    void post_load() override;
    // Placement 0: the node's position and direction.
    bool get_placement(uint32_t index, vec3* position, vec3* direction) const override;
    // True while the truck stays within 6 m of the node; otherwise the hint goes and false.
    bool tick() override;

    ref_ptr_t<node_item_u> node;
    token_t city_token = 0;
    owner_ptr_t<kdop_link_u> link;
    placement_t placement{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    uint8_t truck_here = 0;
};

company_item_u* as_company_item(kdop_item_u* item);
hq_item_u* as_hq_item(kdop_item_u* item);

}  // namespace morva
