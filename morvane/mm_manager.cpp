// resource manager of the host: items by name and type, loaders, references, the memory LRU
#include "morvane/mm_manager.h"

#include <new>

#include "morvane/mm_items.h"
#include "mvcore/collections/list_links.h"
#include "mvcore/messages.h"
#include "mvcore/strings/v_path.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

// Gives "ab" the value 97 * 29 + 98 = 2911, which bucket_of turns into bucket 2911 % 101 = 83. An
// empty name hashes to 0.
uint32_t mm_name_hash(const char* name)
{
    uint32_t h = 0;
    for (const char* p = name; *p; ++p) {
        // The sign extension matters for bytes above 127: 0xE9 counts as -23, so as a first byte
        // it makes h 0xFFFFFFE9, and the fold below wraps that to 0x0000FFE8. Reading the bytes as
        // unsigned would change the hash of such names.
        h = h * 29 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        h += h >> 16;
    }
    return h;
}

namespace {

// An item sits in three lists: its name bucket, the memory LRU (newest first) and its
// parent's children.
using bucket_links = list_links::chain_t<&c_item_t::bucket_prev, &c_item_t::bucket_next>;
using lru_links = list_links::chain_t<&c_item_t::lru_newer, &c_item_t::lru_older>;
using sibling_links = list_links::chain_t<&c_item_t::prev_sibling, &c_item_t::next_sibling>;

// create uses this to link an item and remove_item to unlink it, so the name, the hash and
// CI_NOT_SHARED must not change while the item is in a bucket.
unsigned bucket_of(const c_item_t* item)
{
    if (!item->is_named())
        return MM_BUCKET_ANONYMOUS;
    if (item->has(CI_NOT_SHARED))
        return MM_BUCKET_UNSHARED;
    return item->name_hash % MM_NAME_BUCKETS;
}

bool of_type(const c_item_t* item, const unit_descriptor_t* type)
{
    // A null type accepts every item, even one without a unit; with a type given, an item without
    // a unit never matches.
    return !type || (item->unit && unit_system_t::inherits_from(item->unit->get_descriptor(), type));
}

const char* type_name(const unit_descriptor_t* type)
{
    return type && type->class_name ? type->class_name->c_str() : "";
}

}  // namespace

mm_manager_t::mm_manager_t() : m_pool(this)
{
    // Items are built in place in these fixed-size records, so whoever frees one must run its
    // destructor first and return the record to the pool it came from.
    m_named_records.set_pars(sizeof(mm_named_item_t), MM_ITEMS_PER_BLOCK);
    m_anonymous_records.set_pars(sizeof(mm_item_t), MM_ITEMS_PER_BLOCK);
}

mm_manager_t::~mm_manager_t() {}

c_item_t* mm_manager_t::find(const string& name) const
{
    // Only the shared name buckets are searched, so unshared and anonymous items are never found.
    // The full hash is compared first, which spares most string comparisons within a bucket.
    const uint32_t hash = mm_name_hash(name.c_str());
    for (c_item_t* item = m_buckets[hash % MM_NAME_BUCKETS]; item; item = item->bucket_next)
        if (item->name_hash == hash && name == string(item->get_name()))
            return item;
    return nullptr;
}

const unit_descriptor_t* mm_manager_t::guess_type(const string& name)
{
    string_dyn_t<> extension;
    v_get_extension(name, &extension);
    // The newest loader is asked first, so a later registration can take over names that an older
    // one accepts too. The fall-back loader accepts everything and therefore has to be registered
    // before the others.
    for (unsigned i = m_loader_count; i-- > 0;) {
        resource_loader_t* loader = m_loaders[i];
        if (!loader->detect_resource(name, extension))
            continue;
        if (const unit_descriptor_t* type = loader->get_resource_type(name, extension))
            return type;
        // A loader that accepts the name but has no type for it does not end the search; the older
        // loaders are still asked.
        warning("[mem] The resource '%s' type-guess failed.", name.c_str());
    }
    error("[mem] Even the fall-back loader refused the resource '%s'!", name.c_str());
    return nullptr;
}

