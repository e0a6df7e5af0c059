// rig boxes: the boxes of the body shapes of the player's truck and trailers, every vehicle of the rig kept within the room asked for
#include "game/control/rig_boxes.h"

#include "game/physics/physics_shape.h"

namespace morva {

namespace {

// How many of the shapes have a box in the world.
unsigned boxed_count(const physics_shape_array_t& shapes)
{
    unsigned count = 0;
    for (unsigned i = 0; i < shapes.count(); ++i) {
        economy_rig_box_t box;
        physics_shape_t* shape = shapes[i].get();
        count += shape && shape->get_world_box(&box.centre, &box.half_size) ? 1 : 0;
    }
    return count;
}

// Appends the boxes of the shapes after the `count` already in out, up to capacity; the
// new count.
unsigned add_body_boxes(const physics_shape_array_t& shapes, economy_rig_box_t* out, unsigned count,
                        unsigned capacity)
{
    for (unsigned i = 0; i < shapes.count() && count < capacity; ++i) {
        physics_shape_t* shape = shapes[i].get();
        if (shape && shape->get_world_box(&out[count].centre, &out[count].half_size))
            ++count;
    }
    return count;
}

// One box around every shape box of the vehicles, along the axes of the first box: the
// farthest reach of their corners along each axis. False when no shape has a box.
bool enclosing_box(const physics_shape_array_t* const* vehicles, unsigned vehicle_count, economy_rig_box_t* out)
{
    bool found = false;
    placement_t frame;
    quat_t back(1.0f, 0.0f, 0.0f, 0.0f);
    vec3 low(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 0.0f);
    for (unsigned v = 0; v < vehicle_count; ++v) {
        const physics_shape_array_t& shapes = *vehicles[v];
        for (unsigned i = 0; i < shapes.count(); ++i) {
            economy_rig_box_t box;
            physics_shape_t* shape = shapes[i].get();
            if (!shape || !shape->get_world_box(&box.centre, &box.half_size))
                continue;
            if (!found) {
                frame = box.centre;
                back = frame.orientation;
                back.invert();
                found = true;
            }
            for (unsigned corner = 0; corner < 8; ++corner) {
                const vec3 offset((corner & 1) ? box.half_size.x : -box.half_size.x,
                                  (corner & 2) ? box.half_size.y : -box.half_size.y,
                                  (corner & 4) ? box.half_size.z : -box.half_size.z);
                const vec3 world = box.centre.position + box.centre.orientation.rotate(offset);
                const vec3 local = back.rotate(world - frame.position);
                low = low.min(local);
                high = high.max(local);
            }
        }
    }
    if (!found)
        return false;
    out->centre = placement_t(frame.position + frame.orientation.rotate((low + high) * 0.5f), frame.orientation);
    out->half_size = (high - low) * 0.5f;
    return true;
}

}  // namespace

unsigned rig_boxes(const physics_shape_array_t* const* vehicles, unsigned vehicle_count, economy_rig_box_t* out,
                   unsigned capacity)
{
    if (vehicle_count > RIG_VEHICLES_MAX)
        vehicle_count = RIG_VEHICLES_MAX;
    unsigned boxes[RIG_VEHICLES_MAX] = {};
    bool merged[RIG_VEHICLES_MAX] = {};
    unsigned total = 0;
    for (unsigned v = 0; v < vehicle_count; ++v)
        total += boxes[v] = boxed_count(*vehicles[v]);
    while (total > capacity) {
        unsigned most = 0;
        for (unsigned v = 1; v < vehicle_count; ++v)
            if (boxes[v] > boxes[most])
                most = v;
        if (boxes[most] <= 1)
            break;
        total -= boxes[most] - 1;
        boxes[most] = 1;
        merged[most] = true;
    }

    unsigned count = 0;
    for (unsigned v = 0; v < vehicle_count && count < capacity; ++v) {
        if (count + 1 == capacity && v + 1 < vehicle_count) {
            count += enclosing_box(vehicles + v, vehicle_count - v, &out[count]) ? 1 : 0;
            break;
        }
        if (merged[v])
            count += enclosing_box(vehicles + v, 1, &out[count]) ? 1 : 0;
        else
            count = add_body_boxes(*vehicles[v], out, count, capacity);
    }
    return count;
}

}  // namespace morva
