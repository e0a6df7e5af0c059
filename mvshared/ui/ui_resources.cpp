// entity resources: the resource classes of entity files, their blocks and the entities embedded in them
#include "mvshared/ui/ui_resources.h"

#include <cstdlib>
#include <new>

#include "mvcore/messages.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/entity/entity.h"
#include "mvshared/entity/entity_file.h"
#include "mvshared/entity/entity_reg.h"

namespace morva {

MV_UNIT_DEFINE(entity_u)
MV_UNIT_DEFINE(eblock_u)
MV_UNIT_DEFINE(entity_struct_u)

namespace {

// Gives siblings a fixed order where nothing else separates them, since qsort keeps no order among
// equal elements.
uint32_t next_sequence = 0;

// The kind tag is checked before the cast because blocks and entity structs are items with units
// too. entity_u::bind_item sets the tag.
entity_u* entity_unit(c_item_t* item)
{
    return item && item->unit && item->hw_kind2 == ENTITY_ITEM_KIND ? static_cast<entity_u*>(item->unit) : nullptr;
}

// Sibling order: embedded entities by their place in the block, then the others in the
// order they were made.
int compare_siblings(const void* a, const void* b)
{
    // Both units are non-null because collect filters the children first. Embedded children at
    // offsets 64 and 16 and separate ones with sequences 3 and 1 sort as 16, 64, 1, 3.
    const entity_u* x = entity_unit(*static_cast<c_item_t* const*>(a));
    const entity_u* y = entity_unit(*static_cast<c_item_t* const*>(b));
    if (x->embedded != y->embedded)
        return x->embedded ? -1 : 1;
    if (x->embedded && x->offset != y->offset)
        return x->offset < y->offset ? -1 : 1;
    return x->sequence < y->sequence ? -1 : (x->sequence > y->sequence ? 1 : 0);
}

// Appends each child of root, in sibling order, followed by its own subtree.
bool collect(c_item_t* root, c_item_t** out, unsigned max, unsigned* count)
{
    // Counts first so that the array fits exactly. Children that are not entities are skipped
    // together with everything below them.
    unsigned n = 0;
    for (c_item_t* child = root->first_child; child; child = child->next_sibling)
        if (entity_unit(child))
            ++n;
    if (n == 0)
        return true;
    c_item_t** children = new (std::nothrow) c_item_t*[n];
    if (!children)
        return false;
    unsigned k = 0;
    for (c_item_t* child = root->first_child; child; child = child->next_sibling)
        if (entity_unit(child))
            children[k++] = child;
    qsort(children, n, sizeof(c_item_t*), compare_siblings);
    bool ok = true;
    for (unsigned i = 0; i < n && ok; ++i) {
        // Running out of room stops the whole walk. For children A, with its own child A1, and B,
        // a max of 2 stores A and A1 and then fails.
        if (*count >= max) {
            ok = false;
            break;
        }
        out[(*count)++] = children[i];
        ok = collect(children[i], out, max, count);
    }
    delete[] children;
    return ok;
}

}  // namespace

// The root itself is not stored. Returns the number of items, 0 for a null root, or -1 when out is
// too small or memory runs out.
int entity_tree_collect(c_item_t* root, c_item_t** out, unsigned max)
{
    unsigned count = 0;
    if (!root)
        return 0;
    return collect(root, out, max, &count) ? int(count) : -1;
}

entity_t* entity_of_item(c_item_t* item)
{
    entity_u* unit = entity_unit(item);
    return unit ? unit->get_entity() : nullptr;
}

// The item has no entity yet: get_entity returns null until the unit is marked as built and the
// item has valid data.
c_item_t* entity_item_create(entity_reg_t* eclass, bool embedded)
{
    c_item_t* item = mm_obtain(MM_NEW_ANONYMOUS | MM_KEEP_REF, string(""), &entity_u::unit_descriptor, CI_NO_MEM_LRU);
    if (!item)
        return nullptr;
    entity_u* unit = static_cast<entity_u*>(item->unit);
    unit->eclass = eclass;
    unit->embedded = embedded;
    unit->sequence = next_sequence++;
    return item;
}

c_item_t* eblock_item_create()
{
    return mm_obtain(MM_NEW_ANONYMOUS | MM_KEEP_REF, string(""), &eblock_u::unit_descriptor, CI_NO_MEM_LRU);
}

// entity_u

void entity_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    item->hw_kind2 = ENTITY_ITEM_KIND;
}

void entity_u::unbind_item(c_item_t* item)
{
    // Embedded data lies inside the parent's memory, so the item lets go of the pointer before the
    // base class unbinds it.
    if (item && embedded) {
        item->data = nullptr;
        item->flags &= ~CI_MEM_VALID;
    }
    resource_unit_u::unbind_item(item);
}

entity_t* entity_u::get_entity() const
{
    // The valid flag matters as much as the pointer: while it is clear, an embedded item's data
    // can hold its offset in the parent, which must not be used as an address.
    if (!m_item || !m_built || !m_item->has(CI_MEM_VALID) || !m_item->data)
        return nullptr;
    return static_cast<entity_t*>(m_item->data);
}

// Turns the offset into an address once the parent's memory is valid: a parent at 0x1000 and an
// offset of 0x40 give 0x1040. Returns null for an entity that is not embedded or has no loaded
// parent.
void* entity_u::place_in_parent()
{
    c_item_t* parent = m_item ? m_item->parent : nullptr;
    if (!embedded || !parent || !parent->has(CI_MEM_VALID) || !parent->data)
        return nullptr;
    m_item->data = static_cast<char*>(parent->data) + offset;
    m_item->flags |= CI_MEM_VALID;
    return m_item->data;
}

