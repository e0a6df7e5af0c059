// platform processor access: the identification instruction and trial runs of extensions
#pragma once
#include <cstdint>

namespace plat {

// True where the processor identification instruction exists (every x86-64).
bool sys_has_cpuid();
// Runs the identification instruction for a leaf: regs = eax, ebx, ecx, edx.
void sys_cpuid(uint32_t leaf, uint32_t regs[4]);

enum sys_cpu_extension_t { SYS_CPU_MMX, SYS_CPU_SSE, SYS_CPU_SSE2 };
// Runs one instruction of the extension with an illegal-instruction trap in place:
// true when the system lets it run.
bool sys_cpu_extension_runs(sys_cpu_extension_t extension);
// Sets the flush-to-zero bit of the SSE control register.
void sys_cpu_enable_flush_to_zero();

}  // namespace plat
