// model primitives: boxes, cylinders, cones and quads as pieces with normals, tangents and texture coordinates
#include <cmath>

#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "tools/modelc/model_writer.h"

namespace morva::modelc {

namespace {

constexpr float PI = 3.14159265358979f;

vec3f add(const vec3f& a, const vec3f& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

vec3f sub(const vec3f& a, const vec3f& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

vec3f scale(const vec3f& a, float s)
{
    return {a[0] * s, a[1] * s, a[2] * s};
}

vec3f cross(const vec3f& a, const vec3f& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const vec3f& a, const vec3f& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Scales to length 1. A zero vector has no direction and comes back as it is, instead of being
// divided by zero.
vec3f normalized(const vec3f& a)
{
    const float length = std::sqrt(dot(a, a));
    return length > 0 ? scale(a, 1 / length) : a;
}

// Collects vertices in the primitive's own frame, then places them into the piece.
class builder_t {
public:
    // Remembers how many vertices the piece already holds, so finish() later moves just the ones
    // added through this builder. The piece stays the caller's and must outlive the builder; the
    // placement and the texture repeat are copied.
    builder_t(piece_t* piece, const place_t& place, const std::array<float, 2>& uv_scale)
        : m_piece(piece), m_place(place), m_uv(uv_scale), m_first(piece->vertices.size())
    {
    }

    // Appends a vertex and returns its index in the whole piece, not in this primitive, so it can
    // go straight into the piece's index list. The normal may have any length, as it is normalized
    // here, but the tangent is stored as given, so callers pass it at unit length.
    uint16_t vertex(const vec3f& position, const vec3f& normal, const vec3f& tangent, float u, float v)
    {
        vertex_t out;
        out.position = position;
        out.normal = normalized(normal);
        out.tangent = {tangent[0], tangent[1], tangent[2], 1.0f};
        out.uv = {u * m_uv[0], v * m_uv[1]};
        m_piece->vertices.push_back(out);
        return uint16_t(m_piece->vertices.size() - 1);
    }

    // A triangle wound counter-clockwise seen from the side its vertices' normals face.
    void triangle(uint16_t a, uint16_t b, uint16_t c)
    {
        const std::vector<vertex_t>& v = m_piece->vertices;
        // The cross product points to the side from which a, b, c run counter-clockwise. If it
        // opposes the sum of the three normals, b and c change places. Callers may therefore pass
        // corners in either order, and an inward box needs no index order of its own.
        const vec3f face = cross(sub(v[b].position, v[a].position), sub(v[c].position, v[a].position));
        const vec3f facing = add(add(v[a].normal, v[b].normal), v[c].normal);
        if (dot(face, facing) < 0)
            std::swap(b, c);
        m_piece->indices.insert(m_piece->indices.end(), {a, b, c});
    }

    // Moves the new vertices by the placement.
    void finish()
    {
        // The rotation comes before the shift, so a primitive turns about its own centre and not
        // about the piece's origin. Normals and tangents are directions and are only rotated; the
        // tangent's fourth component is kept. Call this once, after the last vertex, as a second
        // call would apply the placement again.
        const quatf q = turn_to_quat(m_place.turn);
        const quat_t rotation(q[0], q[1], q[2], q[3]);
        for (size_t i = m_first; i < m_piece->vertices.size(); ++i) {
            vertex_t& v = m_piece->vertices[i];
            const vec3 p = rotation.rotate(vec3(v.position[0], v.position[1], v.position[2]));
            const vec3 n = rotation.rotate(vec3(v.normal[0], v.normal[1], v.normal[2]));
            const vec3 t = rotation.rotate(vec3(v.tangent[0], v.tangent[1], v.tangent[2]));
            v.position = add({p.x, p.y, p.z}, m_place.at);
            v.normal = {n.x, n.y, n.z};
            v.tangent = {t.x, t.y, t.z, v.tangent[3]};
        }
    }

private:
    piece_t* m_piece;
    place_t m_place;
    std::array<float, 2> m_uv;
    size_t m_first;
};

// A disc of radius r at height y facing up or down, with its centre as a vertex.
void disc(builder_t& b, float radius, float y, bool up, unsigned sides)
{
    const vec3f normal = {0, up ? 1.0f : -1.0f, 0};
    const uint16_t centre = b.vertex({0, y, 0}, normal, {1, 0, 0}, 0.5f, 0.5f);
    uint16_t first = 0, previous = 0;
    // Builds a fan: each rim vertex after the first closes a triangle with the one before it,
    // giving sides - 1 triangles, and the call after the loop joins the last rim vertex to the
    // first. Texture coordinates trace a circle of radius 0.5 about (0.5, 0.5), so the rim vertex
    // at angle 0 gets (1, 0.5).
    for (unsigned i = 0; i < sides; ++i) {
        const float a = 2 * PI * float(i) / float(sides);
        const float x = std::cos(a), z = std::sin(a);
        const uint16_t rim = b.vertex({radius * x, y, radius * z}, normal, {1, 0, 0}, 0.5f + x / 2, 0.5f + z / 2);
        if (i == 0)
            first = rim;
        else
            b.triangle(centre, previous, rim);
        previous = rim;
    }
    b.triangle(centre, previous, first);
}

}  // namespace

// Gives the quaternion as w, x, y, z. The builder's finish() reads it back in that order, and the
// parser's default spin of {1, 0, 0, 0} relies on it to mean no rotation.
quatf turn_to_quat(const vec3f& turn)
{
    quat_t q;
    q.set(ypr_t(turn[0], turn[1], turn[2]));
    return {q.w, q.x, q.y, q.z};
}

void add_box(piece_t* piece, const vec3f& size, bool inward, const place_t& place, const std::array<float, 2>& uv_scale)
{
    // Each face: its outward normal and the two edge directions u, v with u x v = normal.
    static const vec3f faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    const vec3f half = scale(size, 0.5f);
    builder_t b(piece, place, uv_scale);
    for (const auto& face : faces) {
        const vec3f& n = face[0];
        const vec3f& u = face[1];
        const vec3f& v = face[2];
        // Multiplying by the half size component by component picks the one axis each direction
        // lies on. For size {2, 4, 6} the +x face has centre (1, 0, 0), hu (0, 0, -3) and hv (0,
        // 2, 0), so its first corner is (1, -2, 3).
        const vec3f centre = {n[0] * half[0], n[1] * half[1], n[2] * half[2]};
        const vec3f hu = {u[0] * half[0], u[1] * half[1], u[2] * half[2]};
        const vec3f hv = {v[0] * half[0], v[1] * half[1], v[2] * half[2]};
        // An inward box keeps its corner positions and turns only the normal and tangent round;
        // triangle() then reverses the winding to match the new normal.
        const vec3f normal = inward ? scale(n, -1) : n;
        const vec3f tangent = inward ? scale(u, -1) : u;
        uint16_t corner[4];
        const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // Corners are not shared between faces, since each face needs its own normal and texture
        // coordinates; a box has 24 vertices. The v coordinate runs against the face's v
        // direction: sign -1 gives 1 and sign 1 gives 0.
        for (int k = 0; k < 4; ++k)
            corner[k] = b.vertex(add(centre, add(scale(hu, signs[k][0]), scale(hv, signs[k][1]))), normal, tangent,
                                 (signs[k][0] + 1) / 2, (1 - signs[k][1]) / 2);
        b.triangle(corner[0], corner[1], corner[2]);
        b.triangle(corner[0], corner[2], corner[3]);
    }
    b.finish();
}

void add_cylinder(piece_t* piece, float radius, float length, unsigned sides, const place_t& place,
                  const std::array<float, 2>& uv_scale)
{
    if (sides < 3)
        sides = 3;
    const float h = length / 2;
    builder_t b(piece, place, uv_scale);
    uint16_t previous_bottom = 0, previous_top = 0;
    // Runs one step past the last side, so the seam has two columns of vertices at the same place,
    // one with u = 0 and one with u = 1. The remainder brings the last angle back to exactly 0, so
    // both columns match without a rounding gap.
    for (unsigned i = 0; i <= sides; ++i) {
        const float a = 2 * PI * float(i % sides) / float(sides);
        const float x = std::cos(a), z = std::sin(a);
        const vec3f normal = {x, 0, z};
        const vec3f tangent = {-z, 0, x};
        const float u = float(i) / float(sides);
        const uint16_t bottom = b.vertex({radius * x, -h, radius * z}, normal, tangent, u, 1);
        const uint16_t top = b.vertex({radius * x, h, radius * z}, normal, tangent, u, 0);
        if (i > 0) {
            b.triangle(previous_bottom, bottom, top);
            b.triangle(previous_bottom, top, previous_top);
        }
        previous_bottom = bottom;
        previous_top = top;
    }
    disc(b, radius, h, true, sides);
    disc(b, radius, -h, false, sides);
    b.finish();
}

void add_cone(piece_t* piece, float radius, float height, unsigned sides, const place_t& place,
              const std::array<float, 2>& uv_scale)
{
    if (sides < 3)
        sides = 3;
    const float h = height / 2;
    builder_t b(piece, place, uv_scale);
    uint16_t previous = 0;
    for (unsigned i = 0; i <= sides; ++i) {
        const float a = 2 * PI * float(i % sides) / float(sides);
        const float x = std::cos(a), z = std::sin(a);
        // The side's normal leans up by the slope radius / height.
        const vec3f normal = {x * height, radius, z * height};
        const vec3f tangent = {-z, 0, x};
        const float u = float(i) / float(sides);
        const uint16_t rim = b.vertex({radius * x, -h, radius * z}, normal, tangent, u, 1);
        if (i > 0) {
            // The tip is one point, but each side gets its own vertex there, with the normal and
            // tangent at the middle of that side. With 4 sides the first one takes its tip normal
            // at 45 degrees, between its rim normals at 0 and 90.
            const float mid = 2 * PI * (float(i) - 0.5f) / float(sides);
            const vec3f apex_normal = {std::cos(mid) * height, radius, std::sin(mid) * height};
            const uint16_t apex = b.vertex({0, h, 0}, apex_normal, {-std::sin(mid), 0, std::cos(mid)}, u, 0);
            b.triangle(previous, rim, apex);
        }
        previous = rim;
    }
    disc(b, radius, -h, false, sides);
    b.finish();
}

void add_quad(piece_t* piece, float size_x, float size_z, const place_t& place, const std::array<float, 2>& uv_scale)
{
    builder_t b(piece, place, uv_scale);
    const float x = size_x / 2, z = size_z / 2;
    const uint16_t a = b.vertex({-x, 0, z}, {0, 1, 0}, {1, 0, 0}, 0, 1);
    const uint16_t c = b.vertex({x, 0, z}, {0, 1, 0}, {1, 0, 0}, 1, 1);
    const uint16_t d = b.vertex({x, 0, -z}, {0, 1, 0}, {1, 0, 0}, 1, 0);
    const uint16_t e = b.vertex({-x, 0, -z}, {0, 1, 0}, {1, 0, 0}, 0, 0);
    b.triangle(a, c, d);
    b.triangle(a, d, e);
    b.finish();
}

}  // namespace morva::modelc
