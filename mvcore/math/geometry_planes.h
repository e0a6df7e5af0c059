// free geometry functions on planes and triangles
#pragma once
#include "mvcore/math/geometry_points.h"

namespace morva {

// A plane is a vec4 (a, b, c, d) of the points p with n·p + d = 0, n = (a, b, c); its
// signed value s(p) = n·p + d is the distance when n has unit length. "Left" is the
// negative side (s ≤ 0), "right" the positive side (s ≥ 0). Box forms take the half
// extents e of an axis-aligned box centred at p, whose radius along the normal is
// r(e) = |a·e.x| + |b·e.y| + |c·e.z|.

// --- plane equations ------------------------------------------------------------------------
// The plane through p with normal n (not normalised); false, out untouched, for n = 0.
bool construct_equation(const vec3& p, const vec3& n, vec4* out);
// The plane of three points with normal (p1 − p0) × (p2 − p0), not normalised; the vec3
// form gives that normal scaled to unit length.
void points_compute_normal(const vec3& p0, const vec3& p1, const vec3& p2, vec4* out);
void points_compute_normal(const vec3& p0, const vec3& p1, const vec3& p2, vec3* out);
// The plane through q perpendicular to the segment a–b, not normalised.
void get_plane_equation(const vec3& a, const vec3& b, const vec3& q, vec4* out);
// The unit-normal plane through p spanned by u and v; false when |u × v| < eps (out then
// holds the unnormalised product in x, y, z and keeps its w).
bool compute_equation(const vec3& p, const vec3& u, const vec3& v, vec4* out, float eps);
// The unit-normal plane of the triangle a, b, c, normal (b − a) × (c − a).
bool points_compute_equation(const vec3& a, const vec3& b, const vec3& c, vec4* out, float eps);
// All four components divided by |n| (no zero test); out may be the argument.
void plane_normalize(vec4* out, const vec4& plane);
// The point of the plane nearest the origin.
void plane_point(vec3* out, const vec4& plane);
// The plane moved by v.
void translate_plane(vec4* out, const vec4& plane, const vec3& v);
void translate_plane(vec4* plane, const vec3& v);
// The plane transformed by m: its nearest point as a point, its normal as a direction
// through m itself (right for rotations, translations and uniform scales); the normal is
// not renormalised.
void transform_plane(vec4* out, const vec4& plane, const mat4& m);
void transform_plane(vec4* plane, const mat4& m);
void swap_planes(vec4* a, vec4* b);
// Puts three planes into one fixed order (ascending by a, then b, c, d), whatever order
// they came in.
void reorder_equations(vec4* a, vec4* b, vec4* c);
// The common point of three planes; false when the determinant of the normals is below
// eps in magnitude. Coordinates within 0.01 of a whole number are snapped to two
// decimals.
bool plane_intersection(const vec4& p0, const vec4& p1, const vec4& p2, vec3* out, float eps);
// Coincident planes with the same orientation (unit normals expected).
bool planes_identical(const vec4& p, const vec4& q, float eps);
// Coincident planes of either orientation.
bool planes_touch(const vec4& p, const vec4& q, float eps);
// Coincident planes with opposite normals.
bool planes_reversed_identical(const vec4& p, const vec4& q, float eps);

// --- classification of points and boxes --------------------------------------------------------
bool point_left(const vec3& p, const vec4& plane);
bool point_left(const vec3& p, const vec4& plane, float eps);
bool point_right(const vec3& p, const vec4& plane);
bool point_right(const vec3& p, const vec4& plane, float eps);
// The four-component dot product a·b against 0.
bool point_left(const vec4& a, const vec4& b);
bool point_left(const vec4& a, const vec4& b, float eps);
bool point_right(const vec4& a, const vec4& b);
bool point_right(const vec4& a, const vec4& b, float eps);
// 0 on the plane (within eps), 1 on the right, −1 on the left.
int point_side(const vec3& p, const vec4& plane);
int point_side(const vec3& p, const vec4& plane, float eps);
bool point_on_plane(const vec3& p, const vec4& plane, float eps);
// Box forms: left = the box reaches the left side (s − r ≤ 0); right = the box lies
// wholly right (s − r ≥ 0); left_inv = wholly left (s + r ≤ 0); right_inv = the box
// reaches the right side (s + r ≥ 0).
bool point_left(const vec3& p, const vec4& plane, const vec3& e);
bool point_left(const vec3& p, const vec4& plane, const vec3& e, float eps);
bool point_right(const vec3& p, const vec4& plane, const vec3& e);
bool point_right(const vec3& p, const vec4& plane, const vec3& e, float eps);
bool point_left_inv(const vec3& p, const vec4& plane, const vec3& e, float eps);
// The same for a cube of half extent size.
bool point_left_inv(const vec3& p, const vec4& plane, float size, float eps);
bool point_right_inv(const vec3& p, const vec4& plane, const vec3& e, float eps);
int point_side(const vec3& p, const vec4& plane, const vec3& e);
int point_side(const vec3& p, const vec4& plane, const vec3& e, float eps);
// |s| ≤ r + eps: the box touches the plane.
bool point_on_plane(const vec3& p, const vec4& plane, const vec3& e, float eps);
// The foot of p on the plane and, when dist is not null, its unsigned distance. The
// normal must be longer than 0.1 (0.01 for the box form, whose plane is pushed out by
// r(e)); for a shorter normal out is p and the distance 0.
void get_plane_normal_point(const vec3& p, const vec4& plane, vec3* out, float* dist);
void get_plane_normal_point(const vec3& p, const vec4& plane, const vec3& e, vec3* out, float* dist);
float get_plane_dist(const vec3& p, const vec4& plane);

// --- edge–plane intersections (the edge runs from a to b) --------------------------------------
// The point where the line through a and b meets the plane. 1 for a hit at or beyond a
// (or a degenerate edge, out = a), −1 for a hit behind a, 0 when the edge is parallel
// within eps (out untouched).
int compute_edge_plane_intersection(const vec3& a, const vec3& b, const vec4& plane, vec3* out, float eps);
// The same against the plane pushed out by r(e); true only for a hit at or beyond a.
bool compute_edge_plane_intersection(const vec3& a, const vec3& b, const vec4& plane, vec3* out, const vec3& e,
                                     float eps);
// The line parameter of the hit; 0 for a parallel edge.
float compute_edge_intersection_coef(const vec3& a, const vec3& b, const vec4& plane, float eps);
// The hit of the segment, allowing eps of length beyond either end. A degenerate or
// parallel edge gives out = b and false.
bool compute_limited_plane_intersection(const vec3& a, const vec3& b, const vec4& plane, vec3* out, float eps);
// The same against the plane pushed out by r(e); a parallel edge leaves out untouched.
bool compute_limited_plane_intersection(const vec3& a, const vec3& b, const vec4& plane, vec3* out,
                                        const vec3& e, float eps);
// The hit against the pushed-out plane, unlimited; nothing is written for a parallel edge.
void compute_limited_plane_intersection_c(const vec3& a, const vec3& b, const vec4& plane, vec3* out,
                                          const vec3& e, float eps);

// --- triangles ----------------------------------------------------------------------------------
// Whether p lies in the triangle a, b, c seen in the coordinates i and j (edges count as
// inside); u receives the weight of c, v that of b.
bool point_inside_triangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c, int i, int j, float* u,
                           float* v);
