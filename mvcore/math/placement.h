// placements: position and orientation, optionally with a uniform or per-axis scale
#pragma once
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"

namespace morva {

// Maps a point v of the object's local space to orientation-rotated v plus position in
// the parent space. Seven floats, position first, in memory, files and unit attributes.
// A default-constructed placement is left uninitialised, like its components.
class placement_t {
public:
    vec3 position;
    quat_t orientation;

    placement_t() = default;
    constexpr placement_t(const vec3& p, const quat_t& q) : position(p), orientation(q) {}

    // The matrix mapping local points to the parent space, and its exact inverse.
    void compute_matrix(mat4* m) const;
    void compute_inverse_matrix(mat4* m) const;
    // Moves along the placement's own axes.
    void translate_local(const vec3& v);
    // Turns the position about the origin by r; the orientation becomes orientation ⊗ r.
    void rotate_global(const quat_t& r);
    // Turns about the pivot given in local axes (turned by the orientation but not moved
    // by the position); the orientation becomes orientation ⊗ r.
    void rotate_local(const vec3& pivot, const quat_t& r);
    vec3 from_local_space(const vec3& v) const;
    vec3 to_local_space(const vec3& w) const;
    // A placement given relative to this one, into the parent space, and back. The
    // orientation is composed as local ⊗ this (this one on the right); transform nodes
    // compose the other way round, and the two agree only where the orientations commute.
    // out may be the argument, but not this placement.
    void from_local_space(placement_t* out, const placement_t& local) const;
    void to_local_space(placement_t* out, const placement_t& world) const;
    // Linear position, spherical orientation; t is not clamped.
    void interpolate(const placement_t& a, const placement_t& b, float t);
};

// Position, uniform scale, orientation: eight floats.
class placement_scale_t {
public:
    vec3 position;
    float scale;
    quat_t orientation;

    placement_scale_t() = default;
    constexpr placement_scale_t(const vec3& p, float s, const quat_t& q) : position(p), scale(s), orientation(q) {}

    // Scale, then rotate, then translate; the inverse through a general inversion.
    void compute_matrix(mat4* m) const;
    void compute_inverse_matrix(mat4* m) const;
    vec3 from_local_space(const vec3& v) const;
    vec3 to_local_space(const vec3& w) const;
    // The results are unscaled placements.
    void from_local_space(placement_t* out, const placement_t& local) const;
    void to_local_space(placement_t* out, const placement_t& world) const;
    void interpolate(const placement_scale_t& a, const placement_scale_t& b, float t);
};

// Position, per-axis scale, orientation: ten floats.
class placement_nonuniform_t {
public:
    vec3 position;
    vec3 scale;
    quat_t orientation;

    placement_nonuniform_t() = default;
    constexpr placement_nonuniform_t(const vec3& p, const vec3& s, const quat_t& q)
        : position(p), scale(s), orientation(q)
    {
    }

    // Scale in the local axes, then rotate, then translate; the inverse through a general
    // inversion.
    void compute_matrix(mat4* m) const;
    void compute_inverse_matrix(mat4* m) const;
    // Rotates first and scales in the parent's axes, so with unequal factors and a
    // rotation it does not agree with compute_matrix; to_local_space is its inverse.
    vec3 from_local_space(const vec3& v) const;
    vec3 to_local_space(const vec3& w) const;
    void interpolate(const placement_nonuniform_t& a, const placement_nonuniform_t& b, float t);
};

static_assert(sizeof(placement_t) == 28 && sizeof(placement_scale_t) == 32 && sizeof(placement_nonuniform_t) == 40);

}  // namespace morva
