// platform child processes: fork and exec with pipes, a readiness loop and a time limit
#include "platform/sys/sys_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

// Monotonic clock, so setting the system's time cannot stretch or shorten a running limit.
uint64_t now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Setting the descriptor to -1 makes a second call harmless and marks a stream as ended for the
// read loop.
void close_fd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Milliseconds left before the deadline, or -1 for no limit.
int remaining(uint64_t deadline)
{
    // The result goes straight to poll, where -1 waits without end. With a deadline of 5000, a
    // clock at 4200 gives 800; at 5003 it gives 0, as the unsigned subtraction would wrap.
    if (deadline == 0)
        return -1;
    const uint64_t t = now_ms();
    return t >= deadline ? 0 : static_cast<int>(deadline - t);
}

}  // namespace

// Control passes through three stages: the exec pipe tells whether the program started, the output
// pipes are drained into sink on the calling thread, then the child is reaped. One deadline spans
// the last two.
bool sys_run_process(const char* program, const char* const* args, size_t arg_count, uint32_t time_limit_ms,
                     process_output_fn_t sink, void* context, process_outcome_t* outcome)
{
    process_outcome_t result;
    if (outcome)
        *outcome = result;
    if (!program || !*program)
        return false;

    std::vector<char*> argv;
    argv.reserve(arg_count + 2);
    if (arg_count == 0)
        argv.push_back(const_cast<char*>(program));
    for (size_t i = 0; i < arg_count; ++i)
        argv.push_back(const_cast<char*>(args[i]));
    // execv finds the end of the vector by this null. The vector is built before the fork because
    // the child must not allocate.
    argv.push_back(nullptr);

    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1}, exec_pipe[2] = {-1, -1};
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 || pipe2(exec_pipe, O_CLOEXEC) != 0) {
        for (int* p : {out_pipe, err_pipe, exec_pipe}) {
            close_fd(p[0]);
            close_fd(p[1]);
        }
        return false;
    }

    const pid_t pid = fork();
    if (pid == 0) {
        // Child: only async-signal-safe calls from here on.
        const int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0)
            _exit(127);
        const int exec_fd = exec_pipe[1];
        // Everything above the three standard streams closes, apart from the close-on-exec
        // pipe that tells the parent whether exec worked.
        if (exec_fd > 3)
            close_range(3, exec_fd - 1, 0);
        // With exec_fd at 8, the call above closes 3 to 7 and this one 9 upward.
        close_range(exec_fd + 1, ~0u, 0);
        execv(program, argv.data());
        // execv returns only on failure; errno is saved before write can change it.
        const int e = errno;
        ssize_t ignored = write(exec_fd, &e, sizeof e);
        (void)ignored;
        _exit(127);
    }

    // The parent's copies of the write ends must go, or the reads below would never see end of
    // file.
    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);
    close_fd(exec_pipe[1]);
    if (pid < 0) {
        close_fd(out_pipe[0]);
        close_fd(err_pipe[0]);
        close_fd(exec_pipe[0]);
        return false;
    }

    int exec_errno = 0;
    ssize_t got;
    // Blocks until the child's exec succeeds, which closes the pipe and gives 0 bytes, or its
    // errno arrives.
    do {
        got = read(exec_pipe[0], &exec_errno, sizeof exec_errno);
    } while (got < 0 && errno == EINTR);
    close_fd(exec_pipe[0]);
    if (got > 0) {
        // exec failed: the child exits at once.
        waitpid(pid, nullptr, 0);
        close_fd(out_pipe[0]);
        close_fd(err_pipe[0]);
        return false;
    }
    result.started = true;

    const uint64_t deadline = time_limit_ms ? now_ms() + time_limit_ms : 0;
    int fds[2] = {out_pipe[0], err_pipe[0]};
    char buffer[4096];
    while ((fds[0] >= 0 || fds[1] >= 0) && !result.timed_out) {
        pollfd pfd[2];
        nfds_t n = 0;
        int which[2];
        for (int s = 0; s < 2; ++s)
            if (fds[s] >= 0) {
                pfd[n] = {fds[s], POLLIN, 0};
                // Maps the packed poll entry back to its stream: once standard output has ended,
                // standard error sits in pfd[0], which[0] is 1 and sink gets stream 2.
                which[n++] = s;
            }
        const int wait = remaining(deadline);
        const int ready = poll(pfd, n, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0) {
            result.timed_out = true;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            // A hang-up can arrive without POLLIN; it still needs the read, whose 0 closes the
            // stream and lets the loop end.
            if (!(pfd[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const int s = which[i];
            const ssize_t r = read(fds[s], buffer, sizeof buffer);
            if (r > 0) {
                if (sink)
                    sink(context, s + 1, buffer, static_cast<size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                close_fd(fds[s]);
            }
        }
    }
    close_fd(fds[0]);
    close_fd(fds[1]);

    // The pipes are closed; the child may still run (it closed its streams) until the limit.
    int status = 0;
    bool reaped = false;
    while (!result.timed_out) {
        // Polled without blocking so that the deadline is still checked between the short sleeps;
        // without a limit, remaining stays -1 and only the child's end or a waitpid error stops
        // the loop.
        const pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            reaped = true;
            break;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            break;
        if (remaining(deadline) == 0) {
            result.timed_out = true;
            break;
        }
        usleep(2000);
    }
    if (result.timed_out) {
        kill(pid, SIGKILL);
        // Reaps the killed child so no zombie stays behind; its status goes unused.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    } else if (reaped && WIFEXITED(status)) {
        // A child ended by a signal skips this, leaving exited false and exit_code -1.
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    }
    if (outcome)
        *outcome = result;
    // True means only that the program started; a timeout or a non-zero exit code shows in outcome
    // alone.
    return true;
}

}  // namespace plat
