// Mersenne twisters: seeding, the two-half state update and tempering
#include "mvcore/random/random.h"

#include "mvcore/random/random_detail.h"

namespace morva {

namespace {

const unsigned N = random_mt_t::state_words;
const unsigned M = 397;
const uint32_t upper_mask = 0x80000000u;
const uint32_t lower_mask = 0x7FFFFFFFu;
const uint32_t twist_constant = 0x9908B0DFu;

// One in-place twist pass over freshly seeded words, as the reference generator does.
void twist_in_place(uint32_t* mt)
{
    for (unsigned p = 0; p < N; ++p) {
        const uint32_t y = (mt[p] & upper_mask) | (mt[(p + 1) % N] & lower_mask);
        mt[p] = mt[(p + M) % N] ^ (y >> 1) ^ ((y & 1) ? twist_constant : 0);
    }
}

uint32_t temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// Hands out the active half's word at the position and computes the next half's word
// there from the active half alone; swaps halves after the last position.
uint32_t two_half_step(uint32_t (&state)[2][N], uint32_t& half, uint32_t& position, const uint32_t* twist)
{
    const uint32_t* active = state[half];
    uint32_t* next = state[half ^ 1];
    const unsigned p = position;
    const uint32_t y = (active[p] & upper_mask) | (active[(p + 1) % N] & lower_mask);
    next[p] = active[(p + M) % N] ^ (y >> 1) ^ twist[y & 1];
    const uint32_t out = temper(active[p]);
    if (++position == N) {
        position = 0;
        half ^= 1;
    }
    return out;
}

const uint32_t builtin_twist[2] = {0, twist_constant};

}  // namespace

float random_unit_float(uint32_t r)
{
    if (r != 0)
        --r;
    const float f = static_cast<float>(r) * 2.3283064365386963e-10f;
    // Words near 2^32 would round up to 1.0 in single precision; the result stays below 1.
    return f < 1.0f ? f : 0.99999994f;
}

void random_mt_t::seed(unsigned s)
{
    uint32_t* mt = state_[0];
    mt[0] = s;
    for (unsigned i = 1; i < N; ++i)
        mt[i] = mt[i - 1] * 69069u;
    twist_in_place(mt);
    half_ = 0;
    position_ = 0;
}

uint32_t random_mt_t::rand()
{
    return two_half_step(state_, half_, position_, twist_);
}

float random_mt_t::rand_f()
{
    return random_unit_float(rand());
}

void randomizer_mt_t::seed(unsigned s)
{
    uint32_t* mt = state_[0];
    mt[0] = s;
    for (unsigned i = 1; i < N; ++i)
        mt[i] = (mt[i - 1] ^ (mt[i - 1] >> 30)) * 1812433253u + i;
    twist_in_place(mt);
    half_ = 0;
    position_ = 0;
}

uint32_t randomizer_mt_t::next_word()
{
    return two_half_step(state_, half_, position_, builtin_twist);
}

}  // namespace morva
