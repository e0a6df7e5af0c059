// message handlers for the console streams and an attached debugger
#include <cstdio>

#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "platform/sys/sys_debug.h"

namespace morva {

// Warnings and errors go to stderr with a prefix, so they stay apart from ordinary output when
// stdout is redirected.
void message_stdio_t::process_message(const string& text, message_t::type_t type)
{
    switch (type) {
    case message_t::WARNING:
        fprintf(stderr, "%s%s\r\n", "*** WARNING *** : ", text.c_str());
        break;
    case message_t::ERROR:
        fprintf(stderr, "%s%s\r\n", "*** ERROR *** : ", text.c_str());
        break;
    // MESSAGE and VERBOSE both land here and go out without a prefix.
    default:
        fprintf(stdout, "%s%s\r\n", "", text.c_str());
        break;
    }
}

void debug_logger_t::process_message(const string& text, message_t::type_t type)
{
    if (type == message_t::VERBOSE)
        return;
    // The line end is joined on first so that the debugger receives the whole line in one call.
    string_dyn_t<> line;
    line.printf("%s\r\n", text.c_str());
    plat::sys_debug_output(line.c_str());
}

}  // namespace morva
