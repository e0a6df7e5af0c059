// triangle heap: the caller's triangle meshes, each with its own k-DOP tree, under one root tree
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/spatial/kdop.h"

namespace morva {

// One mesh of the heap. The vertex and index data belong to the caller and must stay
// valid and unchanged while the mesh is in the heap. Entries move by handing over their
// tree block; the source is left empty and free.
struct triangle_mesh_t {
    static constexpr uint32_t FREE = 0xFFFFFFFFu;

    uint32_t vertex_count = 0;
    uint32_t index_count = 0;        // 0: the vertices form one triangle strip
    const void* vertices = nullptr;  // each vertex starts with the floats x, y, z
    const uint16_t* indices = nullptr;
    kdop_tree_t tree;                // the mesh's own tree over its triangles
    uint32_t identifier = FREE;      // chosen by the caller; FREE marks a free slot
    uint32_t stride = 12;            // bytes from one vertex to the next
    void* user = nullptr;            // kept for the caller, never read by the heap

    triangle_mesh_t() {}
    triangle_mesh_t(triangle_mesh_t&& other) noexcept { *this = static_cast<triangle_mesh_t&&>(other); }
    triangle_mesh_t& operator=(triangle_mesh_t&& other) noexcept;
    triangle_mesh_t(const triangle_mesh_t&) = delete;
    triangle_mesh_t& operator=(const triangle_mesh_t&) = delete;
};

// Triangles are named by a 32-bit word: the slot in the top 8 bits; in the low 24 bits the
// position of the triangle's first index (0, 3, 6 ...) in a list, or the number of its
// first vertex (0, 1, 2 ...) in a strip, whose triangle k has the vertices k, k+1, k+2.
constexpr uint32_t TRIANGLE_HEAP_SLOTS_MAX = 255;
constexpr uint32_t TRIANGLE_POSITION_MASK = 0x00FFFFFFu;

// Mesh trees have exact leaves (no margin) bounding the triangles' vertices; the root tree's
// leaves are the meshes' root nodes themselves, so it is valid only until the next append
// or remove (is_root_tree_changed tells when to rebuild).
class triangle_heap_t {
public:
    triangle_heap_t() {}
    virtual ~triangle_heap_t() {}
    triangle_heap_t(const triangle_heap_t&) = delete;
    triangle_heap_t& operator=(const triangle_heap_t&) = delete;

    // Adds a mesh (index_count 0: a strip of vertex_count vertices) into the most recently
    // freed slot or a new one. False, with nothing added, when 255 slots exist, when a
    // triangle position does not fit 24 bits or when memory runs out.
    bool append(unsigned vertex_count, void const* vertices, unsigned index_count,
                unsigned short const* indices, unsigned identifier, unsigned stride = 12,
                void* user = nullptr);
    // Removes every mesh with the identifier and returns how many; FREE removes nothing.
    unsigned remove(unsigned identifier);

    unsigned get_slot_count() const { return slots.count(); }
    const triangle_mesh_t& get_slot(unsigned index) const { return slots[index]; }
    const kdop_tree_t& get_root_tree() const { return root_tree; }
    bool is_root_tree_changed() const { return root_tree_changed; }
    // Rebuilds the root tree over the meshes that have a tree.
    void build_root_tree();

protected:

    array_dyn_t<triangle_mesh_t> slots;
    array_dyn_t<uint32_t> free_slots;
    bool root_tree_changed = false;
    kdop_tree_t root_tree;
};

}  // namespace morva
