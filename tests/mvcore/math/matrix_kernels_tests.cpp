// matrix kernels: products and their aliasing, transforms, inverse, copies, selection
#include "mvcore/matrix_c/matrix_kernels_impl.h"
#include "tests/mvcore/math/math_test_util.h"

#include <cstring>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Reference product "a then b" = b·a, written out independently of the kernels.
mat4 reference_product(const mat4& a, const mat4& b)
{
    // The sums below accumulate with +=, so the matrix has to start from zero. The scalar
    // constructor sets the diagonal and leaves the rest 0.
    mat4 r(0.0f);
    for (unsigned row = 0; row < 4; ++row)
        for (unsigned col = 0; col < 4; ++col)
            for (unsigned j = 0; j < 4; ++j)
                r(row, col) += b(row, j) * a(j, col);
    return r;
}

// Writes the offsets straight into the last column, elements 3, 7 and 11, without calling a table
// builder. That lets it serve as the expected value when the builders themselves are tested.
mat4 translation(float x, float y, float z)
{
    mat4 m(1.0f);
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

enum class alias_t { none, dst_is_a, dst_is_b };

// One product implementation with its aliasing contract. The flags say whether the destination may
// be the first or the second operand; the aliasing test skips combinations that are not permitted,
// so a wrong flag here changes what is tested.
struct product_kernel_t {
    const char* name;
    mult_matrix_matrix_fn_t fn;
    bool may_be_a, may_be_b;
};

std::vector<product_kernel_t> product_kernels()
{
    std::vector<product_kernel_t> k = {
        {"plain_ro", kernels::plain_mult_matrix_ro, false, true},
        {"plain_lo", kernels::plain_mult_matrix_lo, true, false},
    };
#if defined(MORVA_HAVE_SSE_KERNELS)
    // This entry exists just in builds that have the SSE kernels; elsewhere the tests run on the
    // two plain ones. It is listed as allowing either operand as destination.
    k.push_back({"sse", kernels::sse_mult_matrix, true, true});
#endif
    return k;
}

// Works on copies, because an aliased call overwrites one of its operands, and returns whichever
// object was the destination. The caller's a and b stay intact for computing the expected product.
mat4 run_product(const product_kernel_t& k, const mat4& a, const mat4& b, alias_t alias)
{
    mat4 ca = a, cb = b, out(0.0f);
    switch (alias) {
    case alias_t::none: k.fn(&out, &ca, &cb); return out;
    case alias_t::dst_is_a: k.fn(&ca, &ca, &cb); return ca;
    case alias_t::dst_is_b: k.fn(&cb, &ca, &cb); return cb;
    }
    // Every enumerator returns inside the switch; this line just gives the function a return value
    // on the remaining path.
    return out;
}

}  // namespace

TEST(matrix_products, identity_translation_and_order_for_every_implementation)
{
    const mat4 m = sample_matrix(0.3f), id(1.0f);
    for (const auto& k : product_kernels()) {
        SCOPED_TRACE(k.name);
        // The identity is tried as first and as second operand, since a kernel that mixes up rows
        // and columns could pass on one side alone.
        EXPECT_TRUE(near_mat(run_product(k, id, m, alias_t::none), m));
        EXPECT_TRUE(near_mat(run_product(k, m, id, alias_t::none), m));
        EXPECT_TRUE(near_mat(run_product(k, translation(1, 2, 3), translation(-4, 5, 0.5f), alias_t::none),
                             translation(-3, 7, 3.5f)));
        // a then b is b·a: scale by 2 after moving by (1, 0, 0) puts the origin at (2, 0, 0).
        mat4 scale2(2.0f);
        // The scalar constructor also put 2 in the w element. Left there, w would be 2 and a
        // division by it would cancel the scale.
        scale2.m[15] = 1.0f;
        const mat4 p = run_product(k, translation(1, 0, 0), scale2, alias_t::none);
        // The order shows in this element: moving by 1 and then scaling gives 2, while scaling
        // first would leave the offset at 1.
        EXPECT_FLOAT_EQ(p.m[3], 2.0f);
        const mat4 a = sample_matrix(1.1f), b = sample_matrix(2.9f);
        EXPECT_TRUE(near_mat(run_product(k, a, b, alias_t::none), reference_product(a, b), 1e-4f));
    }
}

