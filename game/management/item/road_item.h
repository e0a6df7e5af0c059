// road item: one edge of the road network between two nodes, with its look, materials, side settings, signs, stamps, decals and segment
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"
#include "game/render/decal.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class node_item_u;
struct road_sign_request_t;

// Road flags: bits of the item's flags that the road dialog sets. Two-bit settings keep
// the left side in the lower pair.
enum road_flag_t : uint32_t {
    ROAD_NOISE_LEFT = 0x3,              // 0 100 %, 1 50 %, 2 0 %
    ROAD_NOISE_RIGHT = 0xC,
    ROAD_TRANSITION_LEFT = 0x30,        // 0 16, 1 8, 2 4
    ROAD_TRANSITION_RIGHT = 0xC0,
    ROAD_SIDEWALK_LEFT = 0x300,         // sidewalk size: 0 8 m, 1 12 m, 2 2 m, 3 0 m
    ROAD_SIDEWALK_RIGHT = 0xC00,
    ROAD_NO_RANDOM_SIGN = 0x2000,
    ROAD_CRACKS = 0x4000,
    ROAD_TERRAIN = 0x10000,             // terrain-only edge, built by the road variant builder
    ROAD_INVERT_RAILING_RIGHT = 0x20000,
    ROAD_INVERT_RAILING_LEFT = 0x40000,
    ROAD_CITY = 0x80000,
    ROAD_SHIFT_MODELS_RIGHT = 0x100000,
    ROAD_SHIFT_MODELS_LEFT = 0x200000,
    ROAD_NO_TRAFFIC = 0x400000,
    ROAD_IN_CITY = 0x800000,            // a node lies in a city (assign_cities)
    ROAD_HALF_STEP = 0x1000000,         // geometry steps of 5 m instead of 15 m
    ROAD_HIDDEN_ON_MAP = 0x2000000,
    ROAD_NO_SPEED_SIGNS = 0x4000000,
    ROAD_NO_BOUNDARY = 0x8000000,
};

// The quad size bits of a terrain-only road (the right "Sidewalk size" bits of a road):
// 16 m with the first (also with both), 12 m with the second alone, else 4 m.
constexpr uint32_t ROAD_QUAD_16M = 0x400;
constexpr uint32_t ROAD_QUAD_12M = 0x800;
// A terrain row follows its profile's 64 points: at most 63 quads.
constexpr uint32_t ROAD_MAX_QUADS = 63;
// A side of a road stands at most this many periodic roadside models: the longest road
// one segment holds (about 82 km) with a model every 40 m. The row is made in one go, each
// model an object with its light pool (about a tenth of a millisecond apiece), so a denser
// row would stall the world for seconds and take its memory.
constexpr uint32_t ROAD_MAX_ROW_MODELS = 2048;
// Periodic roadside models stand at least this many centimetres (1 m) apart. A row's models
// face along the road: the sample's roadside models measure at most 0.35 m that way (the
// lamp post's head; their collision boxes at most 0.3 m), so a metre keeps each clear of
// the next. Closer models stand inside each other, which no road needs, and every pair of
// touching bodies is met again by each physics step: a 20 m road spacing them 1 cm apart
// stood 4,000 of them in one place, and fifty such roads held the world for minutes. (A
// spacing of nothing or less stands no row.)
constexpr int16_t ROAD_MIN_MODEL_DISTANCE = 100;
// A half of a road lies at most this many centimetres (1 km) above or below its nodes:
// more lifts the road, and what drives on it, out of the world around it.
constexpr int32_t ROAD_HEIGHT_OFFSET_MAX = 100000;

// The sidewalk size codes of one side (the two flag bits shifted down).
enum road_sidewalk_size_t : uint32_t {
    ROAD_SIDEWALK_8M = 0,
    ROAD_SIDEWALK_12M = 1,
    ROAD_SIDEWALK_2M = 2,
    ROAD_SIDEWALK_0M = 3,
};
// The sidewalk size code of the left or the right side.
inline uint32_t road_sidewalk_size(uint32_t flags, bool left)
{
    return left ? (flags >> 8) & 0x3 : (flags >> 10) & 0x3;
}

// "None" in the side settings' 16-bit definition indices.
constexpr uint16_t ROAD_NONE16 = 0xFFFF;
// A road look index that names no look.
constexpr uint32_t ROAD_NO_LOOK = 0xFFFFFFFFu;
// A chain number not yet assigned, and the first one the numbering gives.
constexpr uint32_t ROAD_NO_CHAIN = 0xFFFFFFFFu;
constexpr uint32_t ROAD_FIRST_CHAIN = 100000;

