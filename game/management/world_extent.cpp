// the extent of the world: how far from the origin a map may place its nodes and its start
#include "game/management/world_extent.h"

#include <cmath>

namespace morva {

bool is_world_position(const vec3& p)
{
    // Written so that a NaN fails every comparison.
    for (unsigned axis = 0; axis < 3; ++axis)
        if (!(std::fabs(p[axis]) <= WORLD_EXTENT))
            return false;
    return true;
}

// The message below spells the extent out.
static_assert(WORLD_EXTENT == 100000.0f);

const char* world_position_fault(const vec3& p)
{
    if (is_world_position(p))
        return nullptr;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return "which is no place";
    return "more than 100000 m from the map's origin along an axis";
}

vec3 world_clamped(const vec3& p)
{
    vec3 out;
    for (unsigned axis = 0; axis < 3; ++axis)
        out[axis] = std::isnan(p[axis]) ? 0.0f : std::fmin(std::fmax(p[axis], -WORLD_EXTENT), WORLD_EXTENT);
    return out;
}

}  // namespace morva
