// random generators and checksums: check values, reference sequences and ranges
#include "mvcore/checksum/checksum.h"
#include "mvcore/random/random.h"
#include "mvcore/random/random_detail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace morva {

// Reaches the private word generator of randomizer_mt_t.
struct randomizer_mt_test_hook {
    // Compares checksums with known check values, and generators with a reference sequence or
    // their expected ranges. The checksum objects carry their state between calls, so input may
    // come in pieces. The short CRCs rely on an initializer object, which their fixture constructs
    // once before the first of its tests. This hook is how the tests reach the raw words of
    // randomizer_mt_t.
    static uint32_t word(randomizer_mt_t& r) { return r.next_word(); }
};

}  // namespace morva

namespace {

using namespace morva;

const char check_input[] = "123456789";

class short_crc_tests : public ::testing::Test {
protected:
    // A function-local static is built on the first call and kept until the process ends, so later
    // tests find it ready.
    static void SetUpTestSuite() { static crc_initializer_t tables; }
};

TEST(crc32_tests, check_value_in_one_and_two_calls)
{
    EXPECT_EQ(crc32(check_input, 9), 0xCBF43926u);
    crc32_t c;
    c.compute("1234", 4);
    c.compute("56789", 5);
    EXPECT_EQ(c.crc, 0xCBF43926u);
    crc32_t empty;
    // A null pointer is ignored even with a length of 5, as is a length of 0, and the checksum
    // stays 0.
    empty.compute(nullptr, 5);
    empty.compute(check_input, 0);
    EXPECT_EQ(empty.crc, 0u);
}

TEST(adler32_tests, known_values_and_long_input)
{
    adler32_t a;
    a.compute("Wikipedia", 9);
    // The low sum starts at 1: the nine letters add up to 919, giving 920 = 0x398 in the lower
    // half.
    EXPECT_EQ(a.value(), 0x11E60398u);

    // A long run of 0xFF bytes exercises the block reduction against a plain modulo sum.
    std::string data(100000, '\xFF');
    adler32_t b;
    // The sums must carry over from one call to the next.
    b.compute(data.data(), 40000);
    b.compute(data.data() + 40000, 60000);
    uint32_t lo = 1, hi = 0;
    for (unsigned char ch : data) {
        lo = (lo + ch) % 65521;
        hi = (hi + lo) % 65521;
    }
    EXPECT_EQ(b.low_sum, lo);
    EXPECT_EQ(b.high_sum, hi);
}

TEST_F(short_crc_tests, check_values_of_123456789)
{
    EXPECT_EQ(crc16(check_input, 9), 0x31C3u);   // CRC-16/XMODEM
    EXPECT_EQ(crc8(check_input, 9), 0xF4u);      // CRC-8/SMBUS
    EXPECT_EQ(crc12(check_input, 9), 0xF5Bu);    // CRC-12/DECT
    EXPECT_EQ(crc10(check_input, 9), 0x199u);    // CRC-10/ATM
    EXPECT_LE(crc14(check_input, 9), 0x3FFFu);
    EXPECT_LE(crc6(check_input, 9), 0x3Fu);
    EXPECT_EQ(crc16(check_input, 0), 0u);
}

TEST_F(short_crc_tests, crc4_sees_only_the_low_nibble)
{
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned char x = static_cast<unsigned char>(b);
        // Keeps the low nibble and replaces the high one by A, so 0x3C is compared with 0xAC.
        const unsigned char y = static_cast<unsigned char>((b & 0x0F) | 0xA0);
        EXPECT_EQ(crc4(&x, 1), crc4(&y, 1)) << b;
    }
    const unsigned char low[] = {0x01, 0x02}, high[] = {0xF1, 0x32};
    EXPECT_EQ(crc4(low, 2), crc4(high, 2));
}

TEST(random_tests, randomizer_mt_matches_mt19937_for_624_words)
{
    randomizer_mt_t r(5489);
    std::mt19937 reference(5489);
    // 624 is the state size of mt19937, so this covers the first full block of output.
    for (int i = 0; i < 624; ++i)
        ASSERT_EQ(randomizer_mt_test_hook::word(r), reference()) << "word " << i;
}

TEST(random_tests, random_mt_repeats_for_one_seed_and_stays_in_range)
{
    random_mt_t a(77), b(77);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(a.rand(), b.rand());
    random_mt_t c;
    for (int i = 0; i < 2000; ++i) {
        // The bound is exclusive, so a bound of 1 leaves 0 alone.
        ASSERT_EQ(c.rand_u(1), 0u);
        const float f = c.rand_f();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(random_tests, unit_float_never_reaches_one)
{
    EXPECT_EQ(random_unit_float(0), 0.0f);
    EXPECT_EQ(random_unit_float(1), 0.0f);
    // Converted to float directly, both values would round up to 2^32 and give 1.0: floats just
    // below 2^32 are 256 apart, and 0xFFFFFF80 lies halfway and ties upwards.
    EXPECT_LT(random_unit_float(0xFFFFFFFFu), 1.0f);
    EXPECT_LT(random_unit_float(0xFFFFFF80u), 1.0f);
}

TEST(random_tests, randomizer_state_stays_below_its_modulus)
{
    randomizer_t r;
    for (int i = 0; i < 1000; ++i) {
        const float f = r.rand();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        ASSERT_LT(r.rand_u(100), 100u);
    }
}

TEST(random_tests, v_family_ranges_and_seeding)
{
    v_seed(1);
    const unsigned first = v_rand_u(32768);
    EXPECT_EQ(first, 41u);  // the classic 15-bit generator's first value for seed 1
    v_seed(12345);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        const float f = v_rand();
        lo = std::min(lo, f);
        hi = std::max(hi, f);
        ASSERT_LT(v_rand_u(7), 7u);
    }
    EXPECT_GE(lo, 0.0f);
    // Here 1.0 itself is allowed, unlike with rand_f. The next check makes sure the draws come
    // near the top of the range.
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi, 0.999f);
    v_seed(3);
    float x, y;
    v_rand_gauss_2d(&x, &y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

}  // namespace