bool point_inside_triangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c, int i, int j);
// Where the whole line through p and q crosses the triangle.
bool compute_triangle_intersection(const vec3& a, const vec3& b, const vec3& c, const vec3& p, const vec3& q,
                                   vec3* out);
// Where the segment p–q crosses the triangle (in the given plane of it); hits within one
// unit of q are ignored.
bool triangle_interval_intersection(const vec3& a, const vec3& b, const vec3& c, const vec4& plane, const vec3& p,
                                    const vec3& q, vec3* out);
bool triangle_interval_intersection(const vec3& a, const vec3& b, const vec3& c, const vec3& p, const vec3& q,
                                    vec3* out);
// Whether the triangles A and B intersect (touching counts), coplanar ones included:
// Möller's interval-overlap test.
bool triangle_triangle_intersection(const vec3& a0, const vec3& a1, const vec3& a2, const vec3& b0,
                                    const vec3& b1, const vec3& b2);
// The unit tangent of a triangle for normal mapping, with the handedness (±1) in w;
// (1, 0, 0, 1) when the texture coordinates are degenerate. n is the unit vertex normal.
void compute_tangent(vec4* out, const vec3& n, const vec3& p0, const vec3& p1, const vec3& p2, const vec2& t0,
                     const vec2& t1, const vec2& t2);

}  // namespace morva
