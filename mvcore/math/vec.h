// small vectors: vec_t of 2, 3 or 4 components x, y, z, w stored without padding
#pragma once
#include <cmath>

namespace morva {

template <typename T>
struct vec_traits_t;

template <>
struct vec_traits_t<float> {
    // Squared lengths not above this count as zero when normalising.
    static constexpr float EPSILON = 1e-5f;
};

template <>
struct vec_traits_t<double> {
    static constexpr double EPSILON = 1e-5;
};

// Named component storage; vec_t adds the operations on top.
template <typename T, unsigned N>
struct vec_storage_t;

template <typename T>
struct vec_storage_t<T, 2> {
    T x, y;
};

template <typename T>
struct vec_storage_t<T, 3> {
    T x, y, z;
};

template <typename T>
struct vec_storage_t<T, 4> {
    T x, y, z, w;
};

// A plain value: no virtual operations, copied by value. A default-constructed
// vector is left uninitialised, like a built-in number.
template <typename T, unsigned N>
class vec_t : public vec_storage_t<T, N> {
    static_assert(N >= 2 && N <= 4, "vectors have 2, 3 or 4 components");

public:
    vec_t() = default;
    constexpr vec_t(T a, T b) requires(N == 2) : vec_storage_t<T, N>{a, b} {}
    constexpr vec_t(T a, T b, T c) requires(N == 3) : vec_storage_t<T, N>{a, b, c} {}
    constexpr vec_t(T a, T b, T c, T d) requires(N == 4) : vec_storage_t<T, N>{a, b, c, d} {}

    T& operator[](unsigned i) { return (&this->x)[i]; }
    const T& operator[](unsigned i) const { return (&this->x)[i]; }
    T* data() { return &this->x; }
    const T* data() const { return &this->x; }

    vec_t& operator+=(const vec_t& o)
    {
        for (unsigned i = 0; i < N; ++i)
            (*this)[i] += o[i];
        return *this;
    }
    vec_t& operator-=(const vec_t& o)
    {
        for (unsigned i = 0; i < N; ++i)
            (*this)[i] -= o[i];
        return *this;
    }
    vec_t& operator*=(T s)
    {
        for (unsigned i = 0; i < N; ++i)
            (*this)[i] *= s;
        return *this;
    }
    vec_t operator+(const vec_t& o) const { vec_t r = *this; return r += o; }
    vec_t operator-(const vec_t& o) const { vec_t r = *this; return r -= o; }
    vec_t operator*(T s) const { vec_t r = *this; return r *= s; }
    vec_t operator-() const { vec_t r = *this; return r *= T(-1); }
    friend vec_t operator*(T s, const vec_t& v) { return v * s; }

    bool operator==(const vec_t& o) const
    {
        for (unsigned i = 0; i < N; ++i)
            if ((*this)[i] != o[i])
                return false;
        return true;
    }
    bool operator!=(const vec_t& o) const { return !(*this == o); }

    T dot(const vec_t& o) const
    {
        T s = 0;
        for (unsigned i = 0; i < N; ++i)
            s += (*this)[i] * o[i];
        return s;
    }
    // a × b = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x)
    vec_t cross(const vec_t& b) const requires(N == 3)
    {
        return vec_t(this->y * b.z - this->z * b.y, this->z * b.x - this->x * b.z,
                     this->x * b.y - this->y * b.x);
    }
    T length_squared() const { return dot(*this); }
    T length() const { return std::sqrt(length_squared()); }

    // Component-wise minimum and maximum.
    vec_t min(const vec_t& o) const
    {
        vec_t r;
        for (unsigned i = 0; i < N; ++i)
            r[i] = o[i] < (*this)[i] ? o[i] : (*this)[i];
        return r;
    }
    vec_t max(const vec_t& o) const
    {
        vec_t r;
        for (unsigned i = 0; i < N; ++i)
            r[i] = o[i] > (*this)[i] ? o[i] : (*this)[i];
        return r;
    }

    // Scales to unit length; a vector whose squared length is not above EPSILON
    // is left as it is and false is returned.
    bool normalize()
    {
        T l2 = length_squared();
        if (!(l2 > vec_traits_t<T>::EPSILON))
            return false;
        *this *= T(1) / std::sqrt(l2);
        return true;
    }
};

template <typename T, unsigned N>
inline T dot(const vec_t<T, N>& a, const vec_t<T, N>& b) { return a.dot(b); }
template <typename T>
inline vec_t<T, 3> cross(const vec_t<T, 3>& a, const vec_t<T, 3>& b) { return a.cross(b); }

static_assert(sizeof(vec_t<float, 3>) == 12 && sizeof(vec_t<float, 4>) == 16);

}  // namespace morva
