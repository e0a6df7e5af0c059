// runs of the host program in tests: the folder, the start and wait with an optional time limit, the log read back
#include "tests/morvane/host_run.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program. run() hands it to the child when
// the caller gives no environment.
extern char** environ;

namespace {

// The list points into the strings' own buffers, so texts must outlive it and stay unchanged while
// it is used. The closing null is how the spawned program finds the end.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (std::string& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// The wait status of the program, or -1 when it cannot be waited for or outlives the
// limit (killed then); no limit for 0 seconds.
int wait_for(pid_t pid, int seconds)
{
    int status = 0;
    if (seconds <= 0)
        return waitpid(pid, &status, 0) == pid ? status : -1;
    // A steady clock keeps the limit unaffected by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // With WNOHANG the call returns 0 while the program runs, which leads on to the deadline
        // check and the 50 ms sleep. Asking before checking the deadline means a program that has
        // just ended still gives its status.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child must still be waited for, or it would remain as a zombie. Its
            // status is dropped in favour of -1.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

host_run_t::host_run_t(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        return;
    folder = pattern;
    log = folder + "/run.log";
}

host_run_t::~host_run_t()
{
    if (!folder.empty())
        std::filesystem::remove_all(folder);
}

int host_run_t::run(const char* program, std::vector<std::string> words,
                    const std::vector<std::string>* environment) const
{
    // By convention the first argument is the program's own name, so the words {"a"} become
    // program, "a", null.
    words.insert(words.begin(), program);
    std::vector<char*> argv = pointers(words);
    // The copy supplies writable strings, and both vectors are declared outside the condition so
    // that the pointers stay valid until the spawn.
    std::vector<std::string> env;
    std::vector<char*> envp;
    if (environment) {
        env = *environment;
        envp = pointers(env);
    }
    pid_t pid = 0;
    // posix_spawn returns an error number rather than -1, and takes the path as it stands without
    // searching PATH.
    if (posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environment ? envp.data() : environ) != 0)
        return -1;
    return wait_for(pid, time_limit);
}

std::string host_run_t::log_text() const
{
    return host_run_read_file(log);
}

bool host_run_clean(int status)
{
    // The -1 of a failed run is not a wait status, so it is ruled out before the macros decode it.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string host_run_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