// Builds the item, then its unit, and links the item into a bucket only when both exist. On
// success the caller receives one reference; on failure everything is undone and the result is
// null.
c_item_t* mm_manager_t::create(const string& name, bool anonymous, int32_t flags, const unit_descriptor_t* type)
{
    mm_item_t* item;
    if (anonymous) {
        void* record = m_anonymous_records.alloc();
        if (!record) {
            error("[mem] Failed to allocate additional anonymous resource.");
            return nullptr;
        }
        item = new (record) mm_item_t(this);
    } else {
        void* record = m_named_records.alloc();
        mm_named_item_t* named = record ? new (record) mm_named_item_t(this, name) : nullptr;
        // An item whose stored name is empty is refused here as well, since it could not be found
        // by name.
        if (!named || !named->name_ok()) {
            if (named) {
                named->~mm_named_item_t();
                m_named_records.free(record);
            }
            error("[mem] Failed to allocate additional resource '%s'.", name.c_str());
            return nullptr;
        }
        named->name_hash = mm_name_hash(name.c_str());
        item = named;
    }
    // The mask lets a caller choose only the three request flags; state bits such as CI_MEM_VALID
    // are left to the manager.
    item->flags = static_cast<uint32_t>(flags & MM_OBTAIN_FLAGS);
    item->ref_count = 1;

    if (!type)
        type = guess_type(name);
    unit_base_t* unit = nullptr;
    // The class has to descend from resource_unit_u because the new unit is cast to that type
    // below.
    if (type && m_usystem && unit_system_t::inherits_from(type, &resource_unit_u::unit_descriptor) &&
        type->create)
        unit = m_usystem->create_unit(*type);
    if (type && !unit)
        error("[mem] The resource '%s' unit-creation failed.", name.c_str());
    // This reference belongs to the item, and remove_item gives it back with release_ref. A unit
    // that cannot be referenced has no owner yet and is destroyed directly.
    if (!unit || !unit->add_ref()) {
        if (unit)
            unit_base_t::destroy_unowned(unit);
        // The item is in no list at this point, so it is taken apart by hand and not through
        // remove_item.
        item->ref_count = 0;
        if (anonymous) {
            item->~mm_item_t();
            m_anonymous_records.free(item);
        } else {
            static_cast<mm_named_item_t*>(item)->~mm_named_item_t();
            m_named_records.free(item);
        }
        return nullptr;
    }
    item->unit = static_cast<resource_unit_u*>(unit);
    item->unit->bind_item(item);
    // Linking comes last, so that items met in the buckets have a unit; the work passed to walk
    // uses item->unit without a check.
    bucket_links::push_front(m_buckets[bucket_of(item)], item);
    return item;
}

c_item_t* mm_manager_t::obtain(uint32_t kind, const string& name, const unit_descriptor_t* type, int32_t flags)
{
    // The low two bits select the work and bit 4 the reference: kind 6 is 4 + 2, a named item that
    // is cached if possible and handed out with a reference.
    const uint32_t work = kind & 3;
    const bool anonymous = work == 0;
    // Nobody can find an anonymous item again, so it must go with its last reference and is never
    // looked up by name.
    if (anonymous)
        flags |= CI_IMM_DESTROY | CI_NOT_SHARED;
    c_item_t* item = nullptr;
    bool fresh = false;
    if (!(flags & CI_NOT_SHARED))
        item = find(name);
    if (item) {
        // A resource of another class is not handed out; nothing was taken yet.
        if (!of_type(item, type)) {
            error("[mem] The resource '%s' type '%s' does not match the expected '%s'!", name.c_str(),
                  item->unit ? type_name(item->unit->get_descriptor()) : "", type_name(type));
            return nullptr;
        }
        // The reference is taken before any loading, because evict_step may destroy an item that
        // has none.
        if (!item->add_ref()) {
            error("[mem] The resource '%s' has too many references.", name.c_str());
            return nullptr;
        }
        if (flags & CI_IMM_DESTROY)
            item->flags |= CI_IMM_DESTROY;
        // lru_insert checks this flag only on entry, so an item already in the list has to be
        // taken out here.
        if (flags & CI_NO_MEM_LRU) {
            item->flags |= CI_NO_MEM_LRU;
            lru_remove(item);
        }
    } else {
        item = create(name, anonymous, flags, type);
        if (!item)
            return nullptr;
        fresh = true;
    }

    if (work >= 2) {
        bool cached = true;
        // Success needs both a true result and CI_MEM_VALID, the flag that alloc_data sets once
        // the item has its block.
        if (!item->has(CI_MEM_VALID))
            cached = item->unit->load_memory() && item->has(CI_MEM_VALID);
        else if (item->has(CI_IN_MEM_LRU))
            item->lru_touch();
        if (!cached) {
            if (work == 2) {
                warning("[mem] Caching of the resource '%s' failed.", name.c_str());
            } else {
                // The item goes unless somebody else holds it.
                if (fresh || item->ref_count == 1) {
                    item->ref_count = 0;
                    item->destroy();
                } else {
                    --item->ref_count;
                }
                return nullptr;
            }
        }
    }
    // The reference of this call stays only for kinds 4 to 7; giving it back never
    // destroys the item that is being handed out.
    if (!(kind & 4))
        --item->ref_count;
    return item;
}

