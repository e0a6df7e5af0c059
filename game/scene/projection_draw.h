// projection drawing: the upright box of a projector gathered from the world, its texture matrix and drawing it scissored into the game's view
#pragma once
#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/math/vec_names.h"

namespace morva {

class projected_texture;
class r_context_t;
class viewport_t;

// The eight corners of the projector's box at the centre: x and z turned by the
// orientation, y added unturned so the box stays upright (bit 0 picks x's maximum, bit 1
// y's, bit 2 z's). The world offers the items inside them to the projector, which ages
// its receivers by dt and recomputes its bounds.
void projection_gather(vec3 corners[8], projected_texture* projector, const vec3& centre, const quat_t& orientation,
                       float dt);
// World to the projector's frame at the centre, scaled by its texture scale and moved by
// (0.5, 0.5, 0.5); the second and third rows exchanged so that the ground's x and z become
// the texture's u and v.
void projection_texture_matrix(mat4* texture, const projected_texture* projector, const vec3& centre,
                               const quat_t& orientation);
// The world's active camera (inverse placement) then the view's projection.
mat4 projection_view_matrix(const viewport_t& view);
// The clip-space image (x, y, z, w) of the point under the matrix.
vec4 projection_clip(const mat4& m, const vec3& p);
// The rectangle of the view's pixels around the images (x and y from -1 to 1 across the
// view), cut to the view; it runs in y the way the view's rectangle runs. False when
// nothing of it is left.
bool projection_screen_rect(rect_t* rect, const viewport_t& view, const vec3* images, unsigned count);
// The projector drawn with the texture matrix inside the rectangle of the view: the view
// with that scissor applied and pushed, the queues rendered and flushed, then the view
// popped and applied again.
void projection_draw(r_context_t* context, const viewport_t& view, projected_texture* projector, const rect_t& rect,
                     const mat4& texture);

}  // namespace morva