// The settings of one side of a road, as its record keeps them (28 bytes there). Offsets,
// spacings and heights are whole centimetres.
struct road_side_t {
    uint16_t railing = ROAD_NONE16;       // railing definition
    int16_t railing_offset = 0;
    uint16_t model = ROAD_NONE16;         // sign definition of the periodic roadside model
    int16_t model_offset = 0;             // from the centre line
    int16_t model_distance = 40;          // spacing along the road
    uint16_t terrain_material = 0;
    uint16_t quad_count = 8;              // terrain quads across the strip
    uint16_t terrain_profile = 0;
    float profile_coef = 1.0f;
    uint16_t vegetation = ROAD_NONE16;    // vegetation scheme
    uint16_t sidewalk = ROAD_NONE16;      // sidewalk material
    int32_t height_offset = 0;            // this half of the road above the node height
};
constexpr uint32_t ROAD_SIDE_RECORD_SIZE = 28;
// The road's own part of its record, without signs and stamps but with both counts.
constexpr uint32_t ROAD_RECORD_SIZE = 90;

// One edge of the road network: a cubic curve from node 0 to node 1 with a road look,
// materials and the settings of both sides, built into one segment of the world's pool
// while it is in view or vehicles need its collision. Right and left are seen from node 0
// towards node 1. The road's signs, row models and automatic signs come from the sign
// factory (see road_signs.h); its stamps and signs are kept as the units their classes
// make. The unit has no attributes and is written only into the binary map.
class road_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(road_item_u, kdop_item_u)
public:
    // Gives the segment back to the pool, lets go of both nodes, the signs, the stamps and
    // the decals.
    void destroy() override;

    // The record: type id, base record, then the road's own fields, the signs and the
    // stamps; every write is attempted.
    bool save(file_t& file) override;
    // Reads the road's fields after the base record, every field attempted, its signs and
    // its stamps. A node index past the file's nodes, and more signs than the file can
    // hold, are reported naming the item and answer false.
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_road; }
    string get_type_name() const override { return "Road"; }
    uint32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override { return 2; }
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // Stores both nodes and binds the road between them; length becomes the curve's.
    void link_nodes(node_item_u* a, node_item_u* b) override;
    segment_t* get_segment() const override { return segment; }
    // The editor's road dialog (and its signs dialog); without the map editor nothing is
    // edited and 0 is answered.
    int32_t edit_properties(uint32_t mode) override;
    // Length and bounds from fresh geometry: the world's preview segment built bounds-only
    // without a segment; with one, a new pool segment in the old one's place, built.
    void update_bounds() override;
    // The animations of the designer's signs and the row models advance.
    void update() override;
    // Asks for an update; shows, hides or (within the budget) builds the segment.
    void update_visibility(bool over_budget) override;
    // Fills the given segment with the road builder (the map build).
    void build_segment(segment_t* segment) override;
    // A segment with its static collision, now; it counts as used at this moment.
    void create_segment() override;
    // The segment goes: traffic is told, the row models, automatic signs and decals go.
    void release_segment() override;
    // The signs, then the decals within 300 m of the camera, fading beyond 200 m.
    void draw_extras() override;
    bool is_active() const override;
    float get_shade_factor(const vec3& position) const override;
    // The editor's "Use as defaults": the settings of another road, those of its copy
    // mask and copy flags when its mask is active, else all of them.
    void copy_settings_from(kdop_item_u* item) override;

    // The curve at parameter t: its point and the unit direction of travel.
    void curve_point(float t, vec3* position, vec3* tangent) const;
    void get_middle_point(vec3* position, vec3* direction) const;
    // A placement at the outer edge of the right (or left) half at t, facing along the
    // road (the other way on the left); without a look the curve point itself.
    placement_t get_roadside_placement(float t, bool left) const;
    // The light zone of the left railing's definition when it has one, else the right's.
    uint32_t get_light_zone() const;
    // AI traffic on the road's lanes: offsets, curve set-up, moving and passing on, lane
    // changes and the junction curves ahead.
    void ai_advance_vehicle(traffic_vehicle_t* vehicle, float dt) override;
    void ai_precache_vehicle(traffic_vehicle_t* vehicle) override;
    void ai_set_lane_offsets(traffic_vehicle_t* vehicle) override;
    void ai_plan_route(traffic_vehicle_t* vehicle) override;
    void ai_change_lane(traffic_vehicle_t* vehicle, int32_t lane) override;
    // One piece of a move: the vehicle drives dt seconds along its lane curve. At the curve's
    // end dt becomes the time left over and the item it drives on from is answered, set up
    // for it: this road again when a lane change ended (rejoined set), the next road, or the
    // junction curve it takes. Null while it stays on the curve, or when it is removed.
    kdop_item_u* advance_along_lane(traffic_vehicle_t* vehicle, float* dt, bool* rejoined);
    // The node a vehicle in the lane drives towards (node 1 for a positive lane) and the
    // item beyond it.
    node_item_u* get_node_ahead(const traffic_vehicle_t* vehicle) const;
    kdop_item_u* get_item_ahead(const traffic_vehicle_t* vehicle) const;
    // The road after node 1, when the item there is a live road.
    road_item_u* get_next_road() const;
    // The geometry's curve steps: ceil(length / 15 m), or / 5 m with half steps; 0 below
    // 7.5 m (2.5 m).
    uint32_t get_road_step_count() const;
    bool is_terrain_only() const { return (flags & ROAD_TERRAIN) != 0; }
    // The curve steps of a terrain-only road: quads of 4 m, 16 m with flag 0x400 (also
    // with 0x800), else 12 m with 0x800; ceil(length / size), 0 up to half a quad.
    uint32_t get_quad_step_count() const;
    // The steps the road's builder uses: the quad steps of a terrain-only road, else the
    // road steps.
    uint32_t get_build_step_count() const;
    // The terrain quads of a side as the builders take them: at most 63 (a profile has 64
    // points); none on the left of a terrain-only road.
    uint32_t terrain_quads(bool left) const;
    // The periodic roadside models a side asks for: the road's length over the side's
    // spacing; 0 without a model or a spacing above nothing (a spacing below
    // ROAD_MIN_MODEL_DISTANCE is refused by the map's checks and stands none).
    double row_model_count(const road_side_t& side) const;

    // The sign requests of the road, appended to out: speed signs where its nodes' city
    // flags differ, random signs of a city road (the same on every build), and the
    // periodic roadside models of both sides.
    void speed_sign_requests(array_dyn_t<road_sign_request_t>& out) const;
    void random_sign_requests(array_dyn_t<road_sign_request_t>& out) const;
    void row_model_requests(array_dyn_t<road_sign_request_t>& out) const;
    // The most automatic signs the road's build stands (speed signs where its nodes' city
    // flags differ, random signs on a city road), without asking the world's definitions.
    uint32_t automatic_sign_limit() const;
    // After the segment was built: the automatic signs (outside light zones) and the row
    // models, placed by the sign factory on the triangles of this road and its neighbours.
    void build_sign_objects();

    // Faults reported once for this road.
    enum report_t : uint32_t {
        REPORTED_LOOK = 0x1,
        REPORTED_MATERIAL = 0x2,
        REPORTED_SIDES = 0x4,
        REPORTED_CENTRE = 0x8,
        REPORTED_SPACING = 0x10,
        REPORTED_LENGTH = 0x20,
        REPORTED_QUADS = 0x40,
        REPORTED_STAMP = 0x80,
        REPORTED_PROFILE = 0x100,
        REPORTED_VEGETATION = 0x200,
        REPORTED_RAILING = 0x400,
        REPORTED_ROW_MODELS = 0x800,
    };
    // Whether the fault is reported for the first time (and marks it).
    bool report_once(uint32_t fault) const;

    uint32_t look = 0;
    uint32_t material = 0;
    ref_ptr_t<node_item_u> nodes[2];
    road_side_t right;
    road_side_t left;
    uint16_t centre_material = 0;
    float length = 0.0f;
    uint32_t chain = ROAD_NO_CHAIN;
    // The designer's signs (saved), the periodic roadside models and the automatic signs
    // (both made with the segment), and the stamps (saved).
    ref_array_t<> signs;
    ref_array_t<> row_models;
    ref_array_t<> auto_signs;
    ref_array_t<> stamps;
    // The pool segment while it exists; the pool owns it.
    segment_t* segment = nullptr;
    uint32_t copy_flags = 0;
    array_dyn_t<auto_ptr_t<decal_t>> decals;
    // The faults reported so far (not saved).
    mutable uint32_t reported = 0;

private:
    // Lets go of the row models, the automatic signs and the decals.
    void release_sign_objects();
    // Whether the road stands speed signs, and random signs.
    bool wants_speed_signs() const;
    bool wants_random_signs() const;
};

// The road item behind an item: non-null only for a live unit of the road class.
road_item_u* as_road(kdop_item_u* item);
const road_item_u* as_road(const kdop_item_u* item);

// Gives every road of the items without a chain number one: the roads joined end to start
// (a road string, which AI traffic treats as one road) share the next number from first on.
// Roads that have a number keep it. Answers the number after the last one given.
uint32_t number_road_chains(owner_array_t<kdop_item_u>& items, uint32_t first = ROAD_FIRST_CHAIN);

}  // namespace morva
