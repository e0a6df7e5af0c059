// cubic curves and the Fourier transforms
#include <cmath>
#include <vector>

#include "mvcore/alloc_hooks.h"
#include "mvcore/math/curves.h"
#include "mvcore/math/fft.h"
#include "tests/mvcore/math/math_test_util.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;
using morva_test::near_vec;

namespace {

using cfloat = complex_t<float>;

TEST(curves, smooth_curve_ends_and_straight_segments)
{
    const vec3 start(1, 2, 3), end(11, 2, 3);
    vec3 pos, tan;
    // The end offset gives the direction of travel at the end, so the second control point is end
    // minus offset, (11, 2, 7). That is why the tangent at t = 1 is −z.
    smooth_curve(start, vec3(0, 0, 4), end, vec3(0, 0, -4), 0, &pos, &tan);
    EXPECT_TRUE(near_vec(pos, start));
    EXPECT_TRUE(near_vec(tan, vec3(0, 0, 1)));
    smooth_curve(start, vec3(0, 0, 4), end, vec3(0, 0, -4), 1, &pos, &tan);
    EXPECT_TRUE(near_vec(pos, end));
    EXPECT_TRUE(near_vec(tan, vec3(0, 0, -1)));

    // Zero offsets: the straight segment, travelling from start to end; where the
    // derivative vanishes at the ends the tangent is the chord's direction.
    for (float t : {0.0f, 0.3f, 1.0f}) {
        // x is left unchecked because it isn't linear in t: with the control points on the ends, t
        // = 0.3 gives 3 · 0.09 − 2 · 0.027 = 0.216 of the way, x = 3.16.
        smooth_curve(start, vec3(0, 0, 0), end, vec3(0, 0, 0), t, &pos, &tan);
        EXPECT_NEAR(pos.y, 2, 1e-6f);
        EXPECT_NEAR(pos.z, 3, 1e-6f);
        EXPECT_TRUE(near_vec(tan, vec3(1, 0, 0))) << t;
    }
    // With both ends in one place there is no chord to fall back on, so the tangent is exactly
    // zero and not the result of a division by zero.
    smooth_curve(start, vec3(0, 0, 0), start, vec3(0, 0, 0), 0, &pos, &tan);
    EXPECT_EQ(tan, vec3(0, 0, 0));
    // The tangent pointer may be null. At t = 0.5 the curve is halfway along: 1 + 10 / 2 = 6.
    smooth_curve(start, vec3(0, 0, 0), end, vec3(0, 0, 0), 0.5f, &pos, nullptr);
    EXPECT_TRUE(near_vec(pos, vec3(6, 2, 3)));

    vec3 b;
    // The weights at 0.5 are 1/8, 3/8, 3/8 and 1/8, so x = 9/8 + 3/8 = 1.5 and y = 9/8 + 9/8 =
    // 2.25.
    bezier_curve(&b, vec3(0, 0, 0), vec3(0, 3, 0), vec3(3, 3, 0), vec3(3, 0, 0), 0.5f);
    EXPECT_TRUE(near_vec(b, vec3(1.5f, 2.25f, 0)));
}

TEST(curves, planar_curvature_of_a_quarter_circle)
{
    // Offsets of 0.5523 times the radius make a cubic follow a quarter circle closely. A true
    // circle of radius 10 has curvature 0.1. The cubic has about 0.0994 in the middle, and the
    // tolerance is tight enough to tell the two apart.
    const vec3 s(10, 0, 0), so(0, 0, 5.523f), e(0, 0, 10), eo(-5.523f, 0, 0);
    EXPECT_NEAR(smooth_curve_planar_curvature(s, so, e, eo, 0.5f), 0.0994f, 5e-4f);
    // Only the end points are shifted, because the offsets are relative to them. The y shift of 7
    // must not matter either.
    const vec3 shift(100, 7, -40);
    EXPECT_NEAR(smooth_curve_planar_curvature(s + shift, so, e + shift, eo, 0.5f),
                smooth_curve_planar_curvature(s, so, e, eo, 0.5f), 1e-5f);
    // Ends and control points all lie on the line x = z, so the curvature is exactly 0.
    EXPECT_EQ(smooth_curve_planar_curvature(vec3(0, 0, 0), vec3(1, 0, 1), vec3(3, 0, 3), vec3(1, 0, 1), 0.4f), 0.0f);
    // Turning the other way flips the sign.
    EXPECT_LT(smooth_curve_planar_curvature(e, vec3(5.523f, 0, 0), s, vec3(0, 0, -5.523f), 0.5f), -0.09f);
}

// c0 and c3 only shape the tangents; the curve itself runs between the inner points. The plain
// derivative at c2 would be (c3 − c1) / 2 = (1, 0.5, 0), about 1.12 long, so a length of 1 shows
// that tan is normalised.
TEST(curves, catmull_rom_runs_from_c1_to_c2)
{
    const vec3 c0(-1, 0, 0), c1(0, 0, 0), c2(1, 1, 0), c3(2, 1, 0);
    vec3 pos, tan;
    cr_curve(c0, c1, c2, c3, 0, &pos, &tan);
    EXPECT_TRUE(near_vec(pos, c1));
    cr_curve(c0, c1, c2, c3, 1, &pos, &tan);
    EXPECT_TRUE(near_vec(pos, c2));
    EXPECT_NEAR(tan.length(), 1.0f, 1e-6f);
}

// A repeatable signal without symmetry, its real and imaginary parts built differently, so that
// swapped parts or misplaced elements show up in a comparison.
std::vector<cfloat> sample_signal(size_t n)
{
    std::vector<cfloat> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = cfloat{std::sin(0.7f * float(i)) + 0.25f * float(i % 3), std::cos(1.3f * float(i))};
    return v;
}

void expect_near(const std::vector<cfloat>& a, const std::vector<cfloat>& b, float tol)
{
    // ASSERT leaves only this helper, not the calling test, but it keeps the loop from reading
    // past the shorter vector. A tol of 0 demands equal values.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].re, b[i].re, tol) << i;
        EXPECT_NEAR(a[i].im, b[i].im, tol) << i;
    }
}

