// test helper: the messages a capture collected, written to the error output when the process dies of an abort or a fatal sanitizer report
#pragma once
#include <csignal>

#include "tests/mvcore/message_capture.h"

// While alive, an abort (SIGABRT: a library's failed check, such as the physics engine's)
// and a fatal sanitizer report first write the messages the capture collected so far to
// the error output, so that a test program that dies says what the program logged before.
// One at a time; the abort then goes on as it would have.
class abort_log_t {
public:
    explicit abort_log_t(const message_capture_t& capture);
    ~abort_log_t();
    abort_log_t(const abort_log_t&) = delete;
    abort_log_t& operator=(const abort_log_t&) = delete;

private:
    struct sigaction m_previous {};
};
