// prefab item: a prefabricated piece of the road network placed from its descriptor, with its nodes, terrain settings, signs, traffic lights and segment
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/placement.h"
#include "mvcore/math/rotations.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class node_item_u;
class prefab_desc_u;
class road_item_u;
class triangle_heap_t;
struct prefab_def_t;

// Prefab flags: bits of the item's flags that the prefab dialog sets.
enum prefab_flag_t : uint32_t {
    PREFAB_NO_BOUNDARY = 0x10000,
    PREFAB_HIDDEN_ON_MAP = 0x20000,
    PREFAB_STATE_BORDER = 0x40000,
    PREFAB_TRAFFIC_LIGHTS = 0x80000,
    PREFAB_IN_CITY = 0x100000,  // a node lies in a city (assign_cities)
};

constexpr uint32_t PREFAB_MAX_NODES = 6;
constexpr uint16_t PREFAB_NO_VEGETATION = 0xFFFF;
// The record's fixed part (definition, look, the five 16-bit fields) and one node's part.
constexpr uint32_t PREFAB_RECORD_FIXED = 18;
constexpr uint32_t PREFAB_RECORD_PER_NODE = 16;

// What the prefab asks of the sign and traffic-light classes: each locator of its
// descriptor becomes a unit that the factory makes, places, updates, draws and releases.
struct prefab_sign_request_t {
    uint32_t definition;     // sign definition index
    placement_t placement;   // world position and orientation
};
struct prefab_light_request_t {
    uint32_t definition;     // traffic-light definition, 4 bits of light_defs
    placement_t placement;
    uint32_t state_slot;     // the descriptor node the light controls
    uint32_t approaches;     // the descriptor's node count
    uint32_t groups;         // that node's input lanes (1 to 3)
};
class prefab_item_u;
struct prefab_locator_factory_t {
    virtual ~prefab_locator_factory_t() = default;
    // A new sign or traffic light, built with its light pool on the triangles; null when
    // none is made.
    virtual unit_base_t* place_sign(prefab_item_u& prefab, const prefab_sign_request_t& request,
                                    triangle_heap_t* triangles) = 0;
    virtual unit_base_t* place_light(prefab_item_u& prefab, const prefab_light_request_t& request,
                                     triangle_heap_t* triangles) = 0;
    virtual void update(unit_base_t* unit) = 0;
    virtual void draw(unit_base_t* unit) = 0;
    // The unit's geometry and model object go (the prefab then lets the unit go).
    virtual void release(unit_base_t* unit) = 0;
};
// The factory the sign and traffic-light classes register (null to remove it).
void prefab_set_locator_factory(prefab_locator_factory_t* factory);
prefab_locator_factory_t* prefab_locator_factory();

