// radix-2 fast Fourier transforms in one and two dimensions over single-precision complex numbers
#pragma once
#include <cstdint>

namespace morva {

template <typename T>
struct complex_t {
    T re;
    T im;
};

// Entry b is the byte b with its eight bits in reverse order.
extern const uint8_t bit_reversed_values[256];

// Bit 0 set: twiddle factors e^(+iθ) (the inverse direction); clear: e^(−iθ), the usual
// forward transform. Bit 1: the result is scaled by 1/N.
enum fft_method_t : unsigned {
    FFT_FORWARD = 0,
    FFT_POSITIVE_EXPONENT = 1,
    FFT_SCALE = 2,
    FFT_INVERSE = FFT_POSITIVE_EXPONENT | FFT_SCALE,
};

inline fft_method_t operator|(fft_method_t a, fft_method_t b)
{
    return static_cast<fft_method_t>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Transforms the 2^log2_n elements in place (log2_n below 32).
void fft1d(complex_t<float>* data, unsigned log2_n, fft_method_t method);
// Transforms a row-major array of 2^log2_rows rows of 2^log2_columns elements in place:
// every row, then every column. The twiddle tables and the column buffer live on the
// heap; when they cannot be had the data is left unchanged and an error is reported.
void fft2d(complex_t<float>* data, unsigned log2_rows, unsigned log2_columns, fft_method_t method);

}  // namespace morva
