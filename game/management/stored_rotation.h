// stored rotations: the check and the unit form of the orientation quaternions that saves and prefab descriptors hold
#pragma once
#include <cmath>

#include "mvcore/math/rotations.h"

namespace morva {

// An orientation a file holds is a unit quaternion as the game wrote it, or as typed by
// hand to a few digits: its length lies well within 0.5 to 2. The game turns vectors with
// it in float, which squares its parts and scales what it turns by its squared length: a
// length of 1e20 or 1e30 turns a wheel's offset into infinities that the physics stops the
// program on, and one without length turns nothing. Either is a damaged value.
constexpr double STORED_ROTATION_LENGTH_MIN = 0.5;
constexpr double STORED_ROTATION_LENGTH_MAX = 2.0;

// The length of the quaternion, taken in double: its parts squared never overflow there.
inline double stored_rotation_length(const quat_t& q)
{
    return std::sqrt(double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
}

// Whether the quaternion is a rotation: its parts numbers, its length within the bounds.
inline bool is_stored_rotation(const quat_t& q)
{
    if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
        return false;
    const double length = stored_rotation_length(q);
    return length >= STORED_ROTATION_LENGTH_MIN && length <= STORED_ROTATION_LENGTH_MAX;
}

// A rotation (is_stored_rotation) made a unit quaternion, divided in double.
inline quat_t unit_rotation(const quat_t& q)
{
    const double length = stored_rotation_length(q);
    return quat_t(float(q.w / length), float(q.x / length), float(q.y / length), float(q.z / length));
}

}  // namespace morva
