// item bounds: the five-axis k-DOP of a map item, emptied, widened by points and shifted
#include "game/management/item/kdop_bounds.h"

namespace morva {

namespace {

// The point's value on each of the five axes.
void axis_values(const vec3& p, float (&out)[KDOP_AXES])
{
    // The point (4, 1, 2) gives 4, 1, 2, 3 and 1 on the five axes.
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = (p.x + p.z) * 0.5f;
    out[4] = (p.x - p.z) * 0.5f;
}

}  // namespace

kdop_node_t kdop_empty()
{
    kdop_node_t bounds;
    kdop_set_empty(&bounds);
    return bounds;
}

void kdop_set_empty(kdop_node_t* bounds)
{
    bounds->left = nullptr;
    bounds->right = nullptr;
    bounds->count = 0;
    // The inverted range lets the first finite point win both comparisons in kdop_add_point, so no
    // separate empty flag is needed.
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        bounds->minimum[i] = KDOP_EMPTY_MIN;
        bounds->maximum[i] = KDOP_EMPTY_MAX;
    }
}

void kdop_add_point(kdop_node_t* bounds, const vec3& point)
{
    float values[KDOP_AXES];
    axis_values(point, values);
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        // Both ends are tested independently: the first point added to empty bounds has to replace
        // the minimum and the maximum.
        if (values[i] < bounds->minimum[i])
            bounds->minimum[i] = values[i];
        if (values[i] > bounds->maximum[i])
            bounds->maximum[i] = values[i];
    }
}

void kdop_shift(kdop_node_t* bounds, const vec3& offset)
{
    float values[KDOP_AXES];
    axis_values(offset, values);
    // Each axis value is linear in the point, so adding the offset's own value moves both ends
    // exactly as far as the points inside.
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        bounds->minimum[i] += values[i];
        bounds->maximum[i] += values[i];
    }
}

float kdop_reach(const kdop_node_t& bounds, const vec3& point)
{
    float reach = 0.0f;
    for (unsigned axis = 0; axis < 3; ++axis) {
        // An axis still inverted holds no points and adds nothing; the negated test also skips
        // NaN.
        if (!(bounds.minimum[axis] <= bounds.maximum[axis]))
            continue;
        const float low = point[axis] - bounds.minimum[axis];
        const float high = bounds.maximum[axis] - point[axis];
        // For the range 2 to 5 and a point at 0, low is -2 and high is 5, so the reach is 5.
        reach = low > reach ? low : reach;
        reach = high > reach ? high : reach;
    }
    return reach;
}

kdop_node_t kdop_box(const vec3& low, const vec3& high)
{
    kdop_node_t box = kdop_empty();
    box.minimum[0] = low.x;
    box.maximum[0] = high.x;
    box.minimum[1] = low.y;
    box.maximum[1] = high.y;
    box.minimum[2] = low.z;
    box.maximum[2] = high.z;
    box.minimum[3] = (low.x + low.z) * 0.5f;
    box.maximum[3] = (high.x + high.z) * 0.5f;
    // x - z is least at low x with high z: corners (0, 0, 0) and (4, 1, 2) give -1 to 2 here.
    box.minimum[4] = (low.x - high.z) * 0.5f;
    box.maximum[4] = (high.x - low.z) * 0.5f;
    return box;
}

}  // namespace morva
