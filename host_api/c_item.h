// the memory manager's item: the record behind every resource, shared by the host and the modules
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

class resource_unit_u;
class c_item_manager_t;

// Item flags.
enum c_item_flag_t : uint32_t {
    CI_IN_MEM_LRU = 0x1,       // in the memory LRU list
    CI_NO_MEM_LRU = 0x2,       // never enters the LRU: the memory copy is never evicted
    CI_MEM_VALID = 0x4,        // the memory copy is valid
    CI_IMM_DESTROY = 0x10,     // destroyed as soon as nobody references it
    CI_ALIAS = 0x20,           // stands for its alias target
    CI_NOT_SHARED = 0x40,      // cannot be found by name
    CI_SHARED_COUNTS = 0x80,   // a child using its parent's lock and fixed counts
    CI_HW_VALID = 0x100,       // the hardware copy is valid
    CI_HW_KEEP = 0x400,        // the hardware copy survives freeing all hardware copies
    CI_BUSY = 0x800,           // being refreshed: every walk of the manager skips it
};

// What a refresh gives, as the host reports it.
enum refresh_result_t : int32_t {
    REFRESH_OK = 0,
    REFRESH_ANONYMOUS = 1,
    REFRESH_ALIAS = 2,
    REFRESH_UNSUPPORTED = 3,
    REFRESH_LOCKED = 4,
    REFRESH_FIXED = 5,
    REFRESH_CHANGED_TOO_MUCH = 6,
};

// The item. Modules reach the host's behaviour only through the virtual operations
// (the host defines them); the fields and the inline helpers are shared.
class c_item_t {
public:
    virtual ~c_item_t() {}
    // The resource path; "anonymous" for items without a name.
    virtual const char* get_name() const = 0;
    virtual bool is_named() const = 0;
    // The memory LRU: in at the newest end, out, and to the newest end when in.
    virtual void lru_insert() = 0;
    virtual void lru_remove() = 0;
    virtual void lru_touch() = 0;
    // The reference count fell to 0: a destroy-when-unreferenced or unshared item, or
    // one without a valid memory copy, is destroyed; any other stays cached.
    virtual void unreferenced() = 0;
    // Unloads the hardware and memory copies and removes the item.
    virtual void destroy() = 0;
    virtual void set_alias(c_item_t* target) = 0;
    virtual c_item_t* resolve_alias() = 0;
    virtual int32_t refresh() = 0;
    virtual void nothing() = 0;
    virtual void debug_break() = 0;

    // Holders. release() at the last reference calls unreferenced(), which may destroy
    // the item: the caller must not use it afterwards.
    bool add_ref()
    {
        if (ref_count == UINT32_MAX)
            return false;
        ++ref_count;
        return true;
    }
    void release()
    {
        if (ref_count && --ref_count == 0)
            unreferenced();
    }
    // Locks keep the memory copy from eviction, fixes keep it in place as well. A child
    // sharing its parent's counts changes those.
    uint32_t& lock_counter() { return shared_lock ? *shared_lock : lock_count; }
    uint32_t& fixed_counter() { return shared_fixed ? *shared_fixed : fixed_count; }
    void lock() { ++lock_counter(); }
    void unlock()
    {
        if (lock_counter())
            --lock_counter();
    }
    void fix() { ++fixed_counter(); }
    void unfix()
    {
        if (fixed_counter())
            --fixed_counter();
    }
    bool is_locked() { return lock_counter() != 0; }
    bool is_fixed() { return fixed_counter() != 0; }
    bool has(uint32_t flag) const { return (flags & flag) != 0; }

    uint32_t flags = 0;
    c_item_manager_t* manager = nullptr;
    resource_unit_u* unit = nullptr;  // counted
    void* data = nullptr;             // in the pool; for a child outside its parent's load, an offset
    c_item_t* bucket_prev = nullptr;
    c_item_t* bucket_next = nullptr;
    c_item_t* lru_newer = nullptr;
    c_item_t* lru_older = nullptr;
    size_t data_size = 0;
    size_t hw_size = 0;
    uint32_t ref_count = 0;
    uint32_t lock_count = 0;
    uint32_t fixed_count = 0;
    int32_t hw_kind = -1;
    int32_t hw_kind2 = -1;
    uint32_t* shared_lock = nullptr;
    uint32_t* shared_fixed = nullptr;
    c_item_t* parent = nullptr;
    c_item_t* alias_target = nullptr;
    c_item_t* first_child = nullptr;
    c_item_t* next_sibling = nullptr;
    c_item_t* prev_sibling = nullptr;
    uint32_t name_hash = 0;
};

// The manager's operations on its items.
class c_item_manager_t {
public:
    virtual ~c_item_manager_t() {}
    // A pool block of size bytes owned by the item, which loses any data it had first;
    // sets the memory copy valid. Null (reported) when the pool has no room.
    virtual void* alloc_data(c_item_t* item, size_t size) = 0;
    // Frees the item's block; the memory copy is no longer valid.
    virtual void release_data(c_item_t* item) = 0;
    // The parent gains a reference and the child goes first among its children.
    virtual void add_child(c_item_t* parent, c_item_t* child) = 0;
    // The child leaves its parent, which loses the reference.
    virtual void remove_child(c_item_t* child) = 0;
};

}  // namespace morva
