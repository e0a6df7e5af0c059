// resource units: the unit that loads, unloads and refreshes one memory-manager item
#include "mvshared/resource/resource_unit.h"

#include <cinttypes>

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

// Moves an item's data in and out of memory. An item with a parent owns no memory: its data
// pointer is an offset into the parent's data while unloaded and a real address while CI_MEM_VALID
// is set. Loading such a child loads the parent first, and unloading a parent turns its loaded
// children back into offsets before its own block is released. Items without a parent get their
// bytes from ufs_plain_load, which reads a whole file into a block from the item's manager.
MV_UNIT_DEFINE(resource_unit_u)

namespace {

// A loaded child goes first among its parent's children, so that unloading the parent,
// which walks the loaded children from the front, reaches every one of them.
void move_to_front(c_item_t* child)
{
    c_item_t* parent = child->parent;
    if (parent->first_child == child)
        return;
    // Unlinks the child, then relinks it at the head: moving C in A B C gives C A B.
    if (child->prev_sibling)
        child->prev_sibling->next_sibling = child->next_sibling;
    if (child->next_sibling)
        child->next_sibling->prev_sibling = child->prev_sibling;
    child->prev_sibling = nullptr;
    child->next_sibling = parent->first_child;
    if (parent->first_child)
        parent->first_child->prev_sibling = child;
    parent->first_child = child;
}

// A child's data are an offset into its parent's data while it is not loaded.
bool load_child(c_item_t* item)
{
    c_item_t* parent = item->parent;
    if (!parent->has(CI_MEM_VALID)) {
        // If the parent is itself a child, its load_memory comes back here, so a chain of parents
        // loads from the top down.
        if (!parent->unit || !parent->unit->load_memory())
            return false;
    }
    if (!parent->data)
        return false;
    // The flag tells an offset from an address; without this test a second load would add the
    // parent's base twice.
    if (!item->has(CI_MEM_VALID)) {
        // With the parent's data at 0x1000, an offset of 0x40 becomes 0x1040.
        item->data = static_cast<char*>(parent->data) + reinterpret_cast<uintptr_t>(item->data);
        item->flags |= CI_MEM_VALID;
    }
    move_to_front(item);
    return true;
}

}  // namespace

void resource_unit_u::bind_item(c_item_t* item)
{
    m_item = item;
    item->hw_kind = -1;
    item->hw_kind2 = -1;
}

void resource_unit_u::unbind_item(c_item_t* item)
{
    if (item) {
        // The loop ends only because remove_child takes the first child off the list each time.
        while (item->first_child)
            item->manager->remove_child(item->first_child);
        if (item->parent)
            item->manager->remove_child(item);
    }
    m_item = nullptr;
}

bool resource_unit_u::load_memory()
{
    // An item with no parent is refused, so a class whose items have their own file must override
    // this.
    if (!m_item || !m_item->parent)
        return false;
    return load_child(m_item);
}

void resource_unit_u::unload_memory()
{
    c_item_t* item = m_item;
    if (!item)
        return;
    if (item->parent) {
        if (item->has(CI_MEM_VALID)) {
            // The reverse of load_child: 0x1040 less a base of 0x1000 is 0x40 again. The parent's
            // data must still be at the same base.
            item->data = reinterpret_cast<void*>(static_cast<char*>(item->data) - static_cast<char*>(item->parent->data));
            item->flags &= ~CI_MEM_VALID;
        }
        return;
    }
    for (c_item_t* child = item->first_child; child && child->has(CI_MEM_VALID);) {
        // Read before the child is unloaded, so the walk does not depend on the child's links
        // afterwards.
        c_item_t* next = child->next_sibling;
        if (child->unit)
            child->unit->unload_memory();
        child = next;
    }
    // Comes last because the children subtract this item's data address while unloading.
    item->manager->release_data(item);
}

void resource_unit_u::pre_move(void*, void*) {}

void resource_unit_u::post_move(void*, void*) {}

void resource_unit_u::hw_load() {}

void resource_unit_u::hw_unload()
{
    if (m_item) {
        m_item->flags &= ~CI_HW_VALID;
        m_item->hw_size = 0;
    }
}

int32_t resource_unit_u::refresh_item()
{
    return REFRESH_UNSUPPORTED;
}

void* ufs_plain_load(c_item_t* item)
{
    if (item->parent)
        return load_child(item) ? item->data : nullptr;
    const char* name = item->get_name();
    auto_ptr_t<file_t> file(fs_open(string(name), FS_REALM_UFS));
    if (!file) {
        error("[ld] failed to open %s", name);
        return nullptr;
    }
    const uint64_t size = file->size();
    // block_read is given a 32-bit size, so 4294967295 bytes is the largest file accepted.
    if (size >= (uint64_t(1) << 32)) {
        error("[ld] failed to fit (%s) in memory, reported size: %" PRIu64, name, size);
        return nullptr;
    }
    void* data = item->manager->alloc_data(item, static_cast<size_t>(size));
    if (!data)
        return nullptr;
    // The read writes through a raw pointer into the item's block, so the item stays locked until
    // it ends, whether or not it succeeds.
    item->lock();
    // An empty file counts as read without calling block_read.
    const bool read = size == 0 || file->block_read(data, static_cast<uint32_t>(size), 0);
    item->unlock();
    if (!read) {
        error("[ld] failed to read %s", name);
        // Gives the block back so that the item does not keep partly read data.
        item->manager->release_data(item);
        return nullptr;
    }
    return data;
}

}  // namespace morva
