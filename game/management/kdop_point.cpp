// k-DOP point widening: the five slab values of a point taken into a bound's minima and maxima
#include "game/management/kdop_point.h"

#include "mvcore/spatial/kdop.h"

namespace morva {

void kdop_add_point(float* minimum, float* maximum, const vec3& point)
{
    const float values[KDOP_AXES] = {point.x, point.y, point.z, (point.x + point.z) * 0.5f,
                                     (point.x - point.z) * 0.5f};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        if (values[axis] < minimum[axis])
            minimum[axis] = values[axis];
        if (values[axis] > maximum[axis])
            maximum[axis] = values[axis];
    }
}

void kdop_add_point(float* bound, const vec3& point)
{
    kdop_add_point(bound, bound + KDOP_AXES, point);
}

}  // namespace morva
