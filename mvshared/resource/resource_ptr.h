// counted pointers to memory-manager items and resource units, and the use of an item's data
#pragma once
#include <utility>

#include "host_api/c_item.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

// Takes a use of the item's data: loads the memory copy through the item's unit when it
// is missing, touches it in the memory LRU and locks it so that it stays while used.
// The data, or null (nothing taken) when the item has none.
void* item_use_data(c_item_t* item);
// Drops a use taken by item_use_data; an item no longer locked goes back into the memory
// LRU, from which the manager may evict it.
void item_drop_data(c_item_t* item);

// Kinds of obtaining an item from the host: the two low bits choose the work, +4 leaves
// the caller a reference.
enum : uint32_t {
    MM_NEW_ANONYMOUS = 0,  // a new anonymous item
    MM_FIND = 1,           // find or create by name
    MM_CACHE = 2,          // also load, warning when that fails
    MM_LOAD = 3,           // also load; null when that fails
    MM_KEEP_REF = 4,
};

// The host's _mm_obtain_resource; null while the host does not offer it.
c_item_t* mm_obtain(uint32_t kind, const string& name, const unit_descriptor_t* type, int32_t flags);

// A counted pointer to an item: holding it is one reference on the item.
class c_item_ptr_t {
public:
    c_item_ptr_t() {}
    // Takes a reference of its own on item.
    explicit c_item_ptr_t(c_item_t* item) { set(item); }
    c_item_ptr_t(const c_item_ptr_t& other) { set(other.m_item); }
    c_item_ptr_t(c_item_ptr_t&& other) : m_item(std::exchange(other.m_item, nullptr)) {}
    c_item_ptr_t& operator=(const c_item_ptr_t& other)
    {
        set(other.m_item);
        return *this;
    }
    c_item_ptr_t& operator=(c_item_ptr_t&& other)
    {
        if (&other != this) {
            clear();
            m_item = std::exchange(other.m_item, nullptr);
        }
        return *this;
    }
    ~c_item_ptr_t() { clear(); }

    // The new item is counted before the old one is released. False, nothing changed,
    // when the new item's count is full.
    bool set(c_item_t* item)
    {
        if (item && !item->add_ref())
            return false;
        c_item_t* old = std::exchange(m_item, item);
        if (old)
            old->release();
        return true;
    }
    void clear() { set(nullptr); }
    // Stores an item whose reference the caller already took.
    void attach(c_item_t* item)
    {
        clear();
        m_item = item;
    }

    c_item_t* get() const { return m_item; }
    c_item_t* operator->() const { return m_item; }
    explicit operator bool() const { return m_item != nullptr; }

private:
    c_item_t* m_item = nullptr;
};

// A resource unit of class T held through one reference on its item.
template <class T>
class resource_tie_t {
public:
    resource_tie_t() {}
    explicit resource_tie_t(T* unit)
    {
        if (unit && unit->get_item() && m_item.set(unit->get_item()))
            m_unit = unit;
    }
    // Ties the unit bound to item, taking a reference of its own.
    static resource_tie_t from_item(c_item_t* item)
    {
        resource_tie_t tie;
        if (item && item->unit && tie.m_item.set(item))
            tie.m_unit = static_cast<T*>(item->unit);
        return tie;
    }
    resource_tie_t(const resource_tie_t&) = default;
    resource_tie_t(resource_tie_t&&) = default;
    resource_tie_t& operator=(const resource_tie_t&) = default;
    resource_tie_t& operator=(resource_tie_t&&) = default;

    T* get() const { return m_item ? m_unit : nullptr; }
    T* operator->() const { return get(); }
    c_item_t* get_item() const { return m_item.get(); }
    explicit operator bool() const { return get() != nullptr; }
    void clear()
    {
        m_item.clear();
        m_unit = nullptr;
    }

private:
    c_item_ptr_t m_item;
    T* m_unit = nullptr;
};

}  // namespace morva
