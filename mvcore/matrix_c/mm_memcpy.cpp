// block copies: the plain word copy and the SSE copy with non-temporal stores
#include "mvcore/matrix_c/matrix_kernels_impl.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace morva::kernels {

namespace {

// n/4 four-byte words, then the remaining bytes.
inline void copy_words_and_bytes(unsigned char* d, const unsigned char* s, unsigned n)
{
    unsigned words = n / 4;
    for (; words != 0; --words, d += 4, s += 4) {
        uint32_t w;
        memcpy(&w, s, 4);
        memcpy(d, &w, 4);
    }
    for (n %= 4; n != 0; --n)
        *d++ = *s++;
}

}  // namespace

void* plain_memcpy(void* dst, const void* src, unsigned n)
{
    copy_words_and_bytes(static_cast<unsigned char*>(dst), static_cast<const unsigned char*>(src), n);
    return dst;
}

#if defined(__SSE2__)
// The destination is aligned to 16 bytes by single bytes, then whole 64-byte blocks go
// through four 16-byte loads and four non-temporal stores so large copies leave the
// cache alone; the source is prefetched 320 bytes ahead.
void* sse_memcpy(void* dst, const void* src, unsigned n)
{
    auto* d = static_cast<unsigned char*>(dst);
    auto* s = static_cast<const unsigned char*>(src);
    for (unsigned off = 0; off < 320; off += 64)
        _mm_prefetch(reinterpret_cast<const char*>(s) + off, _MM_HINT_NTA);
    if (n < 64) {
        copy_words_and_bytes(d, s, n);
        return dst;
    }
    unsigned lead = static_cast<unsigned>((16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15);
    n -= lead;
    for (; lead != 0; --lead)
        *d++ = *s++;
    const bool src_aligned = (reinterpret_cast<uintptr_t>(s) & 15) == 0;
    for (unsigned blocks = n / 64; blocks != 0; --blocks, d += 64, s += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(s) + 320, _MM_HINT_NTA);
        const __m128i* sp = reinterpret_cast<const __m128i*>(s);
        __m128i r0, r1, r2, r3;
        if (src_aligned) {
            r0 = _mm_load_si128(sp);
            r1 = _mm_load_si128(sp + 1);
            r2 = _mm_load_si128(sp + 2);
            r3 = _mm_load_si128(sp + 3);
        } else {
            r0 = _mm_loadu_si128(sp);
            r1 = _mm_loadu_si128(sp + 1);
            r2 = _mm_loadu_si128(sp + 2);
            r3 = _mm_loadu_si128(sp + 3);
        }
        __m128i* dp = reinterpret_cast<__m128i*>(d);
        _mm_stream_si128(dp, r0);
        _mm_stream_si128(dp + 1, r1);
        _mm_stream_si128(dp + 2, r2);
        _mm_stream_si128(dp + 3, r3);
    }
    _mm_sfence();
    copy_words_and_bytes(d, s, n % 64);
    return dst;
}
#endif

}  // namespace morva::kernels
