// shared helpers of the math tests: tolerant comparisons and a table filled once
#pragma once
#include "mvcore/matrix_c/matrix_kernels.h"

#include <gtest/gtest.h>

namespace morva_test {

using mat4 = morva::mat_sq_t<float, 4>;
using vec3 = morva::vec_t<float, 3>;
using vec4 = morva::vec_t<float, 4>;

inline ::testing::AssertionResult near_mat(const mat4& a, const mat4& b, float tol = 1e-5f)
{
    for (unsigned i = 0; i < 16; ++i)
        if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near_vec(const vec3& a, const vec3& b, float tol = 1e-5f)
{
    for (unsigned i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol))
            return ::testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
    return ::testing::AssertionSuccess();
}

// A matrix with no special structure, so products and inverses exercise every element.
inline mat4 sample_matrix(float seed)
{
    mat4 m;
    for (unsigned i = 0; i < 16; ++i)
        m.m[i] = std::sin(seed + 1.7f * static_cast<float>(i)) * 3.0f + (i % 5 == 0 ? 4.0f : 0.0f);
    return m;
}

// Fills the table with the plain kernels, as the core's start-up does first.
class generic_kernels : public ::testing::Test {
protected:
    void SetUp() override
    {
        morva::matrix_kernels_set_generic();
        morva::mm_memcpy_set_generic();
    }
};

}  // namespace morva_test
