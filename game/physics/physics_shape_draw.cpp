// physics shape debug drawing: wire spheres, boxes, capsules and triangle meshes as debug lines at the shape's world placement
#include "game/physics/physics_shape.h"

#include <cmath>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/render/debug_lines.h"
#include "mvshared/render/r_matrix.h"

namespace morva {

namespace {

constexpr uint32_t WIRE_COLOUR = 0xFF00FF00u;
constexpr uint32_t WIRE_SLEEPING_COLOUR = 0xFF006000u;
constexpr uint32_t SLEEPING_MASK = 0xFF606060u;
constexpr uint32_t NORMAL_COLOUR = 0xFF0000FFu;

// A circle is 20 points this far apart, closed, drawn as two strips of 10 segments.
constexpr unsigned CIRCLE_POINTS = 20;
constexpr float CIRCLE_STEP = 0.31415f;

constexpr float NORMAL_LENGTH = 1.5f;
constexpr float NORMAL_HEAD_LENGTH = 0.3f;

// Which plane a circle lies in: its two axes.
enum circle_plane_t { PLANE_XY, PLANE_YZ, PLANE_XZ };

vec3 circle_point(circle_plane_t plane, float radius, float angle, float z_shift)
{
    const float c = radius * std::cos(angle), s = radius * std::sin(angle);
    switch (plane) {
    case PLANE_XY:
        return vec3(c, s, z_shift);
    case PLANE_YZ:
        return vec3(0.0f, s, c + z_shift);
    default:
        return vec3(c, 0.0f, s + z_shift);
    }
}

// Points first..last of the circle (indices past 19 wrap to the start) as one strip.
void circle_strip(circle_plane_t plane, float radius, unsigned first, unsigned last, float z_shift, uint32_t colour)
{
    vec3 points[CIRCLE_POINTS + 1];
    unsigned count = 0;
    for (unsigned i = first; i <= last; ++i)
        points[count++] = circle_point(plane, radius, float(i % CIRCLE_POINTS) * CIRCLE_STEP, z_shift);
    debug_lines_add_strip(points, count, colour, nullptr);
}

void draw_sphere(float radius, bool sleeping)
{
    struct circle_t {
        circle_plane_t plane;
        uint32_t first_colour, second_colour;
    };
    static const circle_t circles[] = {
        {PLANE_XY, 0xFFFF0000u, 0xFF500000u},
        {PLANE_YZ, 0xFF0000FFu, 0xFF000050u},
        {PLANE_XZ, 0xFF00FF00u, 0xFF005000u},
    };
    const uint32_t mask = sleeping ? SLEEPING_MASK : 0xFFFFFFFFu;
    for (const circle_t& circle : circles) {
        circle_strip(circle.plane, radius, 0, CIRCLE_POINTS / 2, 0.0f, circle.first_colour & mask);
        circle_strip(circle.plane, radius, CIRCLE_POINTS / 2, CIRCLE_POINTS, 0.0f, circle.second_colour & mask);
    }
}

void draw_box(const vec3& half, uint32_t colour)
{
    // Each edge joins two corners that differ in one axis.
    for (unsigned axis = 0; axis < 3; ++axis)
        for (unsigned corner = 0; corner < 4; ++corner) {
            vec3 a, b;
            const unsigned u = (axis + 1) % 3, v = (axis + 2) % 3;
            a[axis] = -half[axis];
            b[axis] = half[axis];
            a[u] = b[u] = (corner & 1) ? half[u] : -half[u];
            a[v] = b[v] = (corner & 2) ? half[v] : -half[v];
            debug_lines_add_line(a, b, colour, nullptr);
        }
}

// Two hemispheres at -length/2 and +length/2 on z (a ring and two half circles each,
// bulging away from the cylinder) and the four lines of the cylinder between them.
void draw_capsule(float radius, float length, uint32_t colour)
{
    const float half = length * 0.5f;
    for (int end = -1; end <= 1; end += 2) {
        const float z = half * float(end);
        circle_strip(PLANE_XY, radius, 0, CIRCLE_POINTS, z, colour);
        vec3 across_x[CIRCLE_POINTS / 2 + 1], across_y[CIRCLE_POINTS / 2 + 1];
        for (unsigned i = 0; i <= CIRCLE_POINTS / 2; ++i) {
            const float angle = float(i) * CIRCLE_STEP;
            const float c = radius * std::cos(angle), s = z + float(end) * radius * std::sin(angle);
            across_x[i] = vec3(c, 0.0f, s);
            across_y[i] = vec3(0.0f, c, s);
        }
        debug_lines_add_strip(across_x, CIRCLE_POINTS / 2 + 1, colour, nullptr);
        debug_lines_add_strip(across_y, CIRCLE_POINTS / 2 + 1, colour, nullptr);
    }
    const vec3 sides[4] = {vec3(radius, 0.0f, 0.0f), vec3(-radius, 0.0f, 0.0f), vec3(0.0f, radius, 0.0f),
                           vec3(0.0f, -radius, 0.0f)};
    for (const vec3& side : sides)
        debug_lines_add_line(side + vec3(0.0f, 0.0f, -half), side + vec3(0.0f, 0.0f, half), colour, nullptr);
}

}  // namespace

void physics_shape_t::draw(uint32_t mode)
{
    if (mode == 0 || !m_scene || m_kind == KIND_NONE || m_kind == KIND_PLANE)
        return;
    const bool sleeping = m_actor && m_actor->is_sleeping();
    const uint32_t wire = sleeping ? WIRE_SLEEPING_COLOUR : WIRE_COLOUR;
    const float scale = m_scene->get_scale();
    gfx_push();
    gfx_translate(get_world_position());
    gfx_qrotate(get_world_orientation());
    switch (m_kind) {
    case KIND_SPHERE:
        draw_sphere(m_dimensions[0] * scale, sleeping);
        break;
    case KIND_BOX:
        draw_box(vec3(m_dimensions[0], m_dimensions[1], m_dimensions[2]) * (0.5f * scale), wire);
        break;
    case KIND_CAPSULE:
        draw_capsule(m_dimensions[0] * scale, m_dimensions[1] * scale, wire);
        break;
    case KIND_TRIMESH:
        draw_trimesh(WIRE_COLOUR);
        break;
    default:
        break;
    }
    gfx_pop();
}

// Every triangle's edges, and its face normal as an arrow from its centroid.
void physics_shape_t::draw_trimesh(uint32_t colour)
{
    if (!m_vertices || !m_indices || !m_scene)
        return;
    const float scale = m_scene->get_scale();
    for (uint32_t t = 0; t + 2 < m_index_count; t += 3) {
        const vec3 a = m_vertices[m_indices[t]] * scale;
        const vec3 b = m_vertices[m_indices[t + 1]] * scale;
        const vec3 c = m_vertices[m_indices[t + 2]] * scale;
        const vec3 edges[4] = {a, b, c, a};
        debug_lines_add_strip(edges, 4, colour, nullptr);
        vec3 normal = (b - a).cross(c - a);
        if (!normal.normalize())
            continue;
        const vec3 centre = (a + b + c) * (1.0f / 3.0f);
        const vec3 tip = centre + normal * NORMAL_LENGTH;
        debug_lines_add_line(centre, tip, NORMAL_COLOUR, nullptr);
        // Three head lines leaning back from the tip, a third of a turn apart round the
        // normal.
        vec3 side = (b - a);
        side.normalize();
        const vec3 other = normal.cross(side);
        const float lean = std::cos(0.5236f), spread = std::sin(0.5236f);
        for (int k = 0; k < 3; ++k) {
            const float angle = float(k) * 2.0944f;
            const vec3 out = side * std::cos(angle) + other * std::sin(angle);
            debug_lines_add_line(tip, tip - (normal * lean - out * spread) * NORMAL_HEAD_LENGTH, NORMAL_COLOUR,
                                 nullptr);
        }
    }
}

}  // namespace morva
