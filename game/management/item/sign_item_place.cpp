// road signs: where a sign stands on its road's curve, and the editor's moving and turning of it
#include <cmath>

#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "mvcore/math/curves.h"

namespace morva {

namespace {

// Turns a sign's position, offset, height and rotation into a world placement on its road's curve,
// and does the reverse for the editor. road_placement computes the placement and place_on_road
// hands it to build. set_position_from_point searches the curve for the spot level with a clicked
// point and changes only the record, so the sign has to be placed again to move, while rotate
// turns the standing model and body at once.
constexpr float DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;
// The editor's search: points within 1 cm of a plane lie on it; the step halves down to
// one millionth of the road.
constexpr float PLANE_TOLERANCE = 0.01f;
constexpr float SEARCH_STEP_MIN = 1e-6f;

const vec3 UP(0.0f, 1.0f, 0.0f);

quat_t turn_about_up(float degrees)
{
    quat_t q;
    q.set_axis_angle(UP, degrees * DEGREES_TO_RADIANS);
    return q;
}

// The road's curve with tangents a third of its length long along the node directions.
struct road_curve_t {
    vec3 start, start_offset, end, end_offset;

    void at(float t, vec3* point, vec3* tangent) const
    {
        smooth_curve(start, start_offset, end, end_offset, t, point, tangent);
    }
};

bool curve_of(const road_item_u& road, road_curve_t* curve)
{
    const node_item_u* a = road.get_node(0);
    const node_item_u* b = road.get_node(1);
    if (!a || !b)
        return false;
    // A 90 m road gets tangent offsets of 30 m at both ends.
    const float third = road.length / 3.0f;
    *curve = {a->position, a->unit_direction() * third, b->position, b->unit_direction() * third};
    return true;
}

}  // namespace

placement_t sign_item_u::road_placement(const road_item_u& road) const
{
    vec3 p, t;
    road.curve_point(position, &p, &t);
    // This is the tangent turned flat to the right: heading (0, 0, -1) gives (1, 0, 0), so offset
    // 6 moves the sign 6 m towards +x and -6 as far to the left.
    const vec3 side = vec3(-t.z, 0.0f, t.x) * offset;
    const vec3 at = p + side + vec3(0.0f, height, 0.0f);
    if (!(flags & SIGN_FOLLOW_SLOPE))
        t.y = 0.0f;
    quat_t facing;
    // An offset of exactly 0 goes with the left side and faces backwards. The rotation is
    // multiplied on the right, and rotate relies on that order to take it off again.
    facing.set_cartes(offset > 0.0f ? t : t * -1.0f);
    return placement_t(at, facing * turn_about_up(rotation));
}

void sign_item_u::place_on_road(const road_item_u& road, int32_t look, uint32_t light_zone, triangle_heap_t* triangles)
{
    build(road_placement(road), look, light_zone, triangles);
}

void sign_item_u::set_position_from_point(const road_item_u& road, const vec3& q)
{
    road_curve_t curve;
    if (!curve_of(road, &curve))
        return;
    vec3 p, t;
    curve.at(0.0f, &p, &t);
    if ((q - p).dot(t) < -PLANE_TOLERANCE)
        return;
    curve.at(1.0f, &p, &t);
    if ((q - p).dot(t) > PLANE_TOLERANCE)
        return;
    float c = 0.5f;
    // Starting at 0.5, a point ahead moves c to 0.75, then 0.875 and so on. The steps add up to
    // less than 0.5, so c stays between 0 and 1.
    for (float step = 0.25f; step >= SEARCH_STEP_MIN; step *= 0.5f) {
        curve.at(c, &p, &t);
        vec3 normal(t.x, 0.0f, t.z);
        if (!normal.normalize())
            break;
        const float ahead = (q - p).dot(normal);
        if (std::fabs(ahead) <= PLANE_TOLERANCE)
            break;
        c += ahead > 0.0f ? step : -step;
    }
    position = c;
    // The loop may have moved c after its last evaluation, so the point and tangent are taken
    // afresh.
    curve.at(c, &p, &t);
    vec3 side = t.cross(UP);
    side.normalize();
    const vec3 d = q - p;
    // Height is left out, as the offset is measured on the flat.
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    offset = d.dot(side) >= 0.0f ? distance : -distance;
}

void sign_item_u::rotate(float degrees)
{
    model_object_u* object = model_object.get();
    if (!object)
        return;
    placement_t placement = object->get_placement_node()->get_absolute();
    quat_t back = turn_about_up(rotation);
    back.invert();
    rotation += degrees;
    // Going from 30 to 45 degrees, this removes the 30 and applies 45, leaving the facing along
    // the road untouched.
    placement.orientation = placement.orientation * back * turn_about_up(rotation);
    if (actor)
        actor->set_world_placement(placement);
    object->get_placement_node()->set_absolute(placement);
}

}  // namespace morva
