// system services: the system's version, the frame clock, the random generator, pausing and "init"
#include <cstdio>
#include <cstring>
#include <new>

#include "host_api/host_api_exports.h"
#include "mvcore/messages.h"
#include "mvcore/timers/timers.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/process/vprocess.h"
#include "platform/sys/sys.h"
#include "platform/sys/sys_os.h"

using namespace morva;

namespace {

// The longest frame the clock counts, in seconds.
constexpr double SYS_FRAME_MAX = 0.1;
constexpr unsigned SYS_STRING_SIZE = 64;

// The version numbers and the description keep these initial values until sys_init has read the
// system's version.
struct sys_state_t {
    int32_t kind = 0;
    int32_t major = 666;
    int32_t minor = 666;
    char description[SYS_STRING_SIZE] = "<unknown>";
    uint32_t random = 189472384;
    // The tick timer (last reading) and the frame clock, present from start-up to shutdown.
    uint64_t* last_tick = nullptr;
    vtimer_t* frame_clock = nullptr;
};

sys_state_t sys_state;

cvar_t sys_info_cvar = {"sys_info", "<unknown>", CVAR_TEXT, nullptr, 0, 1};

// Kind 0, used while no version is known, gives "Unknown", as do the unused numbers 9 to 11.
const char* kind_name(int32_t kind)
{
    switch (kind) {
    case 1: return "Linux";
    case 2: return "Windows 95";
    case 3: return "Windows 98";
    case 4: return "Windows Me";
    case 5: return "Windows NT";
    case 6: return "Windows 2000";
    case 7: return "Windows XP";
    case 8: return "Windows Server 2003";
    case 12: return "Mac";
    case 13: return "OS2";
    default: return "Unknown";
    }
}

// The engine's idle process: while awake, each frame sleeps 100 milliseconds.
class init_proc_t : public vprocess_t {
public:
    // sys_pause finds the process by this name, so the two must stay the same.
    init_proc_t() : vprocess_t(0) { set_name("init"); }
    void handler() override { plat::sys_sleep_ms(100); }
};

}  // namespace

void sys_init()
{
    // Reset first, so that a failed version query leaves 0 and 666 instead of older numbers.
    sys_state.kind = 0;
    sys_state.major = 666;
    sys_state.minor = 666;
    char release[SYS_STRING_SIZE];
    int major = 0;
    int minor = 0;
    if (!plat::sys_os_version(&major, &minor, release, sizeof(release))) {
        error("[sys] Can't get system version.");
        return;
    }
    sys_state.kind = 1;
    sys_state.major = major;
    sys_state.minor = minor;
    // Twice the size of the stored description, so the name and version fit beside a full release
    // text; the copy below is given the smaller limit.
    char description[2 * SYS_STRING_SIZE];
    snprintf(description, sizeof(description), "%s (version %d.%d) / %s", kind_name(1), major, minor, release);
    cvar_copy_text(sys_state.description, description, SYS_STRING_SIZE);
    cvar_copy_text(sys_info_cvar.default_text, sys_state.description, CVAR_VALUE_SIZE);
    message("[sys] running on x86 / %s", sys_state.description);
}

void sys_startup()
{
    // The first frame is measured from this reading. If either allocation fails, sys_frame reports
    // an error and the clock does not advance.
    sys_state.last_tick = new (std::nothrow) uint64_t(tmr_read());
    sys_state.frame_clock = new (std::nothrow) vtimer_t;
    _cvar_register_variable(&sys_info_cvar, false);
    vprocess_t* init = new (std::nothrow) init_proc_t;
    // The process is put to sleep as soon as it is added, so it does not idle the engine until
    // sys_pause(true) wakes it.
    if (init)
        process_sleep(process_add(init, nullptr));
}

void sys_shutdown()
{
    delete sys_state.last_tick;
    delete sys_state.frame_clock;
    // Cleared so that a later sys_frame reports an error and the time getters return 0 instead of
    // reading freed memory.
    sys_state.last_tick = nullptr;
    sys_state.frame_clock = nullptr;
    if (sys_info_cvar.registry_hash)
        cvar_unregister_variable(&sys_info_cvar);
}

void sys_frame()
{
    if (!sys_state.last_tick || !sys_state.frame_clock) {
        error("[sys] sys not initialised!");
        return;
    }
    uint64_t now = tmr_read();
    uint64_t last = *sys_state.last_tick;
    *sys_state.last_tick = now;
    // A clock that went backwards counts nothing; a long frame counts a tenth of a second.
    uint64_t elapsed = now > last ? now - last : 0;
    // The limit is 100000 microseconds: a frame of 16000 counts in full, one of 250000 counts as
    // 100000. The last reading has already moved on to now, so the time cut off is not made up
    // later.
    uint64_t limit = static_cast<uint64_t>(SYS_FRAME_MAX * 1000000.0);
    sys_state.frame_clock->advance_usec(elapsed > limit ? limit : elapsed);
}

float sys_get_lastdelta()
{
    return sys_state.frame_clock ? static_cast<float>(sys_state.frame_clock->time_step) : 0.0f;
}

double sys_get_time()
{
    return sys_state.frame_clock ? sys_state.frame_clock->current_time : 0.0;
}

uint64_t sys_get_random_seed()
{
    return tmr_read();
}

float sys_rand()
{
    uint32_t cycles = static_cast<uint32_t>(tmr_get_cycles());
    // The processor's cycle count is mixed in at each call, so the sequence cannot be repeated
    // from a seed. The unsigned arithmetic wraps on overflow.
    sys_state.random = (cycles * 27u) ^ (sys_state.random + 29573u);
    // The remainder is at most 65534, so the result runs from 0 to just below 1 and does not reach
    // 1.
    return static_cast<float>(sys_state.random % 65535u) / 65535.0f;
}

// The minor number comes before the major one. Both are int32_t pointers, so the compiler does not
// notice a swapped call. Null skips a value.
void sys_version(int32_t* kind, int32_t* minor, int32_t* major)
{
    if (kind)
        *kind = sys_state.kind;
    if (minor)
        *minor = sys_state.minor;
    if (major)
        *major = sys_state.major;
}

// Points into the static state, so the caller must not free it.
const char* sys_get_system_string()
{
    return sys_state.description;
}

void sys_pause(bool pause)
{
    // Pausing wakes the idle process, whose sleep then slows each frame; resuming puts it back to
    // sleep. Before start-up has added it there is nothing to do.
    vprocess_t* init = process_get("init");
    if (!init)
        return;
    if (pause)
        process_wakeup(init);
    else
        process_sleep(init);
}
