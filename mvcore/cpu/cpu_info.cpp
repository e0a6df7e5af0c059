// processor identification: vendor, model, the feature word and the clock speed
#include "mvcore/cpu/cpu_info.h"

#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/strings/v_chars.h"
#include "mvcore/timers/timers.h"
#include "platform/sys/sys_cpu.h"

#include <cstring>

namespace morva {

namespace {

// Identifies the processor through the CPUID instruction, measures its clock against the wall
// clock and chooses the matrix and copy kernels to match. cpu_init drives it: it resets the shared
// cpu state, installs the replaceable functions, runs identify when asked to detect, and passes
// the resulting feature word to the kernel selectors. identify asks its questions through probe,
// so cpu_set_probe has to be called before cpu_init to have an effect. The getters and
// cpu_display_info only read what cpu_init left in the state.
constexpr unsigned DEFAULT_SPEED_MHZ = 1100;
// Also the size of the sample array in cpu_measure_speed, so the round count is limited to it.
constexpr unsigned MAX_ROUNDS = 7;
constexpr uint64_t ROUND_USEC = 20000;
// A round whose frequency does not fit 32 bits counts as this many kHz.
constexpr unsigned OVERFLOW_KHZ = 1337;
constexpr unsigned NAME_LENGTH = 48;

struct cpu_state_t {
    unsigned features = CPU_FPU;
    unsigned speed = DEFAULT_SPEED_MHZ;
    bool has_tsc = false;
    // Twelve vendor characters from CPUID plus the terminator.
    char vendor[13] = "";
    char name[NAME_LENGTH + 1] = "unknown";
};
cpu_state_t cpu;

bool platform_extension_runs(int extension)
{
    return plat::sys_cpu_extension_runs(static_cast<plat::sys_cpu_extension_t>(extension));
}

const cpu_probe_t platform_probe = {plat::sys_has_cpuid, plat::sys_cpuid, platform_extension_runs,
                                    plat::sys_cpu_enable_flush_to_zero};
// Only the pointer is kept, so a replacement probe must stay alive while it is installed.
const cpu_probe_t* probe = &platform_probe;

struct model_name_t {
    const char* vendor;
    unsigned family;
    int model;  // -1: any
    const char* name;
};
// name_from_table takes the first matching row, so a row for a specific model must stand before a
// -1 row of the same vendor and family.
const model_name_t model_names[] = {
    {"GenuineIntel", 3, -1, "386"},
    {"GenuineIntel", 4, -1, "486"},
    {"GenuineIntel", 5, -1, "Pentium"},
    {"GenuineIntel", 6, 1, "Pentium Pro"},
    {"GenuineIntel", 6, 3, "Pentium II (Klamath)"},
    {"GenuineIntel", 6, 5, "Pentium II (Deschutes)"},
    {"GenuineIntel", 6, 6, "Celeron A (Mendocino)"},
    {"GenuineIntel", 6, 7, "Pentium III (Katmai)"},
    {"GenuineIntel", 6, 8, "Pentium III (Coppermine)"},
    {"GenuineIntel", 6, 10, "Pentium III Xeon (Cascades)"},
    {"GenuineIntel", 15, -1, "Pentium IV (Willamette)"},
    {"AuthenticAMD", 3, -1, "386"},
    {"AuthenticAMD", 4, -1, "486"},
    {"AuthenticAMD", 5, 6, "K6"},
    {"AuthenticAMD", 5, 7, "K6"},
    {"AuthenticAMD", 5, 8, "K6-2"},
    {"AuthenticAMD", 5, 9, "K6-3"},
    {"AuthenticAMD", 5, 13, "K6-2+/K6-3+"},
    {"AuthenticAMD", 6, -1, "Athlon/Duron"},
    {"CyrixInstead", 5, 2, "Cx6x86"},
    {"CyrixInstead", 5, 4, "CxGXm"},
    {"CyrixInstead", 6, 0, "Cx6x86MX, MII"},
    {"CyrixInstead", 6, 5, "VIA Cyrix III (Joshua)"},
    {"CentaurHauls", 5, 4, "IDT C6 (WinChip)"},
    {"CentaurHauls", 5, 8, "IDT C6-2 (WinChip2)"},
    {"CentaurHauls", 5, 9, "IDT C6-3 (WinChip3)"},
    {"CentaurHauls", 6, 6, "VIA Cyrix III (Samuel)"},
    {"GenuineTMx86", 5, -1, "Transmeta Crusoe x86"},
};

void set_name(const char* name)
{
    char* end = v_stpncpy_impl(cpu.name, name, NAME_LENGTH);
    // An end at NAME_LENGTH means the copy filled all 48 characters, so the terminator goes into
    // the extra byte.
    if (end == cpu.name + NAME_LENGTH)
        *end = 0;
}

// Needs cpu.vendor to be filled already. The family is in bits 8 to 11 and the model in bits 4 to
// 7: signature 0x683 from GenuineIntel gives family 6, model 8, "Pentium III (Coppermine)". The
// extended family and model bits are ignored, and without a match the name stays as it was.
void name_from_table(uint32_t signature)
{
    const unsigned family = (signature >> 8) & 0xF;
    const int model = static_cast<int>((signature >> 4) & 0xF);
    for (const auto& m : model_names)
        if (strcmp(m.vendor, cpu.vendor) == 0 && m.family == family && (m.model < 0 || m.model == model)) {
            set_name(m.name);
            return;
        }
}

unsigned generic_identify()
{
    cpu.speed = cpu_measure_speed(MAX_ROUNDS);
    return CPU_FPU;
}
const char* generic_name() { return "generic CPU"; }
const char* generic_vendor() { return "generic vendor"; }
void no_monitor() {}

const char* identified_name() { return cpu.name; }
const char* identified_vendor() { return cpu.vendor; }

// Fills the vendor, name, speed and has_tsc fields directly but returns the feature word, which
// cpu_init stores. Without CPUID, or with no leaf beyond 0, has_tsc stays false and the speed
// becomes 1.
unsigned identify()
{
    unsigned features = 0;
    uint32_t r[4];
    if (!probe->has_cpuid()) {
        warning("unable to identify cpu");
    } else {
        features = CPU_HAS_CPUID;
        probe->cpuid(0, r);
        const uint32_t max_leaf = r[0];
        // The registers arrive as EAX, EBX, ECX, EDX, but the vendor text runs EBX, EDX, ECX:
        // "Genu", "ineI", "ntel". Hence r[3] is copied before r[2].
        memcpy(cpu.vendor, &r[1], 4);
        memcpy(cpu.vendor + 4, &r[3], 4);
        memcpy(cpu.vendor + 8, &r[2], 4);
        cpu.vendor[12] = 0;
        if (max_leaf == 0) {
            warning("cpu features not detected");
        } else {
            probe->cpuid(1, r);
            const uint32_t signature = r[0], edx = r[3];
            if (edx & (1u << 0))
                features = CPU_HAS_CPUID | CPU_FPU;
            // The CPUID bit speaks for the processor alone; extension_runs also asks whether the
            // system lets the instructions execute. Both must agree for MMX, SSE and SSE2.
            if ((edx & (1u << 23)) && probe->extension_runs(0))
                features |= CPU_MMX;
            if (edx & (1u << 15))
                features |= CPU_CMOV;
            if ((edx & (1u << 25)) && probe->extension_runs(1)) {
                features |= CPU_SSE;
                // Changes the floating-point mode as a side effect of identification, and only
                // once SSE is known to run, since the mode belongs to SSE.
                probe->enable_flush_to_zero();
            }
            if ((edx & (1u << 26)) && probe->extension_runs(2))
                features |= CPU_SSE2;
            cpu.has_tsc = (edx & (1u << 4)) != 0;
            name_from_table(signature);

            // Leaf 0x80000000 reports the highest extended leaf, which has to be known before the
            // extended leaves are read.
            probe->cpuid(0x80000000u, r);
            const uint32_t max_ext = r[0];
            // These extensions have no extension_runs test of their own. They build on MMX, so
            // they count only when MMX has passed its test.
            if (max_ext >= 0x80000001u && (features & CPU_MMX)) {
                probe->cpuid(0x80000001u, r);
                if (r[3] & (1u << 31))
                    features |= CPU_3DNOW;
                if (r[3] & (1u << 30))
                    features |= CPU_3DNOWEXT;
                if (r[3] & (1u << 22))
                    features |= CPU_MMXEXT;
            }
            if (max_ext >= 0x80000002u) {
                char brand[NAME_LENGTH + 1];
                // Three leaves of 16 bytes each fill bytes 0 to 47 of the brand string, which then
                // replaces the name from the table.
                for (uint32_t leaf = 0; leaf < 3; ++leaf) {
                    probe->cpuid(0x80000002u + leaf, r);
                    memcpy(brand + 16 * leaf, r, 16);
                }
                brand[NAME_LENGTH] = 0;
                set_name(brand);
            }
        }
    }
    if (cpu.has_tsc) {
        cpu.speed = cpu_measure_speed(MAX_ROUNDS);
    } else {
        error("[cpu] The CPU has no RDTSC support.");
        cpu.speed = 1;
    }
    return features;
}

}  // namespace

}  // namespace morva

