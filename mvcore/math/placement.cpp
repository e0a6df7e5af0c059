// placements: matrices, local and parent spaces, interpolation
#include "mvcore/math/placement.h"

#include "mvcore/math/geometry_points.h"
#include "mvcore/matrix_c/matrix_functions.h"

namespace morva {

// Converts placements to matrices and carries points and other placements between an object's
// local space and its parent's. On the way out a point is turned by the orientation and then moved
// by the position; on the way back those steps are undone in reverse order. The scaled variants
// multiply by their factor going out and divide by it coming back. Orientations are inverted by
// flipping the sign of their vector part, so they have to be unit quaternions throughout.
static quat_t inverse_of(quat_t q)
{
    q.invert();
    return q;
}

// --- placement_t --------------------------------------------------------------------------

void placement_t::compute_matrix(mat4* m) const
{
    orientation.get_matrix(m);
    matrix_translate_right(m, position);
}

void placement_t::compute_inverse_matrix(mat4* m) const
{
    // The move by −position has to act on a point before the reverse turn, the mirror image of
    // compute_matrix, so it is put into the matrix first.
    fptr_matrix_set_translate(m, -position);
    mult_matrix_quat(m, *m, inverse_of(orientation));
}

void placement_t::translate_local(const vec3& v) { position += point_rotate(v, orientation); }

void placement_t::rotate_global(const quat_t& r)
{
    position = point_rotate(position, r);
    orientation *= r;
}

void placement_t::rotate_local(const vec3& pivot, const quat_t& r)
{
    // The pivot offset is turned by the old orientation, so it has to be taken before the
    // orientation changes below.
    vec3 k = point_rotate(pivot, orientation);
    position = point_rotate(position - k, r) + k;
    orientation *= r;
}

vec3 placement_t::from_local_space(const vec3& v) const { return point_rotate(v, orientation) + position; }

vec3 placement_t::to_local_space(const vec3& w) const { return point_rotate_inv(w - position, orientation); }

void placement_t::from_local_space(placement_t* out, const placement_t& local) const
{
    placement_t r = local;
    r.position = point_rotate(local.position, orientation) + position;
    r.orientation *= orientation;
    *out = r;
}

void placement_t::to_local_space(placement_t* out, const placement_t& world) const
{
    quat_t inv = inverse_of(orientation);
    placement_t r = world;
    r.position = point_rotate(world.position - position, inv);
    // Multiplying by the inverse on the right cancels the factor that from_local_space appended
    // there: (local ⊗ this) ⊗ this⁻¹ = local.
    r.orientation *= inv;
    *out = r;
}

void placement_t::interpolate(const placement_t& a, const placement_t& b, float t)
{
    // The copies keep the inputs intact if this placement is itself a or b.
    quat_t qa = a.orientation, qb = b.orientation;
    position = a.position * (1.0f - t) + b.position * t;
    orientation.slerp_generic(qa, qb, t);
}

// --- placement_scale_t -------------------------------------------------------------------

void placement_scale_t::compute_matrix(mat4* m) const
{
    fptr_matrix_set_scale(m, vec3(scale, scale, scale));
    mult_matrix_quat(m, *m, orientation);
    matrix_translate_right(m, position);
}

void placement_scale_t::compute_inverse_matrix(mat4* m) const
{
    mat4 forward;
    compute_matrix(&forward);
    fptr_matrix_get_inverse(m, &forward);
}

vec3 placement_scale_t::from_local_space(const vec3& v) const { return point_rotate(v * scale, orientation) + position; }

vec3 placement_scale_t::to_local_space(const vec3& w) const
{
    // Needs a nonzero scale, as does the placement overload below.
    return point_rotate_inv(w - position, orientation) * (1.0f / scale);
}

void placement_scale_t::from_local_space(placement_t* out, const placement_t& local) const
{
    placement_t r = local;
    r.position *= scale;
    // rotate_global turns the position about the origin, so this placement's own position may be
    // added only afterwards. With scale 2, no turn and position (10, 0, 0), a local position (3,
    // 0, 0) becomes (16, 0, 0).
    r.rotate_global(orientation);
    r.position += position;
    *out = r;
}

void placement_scale_t::to_local_space(placement_t* out, const placement_t& world) const
{
    placement_t r = world;
    r.position -= position;
    r.rotate_global(inverse_of(orientation));
    r.position *= 1.0f / scale;
    *out = r;
}

void placement_scale_t::interpolate(const placement_scale_t& a, const placement_scale_t& b, float t)
{
    quat_t qa = a.orientation, qb = b.orientation;
    position = a.position * (1.0f - t) + b.position * t;
    scale = a.scale * (1.0f - t) + b.scale * t;
    orientation.slerp_generic(qa, qb, t);
}

// --- placement_nonuniform_t --------------------------------------------------------------

void placement_nonuniform_t::compute_matrix(mat4* m) const
{
    fptr_matrix_set_scale(m, scale);
    mult_matrix_quat(m, *m, orientation);
    matrix_translate_right(m, position);
}

void placement_nonuniform_t::compute_inverse_matrix(mat4* m) const
{
    mat4 forward;
    compute_matrix(&forward);
    fptr_matrix_get_inverse(m, &forward);
}

vec3 placement_nonuniform_t::from_local_space(const vec3& v) const
{
    vec3 r = point_rotate(v, orientation);
    // With scale (2, 1, 1) and a turn taking x to y, the point (1, 0, 0) becomes (0, 1, 0) here,
    // while compute_matrix stretches it first and gives (0, 2, 0).
    return vec3(r.x * scale.x, r.y * scale.y, r.z * scale.z) + position;
}

vec3 placement_nonuniform_t::to_local_space(const vec3& w) const
{
    vec3 d = w - position;
    // The factors are divided out before the reverse turn because they were applied last; each of
    // them must be nonzero.
    return point_rotate_inv(vec3(d.x / scale.x, d.y / scale.y, d.z / scale.z), orientation);
}

void placement_nonuniform_t::interpolate(const placement_nonuniform_t& a, const placement_nonuniform_t& b, float t)
{
    quat_t qa = a.orientation, qb = b.orientation;
    position = a.position * (1.0f - t) + b.position * t;
    scale = a.scale * (1.0f - t) + b.scale * t;
    orientation.slerp_generic(qa, qb, t);
}

}  // namespace morva
