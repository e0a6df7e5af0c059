// processes: the scheduled objects the host runs once a frame, their clock, holds and prefixed messages
#include "mvshared/process/vprocess.h"

#include "mvcore/messages.h"

#include <cstdio>
#include <cstring>

namespace morva {

namespace {
// Keeps a process's clock, name, termination request and hold count, and routes its messages to
// the core message functions. Holds run along the parent chain, so a held child also holds its
// ancestors. The four printf-style members add the prefix below and pass through their va_list
// counterparts to send, which formats prefix and text into one buffer.
const char PREFIX_FORMAT[] = "[%s] ";
}

vprocess_t::vprocess_t(int32_t priority) : priority(priority)
{
    set_name("anonymous");
}

void vprocess_t::shutdown(bool immediate)
{
    state = VPROCESS_TERMINATE_REQUESTED;
    if (immediate) {
        // Runs while state is still the requested one, so an override of system() sees state 1
        // before the move to state 2.
        system();
        state = VPROCESS_TERMINATING;
    }
}

void vprocess_t::set_name(const char* text)
{
    if (!text)
        text = "";
    size_t n = strnlen(text, VPROCESS_NAME_SIZE - 1);
    memcpy(name, text, n);
    name[n] = 0;
}

void vprocess_t::update(double delta)
{
    // A delta of 0.8 counts as 0.5 in both last_delta and accumulated_time, so the clock falls
    // behind real time after a long frame.
    if (delta > VPROCESS_MAX_DELTA) {
        warning("Process-level time clamping in effect (%s)", name);
        delta = VPROCESS_MAX_DELTA;
    }
    last_delta = delta;
    accumulated_time += delta;
}

void vprocess_t::lock()
{
    for (vprocess_t* p = this; p; p = p->parent)
        ++p->hold_count;
}

void vprocess_t::unlock()
{
    // The whole chain is checked before a count changes: with 1 here and 0 in the parent, the call
    // is refused and both stay as they are.
    for (vprocess_t* p = this; p; p = p->parent) {
        if (p->hold_count <= 0) {
            error("Refused to release a hold that %s does not have (hold count %d)", p->name, p->hold_count);
            return;
        }
    }
    if (parent)
        parent->unlock();
    --hold_count;
}

void vprocess_t::send(int type, const char* format, const char* prefix_format, va_list args)
{
    char buffer[VPROCESS_MESSAGE_SIZE];
    int n = snprintf(buffer, sizeof buffer, prefix_format ? prefix_format : "", name);
    // snprintf returns the length the full prefix needs, which can exceed the buffer, hence the
    // clamp below. The name "anonymous" gives "[anonymous] ", so the text starts at offset 12.
    size_t used = n < 0 ? 0 : static_cast<size_t>(n);
    if (used >= sizeof buffer)
        used = sizeof buffer - 1;
    vsnprintf(buffer + used, sizeof buffer - used, format, args);
    buffer[sizeof buffer - 1] = 0;
    // The finished text goes through "%s" so that percent signs in it are not formatted again. The
    // functions are qualified because members of the same names hide them.
    switch (type) {
    case message_t::WARNING:
        ::morva::warning("%s", buffer);
        break;
    case message_t::ERROR:
        ::morva::error("%s", buffer);
        break;
    case message_t::VERBOSE:
        ::morva::verbose("%s", buffer);
        break;
    default:
        ::morva::message("%s", buffer);
        break;
    }
}

void vprocess_t::vmessage(const char* format, const char* prefix_format, va_list args)
{
    send(message_t::MESSAGE, format, prefix_format, args);
}

void vprocess_t::vwarning(const char* format, const char* prefix_format, va_list args)
{
    send(message_t::WARNING, format, prefix_format, args);
}

void vprocess_t::verror(const char* format, const char* prefix_format, va_list args)
{
    send(message_t::ERROR, format, prefix_format, args);
}

void vprocess_t::vverbose(const char* format, const char* prefix_format, va_list args)
{
    send(message_t::VERBOSE, format, prefix_format, args);
}

#define VPROCESS_MESSAGE(function, inner)               \
    void vprocess_t::function(const char* format, ...)  \
    {                                                   \
        va_list args;                                   \
        va_start(args, format);                         \
        inner(format, PREFIX_FORMAT, args);             \
        va_end(args);                                   \
    }

VPROCESS_MESSAGE(message, vmessage)
VPROCESS_MESSAGE(warning, vwarning)
VPROCESS_MESSAGE(error, verror)
VPROCESS_MESSAGE(verbose, vverbose)

#undef VPROCESS_MESSAGE

}  // namespace morva
