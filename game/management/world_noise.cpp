// world noise: the integer value noise, its smoothing, interpolation and octaves, and the two shared tables
#include "game/management/world_noise.h"

#include <cmath>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

// Between calls to acquire and release both pointers are set or both are null.
float* world_noise_a = nullptr;
float* world_noise_b = nullptr;

namespace {

constexpr unsigned TABLE_ENTRIES = WORLD_NOISE_SIDE * WORLD_NOISE_SIDE;
constexpr float PI_F = 3.1415927f;
constexpr unsigned OCTAVES = 3;
constexpr float PERSISTENCE = 0.25f;

uint32_t holders = 0;

float lerp(float a, float b, float t)
{
    return a * (1.0f - t) + b * t;
}

// Maps 0, 0.5 and 1 to themselves with a flat slope at both ends, so neighbouring cells meet
// without a crease.
float ease(float fraction)
{
    return (1.0f - std::cos(fraction * PI_F)) * 0.5f;
}

// A table filled row by row with fractal_noise(i * row_scale, j * column_scale); null
// when host memory runs out.
float* build_table(float row_scale, float column_scale)
{
    float* table = static_cast<float*>(mem_sys_alloc(TABLE_ENTRIES * sizeof(float)));
    if (!table) {
        error("Out of memory for a world noise table.");
        return nullptr;
    }
    for (unsigned i = 0; i < WORLD_NOISE_SIDE; ++i)
        for (unsigned j = 0; j < WORLD_NOISE_SIDE; ++j)
            table[i * WORLD_NOISE_SIDE + j] = fractal_noise(float(i) * row_scale, float(j) * column_scale);
    return table;
}

void free_tables()
{
    if (world_noise_a)
        mem_sys_free(world_noise_a);
    if (world_noise_b)
        mem_sys_free(world_noise_b);
    world_noise_a = nullptr;
    world_noise_b = nullptr;
}

}  // namespace

float integer_noise(uint32_t k)
{
    // Unsigned throughout: the recipe relies on wrap-around, which signed numbers lack.
    k = k ^ (k << 13);
    // The mask keeps 31 bits, and dividing by 2^30 spreads them over 0 to 2. For k = 0, v is
    // 1376312589, about 1.2818 once scaled, so the result is about -0.2818.
    const uint32_t v = (k * (k * k * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return 1.0f - float(v) * (1.0f / 1073741824.0f);
}

float smoothed_noise(int32_t x, int32_t y)
{
    // Folds the grid point into one number in which a step in y counts 57, so (57, 0) and (0, 1)
    // share their noise.
    const uint32_t n = uint32_t(x) + 57u * uint32_t(y);
    const float corners = integer_noise(n - 58) + integer_noise(n - 56) + integer_noise(n + 56) + integer_noise(n + 58);
    const float sides = integer_noise(n - 1) + integer_noise(n + 1) + integer_noise(n - 57) + integer_noise(n + 57);
    // The weights add up to 1 (1/4 + 4/16 + 4/8), so smoothing does not widen the range.
    return integer_noise(n) / 4.0f + corners / 16.0f + sides / 8.0f;
}

float interpolated_noise(float x, float y)
{
    // The cast cuts toward zero, which leaves a fraction from 0 to below 1 for the non-negative
    // inputs the tables use.
    const int32_t x0 = int32_t(x);
    const int32_t y0 = int32_t(y);
    const float tx = ease(x - float(x0));
    const float ty = ease(y - float(y0));
    const float top = lerp(smoothed_noise(x0, y0), smoothed_noise(x0 + 1, y0), tx);
    const float bottom = lerp(smoothed_noise(x0, y0 + 1), smoothed_noise(x0 + 1, y0 + 1), tx);
    return lerp(top, bottom, ty);
}

float fractal_noise(float x, float y)
{
    float sum = 0.0f;
    float frequency = 1.0f;
    float amplitude = 1.0f;
    for (unsigned octave = 0; octave < OCTAVES; ++octave) {
        // The weights are 1, 1/4 and 1/16, so the sum stays within about 1.3125 of zero.
        sum += interpolated_noise(x * frequency, y * frequency) * amplitude;
        frequency *= 2.0f;
        amplitude *= PERSISTENCE;
    }
    return sum;
}

void noise_tables_acquire()
{
    // Counted even when the build below fails, so that call needs its release too; the next
    // acquire tries again, because the test looks at the pointers.
    ++holders;
    if (world_noise_a && world_noise_b)
        return;
    free_tables();
    world_noise_a = build_table(1.0f, 0.5f);
    world_noise_b = world_noise_a ? build_table(0.5f, 0.5f) : nullptr;
    // Readers check the pointers; a half-built pair is no pair.
    if (!world_noise_b)
        free_tables();
}

void noise_tables_release()
{
    // A release without a holder is ignored; otherwise the unsigned count would wrap round.
    if (holders == 0)
        return;
    if (--holders == 0)
        free_tables();
}

uint32_t noise_tables_holders()
{
    return holders;
}

}  // namespace morva
