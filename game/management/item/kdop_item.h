// map item base: the abstract map item with its bounds, flags, view class, index and state, and its record
#pragma once
#include <cstdint>

#include "game/management/item/kdop_bounds.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class file_t;
class node_item_u;
class segment_t;
struct traffic_vehicle_t;

// Item type ids: the u32 that opens every item record. Ids 9 and 12 are not used.
enum kdop_item_type_t : uint32_t {
    KIT_buildings = 1,
    KIT_road = 2,
    KIT_prefab = 3,
    KIT_model = 4,
    KIT_company = 5,
    KIT_services = 6,
    KIT_cut_plane = 7,
    KIT_mover = 8,
    KIT_no_weather = 10,
    KIT_city = 11,
    KIT_parking = 13,
    KIT_animated_model = 14,
    KIT_hq = 15,
};

// Run-time state bits of an item in the world.
enum kdop_item_state_t : uint32_t {
    KIS_SELECTED = 0x01,       // selected in the map editor
    KIS_VISIBLE = 0x02,        // in the frame's visible list
    KIS_ALWAYS_EXTRAS = 0x04,  // draw_extras every frame whatever the view test says
    KIS_LEAVING = 0x08,        // failed its view test, leaves the visible list next pass
    KIS_UPDATE_QUEUED = 0x10,  // queued in the controller's update list
    KIS_CUT = 0x20,            // hidden by a cut plane
    // On the editor's template items the state word is the copy mask; with this bit set
    // only the settings whose bits are set are copied.
    KIS_COPY_MASK_ACTIVE = 0x80000000u,
};

// View classes as the editor names them; a loaded value above Far becomes Far.
enum kdop_item_view_class_t : uint8_t {
    KVC_DEFAULT = 0,
    KVC_CLOSE = 1,
    KVC_MIDDLE = 2,
    KVC_FAR = 3,
};

// The base record: the type id, ten k-DOP floats, the flags and the view class byte.
constexpr uint32_t ITEM_BASE_RECORD_SIZE = 49;
// The square of the radius within which AI route planning looks ahead over an item.
constexpr float ITEM_LOOK_AHEAD_SQ = 22500.0f;
// Index of no item or no node in records and in the controller's answers.
constexpr uint32_t ITEM_INDEX_NONE = 0xFFFFFFFFu;

// Every object the binary map places in the world is a map item: a unit of a class
// derived from this abstract one. It holds what all items share and declares the
// operations through which the controller, the renderer, the segment code, the editor,
// the player's truck and AI traffic work with items without knowing their classes. The
// class has no unit attributes and is never written to unit files; items live in the
// controller's item array and reach their nodes through counted references.
class kdop_item_u : public unit_base_t {
    MV_UNIT_ABSTRACT_CLASS(kdop_item_u, unit_base_t)
public:
    // The abstract class cannot be copied: cloning it stops the program.
    unit_base_t* clone() const override;

