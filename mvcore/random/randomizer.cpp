// small generators: the 139968 congruential generator and the engine's 15-bit v_ family
#include "mvcore/random/random.h"

#include <cmath>

namespace morva {

float randomizer_t::rand()
{
    step();
    return static_cast<float>(state_) * 7.14449e-6f;
}

unsigned randomizer_t::rand_u(unsigned n)
{
    step();
    return state_ * n / modulus;
}

namespace {

// The classic 15-bit congruential generator; starts as if seeded with 1.
uint32_t v_state = 1;

unsigned v_next()
{
    v_state = v_state * 214013u + 2531011u;
    return (v_state >> 16) & 0x7FFF;
}

}  // namespace

void v_seed(unsigned seed)
{
    v_state = seed;
}

float v_rand()
{
    return static_cast<float>(v_next()) * 3.051851e-5f;
}

unsigned v_rand_u(unsigned n)
{
    return static_cast<unsigned>((static_cast<uint64_t>(v_next()) * n) >> 15);
}

float v_rand_gauss()
{
    float u, s;
    do {
        u = static_cast<float>(v_next()) * 6.103702e-5f - 1.0f;
        const float v = static_cast<float>(v_next()) * 6.103702e-5f - 1.0f;
        s = u * u + v * v;
    } while (s >= 1.0f || s == 0.0f);
    return u * std::sqrt(-2.0f * std::log(s) / s);
}

void v_rand_gauss_2d(float* x, float* y)
{
    const float angle = static_cast<float>(v_next()) * 0.00019175345f;
    const float r = v_rand_gauss();
    *x = std::cos(angle) * r;
    *y = std::sin(angle) * r;
}

}  // namespace morva
