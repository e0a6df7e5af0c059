// flare hookups: the glow sprites that lamps, blinkers, traffic lights and vehicle lights hang on model locators
#pragma once
#include <cstdint>

#include "game/models/model_hookup.h"
#include "game/models/model_template.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// How the flare drawer fades a flare: the same from every side, by the angle to the
// light's forward direction (full within about 78 degrees), by the raw cosine of that
// angle, or placed in view axes without any test.
enum flare_mode_t : uint32_t {
    FLARE_MODE_OMNI = 0,
    FLARE_MODE_DIRECTIONAL = 1,
    FLARE_MODE_COSINE = 2,
    FLARE_MODE_VIEW = 3,
};

// A flare that blinks on its own: lit for blink_delay_on seconds, unlit for
// blink_delay_off plus a random share of blink_desync. An owner disables it by storing
// a null entry under the class in its state map.
class flare_blink_u : public model_hookup_u {
    MV_UNIT_CLASS(flare_blink_u, model_hookup_u)
public:
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    void set_state(ptr_map_t* state_source) override;
    // Counts the game frame time and switches at most once a frame.
    void update() override;
    void draw() override;
    placement_node_t* get_placement_node() override { return &node; }
    // The blink step for dt seconds (what update does with the frame time).
    void advance(float dt);

    bool directional_flare = false;
    ref_ptr_t<model_template_u> model;
    float blink_delay_on = 0.5f;
    float blink_delay_off = 1.0f;
    float blink_desync = 0.0f;

    bool disabled = false;
    bool lit = false;
    float timer = 0.0f;
    placement_node_t node;
};

// A lamp's flare: lit while the byte its owner's state map names (the world's lamp
// switch) is not 0.
class flare_lamp_u : public model_hookup_u {
    MV_UNIT_CLASS(flare_lamp_u, model_hookup_u)
public:
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    // Takes the address stored under the class; a map without the class keeps the old one.
    void set_state(ptr_map_t* state_source) override;
    void update() override {}
    void draw() override;
    placement_node_t* get_placement_node() override { return &node; }

    bool directional_flare = false;
    ref_ptr_t<model_template_u> model;

    const uint8_t* lamp = nullptr;
    placement_node_t node;
};

// A traffic light's lamp: lit while the light's state word equals active_state; drawn
// with the raw cosine, so nothing shows from behind.
class flare_traffic_u : public model_hookup_u {
    MV_UNIT_CLASS(flare_traffic_u, model_hookup_u)
public:
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    void set_state(ptr_map_t* state_source) override;
    void update() override {}
    void draw() override;
    placement_node_t* get_placement_node() override { return &node; }

    uint32_t active_state = 1;
    ref_ptr_t<model_template_u> model;

    const uint32_t* state = nullptr;
    placement_node_t node;
};

// A vehicle's lamp: lit while the vehicle's light word has a bit of active_flag.
class flare_vehicle_u : public model_hookup_u {
    MV_UNIT_CLASS(flare_vehicle_u, model_hookup_u)
public:
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    void set_state(ptr_map_t* state_source) override;
    void update() override {}
    void draw() override;
    placement_node_t* get_placement_node() override { return &node; }

    bool directional_flare = false;
    uint32_t active_flag = 0;
    ref_ptr_t<model_template_u> model;

    const uint32_t* lights = nullptr;
    placement_node_t node;
};

// The lamp and blink keys of a map item's state map: lamp flares watch the world's lamp
// switch (when there is a world), blink flares the item itself. False when the map
// cannot grow.
bool hookup_state_add_lamp_keys(ptr_map_t* map, void* owner);

}  // namespace morva
