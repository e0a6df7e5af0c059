// no-weather areas: rectangles around a node where rain and snow do not fall, tracked by the environment
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

// The record of a no-weather area after the type id and the base record: width, height
// and the node.
constexpr uint32_t NO_WEATHER_RECORD_SIZE = 61;
// The colour of the rectangle in the editor's debug lines.
constexpr uint32_t NO_WEATHER_COLOUR = 0xFF20FF20u;

// An axis-aligned rectangle centred on its node, width along x and height along z, where
// no rain or snow falls. The area tells the world's environment when it comes into view
// and when it leaves it; the environment keeps the one nearest the view as its current
// area and the weather asks it whether a point lies inside.
class no_weather_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(no_weather_item_u, kdop_item_u)
public:
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_no_weather; }
    string get_type_name() const override { return "No weather area"; }
    uint32_t get_tree_index() const override { return 1; }
    uint32_t get_view_distance() const override { return 1; }
    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    void link_nodes(node_item_u* a, node_item_u* b) override;
    // The editor's "No Weather Item Properties" dialog (width, height); without the map
    // editor nothing is edited and 0 is answered.
    int32_t edit_properties(uint32_t mode) override;
    void update_bounds() override;
    void debug_draw() override;
    // The area is in view: the environment is told.
    void update_visibility(bool over_budget) override;
    // The area leaves the view: the environment is told.
    void release_segment() override;
    void copy_settings_from(kdop_item_u* item) override;

    // Whether the point lies in the rectangle, edges included; y is not looked at. False
    // without a node.
    bool contains_point(const vec3& p) const;

    float width = 100.0f;
    float height = 100.0f;
    ref_ptr_t<node_item_u> node;
};

// The item as a no-weather area, or null for another item or none.
const no_weather_item_u* as_no_weather_item(const kdop_item_u* item);

}  // namespace morva
