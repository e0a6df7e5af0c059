// crash report: async-signal-safe formatting of the fault, registers, code bytes and stack
#pragma once
#include <csignal>
#include <cstdint>

namespace plat {

// The exception code and name that a signal reports, in the codes of the fault table
// (an access fault reads "C0000005 ACCESS_VIOLATION").
struct crash_code_t {
    uint32_t code;
    const char* name;
};
crash_code_t crash_code_of(int sig, const siginfo_t* info, const void* context);

// Appends one report to the file at path. Only async-signal-safe calls are made; every
// read of memory that may be unmapped is checked first. context may be null. A link at
// the path is not followed: no report is written then, and a line on the error output
// says so.
void crash_report_write(const char* path, int sig, const siginfo_t* info, const void* context);

// Called once outside any signal handler, so that the report never loads a library or
// reads the time zone inside one.
void crash_report_prepare();

}  // namespace plat
