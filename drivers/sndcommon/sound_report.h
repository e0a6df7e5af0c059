// sound reports: errors about sound files and drivers, quiet while a failed sound is retried
#pragma once

namespace morva {
class file_t;
}

namespace morva::sound {

// The host retries a sound whose channel could not be opened every frame; it mutes the
// reports of those retries so that a failure is reported once, not every frame.
void set_reports_muted(bool muted);
bool reports_muted();

// error / warning unless muted.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The file error report ("[<location>] text") unless muted.
void report_file_error(file_t* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace morva::sound
