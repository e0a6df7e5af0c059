// platform processor access: the identification instruction and trial runs of extensions
#include "platform/sys/sys_cpu.h"

#include <csetjmp>
#include <csignal>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <xmmintrin.h>
// Queries the processor and tries out its extensions; on other processors the answers are false or
// zeros. A trial runs one instruction under temporary signal handlers, and a fault jumps back
// through trial_jump. That buffer and the handlers are shared by the whole process, so two threads
// must not run trials at once.
#define MORVA_X86 1
#endif

namespace plat {

bool sys_has_cpuid()
{
#if defined(MORVA_X86)
    return true;
#else
    return false;
#endif
}

void sys_cpuid(uint32_t leaf, uint32_t regs[4])
{
#if defined(MORVA_X86)
    unsigned a, b, c, d;
    __cpuid(leaf, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
#else
    (void)leaf;
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#endif
}

namespace {

sigjmp_buf trial_jump;

void on_trial_fault(int)
{
    // Returning normally would run the faulting instruction again.
    siglongjmp(trial_jump, 1);
}

}  // namespace

bool sys_cpu_extension_runs(sys_cpu_extension_t extension)
{
#if defined(MORVA_X86)
    struct sigaction sa, old_ill, old_fpe;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = on_trial_fault;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGILL, &sa, &old_ill);
    sigaction(SIGFPE, &sa, &old_fpe);
    // Volatile, so that its value is still defined after the jump back.
    volatile bool ran = false;
    // The 1 saves the signal mask; the jump restores it, unblocking the signal for a later trial.
    if (sigsetjmp(trial_jump, 1) == 0) {
        switch (extension) {
        // emms frees the x87 registers that MMX shares.
        case SYS_CPU_MMX: __asm__ volatile("pxor %%mm0, %%mm0\n\temms" ::: "mm0"); break;
        case SYS_CPU_SSE: __asm__ volatile("xorps %%xmm0, %%xmm0" ::: "xmm0"); break;
        case SYS_CPU_SSE2: __asm__ volatile("xorpd %%xmm0, %%xmm0" ::: "xmm0"); break;
        }
        ran = true;
    }
    sigaction(SIGILL, &old_ill, nullptr);
    sigaction(SIGFPE, &old_fpe, nullptr);
    return ran;
#else
    (void)extension;
    return false;
#endif
}

void sys_cpu_enable_flush_to_zero()
{
#if defined(MORVA_X86)
    _mm_setcsr(_mm_getcsr() | 0x8000);
#endif
}

}  // namespace plat
