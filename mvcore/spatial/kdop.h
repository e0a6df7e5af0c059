// k-DOP trees: bounding-volume trees of 10-DOPs built from boxes into one memory block
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/collections/block_pool.h"
#include "mvcore/collections/list.h"
#include "mvcore/math/vec.h"

namespace morva {

class file_t;
class kdop_builder_t;
using kdop_vec3_t = vec_t<float, 3>;

// The five slab axes of a 10-DOP, in this order everywhere: x, y, z, (x + z) / 2, (x - z) / 2.
constexpr unsigned KDOP_AXES = 5;
// Start values of bounds that are still to be enlarged.
constexpr float KDOP_EMPTY_MIN = 3.37e38f;
constexpr float KDOP_EMPTY_MAX = -3.37e38f;

// A node of a finished tree. Inner nodes hold two children and the 10-DOP; leaves have
// null children, and behind the 10-DOP a count and (from the next 4-byte boundary) that
// many 32-bit object words. Inner nodes occupy KDOP_INNER_SIZE bytes of the tree block,
// leaves kdop_leaf_size(count); both keep the pointer alignment so that nodes may follow
// one another in the block.
struct kdop_node_t {
    kdop_node_t* left;
    kdop_node_t* right;
    float minimum[KDOP_AXES];
    float maximum[KDOP_AXES];
    uint16_t count;  // leaves only

    bool is_leaf() const { return left == nullptr && right == nullptr; }
    // The object words of a leaf.
    uint32_t* objects();
    const uint32_t* objects() const;

    // The 40-byte file record: ten little-endian floats, the minima along axes 0 to 4,
    // then the maxima. Each float is transferred on its own; false at the first transfer
    // that fails (a failed read sets that float to 0 and leaves the later ones).
    bool write(file_t& file) const;
    bool read(file_t& file);
};

// Bytes of an inner node: the children and the bounds.
constexpr size_t KDOP_INNER_SIZE = offsetof(kdop_node_t, count);
// Where a leaf's object words begin.
constexpr size_t KDOP_OBJECTS_OFFSET = (offsetof(kdop_node_t, count) + sizeof(uint16_t) + 3) & ~size_t(3);
// Bytes of a leaf with `count` object words, rounded to the pointer alignment.
constexpr size_t kdop_leaf_size(unsigned count)
{
    return (KDOP_OBJECTS_OFFSET + 4 * size_t(count) + alignof(kdop_node_t) - 1) & ~(alignof(kdop_node_t) - 1);
}
static_assert(KDOP_INNER_SIZE % alignof(kdop_node_t) == 0, "nodes follow one another in a block");

inline uint32_t* kdop_node_t::objects()
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(this) + KDOP_OBJECTS_OFFSET);
}
inline const uint32_t* kdop_node_t::objects() const
{
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(this) + KDOP_OBJECTS_OFFSET);
}

// A finished tree: one block holding every node, owned by the tree, and the root inside
// it (null for an empty tree).
struct kdop_tree_t {
    uint8_t* block = nullptr;
    uint32_t size = 0;
    kdop_node_t* root = nullptr;

    kdop_tree_t() {}
    ~kdop_tree_t() { release(); }
    kdop_tree_t(kdop_tree_t&& other) noexcept;
    kdop_tree_t& operator=(kdop_tree_t&& other) noexcept;
    kdop_tree_t(const kdop_tree_t&) = delete;
    kdop_tree_t& operator=(const kdop_tree_t&) = delete;

    // Gives the block back and empties the tree.
    void release();
};

// One collected object, filled by the caller after build_object.
struct kdop_bobj_t {
    uint32_t word;          // stored in the leaf
    kdop_vec3_t centre;     // used for splitting
    kdop_vec3_t minimum;    // the object's box
    kdop_vec3_t maximum;
};

// A node of the intermediate tree. A leaf has no children and covers the objects between
// its two range nodes of the object list (both exclusive).
struct kdop_bnod_t {
    uint32_t count;
    kdop_bnod_t* first;
    kdop_bnod_t* second;
    kdop_vec3_t minimum;
    kdop_vec3_t maximum;
    vdatalist_node_t* range_first;  // the node before the first object
    vdatalist_node_t* range_end;    // the node after the last object
};

