// road collision: the static triangle meshes vehicles drive on, made from a road segment's surface, sidewalks, median and railings
#include "game/management/base_ctrl.h"
#include "game/management/item/road_item.h"
#include "game/physics/physics_scene.h"
#include "game/segments/collision_mesh.h"
#include "game/segments/road_build.h"
#include "game/segments/segment_material.h"
#include "mvcore/messages.h"
#include "mvcore/substance/substance_db.h"

namespace morva {

namespace {

// Railing collision and materials whose substance has no group; the terrain's boundary walls.
constexpr uint32_t GROUP_FIXED = 12;
constexpr uint32_t GROUP_WALL = 9;

// A mesh being collected: positions and 32-bit triangle indices.
struct mesh_t : collision_mesh_t {
    // A strip of one vertex pair per cross-section (the pair's first vertex first) with
    // the standard strip triangles.
    void strip(const segment_vertex_t* first, uint32_t first_stride, uint32_t first_at, const segment_vertex_t* second,
               uint32_t second_stride, uint32_t second_at, uint32_t steps)
    {
        const uint32_t base = vertices.count();
        for (uint32_t i = 0; i <= steps; ++i) {
            vertex(first[first_at + i * first_stride].position);
            vertex(second[second_at + i * second_stride].position);
        }
        for (uint32_t k = 0; k < steps; ++k) {
            const uint32_t i = base + 2 * k;
            triangle(i, i + 1, i + 2);
            triangle(i + 2, i + 1, i + 3);
        }
    }
};

// The group of a piece's material.
uint32_t group_of(const segment_t& segment, uint32_t piece)
{
    const proto_material_t material(segment.protos[piece]);
    return material_collision_group(material.get());
}

// A static triangle mesh of the world's physics scene in world positions, owned by the
// segment. A shape the scene cannot make, or a mesh it refuses, is left out (reported).
void add_mesh(segment_t& segment, physics_scene_t& scene, mesh_t& mesh, uint32_t group, road_item_u& road)
{
    add_collision_mesh(segment, scene, mesh, group, road, "road item");
}

// The carriageways and both edge strips as one wide strip, or two beside a median.
void add_road_collision(segment_t& segment, physics_scene_t& scene, uint32_t steps, road_item_u& road)
{
    const segment_vertex_t* right = segment.vertex_data[ROAD_PIECE_RIGHT_EDGE];
    const segment_vertex_t* left = segment.vertex_data[ROAD_PIECE_LEFT_EDGE];
    const segment_vertex_t* median = segment.vertex_data[ROAD_PIECE_MEDIAN_EDGES];
    if (!right || !left)
        return;
    const uint32_t row = 2 * (steps + 1);
    mesh_t mesh;
    if (segment.protos[ROAD_PIECE_MEDIAN_EDGES] && median) {
        mesh.strip(median, 2, 1, right, 2, 0, steps);
        mesh.strip(left, 2, 1, median, 2, row, steps);
    } else {
        mesh.strip(left, 2, 1, right, 2, 0, steps);
    }
    add_mesh(segment, scene, mesh, group_of(segment, ROAD_PIECE_SURFACE), road);
}

// A city road: both sidewalks at the curb top, the road between the gutters' outer edges
// (beside a median, two strips); the curb faces are left out.
void add_city_road_collision(segment_t& segment, physics_scene_t& scene, uint32_t steps, road_item_u& road)
{
    const segment_vertex_t* right = segment.vertex_data[ROAD_PIECE_RIGHT_EDGE];
    const segment_vertex_t* left = segment.vertex_data[ROAD_PIECE_LEFT_EDGE];
    const segment_vertex_t* curbs = segment.vertex_data[ROAD_PIECE_CURBS];
    const segment_vertex_t* median = segment.vertex_data[ROAD_PIECE_MEDIAN_EDGES];
    if (!right || !left || !curbs)
        return;
    const uint32_t row = 2 * (steps + 1);
    mesh_t mesh;
    // A sidewalk of 0 m is not drawn and holds nothing to stand on.
    if (segment.protos[ROAD_PIECE_RIGHT_EDGE])
        mesh.strip(curbs, 2, 1, right, 2, 0, steps);
    if (segment.protos[ROAD_PIECE_LEFT_EDGE])
        mesh.strip(left, 2, 1, curbs, 2, 5 * row, steps);
    if (segment.protos[ROAD_PIECE_MEDIAN_EDGES] && median) {
        mesh.strip(median, 2, 1, curbs, 2, 2 * row, steps);
        mesh.strip(curbs, 2, 3 * row + 1, median, 2, row, steps);
    } else {
        mesh.strip(curbs, 2, 3 * row + 1, curbs, 2, 2 * row, steps);
    }
    add_mesh(segment, scene, mesh, group_of(segment, ROAD_PIECE_SURFACE), road);
}

// The median's centre strip, each triangle turned over.
void add_median_collision(segment_t& segment, physics_scene_t& scene, road_item_u& road)
{
    const segment_vertex_t* v = segment.vertex_data[ROAD_PIECE_MEDIAN];
    const uint16_t* i = segment.index_data[ROAD_PIECE_MEDIAN];
    if (!v || !i)
        return;
    mesh_t mesh;
    for (uint32_t k = 0; k < segment.vertex_counts[ROAD_PIECE_MEDIAN]; ++k)
        mesh.vertex(v[k].position);
    for (uint32_t k = 0; k + 2 < segment.index_counts[ROAD_PIECE_MEDIAN]; k += 3)
        mesh.triangle(i[k], i[k + 2], i[k + 1]);
    add_mesh(segment, scene, mesh, group_of(segment, ROAD_PIECE_MEDIAN), road);
}

// A piece as it is (the railings' collision pieces).
void add_piece_collision(segment_t& segment, physics_scene_t& scene, uint32_t piece, road_item_u& road)
{
    const segment_vertex_t* v = segment.vertex_data[piece];
    const uint16_t* i = segment.index_data[piece];
    if (!v || !i)
        return;
    mesh_t mesh;
    for (uint32_t k = 0; k < segment.vertex_counts[piece]; ++k)
        mesh.vertex(v[k].position);
    for (uint32_t k = 0; k + 2 < segment.index_counts[piece]; k += 3)
        mesh.triangle(i[k], i[k + 1], i[k + 2]);
    add_mesh(segment, scene, mesh, GROUP_FIXED, road);
}

// One side's terrain grid: rows + 1 rows of quads + 1 vertices of piece 12 from first,
// in the group of the side's terrain piece; the left side winds the other way.
void add_terrain_collision(segment_t& segment, physics_scene_t& scene, uint32_t quads, uint32_t rows, uint32_t first,
                           bool left, road_item_u& road)
{
    const segment_vertex_t* grid = segment.vertex_data[ROAD_PIECE_TERRAIN];
    const uint32_t r = quads + 1;
    if (!grid || !quads)
        return;
    // The whole run, past the windows its pieces draw in.
    if (uint64_t(first) + uint64_t(r) * (rows + 1) > segment.terrain_run_count) {
        error("[game] The %s terrain grid of road item %u reaches past its segment's %u terrain vertices: it has no "
              "collision.",
              left ? "left" : "right", road.get_item_index(), segment.terrain_run_count);
        return;
    }
    mesh_t mesh;
    for (uint32_t k = 0; k < r * (rows + 1); ++k)
        mesh.vertex(grid[first + k].position);
    for (uint32_t k = 0; k < rows; ++k)
        for (uint32_t j = 0; j < quads; ++j) {
            const uint32_t a = k * r + j, b = a + r;
            if (left) {
                mesh.triangle(a, b, a + 1);
                mesh.triangle(a + 1, b, b + 1);
            } else {
                mesh.triangle(a, a + 1, b);
                mesh.triangle(a + 1, b + 1, b);
            }
        }
    // The side's own terrain piece: the left one has a piece of its own only on a road
    // whose right side has quads of another material.
    const bool separate = left && segment.type == SEGMENT_ROAD && road.terrain_quads(false) &&
                          road.left.terrain_material != road.right.terrain_material;
    const uint32_t piece = ROAD_PIECE_TERRAIN + (separate ? 1 : 0);
    add_mesh(segment, scene, mesh, piece < segment.piece_count ? group_of(segment, piece) : GROUP_FIXED, road);
}

// One side's boundary wall from its outline pairs, unless the road has "No Boundary".
void add_boundary_collision(segment_t& segment, physics_scene_t& scene, uint32_t rows, uint32_t first, bool left,
                            road_item_u& road)
{
    const segment_vertex_t* outline = segment.get_outline();
    if ((road.flags & ROAD_NO_BOUNDARY) || !outline || first + 2 * (rows + 1) > segment.get_outline_count())
        return;
    mesh_t mesh;
    collision_mesh_wall(mesh, outline + first, rows + 1, left);
    add_mesh(segment, scene, mesh, GROUP_WALL, road);
}

physics_scene_t* collision_scene()
{
    base_ctrl_u* world = base_ctrl_current();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (!scene) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            error("[game] Road collision needs the world's physics scene, which is not there.");
        }
    }
    return scene;
}

}  // namespace