int32_t mm_manager_t::refresh(const string& name)
{
    // An unknown name counts as refreshed, because there is no loaded copy that could be out of
    // date.
    c_item_t* item = find(name);
    return item ? item->refresh() : REFRESH_OK;
}

void mm_manager_t::warn_refresh(int32_t code, c_item_t* item)
{
    const char* name = item ? item->get_name() : "";
    switch (code) {
    case REFRESH_OK:
        return;
    case REFRESH_ANONYMOUS:
        warning("[mem] Could not refresh anonymous resource.");
        return;
    case REFRESH_ALIAS:
        warning("[mem] Could not refresh resource '%s', because it is an alias.", name);
        return;
    case REFRESH_UNSUPPORTED:
        warning("[mem] The resource '%s' does not support refreshing.", name);
        return;
    case REFRESH_LOCKED:
        warning("[mem] The resource '%s' could not be refreshed because it is locked.", name);
        return;
    case REFRESH_FIXED:
        warning("[mem] The resource '%s' could not be refreshed because it is fixed in memory.", name);
        return;
    case REFRESH_CHANGED_TOO_MUCH:
        warning("[mem] The resource '%s' could not be refreshed because it changed too much.", name);
        return;
    default:
        warning("[mem] The resource '%s' could not be refreshed.", name);
    }
}

bool mm_manager_t::register_loader(resource_loader_t* loader)
{
    if (!loader)
        return false;
    // The flag lives in the loader itself, so a second registration is refused without searching
    // the array.
    if (loader->registered) {
        error("[mem] Attemp to register a resource loader for second time.");
        return false;
    }
    if (m_loader_count == MM_LOADERS_MAX) {
        error("[mem] Tried to register too many resource loaders at once (already %u of them).", m_loader_count);
        return false;
    }
    // The array keeps the bare pointer, so a loader must stay alive until it is unregistered. Its
    // place also sets when guess_type asks it.
    m_loaders[m_loader_count++] = loader;
    loader->registered = 1;
    return true;
}

bool mm_manager_t::unregister_loader(resource_loader_t* loader)
{
    if (!loader)
        return false;
    if (!loader->registered) {
        error("[mem] Attempt to unregister a resource loader for second time.");
        return false;
    }
    for (unsigned i = 0; i < m_loader_count; ++i) {
        if (m_loaders[i] != loader)
            continue;
        // The later loaders move down one place to keep their order: removing B from A, B, C
        // leaves A, C, a null third slot and a count of 2.
        for (unsigned j = i + 1; j < m_loader_count; ++j)
            m_loaders[j - 1] = m_loaders[j];
        m_loaders[--m_loader_count] = nullptr;
        loader->registered = 0;
        return true;
    }
    error("[mem] Attempt to unregister an unknown resource loader.");
    return false;
}

// Visits every matching item that is not busy, holding a reference on it and on the
// next one of its bucket meanwhile, so that work which frees items keeps the walk valid.
// work returns true when it has removed the item itself (its temporary reference with it).
template <typename F>
void mm_manager_t::walk(int32_t kind, const unit_descriptor_t* type, F work)
{
    // The walk's own reference is part of the count that work sees: an item nobody holds shows 1,
    // and one with a single holder shows 2. The callers below therefore test for 1, not 0, to find
    // unreferenced items.
    for (unsigned b = 0; b < MM_BUCKETS; ++b) {
        c_item_t* item = m_buckets[b];
        if (item)
            ++item->ref_count;
        while (item) {
            c_item_t* next = item->bucket_next;
            if (next)
                ++next->ref_count;
            bool removed = false;
            if (!item->has(CI_BUSY) && (kind == -1 || item->hw_kind == kind) && of_type(item, type))
                removed = work(item);
            // This may give up the last reference and free the item, so item must not be read
            // after it; next was fetched and referenced beforehand.
            if (!removed)
                item->release();
            item = next;
        }
    }
}

