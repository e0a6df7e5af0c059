// visual interior: the cabin models of the player's truck with their own camera and light, the gauge, lamp and loop channels, the glass check and the windshield drops
#pragma once
#include <cstdint>

#include "game/actors/game_actor_glass.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class interior_data_u;
class interior_glass_u;
class kivqpp_scene_light_u;
class model_object_u;
class vehicle_u;

constexpr unsigned INTERIOR_GAUGES = 12;
constexpr unsigned INTERIOR_LOOPS = 3;
constexpr unsigned INTERIOR_LAMPS = 13;

// Gauges of the interior (the order of set_gauge's index).
enum : unsigned {
    GAUGE_WHEEL = 0,
    GAUGE_OIL_PSI,
    GAUGE_WATER_TEMP,
    GAUGE_BATTERY,
    GAUGE_PYROMETER,
    GAUGE_TACHOMETER,
    GAUGE_SPEEDOMETER,
    GAUGE_AIR_PSI,
    GAUGE_FUEL,
    GAUGE_GENERIC,
    GAUGE_CLOCK_BIG,
    GAUGE_CLOCK_SMALL,
};
// Loops: the wipers, one no file sets, the blinker.
enum : unsigned { LOOP_WIPER = 0, LOOP_UNUSED = 1, LOOP_BLINKER = 2 };

// A gauge's channel on the animated model (-1 none) and how values map onto it.
struct interior_gauge_t {
    int32_t channel = -1;
    float min = 0.0f;
    float range = 1.0f;
    float length = 0.0f;
};

// The cabin of the player's truck as seen in the interior view: a static and an animated
// model, drawn with their own camera (near the eye) and cabin light; the animated model's
// channels pose the gauges, switch the lamps and run the wiper and blinker loops. It
// checks the truck's glass file and owns the two windshield drop actors. Missing models,
// animations or bones leave their objects or channels empty, and every operation on them
// does nothing.
class visual_interior_u : public unit_t {
    MV_UNIT_CLASS_CORE(visual_interior_u, unit_t)
public:
    explicit visual_interior_u(unit_system_t* system);
    ~visual_interior_u() override;
    // release, then the unit.
    void destroy() override;

    // The models, packets and channels of the definition, then its glass file checked
    // (and let go).
    void setup(const interior_data_u* data);
    // The two drop actors at the wiper bones' pivots with the panes' data, intensity 0;
    // the wiper angle limits copied.
    void create_glass_drops(const interior_data_u* data);
    // Running loops and the animated model advance by dt.
    void update(float dt);
    // The gauge's needle at the value: min at the start of its animation, max 0.001 s
    // before its end; a range of 0 keeps the needle at the start.
    void set_gauge(unsigned index, float value);
    // Starts a loop, or lets it finish its cycle.
    void set_loop(unsigned index, bool on);
    // A lamp's frame: 1 lit, 0 dark.
    void set_lamp(unsigned index, bool on);
    // Lamps 10, 11 and 12 lit exactly when the vehicle carries an add-on of type 2, 1
    // and 0.
    void update_addon_lamps(const vehicle_u* vehicle);
    // Both models drawn at the interior placement, seen from the camera placement, lit by
    // the truck light's colours (the sun's without one) and the sun's direction.
    void render(const placement_t& camera, const placement_t& interior, const kivqpp_scene_light_u* truck_light);
    // The length of the animation on the object's channel; 0 for -1 or none.
    static float get_animation_length(model_object_u* object, int32_t channel);
    // Everything it holds goes.
    void release();

    model_object_u* get_static_model() const { return static_model.get(); }
    model_object_u* get_animated_model() const { return animated_model.get(); }
    pp_camera_u* get_camera_packet() const { return camera_packet.get(); }

    owner_ptr_t<model_object_u> static_model;
    owner_ptr_t<model_object_u> animated_model;
    owner_ptr_t<pp_camera_u> camera_packet;
    owner_ptr_t<kivqpp_scene_light_u> light_packet;
    owner_ptr_t<interior_glass_u> glass;
    interior_gauge_t gauges[INTERIOR_GAUGES];
    int32_t loops[INTERIOR_LOOPS] = {-1, -1, -1};
    int32_t lamps[INTERIOR_LAMPS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    float wiper_length = 0.0f;
    float wiper_rest_angle = 0.0f;
    float wiper_max_angle = 0.0f;
    owner_ptr_t<game_actor_glass_u> left_drops;
    owner_ptr_t<game_actor_glass_u> right_drops;

private:
    owner_ptr_ret_t<model_object_u> make_object(unit_base_t* descriptor, const interior_data_u* data);
    int32_t bind(unit_base_t* animation);
    void check_glass(const interior_data_u* data);
    vec3 bone_pivot(const string& bone);
};

}  // namespace morva
