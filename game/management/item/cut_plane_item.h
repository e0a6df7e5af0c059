// cut planes: vertical walls between two nodes that hide the world behind them from a camera in front
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

// The record of a cut plane after the type id and the base record: the nodes A and B.
constexpr uint32_t CUT_PLANE_RECORD_SIZE = 57;
// The colour of the wall in the editor's debug lines.
constexpr uint32_t CUT_PLANE_COLOUR = 0xFF00EFFFu;

// A line in the x-z plane: value(p) = a·p.x + b·p.z + c.
struct cut_line_t {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float value(const vec3& p) const { return a * p.x + b * p.z + c; }
};

// A vertical wall from node A to node B. While the camera stands within the wall's
// extent (between the lines across A and B), everything within the extent on the other
// side of the wall is cut away: the controller asks its cut planes in view before it
// takes an item into its visible list.
class cut_plane_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(cut_plane_item_u, kdop_item_u)
public:
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_cut_plane; }
    string get_type_name() const override { return "Cut plane"; }
    uint32_t get_tree_index() const override { return 2; }
    uint32_t get_node_count() const override { return 2; }
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // A on a, B a new node 5 m off in x and z; b is not used.
    void link_nodes(node_item_u* a, node_item_u* b) override;
    // A cut plane has no properties dialog.
    int32_t edit_properties(uint32_t mode) override { (void)mode; return -1; }
    void update_bounds() override;
    void debug_draw() override;
    // Follows the camera: the side it stands on, or 0 outside the extent.
    void update_visibility(bool over_budget) override;
    bool cuts_away(const vec3& point) const override { return is_cut(point); }
    void copy_settings_from(kdop_item_u* item) override;
    void post_load() override;

    // +1 or -1 for the side of the wall the point lies on (+1 where the wall's value is 0
    // or more), 0 when it lies outside the extent.
    int32_t classify(const vec3& p) const;
    // Whether the point lies within the extent on the other side than the camera; never
    // while the camera is outside the extent.
    bool is_cut(const vec3& p) const;
    // The camera stands at the position: camera_side follows it.
    void follow_camera(const vec3& camera) { camera_side = classify(camera); }
    // The three lines from the nodes (all zero while a node is missing or A and B meet).
    void compute_lines();

    ref_ptr_t<node_item_u> nodes[2];
    cut_line_t wall;
    cut_line_t start;
    cut_line_t end;
    int32_t camera_side = -1;
};

}  // namespace morva
