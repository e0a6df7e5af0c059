// k-DOP tree resources: the guard hold of the game's resources, reading ".btr" files node by node, the tree block and its relocation
#include "game/management/kdop_resource.h"

#include <algorithm>

#include "game/models/model_bytes.h"
#include "game/module/game_guard.h"
#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/resource/resource_loader.h"

namespace morva {

namespace {

// A leaf in the file: kind, two corners, the count.
constexpr uint64_t FILE_LEAF_HEAD = 1 + 24 + 2;

// The host is handed this object's address on registering and again on unregistering, so it has to
// stay one object with static storage.
resource_loader_t kdop_loader(".btr", &kdop_u::unit_descriptor);

// Reads the leaf at offset into node: z turned round, the five axes from the corners.
void read_leaf(const model_bytes_t& file, uint64_t offset, kdop_node_t* node)
{
    float a[3], b[3];
    for (unsigned i = 0; i < 3; ++i) {
        a[i] = file.f32(offset + 1 + 4 * i);
        b[i] = file.f32(offset + 13 + 4 * i);
    }
    // Turning z round swaps which corner is lower: z of 2 and 5 become -2 and -5. The minimum and
    // maximum are therefore taken only after this step.
    a[2] = -a[2];
    b[2] = -b[2];
    node->left = node->right = nullptr;
    for (unsigned i = 0; i < 3; ++i) {
        node->minimum[i] = std::min(a[i], b[i]);
        node->maximum[i] = std::max(a[i], b[i]);
    }
    // Axis 3 is (x + z) / 2 and axis 4 is (x - z) / 2. The least x - z pairs the least x with the
    // greatest z. With x in 0..4 and z in -6..-2, axis 3 spans -3..1 and axis 4 spans 1..5.
    node->minimum[3] = (node->minimum[0] + node->minimum[2]) * 0.5f;
    node->maximum[3] = (node->maximum[0] + node->maximum[2]) * 0.5f;
    node->minimum[4] = (node->minimum[0] - node->maximum[2]) * 0.5f;
    node->maximum[4] = (node->maximum[0] - node->minimum[2]) * 0.5f;
    node->count = file.u16(offset + 25);
    uint32_t* words = node->objects();
    for (unsigned i = 0; i < node->count; ++i)
        words[i] = file.u32(offset + FILE_LEAF_HEAD + 4 * uint64_t(i));
}

}  // namespace

MV_UNIT_DEFINE(gamesup_resource_u)
MV_UNIT_DEFINE(kdop_u)

void gamesup_resource_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    console_lock();
    m_locked = true;
}

void gamesup_resource_u::unbind_item(c_item_t* item)
{
    // The flag ties the unlock to a lock taken in bind_item, so an unbind without one leaves the
    // guard alone.
    if (m_locked) {
        m_locked = false;
        console_unlock();
    }
    resource_unit_u::unbind_item(item);
}

bool kdop_tree_size(const uint8_t* bytes, size_t size, const char* path, uint64_t* out)
{
    const model_bytes_t file(bytes, size);
    // pending counts subtrees still to be read. An inner node takes one and adds two, a leaf takes
    // one, so an inner node with two leaves runs 1, 2, 1, 0 and the walk stops. An empty file
    // fails at byte 0, as the root is still due.
    uint64_t offset = 0, total = 0, pending = 1;
    while (pending > 0) {
        --pending;
        if (!file.holds(offset, 1)) {
            error("[game] The k-DOP tree '%s' ends inside its tree at byte %llu.", path,
                  static_cast<unsigned long long>(offset));
            return false;
        }
        // Any nonzero kind byte means an inner node, which is that single byte in the file and
        // carries no bounds.
        if (file.u8(offset) != 0) {
            total += KDOP_INNER_SIZE;
            offset += 1;
            pending += 2;
            continue;
        }
        // The count is read only when the whole head fits; the same test then refuses the leaf. A
        // leaf of 3 objects takes 27 + 12 = 39 bytes.
        const uint64_t count = file.holds(offset, FILE_LEAF_HEAD) ? file.u16(offset + 25) : 0;
        if (!file.holds(offset, FILE_LEAF_HEAD) || !file.holds(offset + FILE_LEAF_HEAD, count, 4)) {
            error("[game] The k-DOP tree '%s' has a truncated leaf at byte %llu.", path,
                  static_cast<unsigned long long>(offset));
            return false;
        }
        // These sizes must match the steps kdop_tree_build takes through the block, or the build
        // would run past its end.
        total += kdop_leaf_size(unsigned(count));
        offset += FILE_LEAF_HEAD + 4 * count;
    }
    *out = total;
    return true;
}

