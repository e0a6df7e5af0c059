// child processes of the tools: a program run with parameters and its output collected
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/strings/string.h"

namespace morva {

// Runs a program with an argument vector (never through a shell), no standard input, and
// collects everything it writes to standard output and standard error. The child gets no
// descriptor of the engine's and is killed when it runs past the time limit.
class run_process_t {
public:
    static const uint32_t default_time_limit_ms = 120000;

    run_process_t() {}
    run_process_t(const run_process_t&) = delete;
    run_process_t& operator=(const run_process_t&) = delete;

    // The program: a path (relative to the working folder or absolute), not searched for.
    bool set_command(const string& command);
    // Appends one argument, passed to the child as it is.
    bool add_parameter(const string& parameter);
    // Milliseconds the child may run (0: no limit).
    void set_time_limit(uint32_t ms) { m_time_limit_ms = ms; }

    // Runs the program and waits for it. False when it could not start or was stopped at
    // the time limit (reported); true when it ended on its own, whatever its exit code.
    bool run();
    // Exit code of the last run; -1 when there was none or it was not available.
    int get_result() const { return m_result; }
    const string& get_stdout() const { return m_stdout; }
    const string& get_stderr() const { return m_stderr; }

private:
    static void collect(void* context, int stream, const char* data, size_t size);

    string_dyn_t<> m_command;
    array_dyn_t<string_dyn_t<>> m_parameters;
    string_dyn_t<> m_stdout;
    string_dyn_t<> m_stderr;
    int m_result = -1;
    uint32_t m_time_limit_ms = default_time_limit_ms;
};

}  // namespace morva
