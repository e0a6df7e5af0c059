// random generators: Mersenne twisters, a small congruential generator and the v_ family
#pragma once
#include <cstdint>

namespace morva {

// Mersenne twister used throughout the game. Every new word is computed from the
// previous half of the state only, so the output equals the reference generator for
// the first 624 words after seeding and follows this two-half rule afterwards.
class random_mt_t {
public:
    random_mt_t() { seed(4357); }
    explicit random_mt_t(unsigned s) { seed(s); }

    // Fills the state from s with the multiplier 69069 and twists it once.
    void seed(unsigned s);
    uint32_t rand();
    // A float in [0, 1).
    float rand_f();
    // An unsigned below n (the high half of the product of a word and n).
    unsigned rand_u(unsigned n) { return static_cast<unsigned>((static_cast<uint64_t>(rand()) * n) >> 32); }

    static const unsigned state_words = 624;

private:
    uint32_t half_ = 0;
    uint32_t position_ = 0;
    uint32_t twist_[2] = {0, 0x9908B0DFu};
    uint32_t state_[2][state_words];
};

struct randomizer_mt_test_hook;

// Mersenne twister seeded as the reference generator (multiplier 1812433253).
class randomizer_mt_t {
public:
    randomizer_mt_t() { seed(1953781); }
    explicit randomizer_mt_t(unsigned s) { seed(s); }

    void seed(unsigned s);
    unsigned rand_u(unsigned n) { return static_cast<unsigned>((static_cast<uint64_t>(next_word()) * n) >> 32); }

private:
    friend struct randomizer_mt_test_hook;
    uint32_t next_word();

    uint32_t half_ = 0;
    uint32_t position_ = 0;
    uint32_t state_[2][random_mt_t::state_words];
};

// Linear congruential generator with the modulus 139968; its state stays below it.
class randomizer_t {
public:
    explicit randomizer_t(uint32_t seed = 42) : state_(seed % modulus) {}

    // state * 7.14449e-6: a float in [0, 1).
    float rand();
    // state * n / 139968 in unsigned 32-bit arithmetic.
    unsigned rand_u(unsigned n);

    static const uint32_t modulus = 139968;

private:
    void step() { state_ = (state_ * 3877u + 29573u) % modulus; }
    uint32_t state_;
};

// The v_ family runs on the engine's own 15-bit generator (state * 214013 + 2531011,
// bits 16 to 30 of the state), so every platform draws the same sequence.
void v_seed(unsigned seed);
// A float in [0, 1], both ends included.
float v_rand();
// An unsigned below n.
unsigned v_rand_u(unsigned n);
// One normal deviate (polar method).
float v_rand_gauss();
// A normal deviate in a uniformly chosen direction.
void v_rand_gauss_2d(float* x, float* y);

}  // namespace morva
