// radix-2 decimation-in-time Fourier transforms with the bit-reversal table
#include "mvcore/math/fft.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "mvcore/messages.h"

namespace morva {

namespace {

using cfloat = complex_t<float>;

// Both transforms rest on transform, which reorders the data by bit-reversed index and then merges
// blocks of doubling length in place. fft1d has it compute each twiddle as needed; fft2d prepares
// one table per dimension, runs the rows where they lie and takes each column through a contiguous
// buffer. The method's bits choose the sign of the exponent and whether one scaling pass follows
// at the end. The index reversal reads bit_reversed_values, which is itself generated by
// reverse_byte.
constexpr float TWO_PI = 6.2831855f;

// Bit i moves to bit 7 − i, so 0x06 becomes 0x60.
constexpr uint8_t reverse_byte(unsigned b)
{
    unsigned r = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= 0x80u >> i;
    return static_cast<uint8_t>(r);
}

uint32_t reverse32(uint32_t i)
{
    // Reversing the bits of each byte and also the order of the bytes reverses the whole word: 1
    // becomes 0x80000000.
    return (uint32_t(bit_reversed_values[i & 0xFF]) << 24) | (uint32_t(bit_reversed_values[(i >> 8) & 0xFF]) << 16) |
           (uint32_t(bit_reversed_values[(i >> 16) & 0xFF]) << 8) | uint32_t(bit_reversed_values[i >> 24]);
}

// The twiddle factor of step k in a stage of half-length m.
cfloat twiddle(size_t k, size_t m, float sign)
{
    // The angle is 2πk / 2m, as 2m is the block length after the merge: k = 1, m = 2 gives a
    // quarter turn.
    float theta = static_cast<float>(k) * TWO_PI / static_cast<float>(2 * m);
    return cfloat{std::cos(theta), sign * std::sin(theta)};
}

// Bit-reversal permutation, then the butterflies. Twiddles come from the table when one
// is given (in stage order), else they are computed from their angles.
void transform(cfloat* data, unsigned log2_n, const cfloat* table, float sign)
{
    size_t n = size_t(1) << log2_n;
    // Leaving early for a single element also avoids the shift by 32 below, which is undefined for
    // a 32-bit value.
    if (n < 2)
        return;
    // Indices 0 and n − 1 are their own reversals and are skipped. For n = 8 the exchanges are 1
    // with 4 and 3 with 6.
    for (size_t i = 1; i + 1 < n; ++i) {
        size_t j = reverse32(static_cast<uint32_t>(i)) >> (32 - log2_n);
        // Each pair comes up twice; without this test the second visit would undo the first.
        if (i < j) {
            cfloat t = data[i];
            data[i] = data[j];
            data[j] = t;
        }
    }
    // m is the length of the finished blocks; each pass joins pairs of them into blocks of 2m.
    for (size_t m = 1; m < n; m *= 2) {
        for (size_t k = 0; k < m; ++k) {
            // The pointer moves once per k, so a full run reads 1 + 2 + 4 + … = n − 1 entries in
            // the order fill_table wrote them. With a table sign is ignored, so the table must
            // have been filled with the wanted sign.
            cfloat w = table ? *table++ : twiddle(k, m, sign);
            for (size_t j = k; j < n; j += 2 * m) {
                cfloat& a = data[j];
                cfloat& b = data[j + m];
                // The product is taken before b is overwritten, and b is written before a because
                // it still needs the old a.
                cfloat t{w.re * b.re - w.im * b.im, w.re * b.im + w.im * b.re};
                b = cfloat{a.re - t.re, a.im - t.im};
                a = cfloat{a.re + t.re, a.im + t.im};
            }
        }
    }
}

void scale(cfloat* data, size_t count, float k)
{
    for (size_t i = 0; i < count; ++i) {
        data[i].re *= k;
        data[i].im *= k;
    }
}

// n − 1 twiddles for a transform of length n, in the order the butterflies read them.
void fill_table(cfloat* table, size_t n, float sign)
{
    for (size_t m = 1; m < n; m *= 2)
        for (size_t k = 0; k < m; ++k)
            *table++ = twiddle(k, m, sign);
}

}  // namespace

// R2 covers four consecutive bytes, R8 eight and R32 thirty-two, so the eight R32 uses fill
// entries 0 to 255 in order.
const uint8_t bit_reversed_values[256] = {
#define R2(n) reverse_byte(n), reverse_byte(n + 1), reverse_byte(n + 2), reverse_byte(n + 3)
#define R8(n) R2(n), R2(n + 4)
#define R32(n) R8(n), R8(n + 8), R8(n + 16), R8(n + 24)
    R32(0), R32(32), R32(64), R32(96), R32(128), R32(160), R32(192), R32(224),
#undef R32
#undef R8
#undef R2
};

void fft1d(complex_t<float>* data, unsigned log2_n, fft_method_t method)
{
    float sign = (method & FFT_POSITIVE_EXPONENT) ? 1.0f : -1.0f;
    transform(data, log2_n, nullptr, sign);
    if (method & FFT_SCALE) {
        size_t n = size_t(1) << log2_n;
        // Neither direction scales by itself, so FFT_FORWARD followed by FFT_INVERSE returns the
        // input up to rounding.
        scale(data, n, 1.0f / static_cast<float>(n));
    }
}

void fft2d(complex_t<float>* data, unsigned log2_rows, unsigned log2_columns, fft_method_t method)
{
    float sign = (method & FFT_POSITIVE_EXPONENT) ? 1.0f : -1.0f;
    size_t rows = size_t(1) << log2_rows, columns = size_t(1) << log2_columns;

    // Everything is allocated before the data is touched, so a failure changes nothing.
    cfloat* row_table = columns > 1 ? new (std::nothrow) cfloat[columns - 1] : nullptr;
    cfloat* column_table = rows > 1 ? new (std::nothrow) cfloat[rows - 1] : nullptr;
    cfloat* column = rows > 1 ? new (std::nothrow) cfloat[rows] : nullptr;
    // A null pointer means failure only where a buffer was requested; a dimension of length 1
    // needs none and its pass is skipped.
    if ((columns > 1 && !row_table) || (rows > 1 && (!column_table || !column))) {
        error("[fft] no memory for a %zu x %zu transform", rows, columns);
        delete[] row_table;
        delete[] column_table;
        delete[] column;
        return;
    }

    if (columns > 1) {
        fill_table(row_table, columns, sign);
        for (size_t r = 0; r < rows; ++r)
            transform(data + r * columns, log2_columns, row_table, sign);
    }
    if (rows > 1) {
        fill_table(column_table, rows, sign);
        for (size_t c = 0; c < columns; ++c) {
            // transform works on adjacent elements, while those of a column lie columns apart,
            // hence the copy out and back.
            for (size_t r = 0; r < rows; ++r)
                column[r] = data[r * columns + c];
            transform(column, log2_rows, column_table, sign);
            for (size_t r = 0; r < rows; ++r)
                data[r * columns + c] = column[r];
        }
    }
    // One pass covers both dimensions: a 4 × 8 array is scaled by 1/32.
    if (method & FFT_SCALE)
        scale(data, rows * columns, 1.0f / static_cast<float>(rows * columns));

    delete[] row_table;
    delete[] column_table;
    delete[] column;
}

}  // namespace morva
