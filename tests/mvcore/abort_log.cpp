// test helper: the messages a capture collected, written to the error output when the process dies of an abort or a fatal sanitizer report
#include "tests/mvcore/abort_log.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define MORVA_TEST_SANITIZED 1
#endif

namespace {

const message_capture_t* g_capture = nullptr;

void put(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(2, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

// Only writes: the process is dying, possibly inside the allocator.
void write_log()
{
    const message_capture_t* capture = g_capture;
    if (!capture)
        return;
    g_capture = nullptr;
    put("\n---- the messages logged before the process died ----\n");
    for (const message_capture_t::entry_t& entry : capture->entries) {
        put(entry.text.c_str());
        put("\n");
    }
    put("---- end of the messages ----\n");
}

void on_abort(int)
{
    write_log();
    // The default action ends the process as the abort would have.
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
}

#ifdef MORVA_TEST_SANITIZED
// Each sanitizer runtime keeps its own death callback: the one this program binds to
// (AddressSanitizer's) and UndefinedBehaviorSanitizer's, which reports the engine's faults.
void set_death_callbacks(void (*callback)())
{
    __sanitizer_set_death_callback(callback);
    if (void* ubsan = dlopen("libubsan.so.1", RTLD_NOLOAD | RTLD_LAZY)) {
        using set_t = void (*)(void (*)());
        if (set_t set = reinterpret_cast<set_t>(dlsym(ubsan, "__sanitizer_set_death_callback")))
            set(callback);
        dlclose(ubsan);
    }
}
#endif

}  // namespace

abort_log_t::abort_log_t(const message_capture_t& capture)
{
    g_capture = &capture;
    struct sigaction action {};
    action.sa_handler = on_abort;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &m_previous);
#ifdef MORVA_TEST_SANITIZED
    set_death_callbacks(write_log);
#endif
}

abort_log_t::~abort_log_t()
{
#ifdef MORVA_TEST_SANITIZED
    set_death_callbacks(nullptr);
#endif
    sigaction(SIGABRT, &m_previous, nullptr);
    g_capture = nullptr;
}
