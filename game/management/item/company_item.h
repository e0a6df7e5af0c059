// company and headquarters items: a company's depot and the player's garage in a city, with their links, markers and service hints
#pragma once
#include <cstdint>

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
// node 1 the unload point, further nodes are trailer spots. Loading names the link
// "kdop_link." + company + "." + city, through which the economy finds it. While the truck
// is away the generic marker turns over node 0; a truck that stops within 6 m registers the
// item and gets the company's hint until it leaves again. In a single-delivery game it does
// nothing.
class company_item_u : public registrable_item_u {
    MV_UNIT_CLASS_CORE(company_item_u, registrable_item_u)
public:
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_company; }
    string get_type_name() const override { return "Company"; }
    uint32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return nodes.count(); }
    node_item_u* get_node(uint32_t index) const override;
    // Grows the list to index + 1 when needed.
    void set_node(uint32_t index, node_item_u* node) override;
    // The editor's new company at a: a as node 0, then one node appended 10 m along +x.
    void link_nodes(node_item_u* a, node_item_u* b) override;
    // -1 with a non-zero mode; the "Company Properties" dialog joins here with the map
    // editor, 0 until then.
    int32_t edit_properties(uint32_t mode) override;
    void rotate(const vec3& delta, node_item_u* node) override;
    void update_bounds() override;
    void debug_draw() override;
    void update() override;
    void update_visibility(bool over_budget) override;
    void release_segment() override;
    void draw_extras() override;
    void copy_settings_from(kdop_item_u* item) override;
    void post_load() override;
    // Node index: its position and direction, false past the list.
    bool get_placement(uint32_t index, vec3* position, vec3* direction) const override;
    // True while the truck stays within 6 m of node 0; otherwise the hint goes and false.
    bool tick() override;

    // A new node 10 m along +x from the last one (at the origin for an empty list), its
    // forward item this company, appended.
    void append_node();
    // With three nodes or more the last one leaves the list and the world.
    void remove_last_node();

    ref_array_t<node_item_u> nodes;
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
    void rotate(const vec3& delta, node_item_u* node) override;
    void update_bounds() override;
    void debug_draw() override;
    void update() override;
    void update_visibility(bool over_budget) override;
    void release_segment() override;
    void draw_extras() override;
    void copy_settings_from(kdop_item_u* item) override;
    void post_load() override;
    // Placement 0: the node's position and direction.
    bool get_placement(uint32_t index, vec3* position, vec3* direction) const override;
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
