// processor identification: features from a scripted processor, speed, texts, kernel choice
#include "mvcore/cpu/cpu_info.h"
#include "mvcore/matrix_c/matrix_kernels_impl.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "tests/mvcore/timers/fake_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <map>
#include <string>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// The text is copied into a string of its own, so it remains readable after the handler has
// returned.
struct captured_t {
    message_t::type_t type;
    std::string text;
};

class capture_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t type) override { seen.push_back({type, text.c_str()}); }
    // Matches the type and the entire text, not a part of it, and accepts the message at any place
    // in the log.
    bool has(message_t::type_t type, const std::string& text) const
    {
        for (const auto& m : seen)
            if (m.type == type && m.text == text)
                return true;
        return false;
    }
    std::vector<captured_t> seen;
};

// A scripted processor: cpuid leaves, which extensions the system runs, and how often
// flush-to-zero was asked for.
struct fake_cpu_t {
    // By default the processor can be identified and the system runs both kinds of extension. With
    // no leaves scripted, each query is answered with zeros.
    bool has_cpuid = true;
    std::map<uint32_t, std::array<uint32_t, 4>> leaves;
    bool sse_runs = true;
    bool mmx_runs = true;
    int ftz_calls = 0;
};
// Shared by the whole file because the probe consists of plain functions, which have nowhere else
// to keep state. Tests change it freely, so the fixture resets it before each one.
fake_cpu_t fake;

bool fake_has_cpuid() { return fake.has_cpuid; }
// All four registers are written even for a leaf that is not scripted. Leaf 0x80000000 then
// reports 0, which means that no extended leaves exist.
void fake_cpuid(uint32_t leaf, uint32_t regs[4])
{
    auto it = fake.leaves.find(leaf);
    for (int i = 0; i < 4; ++i)
        regs[i] = it == fake.leaves.end() ? 0 : it->second[i];
}
// Number 0 stands for MMX. Other numbers share sse_runs, so SSE and SSE2 are accepted or refused
// together.
bool fake_extension_runs(int e) { return e == 0 ? fake.mmx_runs : fake.sse_runs; }
void fake_ftz() { ++fake.ftz_calls; }
const cpu_probe_t fake_probe = {fake_has_cpuid, fake_cpuid, fake_extension_runs, fake_ftz};

// Packs four characters in memory order, the way cpuid returns text in a register.
uint32_t word(const char* four)
{
    uint32_t w;
    memcpy(&w, four, 4);
    return w;
}

// Bit positions in EDX of cpuid leaf 1.
constexpr uint32_t EDX_FPU = 1u << 0, EDX_TSC = 1u << 4, EDX_CMOV = 1u << 15, EDX_MMX = 1u << 23,
                   EDX_SSE = 1u << 25, EDX_SSE2 = 1u << 26;

class cpu_identification : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registers are listed as EAX, EBX, ECX, EDX, but the vendor text is read from EBX,
        // EDX, ECX. That is why "ntel" is stored before "ineI". The 1 in EAX is the highest basic
        // leaf.
        fake = fake_cpu_t();
        // GenuineIntel, family 6 model 8, the extended leaves absent.
        fake.leaves[0] = {1, word("Genu"), word("ntel"), word("ineI")};
        // The signature comes to 0x680. The cycle counter bit is left out on purpose, and the test
        // that measures speed adds it.
        fake.leaves[1] = {(6u << 8) | (8u << 4), 0, 0, EDX_FPU | EDX_CMOV | EDX_MMX | EDX_SSE | EDX_SSE2};
        cpu_set_probe(&fake_probe);
    }
    void TearDown() override
    {
        // The probe, the features and the chosen kernels are global, so they are put back here or
        // the next test would run with the scripted processor's choices.
        cpu_set_probe(nullptr);
        cpu_init(false);
        matrix_kernels_set_generic();
        mm_memcpy_set_generic();
    }
    // A clock where every sample advances 1 ms and 2,000,000 cycles: 2000 MHz.
    fake_clock_t clock{{}, 1000, {}, 2000000};
    capture_t log;
};

}  // namespace

