// child processes of the tools: argument vector, collected output, exit code
#include "mvcore/mvutils/ufs/run_process.h"

#include "mvcore/messages.h"
#include "platform/sys/sys_process.h"

#include <cstring>

namespace morva {

// Builds an argument vector, runs the program to its end and keeps its output and exit code.
// set_command and add_parameter come first; run then clears the old results and hands collect to
// the platform call, which delivers output through it piece by piece.
bool run_process_t::set_command(const string& command)
{
    return m_command.copy(command);
}

bool run_process_t::add_parameter(const string& parameter)
{
    if (!m_parameters.resize(m_parameters.count() + 1))
        return false;
    // Takes the new element back, so a failed copy does not leave an empty argument for the child.
    if (!m_parameters.last().copy(parameter)) {
        m_parameters.resize(m_parameters.count() - 1);
        return false;
    }
    return true;
}

// Static, so the object arrives through context. Stream 1 goes to standard output's text and any
// other number to standard error's.
void run_process_t::collect(void* context, int stream, const char* data, size_t size)
{
    run_process_t* self = static_cast<run_process_t*>(context);
    mstring_t& text = stream == 1 ? self->m_stdout : self->m_stderr;
    // The output may hold any bytes; it is kept as text up to a zero byte in each piece.
    char piece[4097];
    while (size > 0) {
        // One byte is kept for the closing zero: 5000 bytes go as 4096 and 904.
        const size_t n = size < sizeof piece - 1 ? size : sizeof piece - 1;
        memcpy(piece, data, n);
        piece[n] = 0;
        text.append(string(piece));
        data += n;
        size -= n;
    }
}

bool run_process_t::run()
{
    m_stdout = string::EMPTY;
    m_stderr = string::EMPTY;
    // Reset before the first early return, so a failed run never shows the previous run's result.
    m_result = -1;
    if (m_command.is_empty())
        return false;

    array_dyn_t<const char*> args;
    if (!args.resize(m_parameters.count() + 1))
        return false;
    // By convention the first argument is the program itself. The array only borrows the strings,
    // so they must not change during the call.
    args[0] = m_command.c_str();
    for (unsigned i = 0; i < m_parameters.count(); ++i)
        args[i + 1] = m_parameters[i].c_str();

    plat::process_outcome_t outcome;
    if (!plat::sys_run_process(m_command.c_str(), args.begin(), args.count(), m_time_limit_ms, collect, this,
                               &outcome)) {
        error("Failed to start the program '%s'.", m_command.c_str());
        return false;
    }
    if (outcome.timed_out) {
        error("The program '%s' ran longer than %u ms and was stopped.", m_command.c_str(), m_time_limit_ms);
        return false;
    }
    // A child that ended without an exit code gives -1, yet the run still counts as successful.
    m_result = outcome.exited ? outcome.exit_code : -1;
    return true;
}

}  // namespace morva
