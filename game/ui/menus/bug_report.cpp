// bug report: showing the position, the text line, the keys and buttons, and the line appended to the report file
#include "game/ui/menus/bug_report.h"

#include "game/ui/menus/pause_menu.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_links.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

namespace {

// Shows a small window over the paused game where a remark is typed, then appends it with the
// local time and the position to the report file. The position has to be set before the window is
// shown, because on_wshow writes it into the view once, and write_report reads the same field
// again. Showing takes the pointer and the pause, hiding gives both back, and handle turns the
// buttons and keys into write_report and close.
constexpr uint16_t KEY_ESCAPE = 1;
// The pointer shown while the window is open.
constexpr int BUG_REPORT_POINTER = 0;

}  // namespace

const char* const BUG_REPORT_FILE = "/home/bugs.txt";
const char* const BUG_REPORT_WINDOW_FILE = "/ui/bugreport.vkt";

MV_UNIT_DEFINE(bug_report_hdl_u)

void format_bug_report_line(mstring_t* out, const string& text, time_t when, const vec3& position)
{
    struct tm local = {};
    char date[128] = "";
    // When the time cannot be converted, date stays the empty string and the line is written with
    // empty brackets.
    if (localtime_r(&when, &local))
        strftime(date, sizeof date, "%d/%m/%Y  %H:%M", &local);
    // %g keeps six significant digits: x = 12345.678 is written as 12345.7, and 12.5, 0, -3.25 end
    // the line as ;12.5;0;-3.25.
    out->printf(" %s ; [%s] ;%g;%g;%g\r\n", text.c_str(), date, double(position.x), double(position.y),
                double(position.z));
}

void bug_report_hdl_u::on_wshow()
{
    handler_u::on_wshow();
    pshow(BUG_REPORT_POINTER);
    // Paired with the change_pause_counters(false) in on_whide; a path that did one without the
    // other would leave the pause counters unbalanced.
    change_pause_counters(true);
    if (auto* shown = static_cast<text_u*>(m_views.find(this, BUG_REPORT_POSITION, BUG_REPORT_WINDOW_FILE))) {
        string_dyn_t<> line;
        line.printf("Position : < %g %g %g >", double(position.x), double(position.y), double(position.z));
        shown->set_zml(line, true);
    }
    if (auto* line = static_cast<inputline_u*>(m_views.find(this, BUG_REPORT_TEXT, BUG_REPORT_WINDOW_FILE))) {
        line->clear_text();
        if (window_u* window = window_link.get())
            window->focus(line);
    }
}

void bug_report_hdl_u::on_whide()
{
    pshow(-1);
    handler_u::on_whide();
    change_pause_counters(false);
}

void bug_report_hdl_u::close()
{
    if (window_u* window = window_link.get())
        whide(window);
}

bool bug_report_hdl_u::write_report()
{
    // A link at the report file would take the typed line to the end of whatever file it
    // points to; appending never follows one that points nowhere either.
    if (fs_is_link(string(BUG_REPORT_FILE), FS_REALM_UFS)) {
        error("BUGREPORT: '%s' is a link: the report is not written.", BUG_REPORT_FILE);
        return false;
    }
    auto_ptr_t<file_t> file = fs_append(string(BUG_REPORT_FILE), FS_REALM_UFS);
    if (!file) {
        error("BUGREPORT: cannot open '%s' file", BUG_REPORT_FILE);
        return false;
    }
    const auto* line = static_cast<inputline_u*>(m_views.find(this, BUG_REPORT_TEXT, BUG_REPORT_WINDOW_FILE));
    string_dyn_t<> report;
    // Without the text view the report still goes out, with an empty remark but with the time and
    // the position.
    format_bug_report_line(&report, line ? string(line->text.c_str()) : string::EMPTY, time(nullptr), position);
    if (!file->write(report.c_str(), uint32_t(report.length()))) {
        error("BUGREPORT: cannot write '%s' file", BUG_REPORT_FILE);
        return false;
    }
    return true;
}

bool bug_report_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    handler_u::handle(view, code, param);
    if (code == act_activated && view && view != window_link.get()) {
        // Enter in the text line arrives as its activation, so it does the same as Send.
        // write_report has already logged any failure, so its result is not used and the window
        // closes either way.
        if (view->id == BUG_REPORT_SEND || view->id == BUG_REPORT_TEXT) {
            write_report();
            close();
            return true;
        }
        if (view->id == BUG_REPORT_CANCEL) {
            close();
            return true;
        }
    }
    if (code == act_key_up && view && view == window_link.get() && param && uint16_t(param->value & 0xFFFF) == KEY_ESCAPE) {
        close();
        return true;
    }
    return false;
}

}  // namespace ui
}  // namespace morva