TEST(cpu_speed, measured_from_scripted_samples)
{
    // Start tick at 1,000 µs, then three rounds of 20 ms giving 2,000,000, 2,001,000
    // and 1,000 kHz.
    fake_clock_t clock({0, 1000, 21000, 41000, 61000}, 1000, {0, 40000000, 80020000, 80040000}, 0);
    // Each round lasts 20 ms: 40,000,000 cycles give 2,000,000 kHz, 40,020,000 give 2,001,000 and
    // 20,000 give 1,000. The last is below four fifths of the fastest and is dropped; the mean of
    // the others, 2,000,500 kHz, becomes 2000 MHz.
    EXPECT_EQ(cpu_measure_speed(3), 2000u);
}

TEST(cpu_speed, mean_of_the_rounds_above_four_fifths_of_the_fastest)
{
    struct case_t {
        std::vector<unsigned> khz;
        unsigned mhz;
    };
    // Results are cut down to whole MHz, not rounded: 1,999,999 kHz gives 1999. In the second case
    // 800,001 just passes, and its mean with 1,000,000 gives 900.
    const case_t cases[] = {
        {{2000000, 2001000, 1000}, 2000},
        {{1000000, 800000, 800001}, 900},  // 800,000 is the threshold itself: left out
        {{1999999}, 1999},
        {{1337, 1337, 1337}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cpu_speed_from_rounds(c.khz.data(), static_cast<unsigned>(c.khz.size())), c.mhz);
}

TEST_F(cpu_identification, feature_text_of_0xcf)
{
    cpu_init(true);
    // Six bits are set but the text below names five features. The lowest bit comes from
    // identification alone: the test with missing leaves gets 1 and the text "none".
    EXPECT_EQ(cpu_get_features(), 0xCFu);
    EXPECT_EQ(fake.ftz_calls, 1);
    // No cycle counter reported: an error and a speed of 1.
    EXPECT_TRUE(log.has(message_t::ERROR, "[cpu] The CPU has no RDTSC support."));
    EXPECT_EQ(cpu_get_cpu_speed(), 1u);
    EXPECT_STREQ(fptr_get_cpu_vendor(), "GenuineIntel");
    EXPECT_STREQ(fptr_get_cpu_name(), "Pentium III (Coppermine)");
    cpu_display_info();
    EXPECT_TRUE(log.has(message_t::MESSAGE, "[cpu] GenuineIntel [Pentium III (Coppermine)] at ~1MHz."));
    EXPECT_TRUE(log.has(message_t::MESSAGE, "[cpu] Features utilized: fpu cmov mmx sse sse2."));
}

TEST_F(cpu_identification, sse_refused_by_the_system_is_not_used)
{
    // Leaf 1 still reports SSE and SSE2, but a processor bit is not enough. When the system cannot
    // run them both bits are dropped, the plain kernels stay, and flush-to-zero, a mode of the SSE
    // control register, is not requested.
    fake.sse_runs = false;
    cpu_init(true);
    EXPECT_EQ(cpu_get_features() & (CPU_SSE | CPU_SSE2), 0u);
    EXPECT_EQ(fake.ftz_calls, 0);
    EXPECT_EQ(fptr_mult_matrix_matrix_ro, kernels::plain_mult_matrix_ro);
    EXPECT_EQ(fptr_mm_memcpy, kernels::plain_memcpy);
}

TEST_F(cpu_identification, accepted_sse_selects_the_sse_kernels)
{
    cpu_init(true);
#if defined(MORVA_HAVE_SSE_KERNELS)
    // Checked only in builds that contain the SSE kernels, since the names do not have to exist
    // otherwise.
    EXPECT_EQ(fptr_mult_matrix_matrix_lo, kernels::sse_mult_matrix);
    EXPECT_EQ(fptr_mm_memcpy, kernels::sse_memcpy);
#endif
}

TEST_F(cpu_identification, brand_text_extended_bits_and_measured_speed)
{
    fake.leaves[1][3] |= EDX_TSC;
    // EAX of this leaf is the highest extended leaf. 0x80000004 covers the three leaves that carry
    // the brand text, 16 bytes each.
    fake.leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
    // Bit 31 is 3DNow! and bit 22 the extended MMX set. Bit 30, the extended 3DNow! set, stays
    // clear, so that feature must be missing from the result.
    fake.leaves[0x80000001u] = {0, 0, 0, (1u << 31) | (1u << 22)};
    const char brand[49] = "Scripted Processor 9000 @ 2.00GHz______________X";
    for (uint32_t i = 0; i < 3; ++i) {
        std::array<uint32_t, 4> r;
        memcpy(r.data(), brand + 16 * i, 16);
        fake.leaves[0x80000002u + i] = r;
    }
    cpu_init(true);
    EXPECT_STREQ(fptr_get_cpu_name(), brand);  // 48 characters, then the terminator
    EXPECT_EQ(cpu_get_features() & (CPU_3DNOW | CPU_MMXEXT | CPU_3DNOWEXT), CPU_3DNOW | CPU_MMXEXT);
    // The fixture's clock advances 2,000,000 cycles per 1,000 µs, which is 2000 MHz. The counter
    // bit set above is what allows the measurement.
    EXPECT_EQ(cpu_get_cpu_speed(), 2000u);

    // Without MMX the extended bits are not taken.
    fake.mmx_runs = false;
    cpu_init(true);
    EXPECT_EQ(cpu_get_features() & (CPU_MMX | CPU_3DNOW | CPU_MMXEXT), 0u);
}

TEST_F(cpu_identification, missing_identification_and_missing_leaves)
{
    fake.has_cpuid = false;
    cpu_init(true);
    EXPECT_EQ(cpu_get_features(), 0u);
    EXPECT_TRUE(log.has(message_t::WARNING, "unable to identify cpu"));
    EXPECT_EQ(fptr_mult_matrix_matrix_ro, kernels::plain_mult_matrix_ro);

    fake.has_cpuid = true;
    // With 0 as the highest leaf, leaf 1 must not be used, although the script still holds its
    // feature bits. Only the identification bit remains.
    fake.leaves[0][0] = 0;
    cpu_init(true);
    EXPECT_EQ(cpu_get_features(), 1u);
    EXPECT_TRUE(log.has(message_t::WARNING, "cpu features not detected"));
    EXPECT_STREQ(fptr_get_cpu_name(), "unknown");
    cpu_display_info();
    EXPECT_TRUE(log.has(message_t::MESSAGE, "[cpu] Features utilized: none."));
}

TEST_F(cpu_identification, nocpu_defaults)
{
    // The scripted processor is still in place, yet none of its values may appear: fixed defaults
    // are used, with fpu as the one feature.
    cpu_init(false);
    EXPECT_EQ(cpu_get_features(), 2u);
    EXPECT_EQ(cpu_get_cpu_speed(), 1100u);
    EXPECT_STREQ(fptr_get_cpu_name(), "unknown");
    EXPECT_STREQ(fptr_get_cpu_vendor(), "");
    EXPECT_EQ(fptr_mm_memcpy, kernels::plain_memcpy);
    EXPECT_EQ(fptr_mult_matrix_matrix_no, kernels::plain_mult_matrix_ro);
    cpu_display_info();
    EXPECT_TRUE(log.has(message_t::MESSAGE, "[cpu]  [unknown] at ~1100MHz."));
    EXPECT_TRUE(log.has(message_t::MESSAGE, "[cpu] Features utilized: fpu."));
    // Nothing is checked after these calls. They show that the three speed monitor pointers can be
    // called with the defaults in place.
    fptr_cpu_start_speed_monitor();
    fptr_cpu_speed_monitor();
    fptr_cpu_stop_speed_monitor();
}

// Runs on the machine's own processor, so it checks relations instead of exact values: the SSE
// copy is chosen exactly when the SSE feature is reported. A speed above 1 requires a working
// cycle counter.
TEST(cpu_real_processor, identification_agrees_with_the_kernels_it_selects)
{
    capture_t log;
    cpu_init(true);
    const unsigned f = cpu_get_features();
    EXPECT_NE(f & CPU_FPU, 0u);
    EXPECT_GT(cpu_get_cpu_speed(), 1u);
#if defined(MORVA_HAVE_SSE_KERNELS)
    EXPECT_EQ(fptr_mm_memcpy == kernels::sse_memcpy, (f & CPU_SSE) != 0);
#endif
    // There is no fixture here, so the test itself restores the global choices for those that
    // follow.
    cpu_init(false);
    matrix_kernels_set_generic();
    mm_memcpy_set_generic();
}
