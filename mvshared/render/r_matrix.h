// world and camera matrix stacks of the frame being built, each entry a matrix with its inverse
#pragma once
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec.h"

namespace morva {

// A transform together with its inverse, so neither is inverted at draw time.
struct r_matrix_pair_t {
    mat_sq_t<float, 4> matrix;
    mat_sq_t<float, 4> inverse;
};

// Pairs in each stack: the bottom one and at most seven pushes.
enum : unsigned { R_MATRIX_STACK_SIZE = 8 };

// World stack. Pushing a full stack or popping the bottom pair is a programming error and
// stops with an assertion. Each transform applies before everything already on the
// stack: the top becomes M × top and its inverse top⁻¹ × M⁻¹.
void gfx_clear_stack();
void gfx_push();
void gfx_push_identity();
void gfx_pop();
void gfx_translate(const vec_t<float, 3>& v);
void gfx_scale(const vec_t<float, 3>& s);
void gfx_qrotate(const quat_t& q);
// The top pair: the matrix, followed by its inverse.
const mat_sq_t<float, 4>* gfx_world_matrix();

// Camera stack: the same operations. Every one but the two getters also marks the view
// frustum and the cached camera position changed.
void gfx_camera_reset();
void gfx_camera_push();
void gfx_camera_pop();
void gfx_camera_identity();
void gfx_camera_load(const mat_sq_t<float, 4>& matrix, const mat_sq_t<float, 4>& inverse);
void gfx_camera_translate(const vec_t<float, 3>& v);
void gfx_camera_qrotate(const quat_t& q);
const mat_sq_t<float, 4>* gfx_camera_matrix();
const mat_sq_t<float, 4>* gfx_camera_inverse();

// The camera position in world space: the origin through the camera inverse and then the
// world top inverse, computed again only after a camera change.
void gfx_get_camera(vec_t<float, 3>* position);

}  // namespace morva
