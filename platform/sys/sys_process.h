// platform child processes: a program run with an argument vector and captured output
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Receives the child's output as it arrives; stream 1 is standard output, 2 standard error.
typedef void (*process_output_fn_t)(void* context, int stream, const char* data, size_t size);

struct process_outcome_t {
    bool started = false;    // the program was found and executed
    bool timed_out = false;  // the time limit passed and the child was killed
    bool exited = false;     // the child ended by exit (exit_code is valid)
    int exit_code = -1;
};

// Runs the program (a path, never looked up through a shell) with args[0..arg_count)
// as its argument vector (args[0] is the program's name for itself). The child gets no
// standard input, its standard output and error go to two pipes read by the caller
// through `sink`, and every other descriptor is closed. The call waits for the child;
// after time_limit_ms (0: no limit) the child is killed. False when it could not start.
bool sys_run_process(const char* program, const char* const* args, size_t arg_count, uint32_t time_limit_ms,
                     process_output_fn_t sink, void* context, process_outcome_t* outcome);

}  // namespace plat
