// platform crash handler: fatal signals caught on an alternate stack, a report appended to a log
#include "platform/crash/crash_handler.h"
#include "platform/crash/crash_report.h"

#include <sys/mman.h>

#include <csignal>
#include <cstring>

namespace plat {

namespace {

const int caught_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int CAUGHT_COUNT = sizeof(caught_signals) / sizeof(caught_signals[0]);
// Room for the unwinder and the report on the alternate stack (sanitizer builds need
// more than the default size).
constexpr size_t ALT_STACK_SIZE = 256 * 1024;

struct crash_state_t {
    bool installed = false;
    struct sigaction previous[CAUGHT_COUNT];
    stack_t previous_stack;
    void* alt_stack = nullptr;
    char path[CRASH_PATH_SIZE] = "";
};
crash_state_t state;
volatile sig_atomic_t reporting = 0;

int index_of(int sig)
{
    for (int i = 0; i < CAUGHT_COUNT; ++i)
        if (caught_signals[i] == sig)
            return i;
    return -1;
}

void on_fatal_signal(int sig, siginfo_t* info, void* context)
{
    // One report per crash: a second fault while reporting goes straight on.
    if (!reporting) {
        reporting = 1;
        if (state.path[0])
            crash_report_write(state.path, sig, info, context);
    }
    // Hand the signal to what was there before. A fault raised by an instruction
    // happens again on return and reaches that action; a sent signal is raised again
    // (it stays blocked until this handler returns).
    const int i = index_of(sig);
    if (i >= 0)
        sigaction(sig, &state.previous[i], nullptr);
    if (!info || info->si_code <= 0)
        raise(sig);
}

}  // namespace

bool crash_handler_install()
{
    if (state.installed)
        return true;
    crash_report_prepare();

    void* stack = mmap(nullptr, ALT_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED) {
        stack_t ss{};
        ss.ss_sp = stack;
        ss.ss_size = ALT_STACK_SIZE;
        if (sigaltstack(&ss, &state.previous_stack) == 0) {
            state.alt_stack = stack;
        } else {
            munmap(stack, ALT_STACK_SIZE);
        }
    }

    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = on_fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < CAUGHT_COUNT; ++i)
        sigaction(caught_signals[i], &sa, &state.previous[i]);
    state.installed = true;
    return true;
}

void crash_handler_remove()
{
    if (!state.installed)
        return;
    for (int i = 0; i < CAUGHT_COUNT; ++i)
        sigaction(caught_signals[i], &state.previous[i], nullptr);
    if (state.alt_stack) {
        sigaltstack(&state.previous_stack, nullptr);
        munmap(state.alt_stack, ALT_STACK_SIZE);
        state.alt_stack = nullptr;
    }
    state.installed = false;
}

void crash_handler_set_file(const char* path)
{
    size_t n = 0;
    if (path)
        for (; n < CRASH_PATH_SIZE - 1 && path[n]; ++n)
            state.path[n] = path[n];
    state.path[n] = 0;
}

const char* crash_handler_file()
{
    return state.path;
}

}  // namespace plat
