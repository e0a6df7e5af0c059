// road signs: a sign beside a road or in a prefab with up to three boards, its body, light pool and board overlays
#pragma once
#include <cstdint>

#include "game/models/model_hookup.h"
#include "game/models/ptr_map.h"
#include "game/physics/collision_shapes.h"
#include "game/physics/physics_shape.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/placement.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class file_t;
class model_object_u;
class physics_actor_t;
class road_item_u;
class triangle_heap_t;
struct decal_t;
struct sign_def_t;

// The sign record inside a road record: six 32-bit fields and nine 64-bit board tokens.
constexpr uint32_t SIGN_RECORD_SIZE = 96;
constexpr uint32_t SIGN_BOARDS = 3;
// Flag bits: each board's arrow (2 bits from bit 2b) and compass direction (4 bits from
// bit 8 + 4b), and whether the sign leans with the road's slope.
constexpr uint32_t SIGN_FOLLOW_SLOPE = 0x1000000;
// A sign's body: collision group and shape material; a dynamic sign's mass.
constexpr uint32_t SIGN_COLLISION_GROUP = 8;
constexpr uint32_t SIGN_SHAPE_MATERIAL = 3;
constexpr float SIGN_MASS = 200.0f;

// One board: the road it names and its two destinations (city units).
struct sign_board_t {
    ref_ptr_t<> road;
    ref_ptr_t<> text[2];
};

// A road sign: a sign definition's model standing at `position` along its road's curve,
// `offset` metres beside the centre line (negative: on the left, facing the other way),
// raised by `height` and turned by `rotation` degrees, with three boards whose texts and
// symbols its overlays show. Saved only inside its road's record; a prefab builds its
// signs at placements of its own.
class sign_item_u : public unit_base_t {
    MV_UNIT_CLASS_NAMES(sign_item_u, unit_base_t)
    static unit_base_t* create_instance(unit_system_t* system) { return new (std::nothrow) sign_item_u(system); }
    static void destroy_instance(unit_base_t* unit, unit_system_t*) { delete unit; }
    // A copy holds the same six values and boards (no model or body).
    unit_base_t* clone() const override;
    MV_UNIT_CLASS_DESCRIPTOR(sign_item_u, unit_base_t)
public:
    ~sign_item_u() override;
    // Lets go of the geometry, the boards and the light pool.
    void destroy() override;

    // The record; the AND of every write or read. A board token naming no unit is
    // reported and leaves the board's reference null.
    bool save(file_t& file) const;
    bool load(file_t& file);
    void copy_from(const sign_item_u& other);

    // Places the sign on its road's curve (look -1: the definition's own) and builds it.
    void place_on_road(const road_item_u& road, int32_t look, uint32_t light_zone, triangle_heap_t* triangles);
    // The placement place_on_road builds at.
    placement_t road_placement(const road_item_u& road) const;
    // Builds the model, hookups, body and light pool at the placement. A definition index
    // outside the sign definitions is reported ("Wrong sign model id !") and builds nothing.
    void build(const placement_t& placement, int32_t look, uint32_t light_zone, triangle_heap_t* triangles);
    // The editor: moves the sign to the clicked point beside the road (nothing when the
    // point lies before its start or beyond its end), and turns it by degrees.
    void set_position_from_point(const road_item_u& road, const vec3& point);
    void rotate(float degrees);
    // The actor's world placement, or the identity placement without one.
    placement_t get_placement() const;
    void update();
    void draw();
    // The body and model go (kept: the light pool and the boards).
    void release_geometry();

    // The board's arrow (0 none, 1 left, 2 right, 3 straight) and direction (0 none, 1
    // north, 2 east, 3 south, 4 west).
    uint32_t board_arrow(uint32_t board) const { return board < SIGN_BOARDS ? flags >> (2 * board) & 0x3 : 0; }
    uint32_t board_direction(uint32_t board) const
    {
        return board < SIGN_BOARDS ? flags >> (8 + 4 * board) & 0xF : 0;
    }

    uint32_t model = 0;
    float offset = 1.0f;
    uint32_t flags = 0;
    float position = 0.0f;
    float height = 0.0f;
    float rotation = 0.0f;
    sign_board_t boards[SIGN_BOARDS];

    // Run-time: the body (owned, static or dynamic) and its shapes, the model object, the
    // light pool (owned), the far-draw flag of the definition and whether it was knocked
    // over.
    physics_actor_t* actor = nullptr;
    owner_ptr_t<model_object_u> model_object;
    array_dyn_t<auto_ptr_t<physics_shape_t>> shapes;
    decal_t* light_pool = nullptr;
    bool far_draw = false;
    bool knocked_over = false;
    // What the model's hookups read: this sign for the overlays.
    ptr_map_t hookup_state;

private:
    const sign_def_t* definition() const;
    void build_body(const sign_def_t& d, const placement_t& placement);
    void build_light_pool(const sign_def_t& d, const placement_t& placement, triangle_heap_t* triangles);
    void place(const placement_t& placement);
    void delete_light_pool();
};

// The sign behind a unit: non-null only for a live unit of the sign class.
sign_item_u* as_sign(unit_base_t* unit);

// The element of a sign board shown at a locator of a sign model: board text 1 or 2 (the
// destination's look of the city overlay), the road (the road overlay), the direction or
// the arrow, as a look of a small overlay model hung at the locator.
class sign_overlay_u : public model_hookup_u {
    MV_UNIT_CLASS_CORE(sign_overlay_u, model_hookup_u)
public:
    enum : uint32_t { TEXT_1 = 0, TEXT_2 = 1, ROAD = 2, DIRECTION = 3, ARROW = 4 };

    // Lets go of the overlay model, then the attributes.
    void destroy() override;
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    void set_state(ptr_map_t*) override {}
    void update() override {}
    void draw() override;
    placement_node_t* get_placement_node() override { return &node; }

    uint32_t model_type = 0;
    uint32_t board_index = 0;

    owner_ptr_t<model_object_u> overlay;
    matrix_node_t node;
};

}  // namespace morva
