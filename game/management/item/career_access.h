// career access: what the company, headquarters, parking and service items read of the running career and its truck
#pragma once
#include <cstdint>

#include "mvcore/math/placement.h"
#include "mvcore/strings/token.h"
#include "game/management/item/world_item_nodes.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class economy_u;
class game_actor_u;
class game_ctrl_u;
class model_object_u;
class node_item_u;
class service_display_t;

// Below this speed (m/s) the truck counts as standing.
constexpr float CAREER_STANDSTILL_SPEED = 1.5f;

// The player's truck as the career's map items see it.
struct career_truck_t {
    game_actor_u* actor = nullptr;
    vec3 position{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    // The actor pulls a live trailer.
    bool has_trailer = false;
    // That trailer is hitched.
    bool trailer_hitched = false;
};

// The current controller when it is a game controller (the game or its menu), else null.
game_ctrl_u* career_game_ctrl();
// The career of the current game controller, or null.
economy_u* career_economy();
// Whether the current controller is a game controller whose career is a single delivery
// (difficulty 0): companies, headquarters, parkings and dealers then stay silent.
bool career_single_delivery();
// The live player actor of the current controller with a live truck; false, out unchanged,
// without either.
bool career_truck(career_truck_t* out);
// The services panel the items talk to: the current controller's, null without one.
service_display_t* career_service_display();
// The game frame time in seconds; 0 without a game process.
float career_frame_time();

// Name tokens in item records are record_write_token / record_read_token of
// world_item_nodes.h.

// The squared distance between the points.
float distance_sq(const vec3& a, const vec3& b);
// The marker placed at the position with no rotation and brought up to date.
void place_marker(model_object_u* marker, const vec3& position);
// The marker's animation advanced by the game frame time and its skinning brought up to date.
void animate_marker(model_object_u* marker);
// The marker drawn when it is visible.
void draw_marker(model_object_u* marker);
// A node's direction turned about the vertical by the yaw in degrees.
void turn_node_yaw(node_item_u* node, float yaw);

}  // namespace morva
