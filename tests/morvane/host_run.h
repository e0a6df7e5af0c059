// runs of the host program in tests: a temporary folder for the log, the program started with its words and waited for, the log read back
#pragma once
#include <string>
#include <vector>

// One run's temporary folder, removed with the object, and the log file in it.
struct host_run_t {
    // Makes the folder "/tmp/<prefix>_XXXXXX"; folder and log stay empty when it cannot be made.
    explicit host_run_t(const char* prefix);
    ~host_run_t();
    host_run_t(const host_run_t&) = delete;
    host_run_t& operator=(const host_run_t&) = delete;

    // Starts the program with the words after its name, in the environment given (the
    // test's own for none), and waits for it to end: its wait status, or -1 when it could
    // not be started or waited for, or did not end within time_limit (it is killed then).
    int run(const char* program, std::vector<std::string> words,
            const std::vector<std::string>* environment = nullptr) const;
    // The log's text (empty when the run wrote none).
    std::string log_text() const;

    std::string folder;
    std::string log;  // "<folder>/run.log"
    // Seconds a run may take before it is killed; 0 waits as long as it takes.
    int time_limit = 0;
};

// True for the wait status of a program that ended normally with code 0.
bool host_run_clean(int status);
// The whole text of a native file; empty when it cannot be read.
std::string host_run_read_file(const std::string& path);
