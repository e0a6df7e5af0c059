// arrays: the bounds-checked array base and the array with fixed inline storage
#pragma once
#include <cstdint>
#include <new>
#include <utility>

#include "mvcore/messages.h"

namespace morva {

// Elements 0 to count - 1 are constructed; every access is checked against the count and
// ends the process when it is out of range. The storage belongs to the concrete class.
template <class T>
class array_t {
public:
    virtual ~array_t() {}
    // Asks for storage of exactly the current count's size class.
    virtual void request_count_capacity() = 0;
    virtual unsigned get_capacity() const = 0;
    // May leave the capacity below n.
    virtual void request_capacity(unsigned n) = 0;

    unsigned count() const { return m_count; }
    bool is_empty() const { return m_count == 0; }

    T& operator[](unsigned index)
    {
        check_index(index);
        return m_data[index];
    }
    const T& operator[](unsigned index) const
    {
        check_index(index);
        return m_data[index];
    }
    T& last() { return (*this)[m_count - 1]; }

    // Element pointers for iteration; check_iterator ends the process for a pointer
    // outside the elements.
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }
    void check_iterator(const T* element) const
    {
        if (element < m_data)
            v_abort_fail("[array_t] boundary check failed - iterator underflow", __FILE__, __LINE__, "unknown fn");
        if (element >= m_data + m_count)
            v_abort_fail("[array_t] boundary check failed - iterator overflow", __FILE__, __LINE__, "unknown fn");
    }

    // Shrinks (destroying from the back) or grows (default-constructing); false with
    // nothing changed when the storage cannot hold n elements.
    bool resize(unsigned n)
    {
        if (n == m_count)
            return true;
        if (n < m_count) {
            while (m_count > n)
                m_data[--m_count].~T();
            return true;
        }
        if (get_capacity() < n)
            request_capacity(n);
        if (get_capacity() < n)
            return false;
        for (unsigned i = m_count; i < n; ++i)
            new (m_data + i) T;
        m_count = n;
        return true;
    }

    bool append(const T& value)
    {
        // An element of this array would move when the storage grows: copy it first.
        if (&value >= m_data && &value < m_data + m_count && get_capacity() <= m_count) {
            T copy(value);
            return append(copy);
        }
        if (!resize(m_count + 1))
            return false;
        m_data[m_count - 1] = value;
        return true;
    }

    // Removes element index, moving the later ones down. Returns index - 1 (all ones for
    // index 0), so a loop that advances after removing visits the element moved into place.
    unsigned remove(unsigned index)
    {
        check_index(index);
        for (unsigned i = index; i + 1 < m_count; ++i)
            m_data[i] = std::move(m_data[i + 1]);
        resize(m_count - 1);
        return index - 1;
    }

    void clear() { resize(0); }

    array_t& operator=(const array_t& other)
    {
        if (&other == this)
            return *this;
        clear();
        if (!resize(other.m_count))
            v_abort_fail("Failed to allocate enough elements to accomodate elements of rhs array.", __FILE__, __LINE__,
                         "unknown fn");
        for (unsigned i = 0; i < m_count; ++i)
            m_data[i] = other.m_data[i];
        return *this;
    }

protected:
    array_t() {}
    array_t(const array_t&) = delete;

    void check_index(unsigned index) const
    {
        if (index >= m_count)
            v_abort_fail("[array_t] boundary check failed - index overflow", __FILE__, __LINE__, "unknown fn");
    }

    T* m_data = nullptr;
    uint32_t m_count = 0;
};

// Array with inline room for N elements; it never grows.
template <class T, unsigned N>
class array_fixed_t : public array_t<T> {
public:
    array_fixed_t() { this->m_data = reinterpret_cast<T*>(m_storage); }
    array_fixed_t(const array_fixed_t& other) : array_fixed_t() { array_t<T>::operator=(other); }
    array_fixed_t& operator=(const array_fixed_t& other)
    {
        array_t<T>::operator=(other);
        return *this;
    }
    ~array_fixed_t() override { this->clear(); }

    void request_count_capacity() override {}
    unsigned get_capacity() const override { return N; }
    void request_capacity(unsigned) override {}

private:
    alignas(T) unsigned char m_storage[N * sizeof(T)];
};

}  // namespace morva