// A prefab: a piece of road network (a junction, a depot ...) whose model, nodes, AI
// curves, locators and terrain edges come from the prefab descriptor of its definition.
// Map node i sits on descriptor node (origin + i) mod n. The item places the descriptor
// from its first node with its whole-degree rotation, builds its segment with the prefab
// builder and makes its signs and traffic lights through the locator factory.
class prefab_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(prefab_item_u, kdop_item_u)
public:
    void destroy() override;

    // The record: type id, base record, definition, look, the descriptor's node count of
    // node indices, the five 16-bit fields, then per node its terrain settings.
    bool save(file_t& file) override;
    // Reads the record. Its length follows the descriptor of the definition: a definition
    // outside the prefab list, or one without a descriptor, is reported naming the item
    // and the definition, and answers false (the rest of the map cannot be found).
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_prefab; }
    string get_type_name() const override { return "Prefab"; }
    uint32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override;
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // Places the prefab from its first node: the other nodes are found or made where the
    // descriptor puts them (a node within 0.1 m is reused).
    void link_nodes(node_item_u* a, node_item_u* b) override;
    segment_t* get_segment() const override { return segment; }
    void draw_preview() override;
    // The next (or previous) prefab definition, origin 0.
    void cycle_variant(bool forward) override;
    // The editor's prefab dialogs; without the map editor nothing is edited and 0 is answered.
    int32_t edit_properties(uint32_t mode) override;
    // Turns by whole degrees (x pitch, y yaw, z roll, each rounded half to even) and
    // places every node again.
    void rotate(const vec3& delta, node_item_u* node) override;
    void update_bounds() override;
    // The descriptor's AI curves as debug lines, 1 m above them.
    void debug_draw() override;
    void update() override;
    void update_visibility(bool over_budget) override;
    void build_segment(segment_t* segment) override;
    void create_segment() override;
    void release_segment() override;
    void draw_extras() override;
    bool is_active() const override;
    float get_shade_factor(const vec3& position) const override;
    void copy_settings_from(kdop_item_u* item) override;

    // AI traffic on the descriptor's curves: curve set-up, moving and passing on, and the
    // curves ahead and merging; lane offsets do nothing, lane changes stay the base's.
    void ai_advance_vehicle(traffic_vehicle_t* vehicle, float dt) override;
    void ai_precache_vehicle(traffic_vehicle_t* vehicle) override;
    void ai_set_lane_offsets(traffic_vehicle_t*) override {}
    void ai_plan_route(traffic_vehicle_t* vehicle) override;
    // One piece of a move: the vehicle drives dt seconds along its curve. At the curve's end
    // dt becomes the time left over and the item it drives on from is answered, set up for
    // it: this prefab on the next curve (a vehicle with a trailer takes a trailer curve where
    // there is one), or the exit road. Null while it stays on the curve, or when it is
    // removed.
    kdop_item_u* advance_along_curve(traffic_vehicle_t* vehicle, float* dt);
    // The curve a vehicle in its lane takes when it arrives through the node; -1 for a node
    // that is not the prefab's or a lane outside 1..8 or without a curve.
    int32_t lane_curve(const node_item_u* node, int32_t lane) const;
    // The curve after a finished one: a random successor leading to no closed road (with a
    // trailer one flagged for trailers first), -1 without successors.
    int32_t next_curve(uint32_t curve, bool trailer) const;
    // The road and lane a vehicle leaves on after a curve ending at a node; false when
    // there is none.
    bool find_exit(uint32_t curve, road_item_u** road, int32_t* lane) const;
    // Appends the curves ahead of the curve (and the exit road past a curve ending at a
    // node) to the vehicle's look-ahead while their ends lie within the look-ahead radius;
    // a curve already on the path being planned is listed but not followed again, and at
    // most 256 curves are followed in one plan.
    void plan_step(traffic_vehicle_t* vehicle, uint32_t curve);
    // The world direction of the descriptor node under the given map node; (-1, 0, 0)
    // for a node that is not the prefab's or without descriptor nodes.
    vec3 get_node_direction(const node_item_u* node) const;
    // The definition record and its descriptor (null outside the list or without one).
    const prefab_def_t* definition_record() const;
    prefab_desc_u* descriptor() const;
    // The descriptor node under map node i, and the map node over descriptor node k.
    uint32_t descriptor_node(uint32_t map_node) const;
    uint32_t map_node(uint32_t descriptor_node) const;
    // The rotation matrix of (rot_y, rot_x, rot_z) and the placement: orientation from the
    // rotation, position = node 0 - the origin node rotated. A prefab-space point p lies
    // at position + rotate(p).
    void rotation_matrix(mat4* out) const;
    void compute_placement();
    vec3 to_world(const vec3& p) const;
    // Makes the signs and traffic lights of the descriptor's locators (after a build).
    void build_locators();
    // Lets the signs and lights go.
    void release_locators();

    // Quad count and terrain profile of map node i.
    uint32_t quad_count(uint32_t i) const { return i < PREFAB_MAX_NODES ? terrain[i] & 0xFF : 0; }
    uint32_t terrain_profile(uint32_t i) const { return i < PREFAB_MAX_NODES ? (terrain[i] >> 8) & 0xFF : 0; }

    uint32_t definition = 0;
    uint32_t look = 0;
    ref_ptr_t<node_item_u> nodes[PREFAB_MAX_NODES];
    uint16_t vegetation[PREFAB_MAX_NODES] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t terrain_material[PREFAB_MAX_NODES] = {};
    float profile_coef[PREFAB_MAX_NODES] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t terrain[PREFAB_MAX_NODES] = {};
    uint16_t light_defs = 0;
    int16_t origin = 0;
    int16_t rot_y = 0;
    int16_t rot_z = 0;
    int16_t rot_x = 0;
    // The pool segment while it exists; the pool owns it.
    segment_t* segment = nullptr;
    vec3 position{0.0f, 0.0f, 0.0f};
    quat_t orientation{1.0f, 0.0f, 0.0f, 0.0f};
    ref_array_t<> signs;
    ref_array_t<> lights;

private:
    // Places every node from node 0 with the current rotation.
    void place_nodes();
};

// The prefab item behind an item: non-null only for a live unit of the prefab class.
prefab_item_u* as_prefab(kdop_item_u* item);
const prefab_item_u* as_prefab(const kdop_item_u* item);

}  // namespace morva
