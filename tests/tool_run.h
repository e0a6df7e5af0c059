// tool runs: one of the project's command-line tools started with two words, its exit code and its standard error read back
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/test_paths.h"

extern char** environ;

// One run of a tool: its exit code (-1 when it did not start or did not exit) and what it
// wrote on the standard error.
struct tool_run_t {
    int code = -1;
    std::string errors;
};

// Runs the program that the CTest variable names with the two words (a source and an
// output folder), its standard error written to errors_path and read back.
inline tool_run_t run_tool(const char* program_variable, const std::string& first, const std::string& second,
                           const std::string& errors_path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* program = test_path(program_variable);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(first.c_str()), const_cast<char*>(second.c_str()),
                    nullptr};
    pid_t pid;
    tool_run_t run;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errors_path);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}