uint32_t material_collision_group(const material_t* material)
{
    const int32_t* group = material ? static_cast<const int32_t*>(substance_get_data(material->substance)) : nullptr;
    return group && *group >= 0 ? uint32_t(*group) : GROUP_FIXED;
}

bool segment_t::build_road_collision(road_item_u* road)
{
    physics_scene_t* scene = collision_scene();
    if (!road || !scene)
        return false;
    if (type != SEGMENT_ROAD || piece_count < ROAD_FIXED_PIECES || !protos || vertex_counts[ROAD_PIECE_RIGHT_EDGE] < 4)
        return false;
    const uint32_t steps = vertex_counts[ROAD_PIECE_RIGHT_EDGE] / 2 - 1;
    // The terrain grids of both sides and their boundary walls: the right side's grid and
    // outline come first, the left side's follow.
    const uint32_t q0 = road->terrain_quads(false), q1 = road->terrain_quads(true);
    if (q0) {
        add_terrain_collision(*this, *scene, q0, steps, 0, false, *road);
        add_boundary_collision(*this, *scene, steps, 0, false, *road);
    }
    if (q1) {
        add_terrain_collision(*this, *scene, q1, steps, q0 ? (q0 + 1) * (steps + 1) : 0, true, *road);
        add_boundary_collision(*this, *scene, steps, 2 * (steps + 1), true, *road);
    }
    if (protos[ROAD_PIECE_CURBS])
        add_city_road_collision(*this, *scene, steps, *road);
    else
        add_road_collision(*this, *scene, steps, *road);
    if (protos[ROAD_PIECE_MEDIAN])
        add_median_collision(*this, *scene, *road);
    for (uint32_t piece : {ROAD_PIECE_RAILING_COLLISION_RIGHT, ROAD_PIECE_RAILING_COLLISION_LEFT})
        if (index_counts[piece])
            add_piece_collision(*this, *scene, piece, *road);
    flags |= SEG_COLLISION;
    return true;
}

bool segment_t::build_terrain_road_collision(road_item_u* road)
{
    physics_scene_t* scene = collision_scene();
    if (!road || !scene || type != SEGMENT_ROAD_TERRAIN || piece_count < ROAD_FIXED_PIECES)
        return false;
    const uint32_t steps = road->get_quad_step_count();
    if (!steps)
        return false;
    // The right grid and the railing; a terrain-only road has no walls and no left side.
    if (const uint32_t q0 = road->terrain_quads(false))
        add_terrain_collision(*this, *scene, q0, steps, 0, false, *road);
    if (index_counts[ROAD_PIECE_RAILING_COLLISION_RIGHT])
        add_piece_collision(*this, *scene, ROAD_PIECE_RAILING_COLLISION_RIGHT, *road);
    flags |= SEG_COLLISION;
    return true;
}

}  // namespace morva
