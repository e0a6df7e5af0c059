// triangle heap: per-mesh triangle trees and the root tree that links their roots
#include "mvcore/spatial/triangle_heap.h"
#include "mvcore/messages.h"

#include <cfloat>

namespace morva {

namespace {

using vec3 = kdop_vec3_t;

vec3 vertex(triangle_mesh_t const* mesh, uint32_t v)
{
    float const* p = reinterpret_cast<float const*>(static_cast<uint8_t const*>(mesh->vertices) +
                                                    size_t(v) * mesh->stride);
    return vec3(p[0], p[1], p[2]);
}

// The three vertices of the triangle at a position of the mesh.
void triangle(triangle_mesh_t const* mesh, uint32_t position, vec3 out[3])
{
    for (uint32_t k = 0; k < 3; ++k)
        out[k] = vertex(mesh, mesh->index_count ? mesh->indices[position + k] : position + k);
}

// Mesh-tree leaves: exact 10-DOPs of the triangles' vertices.
kdop_node_t* triangle_leaf(kdop_bnod_t* leaf, void* user, kdop_builder_t* builder)
{
    triangle_mesh_t const* mesh = static_cast<triangle_mesh_t const*>(user);
    kdop_node_t* node = builder->take(kdop_leaf_size(leaf->count));
    node->left = node->right = nullptr;
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        node->minimum[i] = KDOP_EMPTY_MIN;
        node->maximum[i] = KDOP_EMPTY_MAX;
    }
    node->count = uint16_t(leaf->count);
    uint32_t* words = node->objects();
    for (vdatalist_node_t* n = builder->visit_first(); n != builder->visit_end(); n = n->next) {
        uint32_t const word = kdop_builder_t::object_of(n)->word;
        *words++ = word;
        vec3 v[3];
        triangle(mesh, word & TRIANGLE_POSITION_MASK, v);
        for (vec3 const& p : v) {
            float const slab[KDOP_AXES] = {p.x, p.y, p.z, (p.z + p.x) * 0.5f, (p.x - p.z) * 0.5f};
            for (unsigned i = 0; i < KDOP_AXES; ++i) {
                if (slab[i] < node->minimum[i]) node->minimum[i] = slab[i];
                if (slab[i] > node->maximum[i]) node->maximum[i] = slab[i];
            }
        }
    }
    return node;
}

// Root-tree leaves: the root node of the mesh named by the leaf's first object; no bytes taken.
kdop_node_t* root_leaf(kdop_bnod_t*, void* user, kdop_builder_t* builder)
{
    array_t<triangle_mesh_t> const& slots = *static_cast<array_t<triangle_mesh_t> const*>(user);
    return slots[kdop_builder_t::object_of(builder->visit_first())->word].tree.root;
}

}  // namespace

triangle_mesh_t& triangle_mesh_t::operator=(triangle_mesh_t&& other) noexcept
{
    if (this != &other) {
        vertex_count = other.vertex_count;
        index_count = other.index_count;
        vertices = other.vertices;
        indices = other.indices;
        tree = static_cast<kdop_tree_t&&>(other.tree);
        identifier = other.identifier;
        stride = other.stride;
        user = other.user;
        other.identifier = FREE;
    }
    return *this;
}

bool triangle_heap_t::append(unsigned vertex_count, void const* vertices, unsigned index_count,
                             unsigned short const* indices, unsigned identifier, unsigned stride, void* user)
{
    if (slots.count() >= TRIANGLE_HEAP_SLOTS_MAX) return false;
    uint32_t const triangles = index_count ? index_count / 3 : (vertex_count >= 3 ? vertex_count - 2 : 0);
    uint32_t const last_position = index_count ? (triangles ? (triangles - 1) * 3 : 0) : (triangles ? triangles - 1 : 0);
    if (last_position > TRIANGLE_POSITION_MASK) {
        error("[triangle_heap] a mesh of %u triangles has positions beyond 24 bits.", triangles);
        return false;
    }

    triangle_mesh_t mesh;
    mesh.vertex_count = vertex_count;
    mesh.index_count = index_count;
    mesh.vertices = vertices;
    mesh.indices = indices;
    mesh.identifier = identifier;
    mesh.stride = stride;
    mesh.user = user;

    kdop_builder_t builder(512, 128);
    builder.build_start(&mesh, 4.0f, 4, triangle_leaf, nullptr, nullptr);
    uint32_t const slot = free_slots.is_empty() ? slots.count() : free_slots.last();
    for (uint32_t t = 0; t < triangles; ++t) {
        uint32_t const position = index_count ? t * 3 : t;
        vec3 v[3];
        triangle(&mesh, position, v);
        vec3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (vec3 const& p : v) {
            lo = lo.min(p);
            hi = hi.max(p);
        }
        kdop_bobj_t* o = builder.build_object();
        if (!o) {
            error("[triangle_heap] out of memory for the triangles of a mesh.");
            return false;
        }
        o->word = slot << 24 | position;
        o->minimum = lo;
        o->maximum = hi;
        o->centre = (lo + hi) * 0.5f;
    }
    if (!builder.build_end(&mesh.tree)) return false;

    if (slot == slots.count()) {
        if (!slots.resize(slot + 1)) {
            error("[triangle_heap] out of memory for a mesh slot.");
            return false;
        }
    } else {
        free_slots.resize(free_slots.count() - 1);
    }
    slots[slot] = static_cast<triangle_mesh_t&&>(mesh);
    root_tree_changed = true;
    return true;
}

unsigned triangle_heap_t::remove(unsigned identifier)
{
    if (identifier == triangle_mesh_t::FREE) return 0;
    unsigned removed = 0;
    for (unsigned i = 0; i < slots.count(); ++i) {
        triangle_mesh_t& mesh = slots[i];
        if (mesh.identifier != identifier) continue;
        mesh.tree.release();
        mesh.identifier = triangle_mesh_t::FREE;
        free_slots.append(i);
        ++removed;
    }
    root_tree_changed = true;
    return removed;
}

void triangle_heap_t::build_root_tree()
{
    root_tree.release();
    root_tree_changed = false;
    kdop_builder_t builder(512, 128);
    builder.build_start(&slots, 0.0f, 1, root_leaf, nullptr, nullptr);
    for (unsigned i = 0; i < slots.count(); ++i) {
        kdop_node_t const* root = slots[i].tree.root;
        if (!root) continue;
        kdop_bobj_t* o = builder.build_object();
        if (!o) {
            error("[triangle_heap] out of memory for the root tree.");
            return;
        }
        o->word = i;
        o->minimum = vec3(root->minimum[0], root->minimum[1], root->minimum[2]);
        o->maximum = vec3(root->maximum[0], root->maximum[1], root->maximum[2]);
        o->centre = (o->minimum + o->maximum) * 0.5f;
    }
    builder.build_end(&root_tree);
}

}  // namespace morva
