// bug report: the developer's window that appends a line of text with the date and the camera's position to the report file
#pragma once
#include <cstdint>
#include <ctime>

#include "game/ui/menus/handler_views.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/strings/string.h"
#include "mvshared/ui/handler.h"

namespace morva {
namespace ui {

// The views of the bug report window.
enum bug_report_view_t : uint32_t {
    BUG_REPORT_POSITION = 100,
    BUG_REPORT_TEXT = 110,
    BUG_REPORT_CANCEL = 120,
    BUG_REPORT_SEND = 130,
};
// The file the reports go to, and the window file.
extern const char* const BUG_REPORT_FILE;
extern const char* const BUG_REPORT_WINDOW_FILE;

// out = the report line " <text> ; [<local date and time>] ;<x>;<y>;<z>" ending in CR LF,
// the date as "%d/%m/%Y  %H:%M" of the time in the local time zone.
void format_bug_report_line(mstring_t* out, const string& text, time_t when, const vec3& position);

// The window a tester writes a remark in while driving: it shows the camera's position,
// which the game controller hands in before showing it, and holds the world while open.
// Send (or Enter in the text) appends the report line to the report file; Cancel, or
// Escape released, closes without writing.
class bug_report_hdl_u : public handler_u {
    MV_UNIT_CLASS(bug_report_hdl_u, handler_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

    // Appends the report of the text line to the report file now; false (reported) when
    // the file is a link or cannot be opened or written.
    bool write_report();

    vec3 position{0.0f, 0.0f, 0.0f};

private:
    void close();

    handler_views_t m_views;
};

}  // namespace ui
}  // namespace morva
