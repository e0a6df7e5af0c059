// k-DOP tree resources: ".btr" files loaded by the memory manager into linked k-DOP nodes, and the game's resource base that holds the library
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/spatial/kdop.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

// The game library's resource base: while bound, the library's guard stays locked, so
// that the library is not unloaded while one of its resources is in use.
class gamesup_resource_u : public resource_unit_u {
    MV_UNIT_CLASS(gamesup_resource_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;

private:
    bool m_locked = false;
};

// A k-DOP tree file: its item's block holds the tree as linked nodes in the file's order
// (root first; an inner node's child 0 is its second subtree, child 1 its first).
class kdop_u : public gamesup_resource_u {
    MV_UNIT_CLASS(kdop_u, gamesup_resource_u)
public:
    // Reads the file and builds the tree into the item's block. A missing file, a file of
    // 4 GiB or more, a truncated node or a failed allocation or read fails (reported with
    // path and byte offset where the file is at fault); bytes after the tree are ignored.
    bool load_memory() override;
    // The tree moves with its block: every child pointer moves by the same distance.
    void pre_move(void* old_data, void* new_data) override;

    // The root of the loaded tree, or null.
    const kdop_node_t* root() const;
};

// The bytes the tree of a file takes in memory; false (reported with the byte offset)
// when a node does not fit the bytes left. Nodes are walked with an explicit count of
// subtrees still to come, never by recursion on the file's depth.
bool kdop_tree_size(const uint8_t* bytes, size_t size, const char* path, uint64_t* out);
// Builds the tree of a checked file into a block of kdop_tree_size bytes.
void kdop_tree_build(const uint8_t* bytes, size_t size, void* block);

// The ".btr" loader with the host, registered with the library and unregistered when
// its guard ends; false when the host offers no loader registration.
bool kdop_register_loader();
void kdop_unregister_loader();
// Frees and removes every unreferenced k-DOP tree resource.
void kdop_purge_unreferenced();

}  // namespace morva
