// viewports, the view stack and sphere culling against the current view frustum
#pragma once
#include <cstdint>

#include "mvcore/math/mat_sq.h"
#include "mvcore/math/shapes.h"
#include "mvcore/math/vec.h"

namespace morva {

// One view: the drawing area with its depth range, projection and scissor. The render
// driver takes the origin from left and bottom and the size from right − left and
// top − bottom, and clamps the depth range to [0, 1].
class viewport_t {
public:
    rect_t rect;
    float depth_min = 0.0f;
    float depth_max = 1.0f;
    float near_plane = 0.0f;   // first and second distance of the projection
    float far_plane = 0.0f;
    float fov = 0.0f;          // third parameter of the perspective projection
    uint8_t mirrored = 0;      // the driver swaps the front-face winding
    uint8_t use_scissor = 0;   // without it the drawing area is the scissor
    rect_t scissor;
    uint8_t orthographic = 0;
    rect_t ortho_rect;
    float aspect = 0.0f;       // fourth parameter of the perspective projection

    // The rectangles are left to the caller.
    viewport_t() {}

    void set_scissor(const rect_t& r);
    void set_depth_range(float min, float max);
    // The projection: orthographic over ortho_rect, or perspective over rect.
    void get_matrix(mat_sq_t<float, 4>* m) const;
};

enum : unsigned { R_VIEW_STACK_SIZE = 16 };

// The view stack. Pushes past its 16 entries, pops of an empty stack and use of the
// current entry before the first push are refused with a message; an empty stack answers
// no current entry, an identity projection, and frustum planes made from the camera
// alone.
void gfx_view_reset();
void gfx_view_push(const viewport_t* view);
void gfx_view_set(const viewport_t* view);
void gfx_view_pop();
const viewport_t* gfx_view_get();
void gfx_view_matrix(mat_sq_t<float, 4>* m);
void gfx_frustum_changed();

// True unless the sphere lies entirely outside one of the six frustum planes; a sphere
// only touching a plane from outside is not visible. The centre is first transformed by
// matrix when one is given; the world stack takes no part.
bool gfx_sphere_visible(const vec_t<float, 3>& centre, float radius, const mat_sq_t<float, 4>* matrix);

}  // namespace morva