void mm_manager_t::hw_free_unreferenced(int32_t kind, const unit_descriptor_t* type)
{
    walk(kind, type, [](c_item_t* item) {
        if (item->ref_count == 1 && item->has(CI_HW_VALID))
            item->unit->hw_unload();
        return false;
    });
}

void mm_manager_t::mem_free_unreferenced(int32_t kind, const unit_descriptor_t* type)
{
    walk(kind, type, [](c_item_t* item) {
        if (item->ref_count == 1 && item->has(CI_MEM_VALID))
            item->unit->unload_memory();
        return false;
    });
}

void mm_manager_t::hw_free_all(int32_t kind, const unit_descriptor_t* type)
{
    walk(kind, type, [](c_item_t* item) {
        // Referenced items lose their hardware copy too; only CI_HW_KEEP protects one.
        if (item->has(CI_HW_VALID) && !item->has(CI_HW_KEEP))
            item->unit->hw_unload();
        return false;
    });
}

void mm_manager_t::mem_free_all(int32_t kind, const unit_descriptor_t* type)
{
    walk(kind, type, [](c_item_t* item) {
        // A lock or fix protects the data only while somebody holds the item: a locked item with
        // one holder shows 2 and is kept, but with no holder it shows 1 and is unloaded.
        if (item->has(CI_MEM_VALID) && !item->has(CI_NO_MEM_LRU) &&
            ((!item->is_locked() && !item->is_fixed()) || item->ref_count == 1))
            item->unit->unload_memory();
        return false;
    });
}

void mm_manager_t::remove_unreferenced(int32_t kind, const unit_descriptor_t* type)
{
    walk(kind, type, [this](c_item_t* item) {
        // Only items with neither copy left are removed, so mm_proc_t runs the hardware and memory
        // passes before this one.
        if (item->ref_count != 1 || item->has(CI_MEM_VALID) || item->has(CI_HW_VALID))
            return false;
        // Returning true tells walk that the record is gone; a release afterwards would touch
        // freed memory.
        item->ref_count = 0;
        remove_item(item);
        return true;
    });
}

unsigned mm_manager_t::item_count() const
{
    unsigned count = 0;
    for (c_item_t* head : m_buckets)
        for (c_item_t* item = head; item; item = item->bucket_next)
            ++count;
    return count;
}

void mm_manager_t::remove_item(c_item_t* item)
{
    lru_remove(item);
    if (resource_unit_u* unit = item->unit) {
        // The unit is detached from the item before its reference is dropped, so the item never
        // points to a unit that may already be gone.
        unit->unbind_item(item);
        item->unit = nullptr;
        unit->release_ref();
    }
    // Each call unlinks the current first child, so the loop ends when the list is empty.
    while (item->first_child)
        remove_child(item->first_child);
    if (item->parent)
        remove_child(item);
    if (item->data && !item->parent)
        release_data(item);
    if (c_item_t* target = item->alias_target) {
        item->alias_target = nullptr;
        target->release();
    }
    // The bucket is worked out from the item's name and flags, so this has to happen before the
    // destructor runs.
    bucket_links::unlink_head(m_buckets[bucket_of(item)], item);
    if (item->is_named()) {
        static_cast<mm_named_item_t*>(item)->~mm_named_item_t();
        m_named_records.free(item);
    } else {
        static_cast<mm_item_t*>(item)->~mm_item_t();
        m_anonymous_records.free(item);
    }
}

void mm_manager_t::lru_insert(c_item_t* item)
{
    // CI_IN_MEM_LRU records membership, so a second insertion does nothing and cannot damage the
    // links.
    if (item->has(CI_IN_MEM_LRU) || item->has(CI_NO_MEM_LRU))
        return;
    lru_links::link_after(m_lru_newest, m_lru_oldest, nullptr, item);
    item->flags |= CI_IN_MEM_LRU;
}

void mm_manager_t::lru_remove(c_item_t* item)
{
    // Items outside the list are ignored, so remove_item and release_data can call this without
    // checking.
    if (!item->has(CI_IN_MEM_LRU))
        return;
    lru_links::unlink(m_lru_newest, m_lru_oldest, item);
    item->flags &= ~CI_IN_MEM_LRU;
}

