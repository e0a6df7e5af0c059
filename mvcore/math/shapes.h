// planes, spheres, axis-aligned boxes and rectangles: small geometric value types
#pragma once
#include <cstdint>

#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"

namespace morva {

// The plane of points p with normal·p + d = 0; the signed distance normal·p + d is
// positive on the side the normal points to. The normal has unit length only where a
// constructor or plane_normalize made it so.
class plane_t {
public:
    vec3 normal;
    float d;

    plane_t() = default;
    constexpr plane_t(const vec3& n, float dist) : normal(n), d(dist) {}
    // Through point with the given normal, which is kept as it is.
    plane_t(const vec3& n, const vec3& point);
    // Through three points, normal (b − a) × (c − a), made unit length unless its squared
    // length is at most 1e-5 (collinear points keep a zero normal).
    plane_t(const vec3& a, const vec3& b, const vec3& c);

    float get_signed_distance(const vec3& p) const { return normal.dot(p) + d; }
    float get_distance(const vec3& p) const;
    // Bit 0 set for normal.x > 0, bit 1 for y, bit 2 for z: with aabox_t::get_corner it
    // picks the box corner farthest along the normal.
    unsigned get_normal_octant() const;
    // p moved along the normal onto the plane (the foot point for a unit normal).
    vec3 project(const vec3& p) const;
    // Where the segment a–b crosses the plane; false, out untouched, unless a and b lie
    // strictly on opposite sides.
    bool intersection(const vec3& a, const vec3& b, vec3* out) const;

    vec4 as_vec4() const { return vec4(normal.x, normal.y, normal.z, d); }
};

class sphere_t {
public:
    vec3 center;
    float radius;

    sphere_t() = default;
    constexpr sphere_t(const vec3& c, float r) : center(c), radius(r) {}

    void translate(const vec3& v) { center += v; }
    // Scales the radius; the centre stays.
    void scale(float f) { radius *= f; }
    // Strictly inside.
    bool contains(const vec3& p) const;
    // Strict overlap: touching spheres do not intersect.
    bool intersects(const sphere_t& o) const;
    // Whether the segment a–b reaches the sphere.
    bool intersects(const vec3& a, const vec3& b) const;
    // Becomes the smallest sphere enclosing itself and o.
    void enlarge(const sphere_t& o);
};

class aabox_t {
public:
    vec3 min;
    vec3 max;

    aabox_t() = default;
    constexpr aabox_t(const vec3& lo, const vec3& hi) : min(lo), max(hi) {}

    void translate(const vec3& v);
    vec3 get_center() const;
    // x from max when bit 0 of i is set (else from min), y by bit 1, z by bit 2.
    vec3 get_corner(unsigned i) const;
    // Strictly inside on every axis: a point on a face, or the box itself, is not
    // contained.
    bool contains(const vec3& p) const;
    bool contains(const aabox_t& o) const;
    // Inclusive: boxes that share a face intersect.
    bool intersects(const aabox_t& o) const;
    // The box grown by the radius on every side (corners not rounded), strictly.
    bool intersects(const sphere_t& s) const;
    // About the origin; negative factors do not reorder the corners.
    void scale(float f);
    void scale(const vec3& f);
    // About the centre: the extent becomes (2f − 1) times the old one.
    void scale_local(float f);
    void scale_local(const vec3& f);
    // The reversed empty box (min at the largest float, max at its negative), so that the
    // first enlarge makes it a point.
    void set_reverse_extents();
    void enlarge(const vec3& p);
    void enlarge(const aabox_t& o);
    // The bounds of the eight corners transformed as points by m.
    void transform(const mat4& m);
    // The bounds of n points; n must be at least 1.
    void encapsulate(unsigned n, const vec3* points);
    // Rotation about the origin, and about the box centre.
    void rotate(const quat_t& q);
    void rotate_local(const quat_t& q);
};

// A rectangle for the projection functions.
class rect_t {
public:
    float left, right, top, bottom;
};

static_assert(sizeof(plane_t) == 16 && sizeof(sphere_t) == 16 && sizeof(aabox_t) == 24 && sizeof(rect_t) == 16);

}  // namespace morva