void kdop_tree_build(const uint8_t* bytes, size_t size, void* block)
{
    // Nothing is bounds-checked here: the same bytes must already have passed kdop_tree_size.
    const model_bytes_t file(bytes, size);
    uint8_t* at = static_cast<uint8_t*>(block);
    // The inner nodes still waiting for a child, with the number they have.
    struct open_t {
        kdop_node_t* node;
        unsigned children;
    };
    array_dyn_t<open_t> open;
    array_dyn_t<kdop_node_t*> order;
    uint64_t offset = 0;
    size_t pending = 1;
    while (pending > 0) {
        --pending;
        kdop_node_t* node = reinterpret_cast<kdop_node_t*>(at);
        // The last open node is the parent of the node now starting. For a root whose first
        // subtree is an inner node A with two leaves, A becomes root's right, the leaves become
        // A's right and left, A is dropped, and the next node becomes root's left. A parent is
        // dropped before the new node is appended, so the last entry stays the right one.
        if (!open.is_empty()) {
            open_t& parent = open.last();
            if (parent.children++ == 0)
                parent.node->right = node;  // the first subtree
            else {
                parent.node->left = node;  // the second subtree
                open.remove(open.count() - 1);
            }
        }
        order.append(node);
        if (file.u8(offset) != 0) {
            node->left = node->right = nullptr;
            open.append({node, 0});
            at += KDOP_INNER_SIZE;
            offset += 1;
            pending += 2;
        } else {
            read_leaf(file, offset, node);
            // read_leaf has to run first, since it sets the count both steps use.
            at += kdop_leaf_size(node->count);
            offset += FILE_LEAF_HEAD + 4 * uint64_t(node->count);
        }
    }
    // Children follow their parent in the block: from the last node back, every inner
    // node's bounds are the union of its children's.
    for (unsigned i = order.count(); i-- > 0;) {
        kdop_node_t* node = order[i];
        // A null left child marks a leaf, whose bounds read_leaf has already filled in.
        if (!node->left)
            continue;
        for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
            node->minimum[axis] = std::min(node->left->minimum[axis], node->right->minimum[axis]);
            node->maximum[axis] = std::max(node->left->maximum[axis], node->right->maximum[axis]);
        }
    }
}

bool kdop_u::load_memory()
{
    const char* path = m_item ? m_item->get_name() : "";
    auto_ptr_t<file_t> file(fs_open(string(path), FS_REALM_UFS));
    if (!file) {
        error("[game] The k-DOP tree '%s' cannot be opened.", path);
        return false;
    }
    const uint64_t size = file->size();
    // block_read takes a 32-bit count, so a larger size would be cut short by the cast.
    if (size >= (uint64_t(1) << 32)) {
        error("[game] The k-DOP tree '%s' is too large (%llu bytes).", path, static_cast<unsigned long long>(size));
        return false;
    }
    // An empty file still asks for one byte, so null means only a failed allocation;
    // kdop_tree_size then refuses the file.
    uint8_t* bytes = static_cast<uint8_t*>(mm_alloc_mem ? mm_alloc_mem(size ? size_t(size) : 1) : nullptr);
    if (!bytes) {
        error("[game] No memory to read the k-DOP tree '%s'.", path);
        return false;
    }
    uint64_t tree = 0;
    bool loaded = (size == 0 || file->block_read(bytes, uint32_t(size), 0));
    if (!loaded)
        error("[game] The k-DOP tree '%s' cannot be read.", path);
    // The order matters: the bytes are walked only once they have been read, and the block is
    // sized only from a completed walk.
    loaded = loaded && kdop_tree_size(bytes, size_t(size), path, &tree) && tree <= SIZE_MAX;
    void* block = loaded ? m_item->manager->alloc_data(m_item, size_t(tree)) : nullptr;
    if (block)
        kdop_tree_build(bytes, size_t(size), block);
    // The tree keeps no pointer into the file's bytes, so they are freed on success and failure
    // alike.
    mm_free_mem(bytes);
    return block != nullptr;
}

void kdop_u::pre_move(void* old_data, void* new_data)
{
    gamesup_resource_u::pre_move(old_data, new_data);
    if (!old_data || !new_data)
        return;
    // Every inner node lies in the block; its children move by the same distance.
    const uintptr_t distance = reinterpret_cast<uintptr_t>(new_data) - reinterpret_cast<uintptr_t>(old_data);
    array_dyn_t<kdop_node_t*> walk;
    walk.append(static_cast<kdop_node_t*>(old_data));
    while (!walk.is_empty()) {
        kdop_node_t* node = walk.last();
        walk.remove(walk.count() - 1);
        if (!node->left)
            continue;
        // The children are queued by their old addresses before the pointers change, because the
        // walk reads and rewrites the old block throughout.
        walk.append(node->left);
        walk.append(node->right);
        node->left = reinterpret_cast<kdop_node_t*>(reinterpret_cast<uintptr_t>(node->left) + distance);
        node->right = reinterpret_cast<kdop_node_t*>(reinterpret_cast<uintptr_t>(node->right) + distance);
    }
}

const kdop_node_t* kdop_u::root() const
{
    // The build puts the root at the start of the block, so the item's data pointer is the root
    // itself.
    return m_item && m_item->has(CI_MEM_VALID) && m_item->data_size >= KDOP_INNER_SIZE
               ? static_cast<const kdop_node_t*>(m_item->data)
               : nullptr;
}

bool kdop_register_loader()
{
    return mm_register_loader && mm_register_loader(&kdop_loader);
}

void kdop_unregister_loader()
{
    if (mm_unregister_loader)
        mm_unregister_loader(&kdop_loader);
}

void kdop_purge_unreferenced()
{
    // Each host function is tested separately, so one being absent does not stop the other; memory
    // is freed before the resources are removed.
    if (_mm_mem_free_unreferenced)
        _mm_mem_free_unreferenced(-1, &kdop_u::unit_descriptor);
    if (_mm_remove_unreferenced)
        _mm_remove_unreferenced(-1, &kdop_u::unit_descriptor);
}

}  // namespace morva
