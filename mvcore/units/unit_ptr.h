// unit pointers: owning pointers, counted references and owned units handed to a caller
#pragma once
#include <cstddef>
#include <utility>

#include "mvcore/units/unit_base.h"

namespace morva {

// Every pointer kind is one unit_base_t pointer, so attribute code sees the same
// layout whatever class the typed front end names. A unit that is no longer alive
// reads as null through every kind.

// A counted reference: holding a unit raises its count; letting go lowers it, and the
// unit goes to the garbage list at 0.
class ref_ptr_base_t {
public:
    ref_ptr_base_t() {}
    ~ref_ptr_base_t() { clear(); }
    // Copying from a dead unit stores null. A unit whose count is full is not taken
    // either (set() reports that as false).
    ref_ptr_base_t(const ref_ptr_base_t& other) { set(other.get()); }
    ref_ptr_base_t& operator=(const ref_ptr_base_t& other)
    {
        if (&other != this)
            set(other.get());
        return *this;
    }
    // Moving hands the stored pointer over as it is, without counting.
    ref_ptr_base_t(ref_ptr_base_t&& other) : m_unit(other.m_unit) { other.m_unit = nullptr; }
    ref_ptr_base_t& operator=(ref_ptr_base_t&& other)
    {
        if (&other != this) {
            clear();
            m_unit = other.m_unit;
            other.m_unit = nullptr;
        }
        return *this;
    }

    // Holds unit (null clears): the new unit is counted first, then the old one is let
    // go. False, nothing changed, when the new unit's count is full.
    bool set(unit_base_t* unit)
    {
        if (unit && !unit->add_ref())
            return false;
        unit_base_t* old = m_unit;
        m_unit = unit;
        if (old)
            old->release_ref();
        return true;
    }
    void clear() { set(nullptr); }

    unit_base_t* get() const { return m_unit && m_unit->is_alive() ? m_unit : nullptr; }
    // The stored pointer, alive or not.
    unit_base_t* raw() const { return m_unit; }
    // Forgets the pointer without counting (for code that moves raw slots).
    unit_base_t* detach()
    {
        unit_base_t* unit = m_unit;
        m_unit = nullptr;
        return unit;
    }
    // Stores a pointer whose count the caller already raised.
    void attach(unit_base_t* unit) { m_unit = unit; }

private:
    unit_base_t* m_unit = nullptr;
};

template <class T>
class owner_ptr_t;

// An owned unit on its way from one owner to the next: it is alive, its owned flag is
// clear and its count does not include this holder. Store it in an owner_ptr_t; one
// that is dropped instead destroys the unit.
template <class T = unit_base_t>
class owner_ptr_ret_t {
public:
    owner_ptr_ret_t() {}
    owner_ptr_ret_t(std::nullptr_t) {}
    explicit owner_ptr_ret_t(T* unit) : m_unit(unit) {}
    template <class U>
    owner_ptr_ret_t(owner_ptr_ret_t<U>&& other) : m_unit(other.take())
    {
    }
    owner_ptr_ret_t(owner_ptr_ret_t&& other) : m_unit(other.take()) {}
    owner_ptr_ret_t& operator=(owner_ptr_ret_t&& other)
    {
        if (&other != this) {
            drop();
            m_unit = other.take();
        }
        return *this;
    }
    owner_ptr_ret_t(const owner_ptr_ret_t&) = delete;
    owner_ptr_ret_t& operator=(const owner_ptr_ret_t&) = delete;
    ~owner_ptr_ret_t() { drop(); }

