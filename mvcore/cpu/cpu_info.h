// processor identification: vendor, model, the feature word and the clock speed
#pragma once
#include <cstdint>

// Replaceable operations, filled by cpu_init.
extern "C" {
typedef unsigned (*cpu_identify_fn_t)();
typedef const char* (*cpu_text_fn_t)();
typedef void (*cpu_monitor_fn_t)();
// Identifies the processor and returns the feature word.
extern cpu_identify_fn_t fptr_identify_cpu;
extern cpu_text_fn_t fptr_get_cpu_name;
extern cpu_text_fn_t fptr_get_cpu_vendor;
// Speed monitoring is not used; these do nothing.
extern cpu_monitor_fn_t fptr_cpu_start_speed_monitor;
extern cpu_monitor_fn_t fptr_cpu_stop_speed_monitor;
extern cpu_monitor_fn_t fptr_cpu_speed_monitor;
}

namespace morva {

// Feature word bits: instructions both the processor and the system support.
enum : unsigned {
    CPU_HAS_CPUID = 0x1,
    CPU_FPU = 0x2,
    CPU_MMX = 0x4,
    CPU_CMOV = 0x8,
    CPU_3DNOW = 0x10,
    CPU_3DNOWEXT = 0x20,
    CPU_SSE = 0x40,
    CPU_SSE2 = 0x80,
    CPU_CXMMX = 0x100,
    CPU_MMXEXT = 0x200,
};

// Installs the kernels for the processor: plain ones first, then, with detect, the
// processor is identified and the matrix and copy kernels are chosen for its feature
// word; without detect the word is 2 (floating-point unit only) and nothing is asked.
void cpu_init(bool detect);
// Clock speed in MHz: 1100 until measured, 1 without a cycle counter.
unsigned cpu_get_cpu_speed();
// The feature word cpu_init settled on.
unsigned cpu_get_features();
// Logs vendor, model, speed and the features in use.
void cpu_display_info();

// Measures the clock speed over rounds of at least 20 ms of the wall clock (0 means 7,
// at most 7): the mean of the rounds above 80% of the fastest, in MHz.
unsigned cpu_measure_speed(unsigned rounds);
// The averaging rule alone: values in kHz, result in MHz.
unsigned cpu_speed_from_rounds(const unsigned* khz, unsigned count);

// What identification asks of the processor; tests replace it.
struct cpu_probe_t {
    bool (*has_cpuid)();
    void (*cpuid)(uint32_t leaf, uint32_t regs[4]);
    // Whether the system runs an instruction of the extension: 0 MMX, 1 SSE, 2 SSE2.
    bool (*extension_runs)(int extension);
    void (*enable_flush_to_zero)();
};
// Null puts the processor's own probe back.
void cpu_set_probe(const cpu_probe_t* probe);

}  // namespace morva
