// event log page: the career's event log, newest first, each line with its week and time of day
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"

namespace morva {

class game_log_u;

namespace ui {

// The time text of a log line written at the minute: "@@ui_week@@ <week>, " with weeks
// counted from 1, then the short day name and the clock.
void event_log_time_text(mstring_t* out, uint32_t minute);
// A line colour (0xAABBGGRR) as the page shows it: a colour darker than the page lets a
// line be read is mixed with white until it is bright enough; others stay as they are.
uint32_t readable_log_colour(uint32_t colour);
// The log line with its leading colour mark made readable; a line without one as it is.
void readable_log_line(mstring_t* out, const char* line);

// The event log page "/ui/notebook/event_log.vkt": list 100 holds the lines, newest
// first; showing it marks the log read.
class event_log_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS(event_log_hdl_u, notebook_base_hdl_u)
public:
    void on_wshow() override;
    void fill_list();
};

}  // namespace ui
}  // namespace morva