void* mm_manager_t::alloc_data(c_item_t* item, size_t size)
{
    // An item owns one block at most: an older one is released first, so if the new allocation
    // fails the item is left with no data at all.
    if (item->data) {
        warning("[mem] The item '%s' has already allocated %zu bytes of memory!!!", item->get_name(), item->data_size);
        release_data(item);
    }
    void* data = m_pool.alloc(size, item);
    if (!data) {
        error("[mem] No room for %zu bytes of the resource '%s'.", size, item->get_name());
        return nullptr;
    }
    item->data = data;
    item->data_size = size;
    item->flags |= CI_MEM_VALID;
    return data;
}

void mm_manager_t::release_data(c_item_t* item)
{
    lru_remove(item);
    // The data of a child lies inside its parent's block, so only an item without a parent returns
    // memory to the pool; a child just forgets its pointer.
    if (item->data && !item->parent)
        m_pool.free(item->data);
    item->data = nullptr;
    item->data_size = 0;
    item->flags &= ~CI_MEM_VALID;
}

void mm_manager_t::add_child(c_item_t* parent, c_item_t* child)
{
    // The child holds this reference until remove_child, which keeps the parent and its block
    // alive for as long as children are attached. The child must not have a parent already.
    parent->add_ref();
    child->parent = parent;
    sibling_links::push_front(parent->first_child, child);
    if (child->has(CI_SHARED_COUNTS)) {
        // These pointers lead into the parent itself, so remove_child clears them before it lets
        // the parent go.
        child->shared_lock = &parent->lock_counter();
        child->shared_fixed = &parent->fixed_counter();
    }
}

void mm_manager_t::remove_child(c_item_t* child)
{
    c_item_t* parent = child->parent;
    if (!parent)
        return;
    sibling_links::unlink_head(parent->first_child, child);
    child->parent = nullptr;
    child->shared_lock = child->shared_fixed = nullptr;
    // The release comes last because it may free the parent, whose list head is needed for the
    // unlinking above.
    parent->release();
}

// Frees the memory of one item, starting from the oldest, and returns true; false means that the
// list has nothing to give. If the oldest is busy, the next locked and the third free, the first
// stays listed, the second leaves the list and the third is evicted.
bool mm_manager_t::evict_step()
{
    for (c_item_t* item = m_lru_oldest; item;) {
        // The neighbour is read first, since lru_remove unlinks the item.
        c_item_t* newer = item->lru_newer;
        if (item->has(CI_BUSY)) {
            item = newer;
            continue;
        }
        if (item->is_locked() || item->is_fixed()) {
            lru_remove(item);
            item = newer;
            continue;
        }
        // An item that is referenced or still has a hardware copy loses only its memory copy; the
        // others are destroyed completely.
        if (item->ref_count || item->has(CI_HW_VALID))
            item->unit->unload_memory();
        else
            item->destroy();
        return true;
    }
    return false;
}

bool mm_manager_t::can_move(c_item_t* owner)
{
    // A fixed item must keep its address. A lock alone does not prevent a move; it only stops
    // evict_step.
    return !owner->is_fixed() && !owner->has(CI_BUSY);
}

void mm_manager_t::pre_move(c_item_t* owner, void* old_data, void* new_data)
{
    if (owner->unit)
        owner->unit->pre_move(old_data, new_data);
}

void mm_manager_t::post_move(c_item_t* owner, void* old_data, void* new_data)
{
    owner->data = new_data;
    // Loaded children point into the data: they move with them.
    char* old_start = static_cast<char*>(old_data);
    // Each child keeps its offset in the block: with the data moved from 1000 to 5000, a child at
    // 1040 ends up at 5040. The old address serves only for this arithmetic and is not read
    // through.
    for (c_item_t* child = owner->first_child; child; child = child->next_sibling) {
        char* at = static_cast<char*>(child->data);
        if (child->has(CI_MEM_VALID) && at >= old_start && at <= old_start + owner->data_size)
            child->data = static_cast<char*>(new_data) + (at - old_start);
    }
    // The unit is told last, when the item and its children already show the new addresses.
    if (owner->unit)
        owner->unit->post_move(old_data, new_data);
}

}  // namespace morva