    T* get() const { return m_unit; }
    explicit operator bool() const { return m_unit != nullptr; }
    // Gives up the unit; the caller becomes responsible for it.
    T* take()
    {
        T* unit = m_unit;
        m_unit = nullptr;
        return unit;
    }

private:
    void drop()
    {
        if (m_unit)
            unit_base_t::destroy_unowned(m_unit);
        m_unit = nullptr;
    }
    T* m_unit = nullptr;
};

// The owning pointer: taking a unit raises its count and sets its owned flag; letting
// go destroys it first, then lowers the count (garbage at 0).
class owner_ptr_base_t {
public:
    owner_ptr_base_t() {}
    ~owner_ptr_base_t() { clear(); }
    owner_ptr_base_t(const owner_ptr_base_t&) = delete;
    owner_ptr_base_t& operator=(const owner_ptr_base_t&) = delete;
    // Moving takes the unit over; a dead unit is not taken over, and the source lets go
    // of it as its holder.
    owner_ptr_base_t(owner_ptr_base_t&& other) { m_unit = other.move_out(); }
    owner_ptr_base_t& operator=(owner_ptr_base_t&& other)
    {
        if (&other != this) {
            unit_base_t* unit = other.move_out();
            clear();
            m_unit = unit;
        }
        return *this;
    }

    // Owns unit (null clears): the old unit is destroyed and let go, then the new one is
    // counted and marked owned. Storing the unit already held changes nothing. False,
    // nothing changed, when the new unit's count is full.
    bool set(unit_base_t* unit);
    void clear() { set(nullptr); }
    // Takes a unit handed out by another owner.
    template <class U>
    bool set(owner_ptr_ret_t<U>&& unit)
    {
        U* u = unit.get();
        if (!set(static_cast<unit_base_t*>(u)))
            return false;
        unit.take();
        return true;
    }

    // Hands the unit out: alive, it leaves with its owned flag clear and its count one
    // lower (not collected at 0: the receiver takes it over); dead, null is handed out
    // and the unit is let go.
    owner_ptr_ret_t<unit_base_t> release();

    unit_base_t* get() const { return m_unit && m_unit->is_alive() ? m_unit : nullptr; }
    unit_base_t* raw() const { return m_unit; }
    unit_base_t* detach()
    {
        unit_base_t* unit = m_unit;
        m_unit = nullptr;
        return unit;
    }
    void attach(unit_base_t* unit) { m_unit = unit; }

private:
    // The alive unit for a new owner (this one forgets it); a dead one is let go.
    unit_base_t* move_out();

    unit_base_t* m_unit = nullptr;
};

// Typed front ends. T must derive from unit_base_t through its first base.
template <class T = unit_base_t>
class ref_ptr_t : public ref_ptr_base_t {
public:
    ref_ptr_t() {}
    ref_ptr_t(T* unit) { set(unit); }
    ref_ptr_t& operator=(T* unit)
    {
        set(unit);
        return *this;
    }
    T* get() const { return static_cast<T*>(ref_ptr_base_t::get()); }
    T* raw() const { return static_cast<T*>(ref_ptr_base_t::raw()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};

template <class T = unit_base_t>
class owner_ptr_t : public owner_ptr_base_t {
public:
    owner_ptr_t() {}
    owner_ptr_t(owner_ptr_t&& other) = default;
    owner_ptr_t& operator=(owner_ptr_t&& other) = default;
    template <class U>
    owner_ptr_t(owner_ptr_ret_t<U>&& unit)
    {
        set(std::move(unit));
    }
    template <class U>
    owner_ptr_t& operator=(owner_ptr_ret_t<U>&& unit)
    {
        set(std::move(unit));
        return *this;
    }
    using owner_ptr_base_t::set;
    T* get() const { return static_cast<T*>(owner_ptr_base_t::get()); }
    T* raw() const { return static_cast<T*>(owner_ptr_base_t::raw()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    owner_ptr_ret_t<T> release() { return owner_ptr_ret_t<T>(static_cast<T*>(owner_ptr_base_t::release().take())); }
};

static_assert(sizeof(ref_ptr_t<>) == sizeof(void*) && sizeof(owner_ptr_t<>) == sizeof(void*));

// Arrays of owned and referenced units, the field types of the unit array attributes.
// Their elements are untyped pointers; get() reads one as T (null when dead).
template <class T = unit_base_t>
class owner_array_t : public array_dyn_t<owner_ptr_t<>> {
public:
    T* get(unsigned index) const { return static_cast<T*>((*this)[index].get()); }
};

template <class T = unit_base_t>
class ref_array_t : public array_dyn_t<ref_ptr_t<>> {
public:
    T* get(unsigned index) const { return static_cast<T*>((*this)[index].get()); }
};

}  // namespace morva
