// square matrices: mat_sq_t, N·N values in row-major order for column vectors
#pragma once

namespace morva {

// Element m[4·r + c] of a 4×4 matrix is row r, column c; points are column vectors
// multiplied on the right, so the translation of an affine matrix sits in m[3], m[7]
// and m[11]. The product "a then b" is the matrix b·a. A plain value with no other
// members; a default-constructed matrix is left uninitialised.
template <typename T, unsigned N>
class mat_sq_t {
public:
    T m[N * N];

    mat_sq_t() = default;
    // diag(s, ..., s): s = 1 gives the identity, s = 0 the zero matrix.
    explicit constexpr mat_sq_t(T s) : m{}
    {
        for (unsigned i = 0; i < N; ++i)
            m[i * N + i] = s;
    }

    T& operator[](unsigned i) { return m[i]; }
    const T& operator[](unsigned i) const { return m[i]; }
    T& operator()(unsigned r, unsigned c) { return m[r * N + c]; }
    const T& operator()(unsigned r, unsigned c) const { return m[r * N + c]; }
    T* data() { return m; }
    const T* data() const { return m; }

    bool operator==(const mat_sq_t& o) const
    {
        for (unsigned i = 0; i < N * N; ++i)
            if (m[i] != o.m[i])
                return false;
        return true;
    }
    bool operator!=(const mat_sq_t& o) const { return !(*this == o); }
};

static_assert(sizeof(mat_sq_t<float, 4>) == 64);

}  // namespace morva
