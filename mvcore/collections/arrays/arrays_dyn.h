// arrays: the array with growing heap storage
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "mvcore/collections/arrays/arrays_base_impl.h"

namespace morva {

// Array on the heap; its capacity grows to twice plus two until a request fits.
template <class T>
class array_dyn_t : public array_t<T> {
public:
    array_dyn_t() {}
    array_dyn_t(const array_dyn_t& other) : array_t<T>() { array_t<T>::operator=(other); }
    array_dyn_t& operator=(const array_dyn_t& other)
    {
        array_t<T>::operator=(other);
        return *this;
    }
    ~array_dyn_t() override
    {
        this->clear();
        ::operator delete[](this->m_data);
        this->m_data = nullptr;
        m_capacity = 0;
    }

    void request_count_capacity() override { request_capacity(this->m_count); }
    unsigned get_capacity() const override { return m_capacity; }

    // Reallocates on every call; when the allocation fails the old storage stays.
    void request_capacity(unsigned n) override
    {
        uint64_t capacity = m_capacity;
        while (capacity < n)
            capacity = capacity * 2 + 2;
        if (capacity > 0xFFFFFFFFull || capacity * sizeof(T) > SIZE_MAX / 2)
            return;
        T* storage = static_cast<T*>(::operator new[](capacity * sizeof(T), std::nothrow));
        if (!storage)
            return;
        for (unsigned i = 0; i < this->m_count; ++i) {
            new (storage + i) T(std::move(this->m_data[i]));
            this->m_data[i].~T();
        }
        ::operator delete[](this->m_data);
        this->m_data = storage;
        m_capacity = static_cast<uint32_t>(capacity);
    }

private:
    uint32_t m_capacity = 0;
};

// Listings of the file system are kept in growing arrays.
template <class T>
using list_dyn_t = array_dyn_t<T>;

}  // namespace morva
