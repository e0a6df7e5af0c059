// the view frustum: view planes from its parameters, world planes and culling tests
#include "mvcore/math/frustum.h"

#include <cmath>

#include "mvcore/math/geometry_planes.h"

namespace morva {

// Keeps six view-space planes derived from the parameters and six world-space planes that the
// culling tests read. Setters only store a value and raise changed; update then rebuilds the view
// planes if needed, turns and moves them into the world and caches an octant per plane for the box
// test. Until the first update the world planes are mere placeholders through the origin, so
// update has to run before any test, and again after a parameter change.
frustum_t::frustum_t() : frustum_t(90.0f, 1.0f, 1.0f, 1000.0f) {}

frustum_t::frustum_t(float fov_, float aspect_, float near_, float far_)
    : fov(fov_), aspect(aspect_), near(near_), far(far_), octants{}, changed(false)
{
    for (plane_t& p : world_planes)
        p = plane_t(vec3(0.0f, 1.0f, 0.0f), 0.0f);
    compute_view_planes();
}

void frustum_t::compute_view_planes()
{
    // c is the cotangent of the half angle, so fov must lie strictly between 0 and 180 degrees.
    float c = 1.0f / std::tan(fov * 0.5f * 0.017453292f);
    // These factors make the side normals unit length. With fov 90, c is 1 and the left normal
    // (0.707, 0, −0.707), so (−1, 0, −1) lies on the plane.
    float side = 1.0f / std::sqrt(1.0f + c * c);
    float vertical = 1.0f / std::sqrt(c * c + aspect * aspect);
    view_planes[PLANE_LEFT] = plane_t(vec3(c * side, 0.0f, -side), 0.0f);
    view_planes[PLANE_RIGHT] = plane_t(vec3(-c * side, 0.0f, -side), 0.0f);
    view_planes[PLANE_TOP] = plane_t(vec3(0.0f, -c * vertical, -aspect * vertical), 0.0f);
    view_planes[PLANE_BOTTOM] = plane_t(vec3(0.0f, c * vertical, -aspect * vertical), 0.0f);
    view_planes[PLANE_NEAR] = plane_t(vec3(0.0f, 0.0f, -1.0f), -near);
    view_planes[PLANE_FAR] = plane_t(vec3(0.0f, 0.0f, 1.0f), far);
}

void frustum_t::set_parameter(float* field, float v)
{
    // A value that is not a number always differs.
    if (v == *field)
        return;
    *field = v;
    changed = true;
}

void frustum_t::set_fov(float v) { set_parameter(&fov, v); }
void frustum_t::set_aspect_ratio(float v) { set_parameter(&aspect, v); }
void frustum_t::set_near_plane(float v) { set_parameter(&near, v); }
void frustum_t::set_far_plane(float v) { set_parameter(&far, v); }

void frustum_t::update(const vec3& position, const quat_t& orientation)
{
    if (changed) {
        compute_view_planes();
        changed = false;
    }
    for (unsigned i = 0; i < PLANE_COUNT; ++i) {
        vec3 n = point_rotate(view_planes[i].normal, orientation);
        // Turning about the origin keeps d; moving by position subtracts n · position. A near
        // plane at 1, seen unrotated from z = 5, gets d = −1 + 5 = 4 and so lies at z = 4.
        vec4 plane(n.x, n.y, n.z, view_planes[i].d - n.dot(position));
        // Rounding in the rotation can change the normal's length, which would distort the
        // distances compared with a sphere's radius.
        plane_normalize(&plane, plane);
        world_planes[i] = plane_t(vec3(plane.x, plane.y, plane.z), plane.w);
        octants[i] = world_planes[i].get_normal_octant();
    }
}

bool frustum_t::contains(const vec3& p) const
{
    for (const plane_t& plane : world_planes)
        if (plane.get_signed_distance(p) < 0.0f)
            return false;
    return true;
}

bool frustum_t::intersects(const aabox_t& b) const
{
    // One corner per plane is enough to reject the box, provided the octant selects the corner
    // farthest along the normal.
    for (unsigned i = 0; i < PLANE_COUNT; ++i)
        if (world_planes[i].get_signed_distance(b.get_corner(octants[i])) < 0.0f)
            return false;
    return true;
}

bool frustum_t::intersects(const sphere_t& s) const
{
    for (const plane_t& plane : world_planes)
        if (plane.get_signed_distance(s.center) + s.radius < 0.0f)
            return false;
    return true;
}

}  // namespace morva
