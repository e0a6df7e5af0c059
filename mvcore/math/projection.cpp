// projection matrices of the render front end and the near plane of a projection
#include <cmath>

#include "mvcore/math/frustum.h"
#include "mvcore/math/geometry_planes.h"

namespace morva {

namespace {

// Builds orthographic and perspective projections together with their closed-form inverses, and
// recovers the near plane from a projection. The view looks along −z, and depths from −n to −f map
// to −1 to 1. The builders zero the matrix first and then write only the entries they need. An
// inverse matches its projection only when both get the same arguments.
void clear(mat4* m)
{
    for (float& e : m->m)
        e = 0.0f;
}

// The half width and half height of the symmetric frustum at the near distance.
void perspective_extent(const rect_t& r, float near, float fov, float aspect, float* w, float* h)
{
    // An aspect of 0 means it is taken from the rectangle, 1600 by 900 giving 1.778. fov spans the
    // width, and the height follows from it.
    float a = aspect;
    if (aspect == 0.0f)
        a = std::fabs(r.left - r.right) / std::fabs(r.bottom - r.top);
    *w = near * std::tan(fov * 0.008726646f);
    *h = *w / a;
}

}  // namespace

void r_ortho_projection_matrix(mat4* m, const rect_t& r, float n, float f)
{
    clear(m);
    m->m[0] = 2.0f / (r.right - r.left);
    m->m[5] = 2.0f / (r.top - r.bottom);
    // With n = 1 and f = 3 this entry is −1 and m[11] is −2, so z = −1 gives −1 and z = −3 gives
    // 1.
    m->m[10] = 2.0f / (n - f);
    m->m[3] = -(r.left + r.right) / (r.right - r.left);
    m->m[7] = -(r.top + r.bottom) / (r.top - r.bottom);
    m->m[11] = -(n + f) / (f - n);
    m->m[15] = 1.0f;
}

void r_ortho_projection_inverse_matrix(mat4* m, const rect_t& r, float n, float f)
{
    clear(m);
    m->m[0] = (r.right - r.left) * 0.5f;
    m->m[5] = (r.top - r.bottom) * 0.5f;
    m->m[10] = (n - f) * 0.5f;
    m->m[3] = (r.left + r.right) * 0.5f;
    m->m[7] = (r.top + r.bottom) * 0.5f;
    m->m[11] = -(n + f) * 0.5f;
    m->m[15] = 1.0f;
}

void r_frustum_projection_matrix(mat4* m, const rect_t& r, float n, float f, float fov, float aspect)
{
    float w, h;
    perspective_extent(r, n, fov, aspect, &w, &h);
    clear(m);
    m->m[0] = 2.0f * n / (2.0f * w);
    m->m[5] = 2.0f * n / (2.0f * h);
    m->m[2] = (-w + w) / (2.0f * w);
    m->m[6] = (-h + h) / (2.0f * h);
    m->m[10] = (n + f) / (n - f);
    m->m[11] = 2.0f * n * f / (n - f);
    // Puts −z into w, so the later division by w shrinks distant points.
    m->m[14] = -1.0f;
}

void r_frustum_projection_inverse_matrix(mat4* m, const rect_t& r, float n, float f, float fov, float aspect)
{
    float w, h;
    perspective_extent(r, n, fov, aspect, &w, &h);
    clear(m);
    m->m[0] = 2.0f * w / (2.0f * n);
    m->m[5] = 2.0f * h / (2.0f * n);
    m->m[11] = -1.0f;
    m->m[14] = (n - f) / (2.0f * n * f);
    m->m[15] = (n + f) / (2.0f * n * f);
}

plane_t r_extract_near_plane(const mat4& m)
{
    // Adds the third row to the fourth, because the near limit is z ≥ −w in clip space. Points
    // beyond the near plane therefore give positive values.
    vec4 p(m.m[12] + m.m[8], m.m[13] + m.m[9], m.m[14] + m.m[10], m.m[15] + m.m[11]);
    plane_normalize(&p, p);
    return plane_t(vec3(p.x, p.y, p.z), p.w);
}

}  // namespace morva
