// mover items: an animated model carried along a path of nodes, with its sound, or standing still with collision
#pragma once
#include <cstdint>

#include "game/management/item/node_list_item.h"
#include "game/models/ptr_map.h"
#include "game/physics/collision_shapes.h"
#include "game/physics/physics_shape.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/rotations.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class physics_actor_static_t;
class sound_u;
struct mover_def_t;

// Item flags of a mover.
enum mover_flag_t : uint32_t {
    MOVER_CURVED = 0x1,       // "Use curved path"
    MOVER_DAY = 0x2,          // "Active during day"
    MOVER_NIGHT = 0x4,        // "Active during night"
    MOVER_BOUNCE = 0x8,       // "Bounce at end"
    MOVER_FOLLOW_DIR = 0x10,  // "Follow dir"
};
constexpr uint32_t MOVER_DEFAULT_FLAGS = MOVER_DAY | MOVER_NIGHT;

// Bits of a mover's progress word: the segment index below, waiting at an end, travelling
// from the last node back to the first.
constexpr uint32_t MOVER_SEGMENT_MASK = 0x0FFFFFFFu;
constexpr uint32_t MOVER_WAITING = 0x10000000u;
constexpr uint32_t MOVER_BACKWARD = 0x20000000u;

// Within this distance of the view a mover registers and stays registered (300 m).
constexpr float MOVER_REGISTER_DISTANCE_SQ = 90000.0f;
// The colours of the path in the editor's debug lines.
constexpr uint32_t MOVER_PATH_COLOUR = 0xFFF7777Fu;
constexpr uint32_t MOVER_DIRECTION_COLOUR = 0xFFFFFFFFu;

// A model of mover.def carried along its nodes at a set speed: from the last node back to
// the first (or bouncing back along the path), optionally waiting at the ends, facing its
// way when asked, with its looping animation and its sound heard from 30 to 300 m. With
// speed 0 it stands at node 0 as a static object with collision. Within 300 m of the view
// it registers with the controller and moves every frame.
class mover_item_u : public node_list_registrable_t {
    MV_UNIT_CLASS_CORE(mover_item_u, node_list_registrable_t)
public:
    explicit mover_item_u(unit_system_t* system) : node_list_registrable_t(system) { flags = MOVER_DEFAULT_FLAGS; }
    // Releases the static actor, the model, the sound and the nodes.
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_mover; }
    string get_type_name() const override { return "Mover"; }
    uint32_t get_tree_index() const override { return 1; }
    // The editor's "Mover Properties" dialog; -1 at once for a non-zero mode.
    int32_t edit_properties(uint32_t mode) override;
    // The editor's turn leaves a mover's nodes as they are.
    void rotate(const vec3&, node_item_u*) override {}
    void update_bounds() override;
    void debug_draw() override;
    // Registration within 300 m, the model's animation and the motion of one frame.
    void update() override;
    // Asks for an update and builds the objects when there is no model.
    void update_visibility(bool over_budget) override;
    void release_segment() override;
    // Draws the model while it is visible; keeps the updates coming while it is drawn.
    void draw_extras() override;
    bool is_active() const override { return true; }
    float get_shade_factor(const vec3&) const override { return 1.0f; }
    // Definition, speed, end delay, flags and view class of another mover; no path data.
    void copy_settings_from(kdop_item_u* item) override;
    // Lengths the record lacks are measured, and the mover stands at its start.
    void post_load() override;
    // True while the view is within 300 m.
    bool tick() override;

    // A node appended as every list item appends one, and a segment of 10 m with it.
    node_item_u* append_node() override;
    // Only with three nodes or more: the last node leaves the mover and the map, and its
    // segment length goes.
    bool remove_last_node() override;

    // The mover definition, or null (reported once) for an index outside mover.def.
    const mover_def_t* definition_record();
    // The model, its animation and hookups, the sound and, standing still, the static actor.
    void build_objects();
    // Lets go of the static actor and its shapes, the model and the sound.
    void release_objects();
    // One frame of motion of dt seconds along the path.
    void move(float dt);
    // Back to node 0, facing node 1 with "Follow dir".
    void reset();
    // The model and the sound follow position and orientation.
    void place_objects();
    // Every segment's length measured from its nodes.
    void measure_segments();

    array_dyn_t<float> segment_lengths;
    uint16_t definition = 0;
    float speed = 1.0f;
    float end_delay = 0.0f;
    uint32_t progress = 0;
    float param = 0.0f;
    owner_ptr_t<model_object_u> model_object;
    vec3 position{0.0f, 0.0f, 0.0f};
    quat_t orientation{1.0f, 0.0f, 0.0f, 0.0f};
    owner_ptr_t<sound_u> sound;
    physics_actor_static_t* actor = nullptr;
    array_dyn_t<auto_ptr_t<physics_shape_t>> shapes;
    // The state the model's hookups read, keyed by hookup class.
    ptr_map_t hookup_state;
    // The definition index was reported as outside mover.def.
    bool definition_reported = false;
};

}  // namespace morva
