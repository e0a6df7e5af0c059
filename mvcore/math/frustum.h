// the view frustum and the projection matrices of the render front end
#pragma once
#include <cstdint>

#include "mvcore/math/shapes.h"

namespace morva {

// Plane order in both plane sets: 0 left, 1 right, 2 top, 3 bottom, 4 near, 5 far. In
// view space the frustum looks along −z and every normal points inwards, so a point is
// inside a plane when its signed distance is 0 or more.
class frustum_t {
public:
    enum : unsigned { PLANE_LEFT, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM, PLANE_NEAR, PLANE_FAR, PLANE_COUNT };

    // Field of view 90 (the full horizontal angle in degrees), aspect ratio 1 (the
    // tangent of the vertical half angle over that of the horizontal one), near 1, far
    // 1000.
    frustum_t();
    frustum_t(float fov, float aspect, float near, float far);

    float get_fov() const { return fov; }
    float get_aspect_ratio() const { return aspect; }
    float get_near_plane() const { return near; }
    float get_far_plane() const { return far; }
    // A changed value is stored and marks the view planes for recomputation by the next
    // update; an equal value changes nothing.
    void set_fov(float v);
    void set_aspect_ratio(float v);
    void set_near_plane(float v);
    void set_far_plane(float v);
    bool parameters_changed() const { return changed; }

    // Places the frustum at position, turned by orientation.
    void update(const vec3& position, const quat_t& orientation);
    const plane_t& get_world_plane(unsigned i) const { return world_planes[i]; }
    const plane_t& get_view_plane(unsigned i) const { return view_planes[i]; }

    // A point on a plane is inside.
    bool contains(const vec3& p) const;
    // Conservative: a box outside near an edge of the frustum may still count.
    bool intersects(const aabox_t& b) const;
    // A sphere touching a plane from outside intersects.
    bool intersects(const sphere_t& s) const;

private:
    void compute_view_planes();
    void set_parameter(float* field, float v);

    float fov;
    float aspect;
    float near;
    float far;
    plane_t world_planes[PLANE_COUNT];
    plane_t view_planes[PLANE_COUNT];
    uint32_t octants[PLANE_COUNT];
    bool changed;
};

// Orthographic projection of the rectangle between the near and far distances, and its
// exact inverse.
void r_ortho_projection_matrix(mat4* m, const rect_t& r, float near, float far);
void r_ortho_projection_inverse_matrix(mat4* m, const rect_t& r, float near, float far);
// Symmetric perspective projection with the horizontal opening fov (degrees) and the
// aspect ratio width over height; an aspect of 0 takes it from the rectangle, which is
// otherwise not read. The inverse is exact.
void r_frustum_projection_matrix(mat4* m, const rect_t& r, float near, float far, float fov, float aspect);
void r_frustum_projection_inverse_matrix(mat4* m, const rect_t& r, float near, float far, float fov, float aspect);
// The near plane of a projection matrix (the sum of its last two rows), normalised.
plane_t r_extract_near_plane(const mat4& m);

}  // namespace morva
