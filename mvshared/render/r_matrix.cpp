// world and camera matrix stacks and the cached camera position
#include "mvshared/render/r_matrix.h"

#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// Keeps two fixed stacks of matrix and inverse pairs, one for the world and one for the camera,
// shared by all callers. The gfx functions forward to one of them. Each camera change also runs
// camera_moved, which marks the cached position stale and reports the change to the frustum code.
// gfx_get_camera fills that cache again when it is next asked.
constexpr mat_sq_t<float, 4> IDENTITY(1.0f);

struct matrix_stack_t {
    r_matrix_pair_t pairs[R_MATRIX_STACK_SIZE] = {{IDENTITY, IDENTITY}};
    r_matrix_pair_t* top = &pairs[0];

    void reset()
    {
        top = &pairs[0];
        top->matrix = IDENTITY;
        top->inverse = IDENTITY;
    }
    r_matrix_pair_t* next()
    {
        // The last usable entry is pairs[7], so after a reset the seventh push succeeds and the
        // eighth stops here.
        if (top == &pairs[R_MATRIX_STACK_SIZE - 1])
            V_ABORT("[r_matrix] Matrix stack overflow.");
        return top + 1;
    }
    void push()
    {
        // The limit is checked before the copy, so a full stack is never written past its end.
        r_matrix_pair_t* n = next();
        *n = *top;
        top = n;
    }
    void push_identity()
    {
        top = next();
        top->matrix = IDENTITY;
        top->inverse = IDENTITY;
    }
    void pop()
    {
        if (top == &pairs[0])
            V_ABORT("[r_matrix] Matrix stack underflow.");
        --top;
    }
    // top := M × top, top⁻¹ := top⁻¹ × M⁻¹
    void apply(const mat_sq_t<float, 4>& m, const mat_sq_t<float, 4>& inv)
    {
        // The output is the right operand here and the left one below, so each call needs a kernel
        // that allows that overlap. Example: translate by 1 in x, then scale by 2. A point at x =
        // 3 is scaled to 6 and then moved to 7; the inverse goes from 7 to 6 and back to 3.
        fptr_mult_matrix_matrix_ro(&top->matrix, &m, &top->matrix);
        fptr_mult_matrix_matrix_lo(&top->inverse, &top->inverse, &inv);
    }
    void translate(const vec_t<float, 3>& v)
    {
        mat_sq_t<float, 4> m, inv;
        matrix_pair_set_translate(&m, &inv, v);
        apply(m, inv);
    }
    void scale(const vec_t<float, 3>& s)
    {
        mat_sq_t<float, 4> m, inv;
        matrix_pair_set_scale(&m, &inv, s);
        apply(m, inv);
    }
    void qrotate(const quat_t& q)
    {
        mat_sq_t<float, 4> m, inv;
        q.get_matrix_pair(&m, &inv);
        apply(m, inv);
    }
};

matrix_stack_t world;
matrix_stack_t camera;

vec_t<float, 3> camera_position(0.0f, 0.0f, 0.0f);
// Starts true so that the first gfx_get_camera computes the position.
bool camera_changed = true;

void camera_moved()
{
    camera_changed = true;
    gfx_frustum_changed();
}

}  // namespace

void gfx_clear_stack() { world.reset(); }
void gfx_push() { world.push(); }
void gfx_push_identity() { world.push_identity(); }
void gfx_pop() { world.pop(); }
void gfx_translate(const vec_t<float, 3>& v) { world.translate(v); }
void gfx_scale(const vec_t<float, 3>& s) { world.scale(s); }
void gfx_qrotate(const quat_t& q) { world.qrotate(q); }
// Points at the live entry: a later transform changes the matrix behind the pointer, and a push or
// pop makes another entry the top.
const mat_sq_t<float, 4>* gfx_world_matrix() { return &world.top->matrix; }

void gfx_camera_reset()
{
    camera.reset();
    camera_moved();
}

void gfx_camera_push()
{
    camera.push();
    camera_moved();
}

void gfx_camera_pop()
{
    camera.pop();
    camera_moved();
}

void gfx_camera_identity()
{
    camera.top->matrix = IDENTITY;
    camera.top->inverse = IDENTITY;
    camera_moved();
}

void gfx_camera_load(const mat_sq_t<float, 4>& matrix, const mat_sq_t<float, 4>& inverse)
{
    // The two must be true inverses of each other; nothing here checks it, and gfx_get_camera
    // reads only the inverse.
    camera.top->matrix = matrix;
    camera.top->inverse = inverse;
    camera_moved();
}

void gfx_camera_translate(const vec_t<float, 3>& v)
{
    camera.translate(v);
    camera_moved();
}

void gfx_camera_qrotate(const quat_t& q)
{
    camera.qrotate(q);
    camera_moved();
}

const mat_sq_t<float, 4>* gfx_camera_matrix() { return &camera.top->matrix; }
const mat_sq_t<float, 4>* gfx_camera_inverse() { return &camera.top->inverse; }

void gfx_get_camera(vec_t<float, 3>* position)
{
    if (camera_changed) {
        vec_t<float, 3> origin(0.0f, 0.0f, 0.0f), in_camera;
        // Example: a camera that translates by (0, 0, −5) has an inverse that translates by (0, 0,
        // 5), so under an identity world the position is (0, 0, 5).
        fptr_mult_point_matrix(&in_camera, &origin, &camera.top->inverse, 1, 0, 0);
        fptr_mult_point_matrix(&camera_position, &in_camera, &world.top->inverse, 1, 0, 0);
        camera_changed = false;
    }
    *position = camera_position;
}

}  // namespace morva
