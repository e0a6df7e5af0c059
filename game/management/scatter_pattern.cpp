// scatter pattern: the pattern tree with its leaves of object words, the walk over a quad's bound and the test on the quad
#include "game/management/scatter_pattern.h"

#include <cmath>

#include "game/management/item/kdop_bounds.h"
#include "mvcore/math/geometry_planes.h"
#include "mvcore/messages.h"
#include "mvcore/spatial/kdop.h"

namespace morva {

// Builds one shared tree of pattern points and finds the ones that land on a world-space quad.
// scatter_tree_build packs each offset and point index into a word for the k-DOP builder, which is
// given write_leaf to lay out the leaves. polygon_clip_to_grid moves the quad into the pattern's
// block and walks the tree with the quad's bound, and point_on_quad decides on each point left.
// The tree is process-wide, so it has to be built before the first query and outlive the last.
const vec3 scatter_offsets[SCATTER_OFFSETS] = {
    {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};

namespace {

constexpr unsigned BUILDER_OBJECTS = 512;
constexpr unsigned BUILDER_NODES = 128;
constexpr float BUILD_TOLERANCE = 0.001f;
constexpr unsigned short LEAF_OBJECTS = 1;
constexpr float CORNER_START = 1e10f;

kdop_tree_t pattern_tree;

// A leaf of object words whose bound is the points' own (no margin).
kdop_node_t* write_leaf(kdop_bnod_t* leaf, void*, kdop_builder_t* builder)
{
    kdop_node_t* node = builder->take(kdop_leaf_size(leaf->count));
    // Adding a point only widens a bound, so the node has to start from the empty one.
    kdop_set_empty(node);
    node->count = uint16_t(leaf->count);
    uint32_t* words = node->objects();
    for (vdatalist_node_t* at = builder->visit_first(); at != builder->visit_end(); at = at->next) {
        const kdop_bobj_t* object = kdop_builder_t::object_of(at);
        *words++ = object->word;
        kdop_add_point(node, object->centre);
    }
    return node;
}

bool overlaps(const kdop_node_t& node, const kdop_node_t& bound)
{
    // Slabs that merely touch still overlap; only a strict gap on some axis parts the two.
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        if (node.minimum[axis] > bound.maximum[axis] || bound.minimum[axis] > node.maximum[axis])
            return false;
    return true;
}

bool point_inside(const vec3& p, const kdop_node_t& bound)
{
    // The values have to follow the axis order of the bound: x, y, z, then half the sum and half
    // the difference of x and z. A point at x 1.5, z 0.5 gives 1.5, 0, 0.5, 1 and 0.5.
    const float values[KDOP_AXES] = {p.x, p.y, p.z, (p.x + p.z) * 0.5f, (p.x - p.z) * 0.5f};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        if (values[axis] < bound.minimum[axis] || values[axis] > bound.maximum[axis])
            return false;
    return true;
}

bool query_node(const kdop_node_t* node, scatter_query_t* query, const kdop_node_t& bound)
{
    if (!node || !overlaps(*node, bound))
        return false;
    if (!node->is_leaf()) {
        // Both halves are walked whatever the first one gives.
        const bool left = query_node(node->left, query, bound);
        const bool right = query_node(node->right, query, bound);
        return left || right;
    }
    const uint32_t* words = node->objects();
    for (unsigned i = 0; i < node->count; ++i) {
        vec3 p = scatter_object_point(words[i]);
        if (!point_inside(p, bound))
            continue;
        // From the block back to the world: with smallest cell 3 and cell size 2, x 0.5 becomes
        // (0.5 + 3) * 2 = 7.
        p.x += query->min_cell_x;
        p.z += query->min_cell_z;
        p = p * query->cell_size;
        if (point_on_quad(&p, *query) && !query->points.append(p)) {
            error("Out of memory for the scatter points of a quad.");
            return true;
        }
    }
    // A reached leaf counts even when none of its points was accepted, so the result has to be
    // read from points.
    return true;
}

}  // namespace

vec3 scatter_object_point(uint32_t id)
{
    // The word 0x02000005 is point 5 moved by offset 2, one cell along z. Indexes out of range
    // give the origin instead of reading past the tables.
    const uint32_t offset = id >> 24;
    const uint32_t point = id & 0xFFFFFFu;
    if (offset >= SCATTER_OFFSETS || point >= SCATTER_PATTERN_POINTS)
        return vec3(0.0f, 0.0f, 0.0f);
    return scatter_offsets[offset] + scatter_pattern[point];
}

kdop_tree_t& scatter_tree()
{
    return pattern_tree;
}

bool scatter_tree_build()
{
    kdop_builder_t builder(BUILDER_OBJECTS, BUILDER_NODES);
    builder.build_start(nullptr, BUILD_TOLERANCE, LEAF_OBJECTS, write_leaf, nullptr, nullptr);
    for (uint32_t offset = 0; offset < SCATTER_OFFSETS; ++offset) {
        for (uint32_t point = 0; point < SCATTER_PATTERN_POINTS; ++point) {
            kdop_bobj_t* object = builder.build_object();
            if (!object) {
                error("Out of memory for the scatter pattern tree.");
                builder.build_end(&pattern_tree);
                pattern_tree.release();
                return false;
            }
            const uint32_t id = scatter_object_id(offset, point);
            const vec3 p = scatter_object_point(id);
            object->word = id;
            // A point has no extent, so its box is the point itself.
            object->centre = object->minimum = object->maximum = p;
        }
    }
    return builder.build_end(&pattern_tree);
}

void scatter_tree_free()
{
    pattern_tree.release();
}

bool point_on_quad(vec3* point, const scatter_query_t& query)
{
    const vec3& c0 = query.corners[0];
    const vec3& c1 = query.corners[1];
    const vec3& c2 = query.corners[2];
    const vec3& c3 = query.corners[3];
    const vec3 d = c1 - c2;
    vec4 plane = query.flip_diagonal_side ? vec4(d.z, 0.0f, -d.x, 0.0f) : vec4(-d.z, 0.0f, d.x, 0.0f);
    // The plane stands upright on the diagonal: its normal is d turned a quarter in x and z, and w
    // makes it pass through c1.
    plane.w = -(plane.x * c1.x + plane.z * c1.z);
    const vec3& t0 = point_left(*point, plane) ? c0 : c3;
    float w1 = 0.0f;
    float w2 = 0.0f;
    if (!point_inside_triangle(*point, t0, c1, c2, 0, 2, &w1, &w2))
        return false;
    // w1 weighs c2 and w2 weighs c1. With heights t0 1, c1 3, c2 5 and weights 0.25 and 0.5 the
    // result is 1 + 0.25 * 4 + 0.5 * 2 = 3.
    point->y = t0.y + w1 * (c2.y - t0.y) + w2 * (c1.y - t0.y);
    return true;
}

bool polygon_clip_to_grid(scatter_query_t* query)
{
    float min_x = CORNER_START;
    float min_z = CORNER_START;
    vec3 cells[4];
    for (unsigned i = 0; i < 4; ++i) {
        // The corner heights are dropped because the pattern lies at y 0; kept, they could make
        // the y slab reject its points.
        cells[i] = vec3(query->corners[i].x / query->cell_size, 0.0f, query->corners[i].z / query->cell_size);
        min_x = std::fmin(min_x, std::floor(cells[i].x));
        min_z = std::fmin(min_z, std::floor(cells[i].z));
    }
    query->min_cell_x = min_x;
    query->min_cell_z = min_z;
    kdop_node_t bound = kdop_empty();
    for (vec3& cell : cells) {
        // The quad now starts in the block's first cell. The pattern covers two cells each way, so
        // parts of a quad beyond that find no points.
        cell.x -= min_x;
        cell.z -= min_z;
        kdop_add_point(&bound, cell);
    }
    query->points.clear();
    return query_node(pattern_tree.root, query, bound);
}

}  // namespace morva
