// bounding boxes and spheres with their transformed copies
#include "mvcore/axials/bounding_volumes.h"

#include <cmath>

#include "mvcore/math/geometry_planes.h"
#include "mvcore/matrix_c/matrix_kernels.h"

namespace morva {

namespace {

// The three corners of each face, in the order that makes the normal point out.
const unsigned face_corners[6][3] = {{0, 2, 1}, {4, 5, 6}, {1, 5, 0}, {3, 7, 1}, {2, 6, 3}, {0, 4, 2}};

// Both bounds are inclusive, so a point exactly on a face counts as inside. A box whose lo exceeds
// hi on some axis contains nothing.
bool within(const vec3& p, const vec3& lo, const vec3& hi)
{
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

// Reads o's transformed corners, so o needs a transform call first. A box is convex: when all
// eight corners lie between lo and hi, everything between them does too.
bool all_corners_within(const bbox_t* o, const vec3& lo, const vec3& hi)
{
    for (const vec3& c : o->trans_corners)
        if (!within(c, lo, hi))
            return false;
    return true;
}

bool any_corner_within(const bbox_t* o, const vec3& lo, const vec3& hi)
{
    for (const vec3& c : o->trans_corners)
        if (within(c, lo, hi))
            return true;
    return false;
}

}  // namespace

// --- bbox_t ---------------------------------------------------------------------------------

void bbox_t::set(const vec3& min, const vec3& max)
{
    base_min = min;
    base_max = max;
}

void bbox_t::set(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z)
{
    set(vec3(min_x, min_y, min_z), vec3(max_x, max_y, max_z));
}

// Only the two extents change; corners and planes keep their old values until expand. The two
// tests are independent, so one point can move both ends: an axis with minimum 5 and maximum -5
// becomes 2 to 2 for a coordinate of 2.
void bbox_t::resize(const vec3& p)
{
    for (unsigned i = 0; i < 3; ++i) {
        if (base_min[i] > p[i])
            base_min[i] = p[i];
        if (base_max[i] < p[i])
            base_max[i] = p[i];
    }
}

void bbox_t::expand()
{
    // The bits of k choose the extents: k = 3 has bits 0 and 1 set, giving maximum x, minimum y
    // and maximum z. face_corners relies on this numbering.
    for (unsigned k = 0; k < 8; ++k)
        base_corners[k] = vec3((k & 2) ? base_max.x : base_min.x, (k & 4) ? base_max.y : base_min.y,
                               (k & 1) ? base_max.z : base_min.z);
    for (unsigned f = 0; f < 6; ++f) {
        const unsigned* c = face_corners[f];
        points_compute_equation(base_corners[c[0]], base_corners[c[1]], base_corners[c[2]], &planes[f][0], 0.0f);
    }
}

// Works from the base corners and planes, so after set or resize, expand must run first. The
// resulting box is aligned to the axes and can be larger than the turned one: a square of
// half-width 1 turned by 45 degrees gets a half-width of about 1.414.
void bbox_t::transform(const mat4* m)
{
    fptr_mult_point_matrix_fast(trans_corners, base_corners, m, 8, sizeof(vec3), sizeof(vec3));
    for (unsigned f = 0; f < 6; ++f)
        transform_plane(&planes[f][1], planes[f][0], *m);
    // Starting from a real corner needs no artificial limits, and the loop can begin at corner 1.
    trans_min = trans_max = trans_corners[0];
    for (unsigned k = 1; k < 8; ++k) {
        trans_min = trans_min.min(trans_corners[k]);
        trans_max = trans_max.max(trans_corners[k]);
    }
}

// The copied corners keep any rotation, while base_min and base_max only bound them. A later
// expand rebuilds the corners from those bounds, and the rotation is lost.
void bbox_t::transform_base(const mat4* m)
{
    transform(m);
    base_min = trans_min;
    base_max = trans_max;
    for (unsigned k = 0; k < 8; ++k)
        base_corners[k] = trans_corners[k];
}

bool bbox_t::inside(const vec3& p) const { return within(p, base_min, base_max); }
bool bbox_t::inside_trans(const vec3& p) const { return within(p, trans_min, trans_max); }
// Means containment of o, not mere contact, so swapping the two boxes can change the answer.
bool bbox_t::overlap(const bbox_t* o) const { return all_corners_within(o, base_min, base_max); }
bool bbox_t::overlap_trans(const bbox_t* o) const { return all_corners_within(o, trans_min, trans_max); }
bool bbox_t::intersect(const bbox_t* o) const { return any_corner_within(o, base_min, base_max); }
bool bbox_t::intersect_trans(const bbox_t* o) const { return any_corner_within(o, trans_min, trans_max); }

// --- bsphere_t ------------------------------------------------------------------------------

void bsphere_t::set(const vec3& c, float r)
{
    center = c;
    radius = r;
    radius_squared = r * r;
}

void bsphere_t::expand()
{
    // Repeated calls compound, and the square must follow the radius because resize and overlap
    // read it: radius 2 becomes 2.02, its square 4.0804.
    radius *= 1.01f;
    radius_squared = radius * radius;
}

void bsphere_t::transform(const mat4* m)
{
    fptr_mult_point_matrix_fast(&trans_center, &center, m, 1, sizeof(vec3), sizeof(vec3));
}

void bsphere_t::resize(const vec3& p)
{
    // Comparing squares spares the root for points already enclosed. Past this test the distance
    // is above zero, so the division below is defined.
    float d2 = (p - center).length_squared();
    if (d2 <= radius_squared)
        return;
    float d = std::sqrt(d2);
    vec3 u = (p - center) * (1.0f / d);
    // The new diameter runs from the far side of the old sphere to p. With centre 0, radius 1 and
    // p at x = 3, it spans -1 to 3: centre 1, radius 2.
    center = ((center - u * radius) + p) * 0.5f;
    radius = (d + radius) * 0.5f;
    radius_squared = radius * radius;
}

void bsphere_t::resize(const vec3& p, float r)
{
    float d = (p - center).length();
    if (d + r <= radius)
        return;
    // The given sphere encloses this one and replaces it. Equal centres are settled here or by the
    // test above, so the division below never gets a zero distance.
    if (d + radius < r) {
        center = p;
        radius = r;
    } else {
        vec3 u = (p - center) * (1.0f / d);
        // a and b are the outermost points on the line through both centres. Radius 1 at x = 0 and
        // radius 2 at x = 4 give -1 and 6, so centre 2.5 and radius 3.5.
        vec3 a = center - u * radius;
        vec3 b = p + u * r;
        center = (a + b) * 0.5f;
        radius = (a - b).length() * 0.5f;
    }
    radius_squared = radius * radius;
}

bool bsphere_t::overlap(const bsphere_t* o) const
{
    // The right side is the squared sum of the radii written out, which needs no root: radii 1 and
    // 2 give 1 + 4 + 4 = 9, so contact starts at distance 3.
    float d2 = (o->trans_center - center).length_squared();
    return d2 <= radius_squared + o->radius_squared + 2.0f * radius * o->radius;
}

}  // namespace morva
