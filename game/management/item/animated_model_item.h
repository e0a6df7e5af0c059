// animated model items: a model on the first node whose animation plays when the player's truck comes near a further node
#pragma once
#include <cstdint>

#include "game/management/item/node_list_item.h"
#include "game/models/model_object.h"
#include "game/scene/scene_lights.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class animated_model_data_u;

// The colour of the item's debug lines.
constexpr uint32_t ANIMATED_MODEL_COLOUR = 0xFF77F77Fu;

// A model of an animated model definition ("anim_model." and its token) placed at node 0
// and facing along its direction, its animation held at frame 0; the editor's new item is
// node 0 and a trigger node 10 m along +x. When the player's truck
// comes within the definition's trigger distance of node 1 or a later node, the animation
// plays once to its end; a one-shot definition plays it only the first time. The model
// exists while the item is in view.
class animated_model_item_u : public node_list_kdop_t {
    MV_UNIT_CLASS_CORE(animated_model_item_u, node_list_kdop_t)
public:
    void destroy() override;

    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_animated_model; }
    string get_type_name() const override { return "Animated Model"; }
    uint32_t get_tree_index() const override { return 1; }
    // The editor's "Animated Model Item Properties" dialog; -1 at once for a non-zero mode.
    int32_t edit_properties(uint32_t mode) override;
    void update_bounds() override;
    void debug_draw() override;
    void set_node_selected(bool selected, node_item_u* node) override;
    // The model's animation advances by the game frame time.
    void update() override;
    // Asks for an update; makes the model when it has none, else checks the triggers.
    void update_visibility(bool over_budget) override;
    // The model goes with the view.
    void release_segment() override;
    void draw_extras() override;
    void copy_settings_from(kdop_item_u* item) override;

    // Makes the model of the definition at node 0, its animation held at frame 0.
    void create_model();
    // Starts the animation when the truck at the position is near a trigger node.
    void check_triggers(const vec3& truck);
    // The model stands at node 0 facing along its direction.
    void place_model();

    ref_ptr_t<animated_model_data_u> data;
    owner_ptr_t<model_object_u> model;
    owner_ptr_t<pp_scene_light_u> light;
    int32_t channel = -1;
    uint8_t done = 0;
};

}  // namespace morva