TEST(matrix_products, permitted_aliasing_gives_the_separate_result)
{
    const mat4 a = sample_matrix(0.7f), b = sample_matrix(-1.3f);
    // The expected value comes from the plain triple loop rather than from a separate kernel run,
    // so an error shared by both kernel runs cannot hide.
    const mat4 expected = reference_product(a, b);
    for (const auto& k : product_kernels()) {
        SCOPED_TRACE(k.name);
        if (k.may_be_a) {
            EXPECT_TRUE(near_mat(run_product(k, a, b, alias_t::dst_is_a), expected, 1e-4f));
        }
        if (k.may_be_b) {
            EXPECT_TRUE(near_mat(run_product(k, a, b, alias_t::dst_is_b), expected, 1e-4f));
        }
    }
}

TEST(matrix_products, table_pointers_honour_their_aliasing_rules_in_every_selection)
{
    const mat4 a = sample_matrix(0.2f), b = sample_matrix(5.1f);
    const mat4 expected = reference_product(a, b);
    // By the selection table in the next test, 0 and 0x2 keep the plain products and 0x42 switches
    // to SSE where it is built in. The aliasing promises of the pointers must hold in either
    // state.
    for (unsigned features : {0u, 0x2u, 0x42u}) {
        SCOPED_TRACE(features);
        // Selection is applied on top of the plain table, so the table is refilled first and no
        // choice carries over from the previous pass.
        matrix_kernels_set_generic();
        matrix_kernels_select(features);
        mat4 ca = a, cb = b, out(0.0f);
        fptr_mult_matrix_matrix_ro(&cb, &a, &cb);  // ro: dst may be b
        EXPECT_TRUE(near_mat(cb, expected, 1e-4f));
        fptr_mult_matrix_matrix_lo(&ca, &ca, &b);  // lo: dst may be a
        EXPECT_TRUE(near_mat(ca, expected, 1e-4f));
        fptr_mult_matrix_matrix_no(&out, &a, &b);  // no: a separate destination
        EXPECT_TRUE(near_mat(out, expected, 1e-4f));
    }
}

TEST(matrix_selection, products_and_copy_follow_the_feature_word_in_order)
{
    matrix_kernels_set_generic();
    mm_memcpy_set_generic();
    // The separate-destination pointer shares the plain ro implementation, while lo has one of its
    // own because its destination may be the first operand.
    EXPECT_EQ(fptr_mult_matrix_matrix_no, kernels::plain_mult_matrix_ro);
    EXPECT_EQ(fptr_mult_matrix_matrix_lo, kernels::plain_mult_matrix_lo);
    EXPECT_EQ(fptr_mult_vector_matrix, fptr_mult_vector_matrix_fast);
    EXPECT_EQ(fptr_mm_memcpy, kernels::plain_memcpy);

    struct case_t {
        unsigned features;
        bool sse_products, sse_copy;
    };
    // The SSE products need 0x40 and 0x2 together, while the SSE copy needs just 0x40. The other
    // bits in the table have no influence: 0x246 behaves like 0x42, and 0x204 like 0.
    const case_t cases[] = {
        {0x0, false, false}, {0x2, false, false}, {0x6, false, false}, {0x40, false, true},
        {0x42, true, true},  {0x14, false, false}, {0x204, false, false}, {0x246, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.features);
        matrix_kernels_set_generic();
        mm_memcpy_set_generic();
        matrix_kernels_select(c.features);
        mm_memcpy_select(c.features);
#if defined(MORVA_HAVE_SSE_KERNELS)
        // Comparing with the expected flag checks both directions, so a kernel picked without its
        // bits fails as well as one that was not picked.
        EXPECT_EQ(fptr_mult_matrix_matrix_ro == kernels::sse_mult_matrix, c.sse_products);
        EXPECT_EQ(fptr_mult_matrix_matrix_lo == kernels::sse_mult_matrix, c.sse_products);
        EXPECT_EQ(fptr_mult_matrix_matrix_no == kernels::sse_mult_matrix, c.sse_products);
        EXPECT_EQ(fptr_mm_memcpy == kernels::sse_memcpy, c.sse_copy);
#endif
        // Everything else keeps its plain implementation.
        EXPECT_EQ(fptr_mult_point_matrix, kernels::plain_mult_point);
        EXPECT_EQ(fptr_matrix_get_inverse, kernels::plain_get_inverse);
    }
    // The pointers are global, and the last case leaves SSE selected in builds that have it; later
    // tests would otherwise inherit that choice.
    matrix_kernels_set_generic();
    mm_memcpy_set_generic();
}