bool entity_u::load_memory()
{
    // The object of a torn-down entity cannot be made again from its bytes.
    if (!m_built || !embedded)
        return false;
    // Puts the offset, not an address, into data before the base class loads the item.
    if (!m_item->has(CI_MEM_VALID))
        m_item->data = reinterpret_cast<void*>(uintptr_t(offset));
    return resource_unit_u::load_memory();
}

void entity_u::unload_memory()
{
    c_item_t* item = m_item;
    if (!item)
        return;
    // Children go first, since embedded ones live in this item's memory and must be torn down
    // while it still exists.
    for (c_item_t* child = item->first_child; child; child = child->next_sibling)
        if (child->has(CI_MEM_VALID) && child->unit)
            child->unit->unload_memory();
    if (m_built && item->has(CI_MEM_VALID) && item->data) {
        // Cleared before the destruction so that get_entity already returns null during it and a
        // repeated unload does not destroy the entity twice.
        m_built = false;
        entity_destroy(static_cast<entity_t*>(item->data), item->data);
    }
    if (embedded) {
        // Back to the unloaded form: no valid flag, and the offset in data. The bytes belong to
        // the parent, so nothing is freed here.
        if (item->has(CI_MEM_VALID)) {
            item->flags &= ~CI_MEM_VALID;
            item->data = reinterpret_cast<void*>(uintptr_t(offset));
        }
        return;
    }
    // Memory of its own: freed here unless the item sits under a parent, whose removal
    // frees it once the item is unlinked.
    if (!item->parent)
        item->manager->release_data(item);
}

void entity_u::pre_move(void* old_data, void* new_data)
{
    // The entity gets the distance, not the new address, so it can shift pointers into its own
    // memory. An entity that is not built is skipped.
    if (entity_t* entity = get_entity())
        entity->mem_move(static_cast<char*>(new_data) - static_cast<char*>(old_data));
}

// eblock_u

bool eblock_u::load_memory()
{
    // Blocks are built in memory only: nothing can load them again.
    return false;
}

void eblock_u::unload_memory()
{
    c_item_t* item = m_item;
    if (!item)
        return;
    // The entities are torn down while the block's bytes still exist; releasing the data first
    // would leave their destruction working on freed memory.
    for (c_item_t* child = item->first_child; child; child = child->next_sibling)
        if (child->has(CI_MEM_VALID) && child->unit)
            child->unit->unload_memory();
    item->manager->release_data(item);
}

eblock_header_t* eblock_u::header() const
{
    if (!m_item || !m_item->has(CI_MEM_VALID) || m_item->data_size < sizeof(eblock_header_t))
        return nullptr;
    return static_cast<eblock_header_t*>(m_item->data);
}

// The host moves the block's direct children with its data; the entities are told, and
// entities nested deeper are moved here.
void eblock_u::pre_move(void* old_data, void* new_data)
{
    c_item_t** items = new (std::nothrow) c_item_t*[ENTITY_WORK_MAX];
    if (!items)
        return;
    const int n = entity_tree_collect(m_item, items, ENTITY_WORK_MAX);
    const ptrdiff_t delta = static_cast<char*>(new_data) - static_cast<char*>(old_data);
    for (int i = 0; i < (n < 0 ? int(ENTITY_WORK_MAX) : n); ++i) {
        c_item_t* child = items[i];
        if (!child->has(CI_MEM_VALID))
            continue;
        // The entity is looked up through child->data, so this has to come before data is shifted
        // below.
        if (entity_t* entity = entity_of_item(child))
            entity->mem_move(delta);
        // Direct children are left to the host; shifting them here as well would move them twice.
        // With a delta of 0x200, a nested entity at 0x1040 ends at 0x1240.
        if (child->parent != m_item)
            child->data = static_cast<char*>(child->data) + delta;
    }
    delete[] items;
}

// entity_struct_u

void entity_struct_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    // Paired with the unlock in unbind_item, so the lock is held for as long as the item is bound.
    mvshared_dl_lock();
    item->hw_kind2 = ENTITY_STRUCT_KIND;
}

void entity_struct_u::unbind_item(c_item_t* item)
{
    mvshared_dl_unlock();
    resource_unit_u::unbind_item(item);
}

entity_struct_data_t* entity_struct_u::get_data() const
{
    if (!m_item || !m_item->has(CI_MEM_VALID) || m_item->data_size < sizeof(entity_struct_data_t))
        return nullptr;
    return static_cast<entity_struct_data_t*>(m_item->data);
}

bool entity_struct_u::load_memory()
{
    return entity_struct_load(m_item);
}

void entity_struct_u::unload_memory()
{
    c_item_t* item = m_item;
    if (!item)
        return;
    if (entity_struct_data_t* data = get_data()) {
        // The pointers are copied and cleared before anything is released, so the data no longer
        // names blocks that are going away. Entities of both blocks are released before either
        // block is.
        c_item_t* blocks[2] = {data->client, data->server};
        data->client = data->server = nullptr;
        for (c_item_t* block : blocks)
            eblock_release_entities(block);
        for (c_item_t* block : blocks)
            if (block)
                block->release();
    }
    // Locks and fixes can be nested, so each is undone until none is left before the data is
    // released.
    while (item->is_locked())
        item->unlock();
    while (item->is_fixed())
        item->unfix();
    item->manager->release_data(item);
}

}  // namespace morva
