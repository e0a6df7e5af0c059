// bounding volumes with a transformed copy: boxes with corners and face planes, spheres
#pragma once
#include "mvcore/math/vec_names.h"

namespace morva {

// A box with its eight corners and six face planes, both as built ("base") and as last
// transformed by a matrix. Corner k takes z from the maximum when bit 0 of k is set, x
// when bit 1 is set and y when bit 2 is set (an order unlike aabox_t::get_corner). Face
// planes, normals pointing out: 0 minimum y, 1 maximum y, 2 minimum x, 3 maximum z,
// 4 maximum x, 5 minimum z. 108 floats.
class bbox_t {
public:
    vec3 base_min, base_max;
    vec3 trans_min, trans_max;
    vec3 base_corners[8];
    vec3 trans_corners[8];
    // Per face: the base plane, then the transformed plane (normal x, y, z and d).
    vec4 planes[6][2];

    // Set the base box only.
    void set(const vec3& min, const vec3& max);
    void set(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z);
    // Grows the base box to contain p.
    void resize(const vec3& p);
    // Recomputes the base corners and base planes from the base box. A box with no extent
    // on some axis gives planes whose normals are not numbers.
    void expand();
    // Transformed corners and planes from the base ones, and the transformed box bounding
    // the corners.
    void transform(const mat4* m);
    // transform, then the transformed box and corners become the base ones; the base
    // planes stay until the next expand.
    void transform_base(const mat4* m);
    // Inclusive tests against the base (or transformed) box.
    bool inside(const vec3& p) const;
    bool inside_trans(const vec3& p) const;
    // All eight of o's transformed corners inside this base (or transformed) box.
    bool overlap(const bbox_t* o) const;
    bool overlap_trans(const bbox_t* o) const;
    // At least one of o's transformed corners inside: boxes crossing without a corner
    // inside the other are not detected.
    bool intersect(const bbox_t* o) const;
    bool intersect_trans(const bbox_t* o) const;
};

// A sphere with its squared radius and its centre as last transformed. 8 floats.
class bsphere_t {
public:
    vec3 center;
    float radius;
    float radius_squared;
    vec3 trans_center;

    void set(const vec3& c, float r);
    // Radius grown by one percent.
    void expand();
    // The centre transformed as a point; the radius is not scaled.
    void transform(const mat4* m);
    // Grows to enclose the point p, or the sphere (p, r).
    void resize(const vec3& p);
    void resize(const vec3& p, float r);
    // Whether o, placed by its last transform, touches or overlaps this sphere in its
    // untransformed place.
    bool overlap(const bsphere_t* o) const;
};

static_assert(sizeof(bbox_t) == 108 * sizeof(float) && sizeof(bsphere_t) == 8 * sizeof(float));

}  // namespace morva
