// sound reports: errors about sound files and drivers, quiet while a failed sound is retried
#include "drivers/sndcommon/sound_report.h"

#include <cstdarg>
#include <cstdio>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"

namespace morva::sound {

namespace {
// Formats error and warning reports and passes them to the message functions, unless one
// process-wide flag, tested first in each report function, drops them.
bool muted = false;
}

void set_reports_muted(bool on)
{
    muted = on;
}

bool reports_muted()
{
    return muted;
}

void report_error(const char* format, ...)
{
    if (muted)
        return;
    va_list args;
    va_start(args, format);
    verror(format, args);
    va_end(args);
}

void report_warning(const char* format, ...)
{
    if (muted)
        return;
    va_list args;
    va_start(args, format);
    vwarning(format, args);
    va_end(args);
}

void report_file_error(file_t* file, const char* format, ...)
{
    if (muted)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Expanded here first because file_error takes its own argument list; text beyond 1023
    // characters is cut. Passing it through "%s" keeps percent signs in it from being read as
    // format.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    file_error(file, "%s", text);
}

}  // namespace morva::sound