// The table reverses the eight bits of its index: 1 is 00000001 and becomes 10000000 = 128.
TEST(fft, bit_reversal_table)
{
    EXPECT_EQ(bit_reversed_values[0], 0);
    EXPECT_EQ(bit_reversed_values[1], 128);
    EXPECT_EQ(bit_reversed_values[2], 64);
    EXPECT_EQ(bit_reversed_values[0x0F], 0xF0);
    EXPECT_EQ(bit_reversed_values[255], 255);
}

TEST(fft, round_trip_and_impulse)
{
    // Lengths 1, 2, 8 and 64. With log2_n = 0 there is a single element, which must come back
    // unchanged.
    for (unsigned log2_n : {0u, 1u, 3u, 6u}) {
        const std::vector<cfloat> original = sample_signal(size_t(1) << log2_n);
        std::vector<cfloat> v = original;
        fft1d(v.data(), log2_n, FFT_FORWARD);
        // The forward pass does not scale, so the way back must divide by the length. Without
        // FFT_SCALE the 8-element signal would return eight times too large.
        fft1d(v.data(), log2_n, FFT_POSITIVE_EXPONENT | FFT_SCALE);
        expect_near(v, original, 1e-5f);
    }
    std::vector<cfloat> impulse(16, cfloat{0, 0});
    impulse[0].re = 1;
    fft1d(impulse.data(), 4, FFT_FORWARD);
    // An impulse at index 0 is multiplied by 1 in each bin, so the result is exact and the
    // tolerance can be 0.
    expect_near(impulse, std::vector<cfloat>(16, cfloat{1, 0}), 0);

    // A pure tone lands in its one bin: e^(2πi·3k/8) → 8 at bin 3 for the forward sign.
    std::vector<cfloat> tone(8);
    for (int k = 0; k < 8; ++k)
        tone[k] = cfloat{std::cos(2 * 3.14159265f * 3 * k / 8), std::sin(2 * 3.14159265f * 3 * k / 8)};
    fft1d(tone.data(), 3, FFT_FORWARD);
    // Eight values of length 1 add up in phase in bin 3 and cancel in the others. With the
    // opposite exponent sign the peak would be in bin 8 − 3 = 5.
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(std::hypot(tone[k].re, tone[k].im), k == 3 ? 8.0f : 0.0f, 1e-4f) << k;
}

TEST(fft, two_dimensional)
{
    // One row: the same as the one-dimensional transform.
    std::vector<cfloat> row = sample_signal(16), flat = row;
    // The first size argument is the log2 of the row count and the second that of the column
    // count, so 0, 4 is one row of 16 and 3, 0 below is one column of 8.
    fft2d(row.data(), 0, 4, FFT_FORWARD);
    fft1d(flat.data(), 4, FFT_FORWARD);
    expect_near(row, flat, 1e-5f);
    // One column as well.
    std::vector<cfloat> column = sample_signal(8), col_flat = column;
    fft2d(column.data(), 3, 0, FFT_FORWARD);
    fft1d(col_flat.data(), 3, FFT_FORWARD);
    expect_near(column, col_flat, 1e-5f);

    const std::vector<cfloat> original = sample_signal(4 * 8);
    std::vector<cfloat> v = original;
    fft2d(v.data(), 2, 3, FFT_FORWARD);
    // The DC term is the sum of everything.
    float sum_re = 0, sum_im = 0;
    for (const cfloat& c : original)
        sum_re += c.re, sum_im += c.im;
    EXPECT_NEAR(v[0].re, sum_re, 1e-4f);
    EXPECT_NEAR(v[0].im, sum_im, 1e-4f);
    // FFT_INVERSE alone restores the signal, so it includes the division by all 4 × 8 = 32
    // elements.
    fft2d(v.data(), 2, 3, FFT_INVERSE);
    expect_near(v, original, 1e-5f);

    cfloat single{3, -2};
    fft2d(&single, 0, 0, FFT_INVERSE);
    EXPECT_EQ(single.re, 3.0f);
    EXPECT_EQ(single.im, -2.0f);
}

// Refuses exactly the block of one 512-element column; everything else is served.
void* refuse_column_buffer(size_t size) { return size == 512 * sizeof(cfloat) ? nullptr : malloc(size); }

TEST(fft, two_dimensional_without_memory_changes_nothing)
{
    // 512 elements match the block size that refuse_column_buffer turns down, and the 9 below is
    // log2 of 512. The three have to change together.
    const std::vector<cfloat> original = sample_signal(512);
    std::vector<cfloat> v = original;
    message_capture_t messages;
    // The hook is global. It is cleared straight after the transform, before the checks, so
    // neither they nor later tests run with the refusing allocator.
    mvcore_system_new_vector = refuse_column_buffer;
    fft2d(v.data(), 9, 0, FFT_FORWARD);
    mvcore_system_new_vector = nullptr;
    EXPECT_TRUE(messages.has("[fft]"));
    // Tolerance 0: a refused buffer must leave the data as it was, not partly transformed.
    expect_near(v, original, 0);
}

}  // namespace
