// game controller start reports: what a restored save had wrong, in the log and in a box naming the save
#include <cstdarg>

#include "game/control/game_ctrl.h"
#include "mvcore/messages.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {

namespace {

// The message box with the close button alone.
constexpr uint32_t MESSAGE_BOX_CLOSE_ONLY = 2;

}  // namespace

void game_ctrl_u::start_problem(const char* format, ...)
{
    string_dyn_t<> line;
    va_list args;
    va_start(args, format);
    line.vprintf(format, args);
    va_end(args);
    error("%s", line.c_str());
    if (!start_report.is_empty())
        start_report.append('\n');
    start_report.append(line);
}

bool game_ctrl_u::show_start_report(const string& folder, bool refused)
{
    // The save's name and the report show as written, markup and all; each line of the
    // report on a line of its own.
    string_dyn_t<> name, lines, line, shown;
    zml_escape(&name, save_name.is_empty() ? folder : static_cast<const string&>(save_name));
    const char* report = start_report.c_str();
    while (*report) {
        const char* end = report;
        while (*end && *end != '\n')
            ++end;
        line.copy(string(report), 0, 0, unsigned(end - report));
        zml_escape(&shown, line);
        if (!lines.is_empty())
            lines.append(string("<br>"));
        lines.append(shown);
        report = *end ? end + 1 : end;
    }
    string_dyn_t<> format, named, text;
    format.copy(string(lcl_translate(refused ? "@@ui_save_refused@@" : "@@ui_save_repaired@@")));
    format.replace(&named, string("$NAME$"), name);
    named.replace(&text, string("$WHY$"), lines);
    return show_message_box(refused ? "@@ui_error@@" : "@@ui_warning@@", text.c_str(), MESSAGE_BOX_CLOSE_ONLY);
}

}  // namespace morva