class matrix_kernels : public generic_kernels {};

TEST_F(matrix_kernels, builders)
{
    mat4 m;
    fptr_matrix_set_translate(&m, vec3(1, 2, 3));
    EXPECT_EQ(m, translation(1, 2, 3));
    fptr_matrix_set_translate_inv(&m, vec3(1, 2, 3));
    EXPECT_EQ(m, translation(-1, -2, -3));
    fptr_matrix_set_scale(&m, vec3(2, 3, 4));
    // The sum 2 + 3 + 4 + 1 = 10 includes the w element, which must stay 1. For the uniform scale
    // of 5 it is 5 + 5 + 5 + 1 = 16.
    EXPECT_EQ(m.m[0] + m.m[5] + m.m[10] + m.m[15], 10.0f);
    fptr_matrix_set_const_scale(&m, 5);
    EXPECT_EQ(m.m[0] + m.m[5] + m.m[10] + m.m[15], 16.0f);
    fptr_matrix_set_identity(&m);
    EXPECT_EQ(m, mat4(1.0f));

    // The mirror in the plane y = 1 maps (3, 4, 5) to (3, −2, 5).
    fptr_matrix_set_mirror(&m, vec4(0, 1, 0, -1));
    // The point lies 4 - 1 = 3 above the plane and moves down twice that, 4 - 6 = -2. It is both
    // source and destination of the call.
    vec3 p(3, 4, 5);
    fptr_mult_point_matrix(&p, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    EXPECT_TRUE(near_vec(p, vec3(3, -2, 5)));

    mat4 r, ri, prod;
    fptr_matrix_set_rotate(&r, ypr_t(30, 20, 10));
    fptr_matrix_set_rotate_inv(&ri, ypr_t(30, 20, 10));
    fptr_mult_matrix_matrix_no(&prod, &r, &ri);
    EXPECT_TRUE(near_mat(prod, mat4(1.0f)));
}

TEST_F(matrix_kernels, point_and_direction_transforms)
{
    mat4 m = translation(1, 2, 3);
    // Doubling x makes the order visible: the point (1, 1, 1) goes to (2 + 1, 1 + 2, 1 + 3), while
    // a direction takes no offset and gives (2, 1, 1).
    m.m[0] = 2.0f;
    vec3 p(1, 1, 1), out;
    fptr_mult_point_matrix(&out, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    EXPECT_TRUE(near_vec(out, vec3(3, 3, 4)));
    fptr_mult_normal_matrix(&out, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    EXPECT_TRUE(near_vec(out, vec3(2, 1, 1)));
    float z = 0;
    // The output is one float per point, so its stride differs from the source stride; the
    // destination stride comes first.
    fptr_mult_point_matrix_z(&z, &p, &m, 1, sizeof(float), sizeof(vec3));
    EXPECT_FLOAT_EQ(z, 4.0f);

    // A last row that makes w = 0 leaves the coordinates undivided.
    m.m[12] = 1.0f;
    // For the point (1, 1, 1) the last row 1, 1, 0, -2 sums to w = 0. Setting the -2 to 0 further
    // down makes w = 2 and halves (3, 3, 4).
    m.m[13] = 1.0f;
    m.m[14] = 0.0f;
    m.m[15] = -2.0f;
    fptr_mult_point_matrix(&out, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    EXPECT_TRUE(near_vec(out, vec3(3, 3, 4)));
    // w = 2 divides.
    m.m[15] = 0.0f;
    fptr_mult_point_matrix(&out, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    EXPECT_TRUE(near_vec(out, vec3(1.5f, 1.5f, 2)));
    // The fast form ignores w, so the same matrix gives the undivided (3, 3, 4).
    fptr_mult_point_matrix_fast(&out, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    EXPECT_TRUE(near_vec(out, vec3(3, 3, 4)));

    // With an affine matrix the full direction transform equals the 3×3 one.
    const mat4 affine = [] {
        mat4 a = sample_matrix(0.9f);
        // A last row of 0, 0, 0, 1 makes the matrix affine; under that condition the two direction
        // kernels must agree exactly.
        a.m[12] = a.m[13] = a.m[14] = 0.0f;
        a.m[15] = 1.0f;
        return a;
    }();
    vec3 full, fast;
    const vec3 d(0.3f, -1.2f, 2.5f);
    fptr_mult_normal_matrix(&full, &d, &affine, 1, sizeof(vec3), sizeof(vec3));
    fptr_mult_normal_matrix_fast(&fast, &d, &affine, 1, sizeof(vec3), sizeof(vec3));
    EXPECT_EQ(full, fast);
}

// Every array kernel, run in place over strided elements, gives what it gives into a
// separate array; a count of 0 touches nothing.
TEST_F(matrix_kernels, in_place_arrays_equal_separate_ones)
{
    struct elem_t {
        vec3 v;
        float pad[2];
    };
    const mat4 m = sample_matrix(0.4f);
    // The list copies the pointers at this moment, which works because the fixture has already
    // filled the table.
    const mult_vec3_matrix_fn_t fns[] = {fptr_mult_point_matrix, fptr_mult_point_matrix_fast,
                                         fptr_mult_normal_matrix, fptr_mult_normal_matrix_fast};
    for (auto fn : fns) {
        elem_t in[5], out[5];
        for (unsigned i = 0; i < 5; ++i)
            in[i] = {vec3(1.0f + i, 2.0f - i, 0.5f * i), {9, 9}};
        // The separate run has to come first, while the input is still unchanged; the second call
        // then overwrites that input with its own result. The padding of 9 shows that nothing
        // between the strided vectors is written.
        fn(&out[0].v, &in[0].v, &m, 5, sizeof(elem_t), sizeof(elem_t));
        fn(&in[0].v, &in[0].v, &m, 5, sizeof(elem_t), sizeof(elem_t));
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_EQ(in[i].v, out[i].v);
            EXPECT_EQ(in[i].pad[0], 9.0f);
        }
        // Both arrays already hold the transformed values here, so if a count of 0 still processed
        // one element, in[0] would be transformed a second time and the comparison would fail.
        fn(&in[0].v, &out[0].v, &m, 0, sizeof(elem_t), sizeof(elem_t));
        EXPECT_EQ(in[0].v, out[0].v);
    }
    vec4 v4[3] = {vec4(1, 2, 3, 1), vec4(-1, 0, 2, 0), vec4(4, 4, 4, 2)}, sep[3];
    // The plain pointer writes to a separate array and the fast one runs in place, so the exact
    // comparison covers aliasing and the agreement of the two at once.
    fptr_mult_vector_matrix(sep, v4, &m, 3, sizeof(vec4), sizeof(vec4));
    fptr_mult_vector_matrix_fast(v4, v4, &m, 3, sizeof(vec4), sizeof(vec4));
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(v4[i], sep[i]);
}

TEST_F(matrix_kernels, transposes)
{
    const mat4 m = sample_matrix(1.5f);
    // t receives the result of the two-operand form and tt is transposed in place; swapping in
    // place must not lose an element that is still needed.
    mat4 t, tt = m;
    fptr_matrix_transpose2(&t, &m);
    fptr_matrix_transpose(&tt);
    EXPECT_EQ(t, tt);
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_EQ(t(r, c), m(c, r));
}

namespace {

// det of the 3×3 minor of m without row skip_r and column skip_c
float minor3(const mat4& m, unsigned skip_r, unsigned skip_c)
{
    // Collects the nine remaining elements row by row, so e[0] to e[2] are the first kept row, and
    // the determinant is then expanded along it.
    float e[9];
    unsigned n = 0;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            if (r != skip_r && c != skip_c)
                e[n++] = m(r, c);
    return e[0] * (e[4] * e[8] - e[5] * e[7]) - e[1] * (e[3] * e[8] - e[5] * e[6]) + e[2] * (e[3] * e[7] - e[4] * e[6]);
}

}  // namespace

TEST_F(matrix_kernels, inverse_of_regular_rotation_and_singular_matrices)
{
    const mat4 m = sample_matrix(2.2f);
    mat4 inv, prod;
    // An assertion rather than an expectation, since the product below means nothing if no inverse
    // was written.
    ASSERT_TRUE(fptr_matrix_get_inverse(&inv, &m));
    fptr_mult_matrix_matrix_no(&prod, &m, &inv);
    EXPECT_TRUE(near_mat(prod, mat4(1.0f), 1e-4f));

    mat4 rot, rot_t;
    fptr_matrix_set_rotate(&rot, ypr_t(40, -25, 70));
    // The inverse of a pure rotation is its transpose, which gives an expected value that does not
    // depend on the inverse kernel.
    fptr_matrix_transpose2(&rot_t, &rot);
    ASSERT_TRUE(fptr_matrix_get_inverse(&inv, &rot));
    EXPECT_TRUE(near_mat(inv, rot_t));

    // Two equal rows: false, and the destination keeps the adjugate. Small whole
    // numbers keep the arithmetic exact, so the determinant is exactly 0.
    mat4 s;
    const float rows[16] = {2, -1, 3, 5, 4, 0, 1, -2, 2, -1, 3, 5, 7, 6, -3, 1};
    for (unsigned i = 0; i < 16; ++i)
        s.m[i] = rows[i];
    EXPECT_FALSE(fptr_matrix_get_inverse(&inv, &s));
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c) {
            // The adjugate is the transposed cofactor matrix, hence c before r in the minor. For r
            // = 1, c = 0 the minor without row 0 and column 1 is 159 and the sign is negative, so
            // -159 is expected, not divided by the zero determinant.
            const float cofactor = ((r + c) % 2 ? -1.0f : 1.0f) * minor3(s, c, r);
            EXPECT_NEAR(inv(r, c), cofactor, 1e-3f) << r << "," << c;
        }
}

namespace {

struct copy_kernel_t {
    const char* name;
    mm_memcpy_fn_t fn;
};

}  // namespace

TEST(mm_memcpy, every_variant_copies_exactly_at_unaligned_addresses)
{
    std::vector<copy_kernel_t> variants = {{"plain", kernels::plain_memcpy}};
#if defined(MORVA_HAVE_SSE_KERNELS)
    variants.push_back({"sse", kernels::sse_memcpy});
#endif
    // The lengths cover nothing, one byte, both sides of 64, and one byte more than 32 KiB and 64
    // KiB, so leftover bytes after whole blocks are exercised.
    const unsigned lengths[] = {0, 1, 63, 64, 65, 32 * 1024 + 1, 64 * 1024 + 1};
    // Each pair is the destination offset, then the source offset; they differ in most pairs, so
    // aligning one address does not align the other.
    const unsigned offsets[][2] = {{0, 0}, {1, 3}, {7, 0}, {13, 5}};
    // The 64 spare bytes hold the offset and leave a guard zone: the largest case ends at 13 +
    // 65537 = 65550 of 65600 bytes.
    std::vector<unsigned char> src(64 * 1024 + 64), dst(64 * 1024 + 64);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<unsigned char>(i * 131 + 7);
    // The factor is odd, so the pattern runs through 256 different bytes before repeating: 7, 138,
    // 13 and so on. A copy shifted by a few bytes is therefore noticed.
    for (const auto& v : variants)
        for (unsigned n : lengths)
            for (const auto& off : offsets) {
                SCOPED_TRACE(::testing::Message() << v.name << " n=" << n << " dst+" << off[0] << " src+" << off[1]);
                // The whole destination is refilled before each copy, so bytes left by the
                // previous case cannot pass for copied ones and the guard zones start out known.
                std::fill(dst.begin(), dst.end(), 0xEE);
                void* r = v.fn(dst.data() + off[0], src.data() + off[1], n);
                EXPECT_EQ(r, dst.data() + off[0]);
                EXPECT_EQ(memcmp(dst.data() + off[0], src.data() + off[1], n), 0);
                // Bytes before and after the copied range must keep the filler. The assertion
                // stops at the first stray byte instead of reporting thousands.
                for (unsigned i = 0; i < off[0]; ++i)
                    ASSERT_EQ(dst[i], 0xEE);
                for (size_t i = off[0] + n; i < dst.size(); ++i)
                    ASSERT_EQ(dst[i], 0xEE);
            }
}
