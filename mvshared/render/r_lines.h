// immediate lines and PNG saving: coloured lines drawn at once through a render context, and images written as PNG
#pragma once
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec.h"

namespace morva {

class file_t;
class r_context_t;
struct hbmp_t;

// One connected line through count points in the colour (bytes in memory order red,
// green, blue, alpha; alpha 0 draws nothing visible), transformed by matrix when one is
// given. Depth test less-or-equal with writes, alpha blending and no fog stay set.
void gfx_line_strip(r_context_t* context, const vec_t<float, 3>* points, unsigned count, unsigned colour,
                    const mat_sq_t<float, 4>* matrix);
// The same through the world stack's top matrix.
void gfx_line_strip(r_context_t* context, const vec_t<float, 3>* points, unsigned count, unsigned colour);
// One line from one point to the other, through the world stack's top matrix.
void gfx_line_plain(r_context_t* context, const vec_t<float, 3>& from, const vec_t<float, 3>& to, unsigned colour);
// A separate line for each pair of consecutive points, through the world stack's top matrix.
void gfx_lines_plain(r_context_t* context, const vec_t<float, 3>* points, unsigned count, unsigned colour);

// Writes the image to the open file as PNG; the writer's result.
bool png_save(file_t* file, const hbmp_t* image);

}  // namespace morva
