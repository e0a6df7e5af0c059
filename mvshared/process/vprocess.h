// processes: the scheduled objects the host runs once a frame, their clock, holds and prefixed messages
#pragma once
#include <cstdarg>
#include <cstdint>

namespace morva {

// Termination states, as the host moves a process through them.
enum vprocess_state_t : uint32_t {
    VPROCESS_RUNNING = 0,
    VPROCESS_TERMINATE_REQUESTED = 1,
    VPROCESS_TERMINATING = 2,  // waits here while anything holds the process
    VPROCESS_FINISHED = 3,     // the host destroys it after its last system()
};

// The longest frame a process clock accepts, in seconds.
constexpr double VPROCESS_MAX_DELTA = 0.5;
// Names hold at most 127 characters.
constexpr unsigned VPROCESS_NAME_SIZE = 128;
// Prefixed messages are cut to this many bytes, terminator included.
constexpr unsigned VPROCESS_MESSAGE_SIZE = 10240;

// Base of every scheduled process. The host keeps the list ordered by priority, gives
// each process its id and parent, sleeps and wakes it, and drives the termination
// states; the process owns its clock, its hold count and its name. Everything runs on
// the program's one thread.
class vprocess_t {
public:
    explicit vprocess_t(int32_t priority);
    virtual ~vprocess_t() {}
    // Per-frame work of an awake running process.
    virtual void handler() {}
    // Called every frame whatever the state.
    virtual void system() {}
    // Requests termination (state 1); immediate also runs the state-1 system() at once
    // and moves on to state 2.
    virtual void shutdown(bool immediate);

    // Copies at most 127 characters of name.
    void set_name(const char* name);
    // Advances the clock by delta seconds, clamped to half a second with a warning.
    void update(double delta);
    // A hold on a process holds its ancestors as well.
    void lock();
    // Releases one hold from the top ancestor down to this process. An unlock that
    // would make any count of the chain negative is refused with an error.
    void unlock();

    // The message functions with the prefix "[<name>] ".
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same with a prefix format, which gets the process name as its one argument.
    void vmessage(const char* format, const char* prefix_format, va_list args);
    void vwarning(const char* format, const char* prefix_format, va_list args);
    void verror(const char* format, const char* prefix_format, va_list args);
    void vverbose(const char* format, const char* prefix_format, va_list args);

    double accumulated_time = 0;  // seconds received so far
    double last_delta = 0;        // the clamped delta of the last update
    int32_t hold_count = 0;       // holds on this process and its descendants
    vprocess_t* parent = nullptr; // set by the host when the process is added
    uint32_t sleeping = 0;        // 0 awake, 1 asleep; only the host changes it
    uint32_t pid = 0;             // given by the host
    int32_t priority;             // ascending order in the host's list
    uint32_t state = VPROCESS_RUNNING;
    char name[VPROCESS_NAME_SIZE];

    vprocess_t(const vprocess_t&) = delete;
    vprocess_t& operator=(const vprocess_t&) = delete;

private:
    void send(int type, const char* format, const char* prefix_format, va_list args);
};

}  // namespace morva
