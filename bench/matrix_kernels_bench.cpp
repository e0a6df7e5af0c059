// matrix kernels and block copies: plain against processor-tuned forms
#include "mvcore/matrix_c/matrix_kernels_impl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace morva;

namespace {

// Fills the sixteen elements with sin(seed), sin(seed + 1) and so on, so two seeds give two dense
// matrices with every value within -1 and 1.
kernels::mat4 sample(float seed)
{
    kernels::mat4 m;
    for (unsigned i = 0; i < 16; ++i)
        m.m[i] = std::sin(seed + static_cast<float>(i));
    return m;
}

void product(benchmark::State& state, mult_matrix_matrix_fn_t fn)
{
    kernels::mat4 a = sample(0.5f), b = sample(1.5f), out;
    for (auto _ : state) {
        // The result goes to a third matrix and the operands stay as they were, so each iteration
        // repeats the same product.
        fn(&out, &a, &b);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void copy(benchmark::State& state, mm_memcpy_fn_t fn)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    std::vector<unsigned char> src(n + 16, 1), dst(n + 16);
    for (auto _ : state) {
        // The offsets 1 and 3 put source and destination out of step with each other by two bytes.
        // The furthest byte read is n + 2 and the furthest written is n, both inside the 16 spare
        // bytes.
        fn(dst.data() + 1, src.data() + 3, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void points(benchmark::State& state)
{
    std::vector<kernels::vec3> v(4096, kernels::vec3(1, 2, 3));
    const kernels::mat4 m = sample(0.2f);
    for (auto _ : state) {
        // Works in place: each pass transforms the points the previous pass left.
        kernels::plain_mult_point_fast(v.data(), v.data(), &m, 4096, sizeof(kernels::vec3), sizeof(kernels::vec3));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}

}  // namespace

BENCHMARK_CAPTURE(product, plain_ro, kernels::plain_mult_matrix_ro);
BENCHMARK_CAPTURE(product, plain_lo, kernels::plain_mult_matrix_lo);
BENCHMARK_CAPTURE(copy, plain, kernels::plain_memcpy)->Arg(64)->Arg(4096)->Arg(1 << 20);
#if defined(MORVA_HAVE_SSE_KERNELS)
BENCHMARK_CAPTURE(product, sse, kernels::sse_mult_matrix);
BENCHMARK_CAPTURE(copy, sse, kernels::sse_memcpy)->Arg(64)->Arg(4096)->Arg(1 << 20);
#endif
BENCHMARK(points);

BENCHMARK_MAIN();
