// scatter pattern: jittered points tiled over a 2 x 2 block of cells in a k-DOP tree, and the query of the points inside a quad
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/vec_names.h"

namespace morva {

struct kdop_tree_t;

constexpr unsigned SCATTER_PATTERN_POINTS = 625;
constexpr unsigned SCATTER_PATTERN_CELLS = 25;
constexpr unsigned SCATTER_OFFSETS = 4;

// The points of the unit square (y = 0); point k lies in the cell of column k / 25 (x)
// and row k mod 25 (z). They stay the same for the whole run.
extern const vec3 scatter_pattern[SCATTER_PATTERN_POINTS];
// The offsets that repeat the pattern over a block of 2 x 2 cells.
extern const vec3 scatter_offsets[SCATTER_OFFSETS];

// An object of the pattern tree: (offset index << 24) | point index.
constexpr uint32_t scatter_object_id(uint32_t offset, uint32_t point)
{
    return (offset << 24) | point;
}
// The point an object stands for, in cell units.
vec3 scatter_object_point(uint32_t id);

// A question to the pattern: which points lie on a quad.
struct scatter_query_t {
    // The quad's corners in world units; c1-c2 is the diagonal that splits it into the
    // triangles (c0, c1, c2) and (c3, c1, c2).
    vec3 corners[4];
    // Out: the smallest cells (floor of the corners in cell units).
    float min_cell_x = 0.0f;
    float min_cell_z = 0.0f;
    // In: the edge of a pattern cell in world units.
    float cell_size = 1.0f;
    // Out: the points found, in world units, with their heights on the quad.
    array_dyn_t<vec3> points;
    // In: reverses the side test against the diagonal.
    bool flip_diagonal_side = false;
};

// The process-wide pattern tree over the 2500 objects of the 2 x 2 block.
kdop_tree_t& scatter_tree();
// Builds the pattern tree (replacing an earlier one); false when memory runs out.
bool scatter_tree_build();
// Frees the tree's memory and empties it.
void scatter_tree_free();

// Fills the record's points with the pattern points on the quad; true when the walk
// reached a leaf.
bool polygon_clip_to_grid(scatter_query_t* query);
// Whether the point (world units) lies on the quad seen from above; an accepted point
// gets the quad's height there.
bool point_on_quad(vec3* point, const scatter_query_t& query);

}  // namespace morva
