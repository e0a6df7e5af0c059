// viewports, the view stack and the frustum planes rebuilt from the camera and the current view
#include "mvshared/render/r_view.h"

#include "mvcore/math/frustum.h"
#include "mvcore/math/geometry_planes.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_matrix.h"

namespace morva {

void viewport_t::set_scissor(const rect_t& r)
{
    scissor = r;
    use_scissor = 1;
}

void viewport_t::set_depth_range(float min, float max)
{
    depth_min = min;
    depth_max = max;
}

void viewport_t::get_matrix(mat_sq_t<float, 4>* m) const
{
    if (orthographic)
        r_ortho_projection_matrix(m, ortho_rect, near_plane, far_plane);
    else
        r_frustum_projection_matrix(m, rect, near_plane, far_plane, fov, aspect);
}

namespace {

viewport_t views[R_VIEW_STACK_SIZE];
unsigned view_depth = 0;  // entries in use; the current one is views[view_depth - 1]

vec_t<float, 4> planes[6];
bool frustum_dirty = true;

viewport_t* current_view()
{
    return view_depth ? &views[view_depth - 1] : nullptr;
}

void rebuild_planes()
{
    // Between frames no view is pushed (a visibility test while the world updates, right
    // after a mode change moved the camera): the planes of the last view drawn stay, and
    // the next push rebuilds them.
    if (!view_depth)
        return;
    mat_sq_t<float, 4> projection, c;
    gfx_view_matrix(&projection);
    mult_matrix_matrix(&c, *gfx_camera_matrix(), projection);
    const float* r = c.m;
    for (unsigned i = 0; i < 4; ++i) {
        float r0 = r[i], r1 = r[4 + i], r2 = r[8 + i], r3 = r[12 + i];
        (&planes[0].x)[i] = r3 + r0;
        (&planes[1].x)[i] = r3 - r0;
        (&planes[2].x)[i] = r3 - r1;
        (&planes[3].x)[i] = r3 + r1;
        (&planes[4].x)[i] = r3 + r2;
        (&planes[5].x)[i] = r3 - r2;
    }
    for (vec_t<float, 4>& p : planes)
        plane_normalize(&p, p);
    frustum_dirty = false;
}

}  // namespace

void gfx_view_reset()
{
    view_depth = 0;
    frustum_dirty = false;
}

void gfx_view_push(const viewport_t* view)
{
    if (view_depth == R_VIEW_STACK_SIZE) {
        error("[r_view] View stack overflow: at most %u views can be pushed.", R_VIEW_STACK_SIZE);
        return;
    }
    views[view_depth++] = *view;
    frustum_dirty = true;
}

void gfx_view_set(const viewport_t* view)
{
    viewport_t* v = current_view();
    if (!v) {
        error("[r_view] No view to set: the view stack is empty.");
        return;
    }
    *v = *view;
    frustum_dirty = true;
}

void gfx_view_pop()
{
    if (!view_depth) {
        error("[r_view] View stack underflow.");
        return;
    }
    --view_depth;
    frustum_dirty = true;
}

const viewport_t* gfx_view_get()
{
    return current_view();
}

void gfx_view_matrix(mat_sq_t<float, 4>* m)
{
    if (const viewport_t* v = current_view()) {
        v->get_matrix(m);
        return;
    }
    error("[r_view] No view to project: the view stack is empty.");
    *m = mat_sq_t<float, 4>(1.0f);
}

void gfx_frustum_changed()
{
    frustum_dirty = true;
}

bool gfx_sphere_visible(const vec_t<float, 3>& centre, float radius, const mat_sq_t<float, 4>* matrix)
{
    if (frustum_dirty)
        rebuild_planes();
    vec_t<float, 3> p = centre;
    if (matrix)
        fptr_mult_point_matrix_fast(&p, &centre, matrix, 1, 0, 0);
    for (const vec_t<float, 4>& pl : planes)
        if (pl.x * p.x + pl.y * p.y + pl.z * p.z + pl.w + radius <= 0.0f)
            return false;
    return true;
}

}  // namespace morva
