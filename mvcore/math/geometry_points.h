// free geometry functions on points, vectors and lines
#pragma once
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"

namespace morva {

// The functions are stateless, allocate nothing and report nothing. Angles are in
// radians unless a name or comment says degrees. A zero-length vector or edge gives
// infinities or NaN wherever no failure result is stated.

// --- rotating points and directions ---------------------------------------------------
// With a quaternion or Euler angles the point and normal forms are the same operation;
// with a matrix the point form takes the translation and divides by w, the normal form
// does not.
vec3 point_rotate(const vec3& v, const quat_t& q);
void point_rotate(vec3* out, const vec3& v, const quat_t& q);
vec3 normal_rotate(const vec3& v, const quat_t& q);
void normal_rotate(vec3* out, const vec3& v, const quat_t& q);
// The inverse rotation of q (through the transposed rotation matrix).
vec3 point_rotate_inv(const vec3& v, const quat_t& q);
void point_rotate_inv(vec3* out, const vec3& v, const quat_t& q);
vec3 normal_rotate_inv(const vec3& v, const quat_t& q);
void normal_rotate_inv(vec3* out, const vec3& v, const quat_t& q);
// v turned by the rotation of the angles (or its inverse), as a direction.
void point_rotate(vec3* out, const vec3& v, const ypr_t& r);
void normal_rotate(vec3* out, const vec3& v, const ypr_t& r);
void point_rotate_inv(vec3* out, const vec3& v, const ypr_t& r);
void normal_rotate_inv(vec3* out, const vec3& v, const ypr_t& r);
// v as a point through m (translation, division by w), or through m's inverse; the
// inversion is not checked.
vec3 point_rotate(const vec3& v, const mat4& m);
vec3 point_rotate_inv(const vec3& v, const mat4& m);
// v as a direction through m or its inverse.
vec3 normal_rotate(const vec3& v, const mat4& m);
vec3 normal_rotate_inv(const vec3& v, const mat4& m);

// --- scalar and component functions -----------------------------------------------------
// Lengths and distances in the horizontal x–z plane (height ignored).
float xz_length(const vec3& v);
float xz_length_squared(const vec3& v);
float xz_distance(const vec3& a, const vec3& b);
float xz_distance_squared(const vec3& a, const vec3& b);
// Distance in the x–y plane (z ignored).
float get_2d_dist(const vec3& a, const vec3& b);
// Each component rounded to the nearest whole number, halves upwards: floor(c + 0.5).
vec2 v_round(const vec2& v);
vec3 v_round(const vec3& v);
vec4 v_round(const vec4& v);
// x cut to n decimals: x·10ⁿ truncated towards zero, times 10⁻ⁿ. It truncates; the name
// is kept for its callers.
float round(float x, int n);
// Bits needed to number n items (⌈log₂ n⌉): 0 for 1; 32 for 0.
unsigned bit_size(unsigned n);
// Number of set bits.
unsigned bit_count(unsigned n);
// Negative components become 0.
void vector_positive(vec3* v);
// True when every component's magnitude is at most limit (NaN fails).
bool valid_point(const vec3& v, float limit);
// True when every component differs by less than 0.01 (or eps).
bool compare_vpoint(const vec3& a, const vec3& b);
bool compare_vpoint(const vec3& a, const vec3& b, float eps);
// True when the boxes [amin, amax] and [bmin, bmax] are strictly apart on some axis;
// touching boxes are not separated.
bool min_max_separated(const vec3& amin, const vec3& amax, const vec3& bmin, const vec3& bmax);
// The axis indices 0, 1, 2 by decreasing magnitude of the component, ties preferring x
// over y over z; nothing is written when a component is NaN.
void axis_importance(const vec3& v, int* first, int* second, int* third);
void axis_importance(const vec4& v, int* first, int* second, int* third);
// Whether v points along one coordinate axis: one component above eps in magnitude, the
// other two below it. When true, out (if not null) receives the axis as a signed unit
// vector.
bool get_axis_aligned(const vec3& v, vec3* out, float eps);
// A matrix whose rows 0 to 2 are the axes x, y, z, no translation: with orthonormal
// axes it maps world directions into the frame of the axes.
void axis_to_matrix(mat4* m, const vec3& x, const vec3& y, const vec3& z);
// Solves x·a + y·b + z·c = d by Cramer's rule; z may be null. A singular system gives
// zeros and false.
bool solve_formulas(const vec3& a, const vec3& b, const vec3& c, const vec3& d, float* x, float* y,
                    float* z);
// √(1 − x²), 0 where 1 − x² is not positive.
double cos_2_sin(double x);
double sin_2_cos(double x);

// --- angles and spherical coordinates -----------------------------------------------------
// Cosine of the angle between a and b, clamped to ±1; 1 when either is (nearly) zero.
float vec3_cos(const vec3& a, const vec3& b);
float vec3_angle(const vec3& a, const vec3& b);
// The angle between a and b; 0 when either is zero.
float vec4_angle(const vec3& a, const vec3& b);
// The angle in degrees, in (−180, 180], of the given sine and cosine (each clamped to
// [−1, 1], NaN counting as −1).
float determine_angle(float sine, float cosine);
// (θ, φ, r) with the polar axis x. φ is atan(y / x) only for x > 0; otherwise it is 0,
// or exactly −1 or 1 by the sign of y.
void cartes_2_spheric(vec3* out, const vec3& v);
// The unit direction of (θ, φ, r) with the polar axis z; the sign of r is kept, its
// magnitude is not.
void spheric_2_cartes(vec3* out, const vec3& s);

// --- vectors, lines and segments (the line or segment runs from a to b, p is the query) ---
// The projection of b onto the direction of a.
void project_vector2vector(const vec3& a, const vec3& b, vec3* out);
// The part of b perpendicular to a; 0 when they are parallel or a is zero.
void project_vector(const vec3& a, const vec3& b, vec3* out);
// The foot of p on the line into out; returns its parameter t (0 at a, 1 at b).
float project_point_on_line(const vec3& a, const vec3& b, const vec3& p, vec3* out);
// The foot of p on the line, through the unit direction.
void get_edge_point(const vec3& a, const vec3& b, const vec3& p, vec3* out);
// Squared distance (and distance) of p to the line.
float get_edge_squaredist(const vec3& a, const vec3& b, const vec3& p);
float get_edge_dist(const vec3& a, const vec3& b, const vec3& p);
// The foot of get_edge_point into out; returns its squared distance to p.
float get_line_point_squaredist(const vec3& a, const vec3& b, const vec3& p, vec3* out);
// Distance of p to the line; out receives the foot.
float point_line_distance_squared(const vec3& a, const vec3& b, const vec3& p);
float point_line_distance_squared(const vec3& a, const vec3& b, const vec3& p, vec3* out);
float point_line_distance(const vec3& a, const vec3& b, const vec3& p);
float point_line_distance(const vec3& a, const vec3& b, const vec3& p, vec3* out);
// Distance of p to the segment; out receives the closest point of the segment.
float point_segment_distance_squared(const vec3& a, const vec3& b, const vec3& p);
float point_segment_distance_squared(const vec3& a, const vec3& b, const vec3& p, vec3* out);
float point_segment_distance(const vec3& a, const vec3& b, const vec3& p);
float point_segment_distance(const vec3& a, const vec3& b, const vec3& p, vec3* out);
// True when (p − a) × (b − a) is below 0.05 in every component (an absolute tolerance).
bool points_in_line(const vec3& p, const vec3& a, const vec3& b);
// Paeth's two-dimensional point-on-line test: 0 off the line (beyond the tolerance of
// the segment's larger extent), 1 on the line beyond a, 3 beyond b, 2 on the segment
// (ends included).
int point_on_line_2d(const float& ax, const float& ay, const float& bx, const float& by, const float& px,
                     const float& py);
// The same on the coordinate pairs (x, z), (x, y) and (y, z).
int point_on_line_xz(const vec3& a, const vec3& b, const vec3& p);
int point_on_line_xy(const vec3& a, const vec3& b, const vec3& p);
int point_on_line_zy(const vec3& a, const vec3& b, const vec3& p);

}  // namespace morva