    // Writes the base record without the type id (which each class writes first) and
    // answers whether every write succeeded; classes write their own fields after it.
    virtual bool save(file_t& file);
    // Reads the base record after the type id, storing a view class above Far as Far;
    // every field is read and the answer is the AND of the reads. Classes read their
    // fields after it and add node_base to every node index they read.
    virtual bool load(file_t& file, uint32_t node_base);
    virtual uint32_t get_type() const = 0;
    // The name the editor shows for the type.
    virtual string get_type_name() const = 0;
    // Which of the controller's item trees holds the item: 0 items built into segments,
    // 1 logic items, 2 cut planes.
    virtual uint32_t get_tree_index() const = 0;
    // 0 Close, 1 Middle, 2 Far: view class Default and Close give 0, Middle 1, Far 2.
    virtual uint32_t get_view_distance() const;
    virtual uint32_t get_node_count() const = 0;
    virtual node_item_u* get_node(uint32_t index) const = 0;
    virtual void set_node(uint32_t index, node_item_u* node);
    // The editor places the item between two nodes.
    virtual void link_nodes(node_item_u* a, node_item_u* b);
    virtual segment_t* get_segment() const;
    virtual void draw_preview();
    virtual void cycle_variant(bool forward);
    virtual int32_t edit_properties(uint32_t mode);
    virtual void rotate(const vec3& delta, node_item_u* node);
    virtual void update_bounds();
    virtual void debug_draw();
    virtual void set_node_selected(bool selected, node_item_u* node);
    // Once per request_update, in the controller's next update phase.
    virtual void update();
    // For every item in view; items that build geometry do so only while not over budget.
    virtual void update_visibility(bool over_budget);
    virtual void build_segment(segment_t* segment);
    // The item's segment and its static collision are needed now.
    virtual void create_segment();
    virtual void release_segment();
    virtual void draw_extras();
    virtual void on_segment_active(bool active);
    virtual bool is_active() const;
    // Dimming of the scene light for a vehicle at the position; 1 is none.
    virtual float get_shade_factor(const vec3& position) const;
    // The item's placement number index: a position and a direction. False for an item
    // without that placement.
    virtual bool get_placement(uint32_t index, vec3* position, vec3* direction) const;
    // A cut plane answers whether the point lies on its cut-away side; other items cut
    // nothing away.
    virtual bool cuts_away(const vec3& point) const;
    // The name of the city a city item names; null for every other item and for a city
    // item without its city.
    virtual const char* get_city_name() const { return nullptr; }
    // Whether the item refuses to share a node with another item when the editor welds
    // two nodes; roads and prefabs never refuse.
    virtual bool refuses_shared_nodes() const { return false; }
    // Takes the settings of the editor's template item for new items of the type.
    virtual void copy_settings_from(kdop_item_u* item);
    // After every item and node of the map file has been read.
    virtual void post_load();
    // AI traffic on the item's lanes or curves; only roads and prefabs drive traffic,
    // and calling these on another item stops the program.
    virtual void ai_advance_vehicle(traffic_vehicle_t* vehicle, float dt);
    virtual void ai_precache_vehicle(traffic_vehicle_t* vehicle);
    virtual void ai_set_lane_offsets(traffic_vehicle_t* vehicle);
    virtual void ai_plan_route(traffic_vehicle_t* vehicle);
    virtual void ai_change_lane(traffic_vehicle_t* vehicle, int32_t lane);

    // Asks the controller for one call of update in its next update phase: queued once
    // however often it is asked before then. Without a world nothing is queued.
    void request_update();
    // Binds this edge item between start node a and end node b, turning and moving the
    // nodes' directions and items as the road network needs, and answers edge_length(a, b).
    float link_edge(node_item_u* a, node_item_u* b);

    // The 24-bit position in the controller's item array, stored in three bytes.
    uint32_t get_item_index() const
    {
        return uint32_t(item_index[0]) | uint32_t(item_index[1]) << 8 | uint32_t(item_index[2]) << 16;
    }
    void set_item_index(uint32_t index)
    {
        item_index[0] = uint8_t(index);
        item_index[1] = uint8_t(index >> 8);
        item_index[2] = uint8_t(index >> 16);
    }

    // Whether the item is alive and neither a buildings item nor a road: nodes that join
    // such an item keep their direction when an edge is linked to them.
    static bool is_special(const kdop_item_u* item);

    kdop_node_t bounds = kdop_empty();
    uint32_t flags = 0;
    uint8_t view_class = KVC_DEFAULT;
    uint8_t item_index[3] = {0, 0, 0};
    uint32_t state = 0;
    uint32_t serial = next_serial();
    float look_ahead_sq = ITEM_LOOK_AHEAD_SQ;

private:
    // The process-wide item counter: each new item takes its value, then it grows.
    static uint32_t next_serial();
};

// The length of the cubic curve from p0 to p1 with the inner control points p0 + t and
// p1 - t, as the sum of 300 chords.
float edge_curve_length(const vec3& p0, const vec3& t, const vec3& p1);
// The length of an edge item's curve from node a to node b: the start node's direction
// serves as the tangent at both ends, scaled by a third of the length, refined from 3 m
// four times. With a node missing it reports and answers 3.
float edge_length(const node_item_u* a, const node_item_u* b);

}  // namespace morva
