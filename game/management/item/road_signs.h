// road signs: what a road asks of the sign items (a sign of a definition at a place beside it) and the factory that makes them
#pragma once
#include <cstdint>

namespace morva {

class road_item_u;
class triangle_heap_t;
class unit_base_t;

// Speed signs of a road whose ends lie on both sides of a city boundary.
constexpr uint32_t ROAD_SPEED_SIGN = 40;
// The speed sign of roads whose name begins with 'C'.
constexpr uint32_t ROAD_SPEED_SIGN_C = 41;
// Automatic signs stand this far beyond the carriageway's outer edge.
constexpr float ROAD_SIGN_CLEARANCE = 1.8f;

// One sign a road wants beside it: the sign definition, the sideways distance from the
// centre line (metres, negative on the left), the place along the curve (0 at node 0,
// 1 at node 1), the height above the curve point (metres) and the look (-1: the
// definition's own).
struct road_sign_request_t {
    uint32_t definition = 0;
    float offset = 0.0f;
    float position = 0.0f;
    float height = 0.0f;
    int32_t look = -1;
};

// The sign items' side of a road's signs. A road builds its automatic signs and row
// models through the registered factory; without one it stands without signs (said once).
class road_sign_factory_t {
public:
    virtual ~road_sign_factory_t() = default;
    // A new sign for the request, placed on the road's curve with the road's light zone and
    // its light pool projected onto the triangles (none: no light pool); null when none
    // could be made. The road keeps a counted reference.
    virtual unit_base_t* place_sign(road_item_u& road, const road_sign_request_t& request, uint32_t light_zone,
                                    triangle_heap_t* triangles) = 0;
    // The sign's model animations advance.
    virtual void update_sign(unit_base_t* sign) = 0;
    virtual void draw_sign(unit_base_t* sign) = 0;
    // The sign lets go of its geometry and model object.
    virtual void release_sign(unit_base_t* sign) = 0;
};

// The factory roads use, or null; set by the sign items' registration (and tests).
road_sign_factory_t* road_sign_factory();
void road_set_sign_factory(road_sign_factory_t* factory);

}  // namespace morva