extern "C" {
// These pointers are null until cpu_init has run, so nothing may be called through them earlier.
cpu_identify_fn_t fptr_identify_cpu = nullptr;
cpu_text_fn_t fptr_get_cpu_name = nullptr;
cpu_text_fn_t fptr_get_cpu_vendor = nullptr;
cpu_monitor_fn_t fptr_cpu_start_speed_monitor = nullptr;
cpu_monitor_fn_t fptr_cpu_stop_speed_monitor = nullptr;
cpu_monitor_fn_t fptr_cpu_speed_monitor = nullptr;
}

namespace morva {

void cpu_init(bool detect)
{
    // Drops the results of an earlier call, so a later cpu_init(false) reports "unknown", an empty
    // vendor and the default speed.
    cpu = cpu_state_t();
    fptr_identify_cpu = generic_identify;
    fptr_get_cpu_name = generic_name;
    fptr_get_cpu_vendor = generic_vendor;
    fptr_cpu_start_speed_monitor = fptr_cpu_stop_speed_monitor = fptr_cpu_speed_monitor = no_monitor;
    matrix_kernels_set_generic();
    mm_memcpy_set_generic();

    fptr_identify_cpu = identify;
    fptr_get_cpu_name = identified_name;
    fptr_get_cpu_vendor = identified_vendor;

    // The word is stored before the selectors run, as both of them choose by it.
    cpu.features = detect ? fptr_identify_cpu() : CPU_FPU;
    matrix_kernels_select(cpu.features);
    mm_memcpy_select(cpu.features);
}

unsigned cpu_get_cpu_speed()
{
    return cpu.speed;
}

unsigned cpu_get_features()
{
    return cpu.features;
}

void cpu_display_info()
{
    message("[cpu] %s [%s] at ~%uMHz.", cpu.vendor, cpu.name, cpu.speed);
    static const struct {
        unsigned bit;
        const char* text;
    } names[] = {
        {CPU_FPU, " fpu"},     {CPU_CMOV, " cmov"},   {CPU_MMX, " mmx"},         {CPU_MMXEXT, " mmxext"},
        {CPU_CXMMX, " cxmmx"}, {CPU_3DNOW, " 3dnow"}, {CPU_3DNOWEXT, " 3dnowext"}, {CPU_SSE, " sse"},
        {CPU_SSE2, " sse2"},
    };
    // All nine labels together take 50 characters, so strcat stays well inside the buffer. A
    // longer table has to keep fitting.
    char text[512] = "";
    for (const auto& n : names)
        if (cpu.features & n.bit)
            strcat(text, n.text);
    message("[cpu] Features utilized:%s.", text[0] ? text : " none");
}

// Averages only the rounds above 80% of the largest. For 1000000, 990000 and 500000 kHz the
// threshold is 800000, the last value drops out, and the mean of 995000 gives 995 MHz. With no
// rounds, or only zeros, nothing passes the threshold and the result is 0.
unsigned cpu_speed_from_rounds(const unsigned* khz, unsigned count)
{
    unsigned largest = 0;
    for (unsigned i = 0; i < count; ++i)
        if (khz[i] > largest)
            largest = khz[i];
    const unsigned threshold = static_cast<unsigned>(static_cast<float>(largest) * 0.8f);
    uint64_t sum = 0;
    unsigned n = 0;
    for (unsigned i = 0; i < count; ++i)
        if (khz[i] > threshold) {
            sum += khz[i];
            ++n;
        }
    return n ? static_cast<unsigned>(sum / n) / 1000 : 0;
}

// The wall clock already ticks in milliseconds here, so no timer resolution needs
// raising around the measurement.
unsigned cpu_measure_speed(unsigned rounds)
{
    if (rounds == 0 || rounds > MAX_ROUNDS)
        rounds = MAX_ROUNDS;
    unsigned khz[MAX_ROUNDS];
    // Start on a tick of the wall clock.
    const uint64_t first = tmr_read();
    uint64_t t0, c0;
    // Waits for the clock to change, so the first round does not begin partway through a tick.
    // Time and cycle count are read together so that they describe the same moment.
    do {
        t0 = tmr_read();
        c0 = tmr_get_cycles();
    } while (t0 == first);
    for (unsigned i = 0; i < rounds; ++i) {
        uint64_t t1, c1;
        // This is a busy wait: seven rounds keep the calling thread occupied for at least 140 ms.
        do {
            t1 = tmr_read();
            c1 = tmr_get_cycles();
        } while (t1 - t0 < ROUND_USEC);
        // Cycles per microsecond times 1000 is kHz: 60000000 cycles in 20000 microseconds give
        // 3000000 kHz, or 3000 MHz.
        const uint64_t value = (c1 - c0) * 1000 / (t1 - t0);
        khz[i] = value > 0xFFFFFFFFull ? OVERFLOW_KHZ : static_cast<unsigned>(value);
        // The end of one round is the start of the next, so no time between rounds goes uncounted.
        t0 = t1;
        c0 = c1;
    }
    return cpu_speed_from_rounds(khz, rounds);
}

void cpu_set_probe(const cpu_probe_t* p)
{
    probe = p ? p : &platform_probe;
}

}  // namespace morva