// Bytes the leaf callback will take from the block for a leaf.
typedef unsigned (*kdop_size_fn_t)(kdop_bnod_t* leaf, void* user);
// Writes a leaf in place of the builder's own leaf writer (see kdop_builder_t).
typedef kdop_node_t* (*kdop_leaf_fn_t)(kdop_bnod_t* leaf, void* user, kdop_builder_t* builder);
// Chooses the axis (0, 1 or 2) and the value at which a group is split; false makes the
// group a leaf.
typedef bool (*kdop_split_fn_t)(float* split_value, unsigned* axis, unsigned count,
                                const kdop_vec3_t& minimum, const kdop_vec3_t& maximum, void* user,
                                kdop_builder_t* builder);

// Collects objects and builds a tree of them. Used as build_start, build_object for every
// object, build_end; the builder can then be started again.
//
// Callbacks read the builder's fields. The split callback visits the group of the current
// range; the leaf callback is called with the current leaf set and either takes its bytes
// with take() and returns the node it wrote there, or returns a node that exists elsewhere
// (taking nothing). A leaf callback must take no more bytes than the size callback
// announced (without a size callback: kdop_leaf_size of the leaf's count); the builder asserts
// that its write cursor stays inside the block.
class kdop_builder_t {
public:
    enum : uint32_t { STATE_IDLE = 1, STATE_COLLECTING = 2, STATE_SPLITTING = 3, STATE_WRITING = 4 };

    // Pools of that many objects or intermediate nodes per page (0 counts as 1).
    explicit kdop_builder_t(unsigned objects_per_page = 512, unsigned nodes_per_page = 128);
    ~kdop_builder_t();
    kdop_builder_t(const kdop_builder_t&) = delete;
    kdop_builder_t& operator=(const kdop_builder_t&) = delete;

    // Stores the callbacks (a null split callback selects default_split); a negative
    // minimum size becomes 0, a leaf size of 0 becomes 1. The object list is not emptied.
    void build_start(void* user, float minimum_size, unsigned short leaf_size, kdop_leaf_fn_t leaf,
                     kdop_size_fn_t size, kdop_split_fn_t split);
    // A new object at the end of the list, for the caller to fill; null without memory.
    kdop_bobj_t* build_object();
    // Builds the tree into `tree` (releasing what it held). True with a root, or for an
    // empty object list (null root); false, with a message, when memory runs out. Either
    // way the lists are empty afterwards.
    bool build_end(kdop_tree_t* tree);

    // Splits at the mean of the centres along the axis of largest variance (ties go to the
    // later axis). Always true.
    static bool default_split(float* split_value, unsigned* axis, unsigned count,
                              const kdop_vec3_t& minimum, const kdop_vec3_t& maximum, void* user,
                              kdop_builder_t* builder);

    // The objects a callback visits: those of the current leaf when it is set, else those
    // of the current range. Walk from visit_first() while the node is not visit_end().
    vdatalist_node_t* visit_first() const;
    vdatalist_node_t* visit_end() const;
    static kdop_bobj_t* object_of(vdatalist_node_t* node) { return static_cast<kdop_bobj_t*>(node->data()); }

    // Takes bytes at the write cursor for a node; asserts that they fit the block.
    kdop_node_t* take(size_t bytes);

    kdop_size_fn_t size_callback = nullptr;
    kdop_leaf_fn_t leaf_callback = nullptr;
    kdop_split_fn_t split_callback = default_split;
    void* user = nullptr;
    uint8_t* block_start = nullptr;
    uint8_t* cursor = nullptr;
    uint8_t* block_end = nullptr;
    uint32_t state = STATE_IDLE;
    float minimum_size = 0.0f;
    uint16_t leaf_size = 1;
    vdatalist_t objects;
    vdatalist_t nodes;
    bmem_manager_t object_pool;
    bmem_manager_t node_pool;
    vdatalist_node_t* range_first = nullptr;
    vdatalist_node_t* range_end = nullptr;
    kdop_bnod_t* current_leaf = nullptr;

private:
    kdop_bnod_t* split(vdatalist_node_t* first, vdatalist_node_t* end, uint32_t count,
                       const kdop_vec3_t& minimum, const kdop_vec3_t& maximum);
    kdop_bnod_t* new_bnod(uint32_t count, const kdop_vec3_t& minimum, const kdop_vec3_t& maximum);
    uint64_t block_size(kdop_bnod_t* node);
    kdop_node_t* write_node(kdop_bnod_t* node);
    kdop_node_t* write_leaf(kdop_bnod_t* leaf);
    void reset();
};

}  // namespace morva
