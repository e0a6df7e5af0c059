// rig boxes: the boxes of the body shapes of the player's truck and trailers, every vehicle of the rig kept within the room asked for
#pragma once
#include "game/economy/economy_world.h"
#include "game/physics/collision_shapes.h"

namespace morva {

// The vehicles of a rig: the truck, its trailer and the rear trailer of a double.
constexpr unsigned RIG_VEHICLES_MAX = 3;

// The world boxes of the body shapes of a rig's vehicles (the truck first, then its
// trailers; at most RIG_VEHICLES_MAX, any more are left out), at most `capacity` of them;
// the number written. Each shape keeps a box of its own while they all fit; while they do
// not, the vehicle of most boxes gets one box around them all instead, so that a truck of
// many shapes never takes the room of the trailers behind it. With room for fewer boxes
// than vehicles, the last box holds the rest of the rig. A shape without a box in the
// world (a plane, an empty shape) counts for none.
unsigned rig_boxes(const physics_shape_array_t* const* vehicles, unsigned vehicle_count, economy_rig_box_t* out,
                   unsigned capacity);

}  // namespace morva
