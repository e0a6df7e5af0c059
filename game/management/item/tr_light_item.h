// traffic lights: a junction's light with its model, body and light pool, lit by a state word of the world's phase timers
#pragma once
#include <cstdint>

#include "game/models/ptr_map.h"
#include "game/physics/collision_shapes.h"
#include "game/physics/physics_shape.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class model_object_u;
class physics_actor_t;
class triangle_heap_t;
struct decal_t;

// The lamp groups a light switches together at most, and the lamps of each state: the
// hookup parts of the lit and the unlit lamp of groups 0, 1 and 2.
constexpr uint32_t TR_LIGHT_GROUPS = 3;
constexpr uint32_t TR_LIGHT_LIT[3][TR_LIGHT_GROUPS] = {{1, 7, 10}, {3, 9, 12}, {2, 8, 11}};
constexpr uint32_t TR_LIGHT_UNLIT[3][TR_LIGHT_GROUPS] = {{4, 13, 16}, {6, 15, 18}, {5, 14, 17}};

// One traffic light of a junction prefab: the model of its definition for its lamp
// groups, a body and a night-time light pool tinted by its state. It follows one state
// word of the world's two-approach or three-approach timer and shows that state's lamps.
// Made by its prefab when the prefab's segment is built; never saved.
class tr_light_item_u : public unit_base_t {
    MV_UNIT_CLASS_NAMES(tr_light_item_u, unit_base_t)
    static unit_base_t* create_instance(unit_system_t* system) { return new (std::nothrow) tr_light_item_u(system); }
    static void destroy_instance(unit_base_t* unit, unit_system_t*) { delete unit; }
    MV_UNIT_CLASS_DESCRIPTOR(tr_light_item_u, unit_base_t)
public:
    ~tr_light_item_u() override;
    // Lets go of the geometry and the light pool.
    void destroy() override;

    // Builds the light of the definition for groups lamp groups (1 to 3) at the
    // placement, bound to the state slot of a junction of that many approaches, with its
    // light pool on the triangles (none: no pool). A definition the world does not hold
    // is reported and builds nothing.
    void build(uint32_t definition, const placement_t& placement, uint32_t state_slot, uint32_t approaches,
               uint32_t groups, triangle_heap_t* triangles);
    // Advances the model and shows the lamps of the bound state.
    void update();
    void draw();
    // The body and model go (kept: the light pool).
    void release_geometry();

    physics_actor_t* actor = nullptr;
    owner_ptr_t<model_object_u> model_object;
    array_dyn_t<auto_ptr_t<physics_shape_t>> shapes;
    decal_t* light_pool = nullptr;
    bool knocked_over = false;
    const uint32_t* state = nullptr;
    int32_t shown_state = -1;
    uint32_t group_count = 1;
    // What the model's lamp flares read: the bound state word.
    ptr_map_t hookup_state;

private:
    // Shows (or hides) the lamps of a state in every switched group.
    void show_state(uint32_t shown, bool lit);
    void delete_light_pool();
};

// The light behind a unit: non-null only for a live unit of the light class.
tr_light_item_u* as_tr_light(unit_base_t* unit);

}  // namespace morva
