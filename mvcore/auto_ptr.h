// owning pointers: one owner for a heap object, handed over explicitly
#pragma once
#include <utility>

namespace morva {

// Owns one object created with new and destroys it with delete. It cannot be copied;
// ownership moves from one owner to the next (function results, constructors that take
// the object out of the caller's pointer), leaving the previous owner empty.
template <class T>
class auto_ptr_t {
public:
    // The form functions return: the receiver becomes the owner.
    using ret_t = auto_ptr_t<T>;

    auto_ptr_t() {}
    explicit auto_ptr_t(T* object) : m_object(object) {}
    auto_ptr_t(auto_ptr_t&& other) : m_object(other.release()) {}
    template <class U>
    auto_ptr_t(auto_ptr_t<U>&& other) : m_object(other.release())
    {
    }
    ~auto_ptr_t() { delete m_object; }

    auto_ptr_t& operator=(auto_ptr_t&& other)
    {
        if (&other != this)
            reset(other.release());
        return *this;
    }
    auto_ptr_t(const auto_ptr_t&) = delete;
    auto_ptr_t& operator=(const auto_ptr_t&) = delete;

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Gives the object up without destroying it.
    T* release()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }
    // Destroys the current object (if any) and owns the new one.
    void reset(T* object = nullptr)
    {
        if (object == m_object)
            return;
        T* old = m_object;
        m_object = object;
        delete old;
    }

private:
    T* m_object = nullptr;
};

}  // namespace morva
